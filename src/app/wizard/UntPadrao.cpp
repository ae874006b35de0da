/*
 * Builds the configuration header shown above the wizard's steps, plus helpers the steps share.
 * When DMConfig exists, TFmPadrao binds the header edits to the data module's VZQCadConfig and the
 * company box to VZQEmpresas. It leaves an empty body layout for the subclass. Its helpers read
 * the operation chosen on step 1, write pending edits and check a step's grid through a filtered
 * clone. TFmPadraoGrid puts a grid in that body, offers the tick column the default check filters
 * on, and readies the header record for the chosen operation.
 */
#include "UntPadrao.h"

#include "UntPrincipal.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FieldLinks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace vz::app {

namespace {

// A width of zero or less leaves the edit free to stretch with its grid column, as the description
// edit does.
QLineEdit* novoEdit(QWidget* parent, const char* nome, int largura)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    if (largura > 0) e->setFixedWidth(largura);
    return e;
}

// A list whose chosen text, when wider than the box, ends in "..."; the tooltip gives it whole.
class ListaCortaTexto : public QComboBox {
public:
    explicit ListaCortaTexto(QWidget* parent) : QComboBox(parent)
    {
        // The tooltip follows the chosen text, so a name cut short by the painting below can still
        // be read whole.
        connect(this, &QComboBox::currentTextChanged, this, [this](const QString& t) { setToolTip(t); });
    }

protected:
    // Paints the box through the style first, then the label, with the text cut to the width of
    // the edit field.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        p.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect campo =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // A name wider than the field, say 180 pixels in 100, is cut to fit and ends in "..."; a
        // name that fits is left whole.
        opt.currentText = opt.fontMetrics.elidedText(opt.currentText, Qt::ElideRight, campo.width());
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

// A closed or empty dataset, or one without CONF_CODIGO, yields a Null Value, which callers test
// with isNull.
Value codigoDe(data::DataSet& ds)
{
    if (!ds.active() || ds.isEmpty()) return Value();
    data::Field* f = ds.findField(QStringLiteral("CONF_CODIGO"));
    return f ? f->value() : Value();
}

} // namespace

TFmPadrao::TFmPadrao(QWidget* parent) : TFmPasso(parent)
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);

    pnlConfig = new QWidget(this);
    pnlConfig->setObjectName(QStringLiteral("pnlConfig"));
    auto* hp = new QVBoxLayout(pnlConfig);
    hp->setContentsMargins(0, 0, 0, 0);
    gbConfig = new QGroupBox(QStringLiteral("Dados da Configuração"), pnlConfig);
    gbConfig->setObjectName(QStringLiteral("gbConfig"));
    hp->addWidget(gbConfig);
    auto* g = new QGridLayout(gbConfig);

    // Code and both dates only display the record: they are disabled below, and nothing in this
    // class enables them again.
    DBEdit1 = novoEdit(gbConfig, "DBEdit1", 70);
    DBEDDESCRICAO = novoEdit(gbConfig, "DBEDDESCRICAO", 0);
    DBEDDESCRICAO->setMaxLength(60);
    // Narrow enough for the whole header to fit the main window at its smallest; both grow with it.
    DBEDDESCRICAO->setMinimumWidth(140);
    DBDateEdit1 = novoEdit(gbConfig, "DBDateEdit1", 90);
    DBLCBNomeEmpresa = new ListaCortaTexto(gbConfig);
    DBLCBNomeEmpresa->setObjectName(QStringLiteral("DBLCBNomeEmpresa"));
    DBLCBNomeEmpresa->setMinimumWidth(140);
    DBLCBNomeEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DBDateEdit2 = novoEdit(gbConfig, "DBDateEdit2", 90);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Converte Itens"), gbConfig);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setVisible(false);
    DBRGTipoItem = new QGroupBox(QStringLiteral("Tipo do Item"), gbConfig);
    DBRGTipoItem->setObjectName(QStringLiteral("DBRGTipoItem"));
    rgTipoItem = new QButtonGroup(DBRGTipoItem);
    rgTipoItem->setObjectName(QStringLiteral("rgTipoItem"));
    auto* ht = new QHBoxLayout(DBRGTipoItem);
    ht->setContentsMargins(6, 2, 6, 2);
    // Button ids 0 and 1 match, by position, the values "P" and "M" given to RadioGroupLink below.
    const char* tipos[] = {"Produto", "Material"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(tipos[i]), DBRGTipoItem);
        rgTipoItem->addButton(b, i);
        ht->addWidget(b);
    }
    DBEdit1->setEnabled(false);
    DBDateEdit1->setEnabled(false);
    DBDateEdit2->setEnabled(false);

    auto rotulo = [&](const char* t, QWidget* buddy, int col) {
        auto* l = new QLabel(QString::fromUtf8(t), gbConfig);
        l->setBuddy(buddy);
        g->addWidget(l, 0, col);
        g->addWidget(buddy, 1, col);
    };
    rotulo("Código", DBEdit1, 0);
    rotulo("Descrição", DBEDDESCRICAO, 1);
    rotulo("Data", DBDateEdit1, 2);
    rotulo("Empresa", DBLCBNomeEmpresa, 3);
    rotulo("Data Liberação", DBDateEdit2, 4);
    g->addWidget(DBCheckBox1, 1, 5);
    g->addWidget(DBRGTipoItem, 0, 6, 2, 1);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 2);
    raiz->addWidget(pnlConfig);

    FCorpo = new QVBoxLayout;
    FCorpo->setContentsMargins(0, 0, 0, 0);
    raiz->addLayout(FCorpo, 1);

    // Without a data module the header is built but no field link is made.
    if (DMConfig) {
        data::DataSet* cad = &DMConfig->VZQCadConfig;
        new ui::LineEditLink(DBEdit1, cad, QStringLiteral("CONF_CODIGO"));
        new ui::LineEditLink(DBEDDESCRICAO, cad, QStringLiteral("CONF_DESCRICAO"));
        new ui::LineEditLink(DBDateEdit1, cad, QStringLiteral("CONF_DTULTALTER"));
        new ui::LookupComboLink(DBLCBNomeEmpresa, cad, QStringLiteral("CONF_EMPPAT"), &DMConfig->VZQEmpresas,
                                QStringLiteral("EMP_PAT"), QStringLiteral("EMP_NOME"));
        new ui::LineEditLink(DBDateEdit2, cad, QStringLiteral("CONF_DTLIBERACAO"));
        new ui::CheckBoxLink(DBCheckBox1, cad, QStringLiteral("CONF_IDCONVERTE"));
        new ui::RadioGroupLink(DBRGTipoItem, rgTipoItem, cad, QStringLiteral("CONF_IDTPITEM"),
                               {QStringLiteral("P"), QStringLiteral("M")});
    }
}

