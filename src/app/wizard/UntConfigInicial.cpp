/*
 * Builds the wizard's first step: a read-only grid over the data module's configuration list, a
 * five-option radio group whose index becomes the chosen TCfgOperacao, and a pop-up menu with two
 * refresh actions. Showing the step opens the list and, when it is empty, leaves only the first
 * option enabled. Choosing the delete option swaps the main window's Avançar button for its
 * Excluir button. ValidatePage stores the operation and stops an alteration of a configuration
 * that already has synchronisations. The refresh actions and list helpers hand the work to a
 * TAtualizacaoConfig built over the data module for each call, and read the selected row through
 * CampoSelecionado.
 */
#include "UntConfigInicial.h"

#include "UntPrincipal.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/AtualizacaoConfig.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vz::app {

namespace {

// Joins the codes after TDMConfig::Aspas has quoted each one, with a bare comma and no space. For
// example, {"1","2"} gives "'1','2'". An empty list gives an empty string, because join has
// nothing to put between.
QString citados(const QStringList& l)
{
    QStringList out;
    for (const QString& s : l) out << TDMConfig::Aspas(s);
    return out.join(QLatin1Char(','));
}

} // namespace

TFmConfigInicial::TFmConfigInicial(QWidget* parent) : TFmPasso(parent)
{
    setName(QStringLiteral("FmConfigInicial"));
    setCaption(QStringLiteral("Configuração Inicial"));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    gbConfigs = new QGroupBox(QStringLiteral("Configurações Geradas"), this);
    gbConfigs->setObjectName(QStringLiteral("gbConfigs"));
    auto* lg = new QVBoxLayout(gbConfigs);
    VZDBGrid1 = new TVZDBGrid(gbConfigs);
    VZDBGrid1->setObjectName(QStringLiteral("VZDBGrid1"));
    VZDBGrid1->setTituloAutomatico(false);
    VZDBGrid1->setReadOnly(true);
    VZDBGrid1->setExporta(true);
    VZDBGrid1->setOrdenacao(false);
    lg->addWidget(VZDBGrid1);
    raiz->addWidget(gbConfigs, 1);

    // The menu is attached to the grid, so both actions work on whatever row the list has selected
    // when the menu opens.
    PMenu = new QMenu(this);
    PMenu->setObjectName(QStringLiteral("PMenu"));
    QAction* clientes = PMenu->addAction(QStringLiteral("Atualizar Clientes"));
    clientes->setObjectName(QStringLiteral("AtualizarClientes1"));
    QAction* precos = PMenu->addAction(QStringLiteral("Atualizar Preços"));
    precos->setObjectName(QStringLiteral("AtualizarPreos1"));
    // Guarded wraps each handler so that an error raised by the refresh is handled there and does
    // not escape the Qt signal.
    connect(clientes, &QAction::triggered, this, Guarded([this] { AtualizarClientes1Click(); }));
    connect(precos, &QAction::triggered, this, Guarded([this] { AtualizarPreos1Click(); }));
    VZDBGrid1->setPopupMenu(PMenu);

    gbOpcoes = new QGroupBox(QStringLiteral("Selecionar ação para Configuração"), this);
    gbOpcoes->setObjectName(QStringLiteral("gbOpcoes"));
    auto* lo = new QVBoxLayout(gbOpcoes);
    rgOpcoesConfig = new QButtonGroup(this);
    rgOpcoesConfig->setObjectName(QStringLiteral("rgOpcoesConfig"));
    const char* itens[] = {"Criar uma Nova Configuração em Branco",
                           "Copiar a Configuração Selecionada para uma Nova",
                           "Alterar a Configuração Selecionada", "Visualizar a Configuração Selecionada",
                           "Excluir a Configuração Selecionada"};
    // Each button's id is its index, 0 to 4, which is the id checkedId returns and the value
    // ValidatePage turns into a TCfgOperacao.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(itens[i]), gbOpcoes);
        rgOpcoesConfig->addButton(b, i);
        lo->addWidget(b);
    }
    // Option 0, creating a blank configuration, is checked from the start, so the group has a
    // choice even before the step is first shown.
    rgOpcoesConfig->button(0)->setChecked(true);
    connect(rgOpcoesConfig, &QButtonGroup::idClicked, this, Guarded([this] { rgOpcoesConfigClick(); }));
    raiz->addWidget(gbOpcoes);

    // Without a data module the grid gets no dataset and no columns. FormShow and the actions
    // reach the data module through DM() instead.
    if (DMConfig) {
        VZDBGrid1->setDataSet(&DMConfig->VZQConfigs);
        const struct {
            const char* campo;
            const char* titulo;
            int largura;
        } colunas[] = {{"CONF_CODIGO", "Código", 0},         {"CONF_ALTERACAO", "Alteração", 0},
                       {"CONF_DESCRICAO", "Descrição", 195}, {"CONF_DTULTALTER", "Criação/Alteração", 107},
                       {"CONF_DTLIBERACAO", "Liberação", 0}, {"CONF_DTVALIDADE", "Validade", 0}};
        // A width of 0 leaves the grid's default width. Only the description (195) and the change
        // date (107) get a width of their own.
        for (const auto& c : colunas) {
            TVZColumn* col = VZDBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
            col->setReadOnly(true);
            if (c.largura > 0) col->setWidth(c.largura);
        }
    }
    OnShow = [this](QObject* s) { FormShow(s); };
}

