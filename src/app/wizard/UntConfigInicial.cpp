#include "UntConfigInicial.h"

#include "UntPrincipal.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

#include <vector>

namespace vz::app {

namespace {

TDMConfig& dm()
{
    if (!DMConfig) throw EDatabaseError(QStringLiteral("Base de configuração não conectada."));
    return *DMConfig;
}

// ":P0, :P1, ..." for the values, bound on `q` (called after the statement text is complete).
QString marcadores(const QString& prefixo, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i) l << QLatin1Char(':') + prefixo + QString::number(i);
    return l.join(QStringLiteral(", "));
}
void ligaLista(TVZQuery& q, const QString& prefixo, const QStringList& valores)
{
    for (int i = 0; i < valores.size(); ++i)
        q.paramByName(prefixo + QString::number(i)).setAsString(valores.at(i));
}

// A text key that ignores the trailing blanks CHAR columns and Firebird's comparison ignore.
QString chave(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}
QString par(const QString& a, const QString& b)
{
    return chave(a) + QChar(0x1f) + chave(b);
}
QString trio(const QString& a, const QString& b, const QString& c)
{
    return par(a, b) + QChar(0x1f) + chave(c);
}

// An array statement: the rows are collected first and executed at once.
class Lote {
public:
    struct Coluna {
        const char* nome;
        data::FieldType tipo;
    };
    Lote(TVZDatabase& db, const QString& sql, std::vector<Coluna> colunas) : FColunas(std::move(colunas))
    {
        FQuery.setDatabase(&db);
        FQuery.sql().add(sql);
    }
    void adiciona(std::vector<Value> linha) { FLinhas.push_back(std::move(linha)); }
    int tamanho() const { return int(FLinhas.size()); }
    void executa()
    {
        const int n = tamanho();
        if (n == 0) return;
        FQuery.params().setArraySize(n);
        for (std::size_t c = 0; c < FColunas.size(); ++c) {
            sql::Param& p = FQuery.paramByName(QLatin1String(FColunas[c].nome));
            p.setDataType(FColunas[c].tipo);
            for (int r = 0; r < n; ++r) p.setValueAt(r, FLinhas[std::size_t(r)][c]);
        }
        FQuery.ExecSQL(n);
    }

private:
    TVZQuery FQuery;
    std::vector<Coluna> FColunas;
    std::vector<std::vector<Value>> FLinhas;
};

using data::FieldType;

// The codes of one configuration column, in the order the database returns them.
QStringList codigos(const char* sql, const char* coluna, int codigo)
{
    TVZQuery q;
    q.setDatabase(&dm().VZDtConfig);
    q.sql().add(QString::fromLatin1(sql));
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(codigo);
    q.Open();
    QStringList out;
    data::Field* f = q.fieldByName(QLatin1String(coluna));
    for (q.first(); !q.eof(); q.next()) out << f->asString();
    q.close();
    return out;
}

QString citados(const QStringList& l)
{
    QStringList out;
    for (const QString& s : l) out << TDMConfig::Aspas(s);
    return out.join(QLatin1Char(','));
}

Value dataHora(data::Field* f)
{
    return f->isNull() ? Value() : Value(f->asDateTime());
}
Value texto(data::Field* f)
{
    return f->isNull() ? Value() : Value(f->asString());
}

QString mensagemDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

TFmConfigInicial::TFmConfigInicial(QWidget* parent) : TForm(parent)
{
    setName(QStringLiteral("FmConfigInicial"));
    setCaption(QStringLiteral("FmConfigInicial"));
    auto guarded = [](std::function<void()> fn) { return [fn] { GuardedCall(fn); }; };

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

    PMenu = new QMenu(this);
    PMenu->setObjectName(QStringLiteral("PMenu"));
    QAction* clientes = PMenu->addAction(QStringLiteral("Atualizar Clientes"));
    clientes->setObjectName(QStringLiteral("AtualizarClientes1"));
    QAction* precos = PMenu->addAction(QStringLiteral("Atualizar Preços"));
    precos->setObjectName(QStringLiteral("AtualizarPreos1"));
    connect(clientes, &QAction::triggered, this, guarded([this] { AtualizarClientes1Click(); }));
    connect(precos, &QAction::triggered, this, guarded([this] { AtualizarPreos1Click(); }));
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
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(itens[i]), gbOpcoes);
        rgOpcoesConfig->addButton(b, i);
        lo->addWidget(b);
    }
    rgOpcoesConfig->button(0)->setChecked(true);
    connect(rgOpcoesConfig, &QButtonGroup::idClicked, this, guarded([this] { rgOpcoesConfigClick(); }));
    raiz->addWidget(gbOpcoes);

    if (DMConfig) {
        VZDBGrid1->setDataSet(&DMConfig->VZQConfigs);
        const struct {
            const char* campo;
            const char* titulo;
            int largura;
        } colunas[] = {{"CONF_CODIGO", "Código", 0},         {"CONF_ALTERACAO", "Alteração", 0},
                       {"CONF_DESCRICAO", "Descrição", 195}, {"CONF_DTULTALTER", "Criação/Alteração", 107},
                       {"CONF_DTLIBERACAO", "Liberação", 0}, {"CONF_DTVALIDADE", "Validade", 0}};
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

void TFmConfigInicial::FormShow(QObject*)
{
    TDMConfig& d = dm();
    if (!d.VZQConfigs.active()) d.SelectVZQConfigs();
    const bool vazia = d.VZQConfigs.isEmpty();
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
    if (QAbstractButton* b = rgOpcoesConfig->button(i)) b->setChecked(true);
    rgOpcoesConfigClick();
}

void TFmConfigInicial::rgOpcoesConfigClick()
{
    if (!FmPrincipal) return;
    const bool elimina = ItemIndex() == 4;
    FmPrincipal->btnAvancar->setVisible(!elimina);
    FmPrincipal->BtnExcluir->setVisible(elimina);
}

// ---- helpers ----------------------------------------------------------------------------------------

QString TFmConfigInicial::PadZeros(qint64 valor, int largura)
{
    const QString s = QString::number(valor);
    return s.size() >= largura ? s : QString(largura - s.size(), QLatin1Char('0')) + s;
}

QStringList TFmConfigInicial::CollectionCodes(int codigo)
{
    return codigos("SELECT COL_CONFIG, COL_COLECAO, COL_DESCRICAO FROM COLECAO WHERE COL_CONFIG = :CODIGO",
                   "COL_COLECAO", codigo);
}

QStringList TFmConfigInicial::RepresentativeCodes(int codigo)
{
    return codigos("SELECT CONF_CODIGO, CODREP, DTSINCRONIZACAO, HRSINCRONIZACAO FROM CONFIG_REPRES "
                   "WHERE CONF_CODIGO = :CODIGO",
                   "CODREP", codigo);
}

QStringList TFmConfigInicial::PriceTableCodes(int codigo)
{
    return codigos(
        "SELECT TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO FROM TABPRECO WHERE TABP_CONFIG = :CODIGO",
        "TABP_REGIAO", codigo);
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
    TVZQuery q;
    q.setDatabase(&dm().VZDtConfig);
    q.sql().add(QStringLiteral("SELECT CLI_IDSTATUS "));
    q.sql().add(QStringLiteral("FROM CLIENTE CLI"));
    // A value longer than the column compares as unequal instead of failing.
    q.sql().add(QStringLiteral("WHERE CLI_CODREP = ") +
                TDMConfig::ParametroTexto(dm().VZDtConfig, QStringLiteral("CODREP")));
    q.sql().add(QStringLiteral("AND CLI_CNPJ  = ") +
                TDMConfig::ParametroTexto(dm().VZDtConfig, QStringLiteral("CNPJ")));
    q.paramByName(QStringLiteral("CODREP")).setAsString(codRep);
    q.paramByName(QStringLiteral("CNPJ")).setAsString(cnpj);
    q.Open();
    return !q.isEmpty();
}

QString TFmConfigInicial::ClientStatus(const QString& ativo, const QString& bloqueio)
{
    if (ativo != QLatin1String("S")) return QStringLiteral("N");
    if (bloqueio != QLatin1String("N")) return QStringLiteral("B");
    return QStringLiteral("S");
}

Value TFmConfigInicial::CampoSelecionado(const char* campo) const
{
    TVZQuery& c = dm().VZQConfigs;
    if (!c.active() || c.isEmpty()) return Value();
    return c.fieldByName(QLatin1String(campo))->value();
}

double TFmConfigInicial::ConvertPrice(double peso, double preco) const
{
    return CampoSelecionado("CONF_IDCONVERTE").toString() == QLatin1String("S") ? preco * peso : preco;
}

// ---- "Atualizar Clientes" -----------------------------------------------------------------------------

void TFmConfigInicial::RefreshClients()
{
    TDMConfig& d = dm();
    TAguarde aguarde(QStringLiteral("Aguarde... Atualizando Clientes."));
    const Value selecionada = CampoSelecionado("CONF_CODIGO");
    if (selecionada.isNull()) return;
    const int codigo = int(selecionada.toInt64());
    const QStringList reps = RepresentativeCodes(codigo);
    if (reps.isEmpty()) {
        ui::Dialogs().information(
            Caption(), QStringLiteral("Nenhum Representante selecionado na carga. Impossível Continuar."),
            this);
        return;
    }

    // The ERP's clients of those representatives: their own and, through CLI_COM, the others'.
    const QString entidade = d.DBLocal(QStringLiteral("ENTIDADE"));
    const QString cep = QStringLiteral("LEFT JOIN  ") + d.DBLocal(QStringLiteral("CADCEP")) +
                        QStringLiteral(" CEPS ON (CLI.CEP = CEPS.CEP)");
    const QString cidade = QStringLiteral("LEFT JOIN ") + d.DBLocal(QStringLiteral("CIDADE")) +
                           QStringLiteral(" CID ON (CEPS.COD_CID = CID.COD_CID)");
    auto colunas = [](const char* codrep) {
        return QStringLiteral(
                   "SELECT CLI.CODCLI, CLI.NOME, CLI.INSCRICAO, CLI.CNPJ, CLI.ENDERECO, CLI.BAIRRO, "
                   "CLI.FANTASIA, CLI.TELEFONE, CLI.EMAIL, CLI.NUM_END, CLI.COMPLEMENTO, CLI.TIPO, "
                   "CLI.CEP, CID.COD_EST, CLI.DATA_CAD, CID.NOME_CID, ") +
               QLatin1String(codrep) +
               QStringLiteral(" AS CODREP, CLI.OBS, CLI.DIAS, CLI.ATIVO, CLI.BLOQUEIO");
    };
    TVZQuery erp;
    erp.setDatabase(&d.VZDtERP);
    erp.sql().add(colunas("CLI.CODREP"));
    erp.sql().add(QStringLiteral("FROM ") + entidade + QStringLiteral(" CLI"));
    erp.sql().add(cep);
    erp.sql().add(cidade);
    erp.sql().add(QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))"));
    erp.sql().add(QStringLiteral("AND (CLI.CODREP IN (") +
                  marcadores(QStringLiteral("RA"), int(reps.size())) + QStringLiteral("))"));
    erp.sql().add(QStringLiteral("UNION ALL"));
    erp.sql().add(colunas("COM.CODREP"));
    erp.sql().add(QStringLiteral("FROM ") + d.DBLocal(QStringLiteral("CLI_COM")) + QStringLiteral(" COM"));
    erp.sql().add(QStringLiteral("INNER JOIN ") + entidade +
                  QStringLiteral(" CLI ON (CLI.CODCLI = COM.CODCLI)"));
    erp.sql().add(cep);
    erp.sql().add(cidade);
    erp.sql().add(QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))"));
    erp.sql().add(QStringLiteral("AND (COM.CODREP IN (") +
                  marcadores(QStringLiteral("RB"), int(reps.size())) + QStringLiteral("))"));
    ligaLista(erp, QStringLiteral("RA"), reps);
    ligaLista(erp, QStringLiteral("RB"), reps);
    erp.Open();

    TVZTransactionGuard unidade(d.VZTransactionConfig);
    try {
        qint64 proximo = 1;
        if (!text::tryStrToInt64(
                d.Proximo(&d.VZDtConfig, QStringLiteral("CLIENTE"), QStringLiteral("CLI_CODI"), 5), proximo))
            proximo = 1;

        // Clients the configuration database has, by representative and CNPJ (what ClientExists
        // asks row by row).
        QSet<QString> existentes;
        {
            TVZQuery q;
            q.setDatabase(&d.VZDtConfig);
            q.sql().add(QStringLiteral("SELECT CLI_CODREP, CLI_CNPJ FROM CLIENTE WHERE CLI_CODREP IN (") +
                        marcadores(QStringLiteral("R"), int(reps.size())) + QStringLiteral(")"));
            ligaLista(q, QStringLiteral("R"), reps);
            q.Open();
            data::Field* r = q.fieldByName(QStringLiteral("CLI_CODREP"));
            data::Field* c = q.fieldByName(QStringLiteral("CLI_CNPJ"));
            for (q.first(); !q.eof(); q.next()) existentes.insert(par(r->asString(), c->asString()));
        }

        // The contacts with a name of every client listed, by client.
        struct Contato {
            Value nome, fone, email, nasc, tipo, obs, texto;
        };
        QHash<QString, QList<Contato>> contatos;
        {
            TVZQuery q;
            q.setDatabase(&d.VZDtERP);
            q.sql().add(
                QStringLiteral("SELECT CT.CODCLI, CT.NOME, CT.FONE, CT.EMAIL, CT.DT_NASC, CT.TIPO, CT.OBS, "
                               "CT.TEXTO"));
            q.sql().add(QStringLiteral("FROM ") + d.DBLocal(QStringLiteral("CONTATO")) +
                        QStringLiteral(" CT "));
            q.sql().add(QStringLiteral("WHERE CT.CODCLI IN (SELECT CLI.CODCLI FROM ") + entidade +
                        QStringLiteral(" CLI WHERE CLI.CODREP IN (") +
                        marcadores(QStringLiteral("RC"), int(reps.size())) +
                        QStringLiteral(") UNION SELECT COM.CODCLI FROM ") +
                        d.DBLocal(QStringLiteral("CLI_COM")) + QStringLiteral(" COM WHERE COM.CODREP IN (") +
                        marcadores(QStringLiteral("RD"), int(reps.size())) + QStringLiteral("))"));
            q.sql().add(QStringLiteral("AND (CT.NOME IS NOT NULL)"));
            ligaLista(q, QStringLiteral("RC"), reps);
            ligaLista(q, QStringLiteral("RD"), reps);
            q.Open();
            auto f = [&](const char* n) { return q.fieldByName(QLatin1String(n)); };
            data::Field *cod = f("CODCLI"), *nome = f("NOME"), *fone = f("FONE"), *email = f("EMAIL"),
                        *nasc = f("DT_NASC"), *tipo = f("TIPO"), *obs = f("OBS"), *txt = f("TEXTO");
            for (q.first(); !q.eof(); q.next())
                contatos[chave(cod->asString())].append(Contato{texto(nome), texto(fone), texto(email),
                                                                dataHora(nasc), texto(tipo), texto(obs),
                                                                texto(txt)});
        }

        TVZDatabase& cfg = d.VZDtConfig;
        Lote atualiza(cfg,
                      QStringLiteral("UPDATE CLIENTE SET CLI_NOME = :CLI_NOME, CLI_FANT = :CLI_FANT, "
                                     "CLI_IEST = :CLI_IEST, CLI_TELE = :CLI_TELE, CLI_MAIL = :CLI_MAIL, "
                                     "CLI_ENDE = :CLI_ENDE, CLI_NEND = :CLI_NEND, CLI_COMP = :CLI_COMP, "
                                     "CLI_BAIR = :CLI_BAIR, CLI_TIPO = :CLI_TIPO, CLI_CEP = :CLI_CEP, "
                                     "CLI_UF = :CLI_UF, CLI_DTCA = :CLI_DTCA, CLI_CODREP = :CLI_CODREP, "
                                     "CLI_CODCLIERP = :CLI_CODCLIERP, CLI_NOMCID = :CLI_NOMCID, "
                                     "CLI_OBSERVACAO = :CLI_OBSERVACAO, CLI_NRDIAS = :CLI_NRDIAS, "
                                     "CLI_IDSTATUS = :CLI_IDSTATUS, CLI_IDENVIADO = :CLI_IDENVIADO "
                                     "WHERE CLI_CNPJ = :CLI_CNPJ AND CLI_CODREP = :CLI_CODREP"),
                      {{"CLI_NOME", FieldType::ftString},     {"CLI_FANT", FieldType::ftString},
                       {"CLI_CNPJ", FieldType::ftString},     {"CLI_IEST", FieldType::ftString},
                       {"CLI_TELE", FieldType::ftString},     {"CLI_MAIL", FieldType::ftString},
                       {"CLI_ENDE", FieldType::ftString},     {"CLI_NEND", FieldType::ftString},
                       {"CLI_COMP", FieldType::ftString},     {"CLI_BAIR", FieldType::ftString},
                       {"CLI_TIPO", FieldType::ftString},     {"CLI_CEP", FieldType::ftString},
                       {"CLI_UF", FieldType::ftString},       {"CLI_DTCA", FieldType::ftDateTime},
                       {"CLI_CODREP", FieldType::ftString},   {"CLI_CODCLIERP", FieldType::ftString},
                       {"CLI_NOMCID", FieldType::ftString},   {"CLI_OBSERVACAO", FieldType::ftMemo},
                       {"CLI_NRDIAS", FieldType::ftInteger},  {"CLI_IDSTATUS", FieldType::ftString},
                       {"CLI_IDENVIADO", FieldType::ftString}});
        Lote insere(
            cfg,
            QStringLiteral("INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST, CLI_TELE, "
                           "CLI_MAIL, CLI_ENDE, CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, "
                           "CLI_DTCA, CLI_CODCLIREP, CLI_CODREP, CLI_IDENVIADO, CLI_CODCLIERP, CLI_NOMCID, "
                           "CLI_OBSERVACAO, CLI_NRDIAS, CLI_IDSTATUS) VALUES (:CLI_CODI, :CLI_NOME, "
                           ":CLI_FANT, :CLI_CNPJ, :CLI_IEST, :CLI_TELE, :CLI_MAIL, :CLI_ENDE, :CLI_NEND, "
                           ":CLI_COMP, :CLI_BAIR, :CLI_TIPO, :CLI_CEP, :CLI_UF, :CLI_DTCA, :CLI_CODCLIREP, "
                           ":CLI_CODREP, :CLI_IDENVIADO, :CLI_CODCLIERP, :CLI_NOMCID, :CLI_OBSERVACAO, "
                           ":CLI_NRDIAS, :CLI_IDSTATUS)"),
            {{"CLI_CODI", FieldType::ftString},      {"CLI_NOME", FieldType::ftString},
             {"CLI_FANT", FieldType::ftString},      {"CLI_CNPJ", FieldType::ftString},
             {"CLI_IEST", FieldType::ftString},      {"CLI_TELE", FieldType::ftString},
             {"CLI_MAIL", FieldType::ftString},      {"CLI_ENDE", FieldType::ftString},
             {"CLI_NEND", FieldType::ftString},      {"CLI_COMP", FieldType::ftString},
             {"CLI_BAIR", FieldType::ftString},      {"CLI_TIPO", FieldType::ftString},
             {"CLI_CEP", FieldType::ftString},       {"CLI_UF", FieldType::ftString},
             {"CLI_DTCA", FieldType::ftDateTime},    {"CLI_CODCLIREP", FieldType::ftString},
             {"CLI_CODREP", FieldType::ftString},    {"CLI_IDENVIADO", FieldType::ftString},
             {"CLI_CODCLIERP", FieldType::ftString}, {"CLI_NOMCID", FieldType::ftString},
             {"CLI_OBSERVACAO", FieldType::ftMemo},  {"CLI_NRDIAS", FieldType::ftInteger},
             {"CLI_IDSTATUS", FieldType::ftString}});
        Lote contato(
            cfg,
            QStringLiteral("INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, CONT_MAIL, "
                           "CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS) VALUES (:CONT_CCLI, :CONT_ITEM, "
                           ":CONT_NOME, :CONT_FONE, :CONT_MAIL, :CONT_NASC, :CONT_TIPO, :CONT_TEXT, "
                           ":CONT_OBS)"),
            {{"CONT_CCLI", FieldType::ftString},
             {"CONT_ITEM", FieldType::ftInteger},
             {"CONT_NOME", FieldType::ftString},
             {"CONT_FONE", FieldType::ftString},
             {"CONT_MAIL", FieldType::ftString},
             {"CONT_NASC", FieldType::ftDateTime},
             {"CONT_TIPO", FieldType::ftString},
             {"CONT_TEXT", FieldType::ftString},
             {"CONT_OBS", FieldType::ftString}});

        auto f = [&](const char* n) { return erp.fieldByName(QLatin1String(n)); };
        data::Field *codcli = f("CODCLI"), *nome = f("NOME"), *inscricao = f("INSCRICAO"), *cnpj = f("CNPJ"),
                    *endereco = f("ENDERECO"), *bairro = f("BAIRRO"), *fantasia = f("FANTASIA"),
                    *telefone = f("TELEFONE"), *email = f("EMAIL"), *numEnd = f("NUM_END"),
                    *complemento = f("COMPLEMENTO"), *tipo = f("TIPO"), *cepF = f("CEP"), *uf = f("COD_EST"),
                    *dataCad = f("DATA_CAD"), *nomeCid = f("NOME_CID"), *codrep = f("CODREP"),
                    *obs = f("OBS"), *dias = f("DIAS"), *ativo = f("ATIVO"), *bloqueio = f("BLOQUEIO");
        for (erp.first(); !erp.eof(); erp.next()) {
            const QString rep = codrep->asString();
            const QString doc = cnpj->asString();
            const QString status = ClientStatus(ativo->asString(), bloqueio->asString());
            const Value nrDias = dias->isNull() ? Value() : Value(qint64(dias->asLargeInt()));
            const QString k = par(rep, doc);
            if (existentes.contains(k)) {
                atualiza.adiciona({texto(nome),      texto(fantasia),   texto(cnpj),
                                   texto(inscricao), texto(telefone),   texto(email),
                                   texto(endereco),  texto(numEnd),     texto(complemento),
                                   texto(bairro),    texto(tipo),       texto(cepF),
                                   texto(uf),        dataHora(dataCad), Value(rep),
                                   texto(codcli),    texto(nomeCid),    texto(obs),
                                   nrDias,           Value(status),     Value(QStringLiteral("S"))});
            } else if (ativo->asString() == QLatin1String("S")) {
                // A client listed twice for the same representative is inserted once.
                existentes.insert(k);
                const QString novo = PadZeros(proximo, 5);
                insere.adiciona({Value(novo),       texto(nome),
                                 texto(fantasia),   texto(cnpj),
                                 texto(inscricao),  texto(telefone),
                                 texto(email),      texto(endereco),
                                 texto(numEnd),     texto(complemento),
                                 texto(bairro),     texto(tipo),
                                 texto(cepF),       texto(uf),
                                 dataHora(dataCad), Value(QString()),
                                 Value(rep),        Value(QStringLiteral("N")),
                                 texto(codcli),     texto(nomeCid),
                                 texto(obs),        nrDias,
                                 Value(status)});
                qint64 item = 0;
                for (const Contato& c : contatos.value(chave(codcli->asString())))
                    contato.adiciona({Value(novo), Value(++item), c.nome, c.fone, c.email, c.nasc, c.tipo,
                                      c.texto, c.obs});
                ++proximo;
            }
        }
        erp.close();
        atualiza.executa();
        insere.executa();
        contato.executa();
        unidade.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        const QString erro = mensagemDe(std::current_exception());
        unidade.Rollback();
        ui::Dialogs().information(Caption(),
                                  QStringLiteral("Não foi possível atualizar os clientes\r\n") + erro, this);
    }
}