TFmPadrao::~TFmPadrao() = default;

// Only a sender that is a TForm whose ClassName is TFmCadConfigRep enables description and
// company; a null sender or any other form disables both.
void TFmPadrao::FormShow(QObject* Sender)
{
    const auto* form = qobject_cast<TForm*>(Sender);
    const bool passo2 = form && form->ClassName() == QLatin1String("TFmCadConfigRep");
    Habilita(DBEDDESCRICAO, passo2);
    Habilita(DBLCBNomeEmpresa, passo2);
}

void TFmPadrao::Habilita(QWidget* controle, bool habilitado)
{
    // The field links that are direct children of the control become read-only as well as the
    // widget being disabled.
    for (ui::FieldLink* link : controle->findChildren<ui::FieldLink*>(Qt::FindDirectChildrenOnly))
        link->setReadOnly(!habilitado);
    controle->setEnabled(habilitado);
}

void TFmPadrao::DesabilitaCabecalho()
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit1, DBEDDESCRICAO, DBLCBNomeEmpresa, DBDateEdit1,
                                                      DBDateEdit2, DBCheckBox1, DBRGTipoItem})
        Habilita(w, false);
}

// With the default filter, three rows all ticked "N" give an empty clone: the user is told to
// select one and the grid gets focus. One row ticked "S" is enough to pass.
bool TFmPadrao::ValidateStep(data::DataSet& pDataSet, const QString& pNome, const QString& filtro,
                             const QString& semLinhas)
{
    if (Visualizando()) return true;
    const QString selecione =
        QStringLiteral("Favor selecionar pelo menos um") + pNome + QStringLiteral(" na grade");
    // The grid the message speaks of takes the focus.
    const auto focaGrade = [&] {
        // Focuses the first visible grid of this form bound to the same dataset; with none, focus
        // stays where it was.
        for (auto* grade : findChildren<TVZDBGrid*>())
            if (grade->DataSet() == &pDataSet && grade->isVisible()) {
                grade->setFocus(Qt::OtherFocusReason);
                return;
            }
    };
    if (!pDataSet.active()) {
        Informa(selecione);
        focaGrade();
        return false;
    }
    data::MemTable clone;
    clone.cloneCursor(pDataSet, false, true);
    // The clone's filter is switched off, replaced by `filtro` and switched on again, so only
    // `filtro` decides which rows count.
    clone.setFiltered(false);
    clone.setFilter(filtro);
    clone.setFiltered(true);
    if (!clone.isEmpty()) return true;
    Informa(semLinhas.isEmpty() ? selecione : semLinhas);
    focaGrade();
    return false;
}