TFmConfigInicial::~TFmConfigInicial()
{
    FormDestroy();
}

// Opens the configuration query only when it is closed, so a list the user has already scrolled
// keeps its position when the step is shown again.
void TFmConfigInicial::FormShow(QObject*)
{
    TDMConfig& d = DM();
    if (!d.VZQConfigs.active()) d.SelectVZQConfigs();
    const bool vazia = d.VZQConfigs.isEmpty();
    // Options 1 to 4 all act on a selected configuration, so an empty list disables them. If one
    // of them was checked, the selection falls back to option 0 through setItemIndex, which also
    // restores the Avançar button.
    for (int i = 1; i < 5; ++i) rgOpcoesConfig->button(i)->setEnabled(!vazia);
    if (vazia && ItemIndex() != 0) setItemIndex(0);
}

void TFmConfigInicial::FormDestroy()
{
    if (DMConfig && DMConfig->VZQConfigs.active()) DMConfig->VZQConfigs.close();
}

int TFmConfigInicial::ItemIndex() const
{
    return rgOpcoesConfig->checkedId();
}

void TFmConfigInicial::setItemIndex(int i)
{
    // An index with no button checks nothing, but the click handler still runs, so the main
    // window's buttons always match the current choice.
    if (QAbstractButton* b = rgOpcoesConfig->button(i)) b->setChecked(true);
    rgOpcoesConfigClick();
}