// ---- "Atualizar Preços" ---------------------------------------------------------------------------------

void TFmConfigInicial::RefreshPrices()
{
    TDMConfig& d = dm();
    TAguarde aguarde(QStringLiteral("Aguarde... Atualizando Tabelas de Preços."));
    const QString ven180 = d.BuscaParametro(QStringLiteral("VEN"), 180);
    const Value selecionada = CampoSelecionado("CONF_CODIGO");
    if (selecionada.isNull()) return;
    const int codigo = int(selecionada.toInt64());
    const QStringList tabelas = PriceTableCodes(codigo);
    const QStringList colecoes = CollectionCodes(codigo);
    if (tabelas.isEmpty() || colecoes.isEmpty()) {
        ui::Dialogs().information(
            Caption(), QStringLiteral("Nenhuma Tabela de preço/Coleção selecionada na carga."), this);
        return;
    }
    const bool porFaixa = ven180.trimmed() == QLatin1String("S");

    // The (product, table, size band) combinations the configuration prices, and among them those
    // whose price rows all carry one price (no row priced differently from another).
    QSet<QString> existentes;
    QSet<QString> combinacoes;
    QSet<QString> produtosTabela;
    {
        TVZQuery q;
        q.setDatabase(&d.VZDtConfig);
        q.sql().add(QStringLiteral("SELECT DISTINCT CODIGO, TABELA, FAIXA_TAM, QTDE_ALT_PROD"));
        q.sql().add(QStringLiteral("FROM ("));
        q.sql().add(QStringLiteral(
            "  SELECT TABPRE_PROD.PREC_PRODUTO AS CODIGO, TABPRE_PROD.PREC_TABELA AS TABELA,"));
        q.sql().add(QStringLiteral("  TABPRE_PROD.PREC_FAIXA_TAM AS FAIXA_TAM,"));
        q.sql().add(QStringLiteral("  (SELECT COUNT(TABPROD.PREC_PRODUTO) AS COD"));
        q.sql().add(QStringLiteral("   FROM TABPRE_PRODUTO TABPROD"));
        q.sql().add(QStringLiteral("   WHERE TABPROD.PREC_CONFIG = TABPRE_PROD.PREC_CONFIG"));
        q.sql().add(QStringLiteral("   AND TABPROD.PREC_TABELA = TABPRE_PROD.PREC_TABELA"));
        q.sql().add(QStringLiteral("   AND TABPROD.PREC_PRODUTO = TABPRE_PROD.PREC_PRODUTO"));
        q.sql().add(QStringLiteral("   AND TABPROD.PREC_FAIXA_TAM = TABPRE_PROD.PREC_FAIXA_TAM"));
        q.sql().add(QStringLiteral("   AND TABPROD.PREC_PRECO <> TABPRE_PROD.PREC_PRECO) AS QTDE_ALT_PROD"));
        q.sql().add(QStringLiteral("  FROM TABPRE_PRODUTO TABPRE_PROD"));
        q.sql().add(QStringLiteral("  WHERE TABPRE_PROD.PREC_CONFIG = :CODIGO"));
        q.sql().add(QStringLiteral("  AND TABPRE_PROD.PREC_TABELA IN (") +
                    marcadores(QStringLiteral("T"), int(tabelas.size())) + QStringLiteral(")"));
        if (!porFaixa) q.sql().add(QStringLiteral("  AND TABPRE_PROD.PREC_FAIXA_TAM = 'UU'"));
        // Every combination is read: one with differing prices is kept as it is, and no band-1 row
        // may be inserted over its key.
        q.sql().add(QStringLiteral(") X"));
        q.paramByName(QStringLiteral("CODIGO")).setAsInteger(codigo);
        ligaLista(q, QStringLiteral("T"), tabelas);
        q.Open();
        data::Field* cod = q.fieldByName(QStringLiteral("CODIGO"));
        data::Field* tab = q.fieldByName(QStringLiteral("TABELA"));
        data::Field* fx = q.fieldByName(QStringLiteral("FAIXA_TAM"));
        data::Field* alt = q.fieldByName(QStringLiteral("QTDE_ALT_PROD"));
        for (q.first(); !q.eof(); q.next()) {
            const QString t = trio(cod->asString(), tab->asString(), fx->asString());
            existentes.insert(t);
            if (alt->asInteger() != 0) continue;
            combinacoes.insert(t);
            produtosTabela.insert(par(cod->asString(), tab->asString()));
        }
    }

    // The ERP's prices of the configuration's tables and collections.
    TVZQuery erp;
    erp.setDatabase(&d.VZDtERP);
    const QString listaTabelas = marcadores(QStringLiteral("T"), int(tabelas.size()));
    const QString listaColecoes = marcadores(QStringLiteral("C"), int(colecoes.size()));
    const QString precos = d.DBLocal(QStringLiteral("TABPRECO"));
    if (CampoSelecionado("CONF_IDTPITEM").toString() == QLatin1String("P")) {
        for (const QString& l :
             {QStringLiteral(
                  "SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, TABPRECO.PRECO_00, TABPRECO.REGIAO, "
                  "1.00 AS PESO,"),
              QStringLiteral(
                  "CASE WHEN ((TRIM(FAIXA_PRECO.CODIGO) IS NULL) OR (TRIM(FAIXA_PRECO.CODIGO) = ''))"),
              QStringLiteral("  THEN 'UU'"), QStringLiteral("  ELSE FAIXA_PRECO.CODIGO END AS FAIXA_TAM"),
              QStringLiteral("FROM ") + precos + QStringLiteral(" TABPRECO"),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("PRODUTO")) +
                  QStringLiteral(" PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) "),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("COLECAO")) +
                  QStringLiteral(" COLECAO ON (PRODUTO.COLECAO = COLECAO.CODIGO) "),
              QStringLiteral("LEFT JOIN ") + d.DBLocal(QStringLiteral("FAIXA_PRECO")) +
                  QStringLiteral(" FAIXA_PRECO ON (TABPRECO.FAIXA_PRECO = FAIXA_PRECO.CODIGO)"),
              QStringLiteral("WHERE TABPRECO.REGIAO IN (") + listaTabelas + QStringLiteral(")"),
              QStringLiteral("AND PRODUTO.COLECAO IN (") + listaColecoes + QStringLiteral(")"),
              QStringLiteral("AND PRODUTO.ATIVO = 'S'"), QStringLiteral("AND TABPRECO.TIPO = 'P'")})
            erp.sql().add(l);
        if (!porFaixa)
            erp.sql().add(QStringLiteral("AND (FAIXA_PRECO.CODIGO IS NULL OR FAIXA_PRECO.CODIGO = '')"));
    } else {
        for (const QString& l :
             {QStringLiteral(
                  "SELECT DISTINCT TABPRECO.CODIGO, MATERIAL.DESCRICAO, TABPRECO.PRECO_00, TABPRECO.REGIAO, "
                  "MATERIAL.PESO,"),
              QStringLiteral("'UU' AS FAIXA_TAM"),
              QStringLiteral("FROM ") + precos + QStringLiteral(" TABPRECO"),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("MATERIAL")) +
                  QStringLiteral(" MATERIAL ON (TABPRECO.CODIGO = MATERIAL.CODIGO) "),
              QStringLiteral("INNER JOIN ") + d.DBLocal(QStringLiteral("GRUPO_MA")) +
                  QStringLiteral(" GRUPO_MA ON (GRUPO_MA.CODIGO = MATERIAL.GRUPO) "),
              QStringLiteral("WHERE TABPRECO.REGIAO IN (") + listaTabelas + QStringLiteral(")"),
              QStringLiteral("AND MATERIAL.GRUPO IN (") + listaColecoes + QStringLiteral(")"),
              QStringLiteral("AND MATERIAL.ATIVO = 'S'"), QStringLiteral("AND TABPRECO.TIPO = 'M'")})
            erp.sql().add(l);
    }
    ligaLista(erp, QStringLiteral("T"), tabelas);
    ligaLista(erp, QStringLiteral("C"), colecoes);
    erp.Open();

    TVZTransactionGuard unidade(d.VZTransactionConfig);
    try {
        TVZDatabase& cfg = d.VZDtConfig;
        Lote atualiza(cfg,
                      QStringLiteral("UPDATE TABPRE_PRODUTO SET PREC_PRECO = :PREC_PRECO, "
                                     "PREC_PRECO_ORI = :PREC_PRECO_ORI WHERE PREC_CONFIG = :PREC_CONFIG "
                                     "AND PREC_PRODUTO = :PREC_PRODUTO AND PREC_TABELA = :PREC_TABELA "
                                     "AND PREC_FAIXA_TAM = :PREC_FAIXA_TAM"),
                      {{"PREC_PRECO", FieldType::ftFloat},
                       {"PREC_PRECO_ORI", FieldType::ftFloat},
                       {"PREC_CONFIG", FieldType::ftInteger},
                       {"PREC_PRODUTO", FieldType::ftString},
                       {"PREC_TABELA", FieldType::ftString},
                       {"PREC_FAIXA_TAM", FieldType::ftString}});
        // The blank colour group "UU": the column is part of the key and takes no NULL.
        Lote insere(
            cfg,
            QStringLiteral("INSERT INTO TABPRE_PRODUTO (PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, "
                           "PREC_FAIXA_TAM, PREC_FAIXA, PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, "
                           "PREC_PRECO_ORI, PREC_GRUPO_COR) VALUES (:CODIGO, :PRODUTO, :TABELA, :FAIXA_TAM, "
                           ":FAIXA, :QTDMINIMA, :QTDMAXIMA, :PRECO, :PRECO_ORI, :GRUPO_COR)"),
            {{"CODIGO", FieldType::ftInteger},
             {"PRODUTO", FieldType::ftString},
             {"TABELA", FieldType::ftString},
             {"FAIXA_TAM", FieldType::ftString},
             {"FAIXA", FieldType::ftInteger},
             {"QTDMINIMA", FieldType::ftInteger},
             {"QTDMAXIMA", FieldType::ftInteger},
             {"PRECO", FieldType::ftFloat},
             {"PRECO_ORI", FieldType::ftFloat},
             {"GRUPO_COR", FieldType::ftString}});
        Lote descricao(
            cfg,
            QStringLiteral("UPDATE PRODUTO SET PROD_DESC = :PROD_DESC WHERE PROD_CONF = :PROD_CONF "
                           "AND PROD_CODI = :PROD_CODI"),
            {{"PROD_DESC", FieldType::ftString},
             {"PROD_CONF", FieldType::ftInteger},
             {"PROD_CODI", FieldType::ftString}});
        data::Field* cod = erp.fieldByName(QStringLiteral("CODIGO"));
        data::Field* desc = erp.fieldByName(QStringLiteral("DESCRICAO"));
        data::Field* preco = erp.fieldByName(QStringLiteral("PRECO_00"));
        data::Field* regiao = erp.fieldByName(QStringLiteral("REGIAO"));
        data::Field* peso = erp.fieldByName(QStringLiteral("PESO"));
        data::Field* faixa = erp.fieldByName(QStringLiteral("FAIXA_TAM"));
        QSet<QString> inseridas, descritos;
        const Value config{qint64(codigo)};
        for (erp.first(); !erp.eof(); erp.next()) {
            const QString produto = cod->asString();
            const QString tabela = regiao->asString();
            const QString faixaTam = faixa->asString();
            const double original = preco->asFloat();
            const double convertido = ConvertPrice(peso->asFloat(), original);
            const QString t = trio(produto, tabela, faixaTam);
            if (combinacoes.contains(t)) {
                atualiza.adiciona({Value(convertido), Value(original), config, Value(produto), Value(tabela),
                                   Value(faixaTam)});
            } else if (produtosTabela.contains(par(produto, tabela)) && !existentes.contains(t) &&
                       !inseridas.contains(t)) {
                // One band-1 row per new size band, however many ERP rows name it.
                inseridas.insert(t);
                insere.adiciona({config, Value(produto), Value(tabela), Value(faixaTam), Value(qint64(1)),
                                 Value(qint64(0)), Value(qint64(99999999)), Value(convertido),
                                 Value(original), Value(QStringLiteral("UU"))});
            }
            // One description per product (the rows of its tables and bands carry the same one).
            if (!descritos.contains(chave(produto))) {
                descritos.insert(chave(produto));
                descricao.adiciona({texto(desc), config, Value(produto)});
            }
        }
        erp.close();
        descricao.executa();
        atualiza.executa();
        insere.executa();
        unidade.Commit();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        const QString erro = mensagemDe(std::current_exception());
        unidade.Rollback();
        ui::Dialogs().information(
            Caption(),
            QStringLiteral("Não foi possível atualizar os produtos da tabela de preços.\r\n") + erro, this);
    }
}

void RegisterUntConfigInicial()
{
    RegisterFormClass<TFmConfigInicial>(QStringLiteral("TFmConfigInicial"));
}

} // namespace vz::app