bool TFmPadrao::GravaPendentes()
{
    // What was typed and not yet left is written now; a refused text stops the step.
    return ui::WritePendingEdits(this);
}

Value TFmPadrao::CodigoConfig()
{
    return DMConfig ? codigoDe(DMConfig->VZQCadConfig) : Value();
}

// Both answer false when no data module exists.
bool TFmPadrao::Visualizando()
{
    return DMConfig && DMConfig->OpcaoSel() == coVisualiza;
}

bool TFmPadrao::Alterando()
{
    return DMConfig && DMConfig->OpcaoSel() == coAltera;
}

// ---- TFmPadraoGrid --------------------------------------------------------------------------------

TFmPadraoGrid::TFmPadraoGrid(QWidget* parent) : TFmPadrao(parent)
{
    DBGPadrao = new TVZDBGrid(this);
    DBGPadrao->setObjectName(QStringLiteral("DBGPadrao"));
    DBGPadrao->setTituloAutomatico(false);
    Corpo()->addWidget(DBGPadrao, 1);
}

void TFmPadraoGrid::CriaSelecao(data::MemTable& ds, const QString& nome)
{
    ds.setName(nome);
    data::FieldDef& sel = ds.addFieldDef(QStringLiteral("IDSELECIONADO"), data::FieldType::ftString, 1);
    sel.displayLabel = QStringLiteral("Sel.");
}

// Ticked writes "S" and unticked "N", the values ValidateStep's default filter IDSELECIONADO = 'S'
// looks for.
void TFmPadraoGrid::ColunaSelecao()
{
    TVZColumn* c = DBGPadrao->AddColumn(QStringLiteral("IDSELECIONADO"), QStringLiteral("Sel."));
    c->setCheckBox(true);
    c->setValueChecked(QStringLiteral("S"));
    c->setValueUnChecked(QStringLiteral("N"));
    c->setWidth(40);
}

void TFmPadraoGrid::PrepareConfigRecord()
{
    TDMConfig& dm = DM();
    // Branches on the operation chosen on step 1; deletion prepares nothing.
    switch (dm.OpcaoSel()) {
    case coNova:
        // A record is appended only when the header is closed or the list has no current code;
        // otherwise the open header is kept as it is.
        if (!dm.VZQCadConfig.active() || codigoDe(dm.VZQConfigs).isNull()) {
            dm.SelectVZQCadConfig(-9);
            dm.VZQCadConfig.append();
            // The delivery period is required; a new configuration starts with the whole period
            // the release step offers for a configuration without one.
            dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_DTDEENTREGA"))
                ->setValue(Value(QDateTime(QDate(2000, 1, 1), QTime())));
            dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_DTATEENTREGA"))
                ->setValue(Value(QDateTime(QDate(2050, 12, 31), QTime())));
        }
        break;
    case coCopia: {
        // Asked before the copy starts, with No as the default answer.
        const bool duplica =
            ui::Dialogs().messageBox(this, Caption(),
                                     QStringLiteral("Deseja duplicar as informações de Valores por "
                                                    "Quantidade do Produto?"),
                                     ui::DlgIcon::Question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
        // The wait panel stays up until this block ends, even when the copy throws, because its
        // destructor hides it.
        TAguarde aguarde(QStringLiteral("Aguarde... Copiando os dados."));
        dm.SelectVZQCadConfig(-9);
        // On success the list is reloaded and placed on the new code, the copy is edited and the
        // operation becomes change; on failure the operation stays copy.
        if (dm.CopiaConfiguracao(duplica)) {
            const Value novo = codigoDe(dm.VZQCadConfig);
            dm.SelectVZQConfigs();
            dm.VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), novo);
            dm.VZQCadConfig.edit();
            dm.setOpcaoSel(coAltera);
        }
        break;
    }
    case coAltera:
    case coVisualiza: {
        // The open header's code wins: the list is placed on it and the header read again. Only
        // without one is the code taken from the list's current row.
        const Value atual = codigoDe(dm.VZQCadConfig);
        if (!atual.isNull()) {
            dm.SelectVZQConfigs();
            dm.VZQConfigs.locate(QStringLiteral("CONF_CODIGO"), atual);
            dm.SelectVZQCadConfig(int(atual.toInt64()));
        } else {
            dm.SelectVZQCadConfig(int(codigoDe(dm.VZQConfigs).toInt64()));
        }
        if (!dm.VZQCadConfig.isEmpty()) dm.VZQCadConfig.edit();
        break;
    }
    case coElimina: break;
    }
}

} // namespace vz::app