bool TFmConfigInicial::ValidatePage()
{
    TDMConfig& d = DM();
    // checkedId is -1 when no button is checked, and qBound turns that into 0. For example, -1
    // becomes coCria's index 0, and 4 stays 4.
    d.setOpcaoSel(TCfgOperacao(qBound(0, ItemIndex(), 4)));
    // CodigoSelecionado gives -9 for an empty or closed list, and that is the code
    // VerificaHouveSincr is asked about in that case.
    if (d.OpcaoSel() == coAltera && d.VerificaHouveSincr(CodigoSelecionado())) {
        Informa(QStringLiteral("Configuração já possui sincronizações. Impossível Continuar."));
        // Focus goes back to the list so the user can pick another configuration. Returning false
        // keeps the wizard on this step.
        VZDBGrid1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

int TFmConfigInicial::CodigoSelecionado()
{
    TVZQuery& c = DM().VZQConfigs;
    // -9 stands for "no configuration". Checking active and isEmpty first avoids reading
    // CONF_CODIGO from a closed or empty query.
    if (!c.active() || c.isEmpty()) return -9;
    return c.fieldByName(QStringLiteral("CONF_CODIGO"))->asInteger();
}

void TFmConfigInicial::rgOpcoesConfigClick()
{
    // The step can exist before the main window does. Without FmPrincipal there are no buttons to
    // swap.
    if (!FmPrincipal) return;
    // Index 4 is the delete option. For it, the main window shows Excluir in place of Avançar.
    // Every other index shows Avançar again.
    const bool elimina = ItemIndex() == 4;
    FmPrincipal->btnAvancar->setVisible(!elimina);
    FmPrincipal->BtnExcluir->setVisible(elimina);
}

// ---- helpers ----------------------------------------------------------------------------------------

QString TFmConfigInicial::PadZeros(qint64 valor, int largura)
{
    return TAtualizacaoConfig::PadZeros(valor, largura);
}

QStringList TFmConfigInicial::CollectionCodes(int codigo)
{
    // Each helper builds a fresh TAtualizacaoConfig over the data module and returns what it
    // computes. The screen holds no state of its own for these lookups.
    return TAtualizacaoConfig(DM()).CodigosColecoes(codigo);
}

QStringList TFmConfigInicial::RepresentativeCodes(int codigo)
{
    return TAtualizacaoConfig(DM()).CodigosRepresentantes(codigo);
}

QStringList TFmConfigInicial::PriceTableCodes(int codigo)
{
    return TAtualizacaoConfig(DM()).CodigosTabelasPreco(codigo);
}

QString TFmConfigInicial::ListCollections(int codigo)
{
    return citados(CollectionCodes(codigo));
}

QString TFmConfigInicial::ListRepresentatives(int codigo)
{
    return citados(RepresentativeCodes(codigo));
}

QString TFmConfigInicial::ListPriceTables(int codigo)
{
    return citados(PriceTableCodes(codigo));
}

bool TFmConfigInicial::ClientExists(const QString& codRep, const QString& cnpj)
{
    return TAtualizacaoConfig(DM()).ClienteExiste(codRep, cnpj);
}

QString TFmConfigInicial::ClientStatus(const QString& ativo, const QString& bloqueio)
{
    return TAtualizacaoConfig::ClientStatus(ativo, bloqueio);
}

Value TFmConfigInicial::CampoSelecionado(const char* campo) const
{
    TVZQuery& c = DM().VZQConfigs;
    // A closed or empty list gives a null Value. RefreshClients and RefreshPrices take that as
    // "nothing selected" and stop.
    if (!c.active() || c.isEmpty()) return Value();
    return c.fieldByName(QLatin1String(campo))->value();
}

double TFmConfigInicial::ConvertPrice(double peso, double preco) const
{
    // The flag is true only when the selected configuration's CONF_IDCONVERTE reads exactly "S".
    return TAtualizacaoConfig::ConvertePreco(
        CampoSelecionado("CONF_IDCONVERTE").toString() == QLatin1String("S"), peso, preco);
}

// ---- the two actions: the data module writes, the screen shows what it returns ------------------------

void TFmConfigInicial::RefreshClients()
{
    TDMConfig& d = DM();
    // The wait indicator is a local object, so it lasts until the method returns, including the
    // early return when nothing is selected.
    TAguarde aguarde(QStringLiteral("Aguarde... Atualizando Clientes."));
    const Value selecionada = CampoSelecionado("CONF_CODIGO");
    // With no selected configuration the method does nothing and shows no message.
    if (selecionada.isNull()) return;
    const QString mensagem = TAtualizacaoConfig(d).AtualizaClientes(int(selecionada.toInt64()));
    // The data module's update returns the text to show. An empty text means there is nothing to
    // tell the user, so no dialog opens.
    if (!mensagem.isEmpty()) ui::Dialogs().information(Caption(), mensagem, this);
}

void TFmConfigInicial::RefreshPrices()
{
    TDMConfig& d = DM();
    TAguarde aguarde(QStringLiteral("Aguarde... Atualizando Tabelas de Preços."));
    // Parameter VEN180 counts as on only when it reads "S" after trimming. For example, " S " is
    // on and "N" or an empty value is off.
    const QString ven180 = d.BuscaParametro(kVEN180PrecoFaixaTamanho);
    const Value selecionada = CampoSelecionado("CONF_CODIGO");
    if (selecionada.isNull()) return;
    // The three flags are, in order: price by size band (VEN180), the item type being products
    // ("P" in CONF_IDTPITEM), and conversion by weight ("S" in CONF_IDCONVERTE).
    const QString mensagem = TAtualizacaoConfig(d).AtualizaPrecos(
        int(selecionada.toInt64()), ven180.trimmed() == QLatin1String("S"),
        CampoSelecionado("CONF_IDTPITEM").toString() == QLatin1String("P"),
        CampoSelecionado("CONF_IDCONVERTE").toString() == QLatin1String("S"));
    if (!mensagem.isEmpty()) ui::Dialogs().information(Caption(), mensagem, this);
}

void RegisterUntConfigInicial()
{
    RegisterFormClass<TFmConfigInicial>(QStringLiteral("TFmConfigInicial"));
}

} // namespace vz::app
