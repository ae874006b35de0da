#include "UntSelecao.h"

#include "datamodule/UntDMConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>

#include <vector>

namespace vz::app {

struct TFmSelecao::TDiferencas {
    // How a value of the step's dataset is read from a candidate's column.
    enum class TLeitura { Texto, Valor, Inteiro, Real, Data };
    // A field of the step's dataset, after the tick column.
    struct TCampo {
        const char* nome;
        data::FieldType tipo;
        int tamanho;
        const char* rotulo;  // display label; nullptr for none
        const char* formato; // display format; nullptr for none
        const char* origem;  // the candidate's column
        TLeitura leitura;
        // Shows the saved value (valorSalvo) when the configuration has the row.
        bool salvoPrevalece;
    };
    // A grid column after the tick column.
    struct TColuna {
        const char* campo;
        const char* titulo;
        int largura; // 0: the grid's own
        bool somenteLeitura;
    };

    const char* nomeForm; // form name
    const char* titulo;   // caption, the title of the step's messages
    const char* nomeDataSet;
    std::vector<TCampo> campos;
    std::vector<TColuna> colunas;
    // The base show handler runs first (when viewing, the header is read-only either way).
    bool mostraBase;
    void (*abreCandidatos)(TDMConfig&);
    bool (*abreSalvos)(TDMConfig&, int codigo);
    TVZQuery TDMConfig::*candidatos;
    TVZQuery TDMConfig::*salvos;
    const char* chaveCandidato;
    const char* chaveSalvo;
    TLeitura leituraChave;
    // The saved column a field marked salvoPrevalece shows (a null one as 0); nullptr for none.
    const char* valorSalvo;
    // Nothing saved yet: every row starts ticked.
    bool todosSemSalvos;
    const char* ordem;
    // Completes "Favor selecionar pelo menos um" ... " na grade".
    const char* nome;
    bool (*grava)(TDMConfig&, data::DataSet&);
};

namespace {

using data::FieldType;
using Dif = TFmSelecao::TDiferencas;
using TLeitura = Dif::TLeitura;

Value leitura(data::Field* f, TLeitura l)
{
    switch (l) {
    case TLeitura::Texto: return Value(f->asString());
    case TLeitura::Inteiro: return Value(f->asLargeInt());
    case TLeitura::Real: return f->isNull() ? Value() : Value(f->value().toDouble());
    case TLeitura::Data: return f->isNull() ? Value() : Value(f->asDateTime());
    case TLeitura::Valor: break;
    }
    return f->value();
}

// A candidate and its saved row meet on their keys, compared as text or as integers.
QString chave(data::Field* f, TLeitura l)
{
    return l == TLeitura::Inteiro ? QString::number(f->asLargeInt()) : f->asString();
}

// The table of differences, one row per step (TPassoSelecao).
const Dif kDiferencas[] = {
    // psColecao: collections, or material groups for a material configuration.
    {.nomeForm = "FmColecao",
     .titulo = "Coleções",
     .nomeDataSet = "CDSColecao",
     .campos = {{"CODIGO", FieldType::ftString, 4, nullptr, nullptr, "CODIGO", TLeitura::Texto, false},
                {"DESCRICAO", FieldType::ftString, 50, nullptr, nullptr, "DESCRICAO", TLeitura::Texto,
                 false}},
     .colunas = {{"CODIGO", "Código", 0, true}, {"DESCRICAO", "Descrição", 380, true}},
     .mostraBase = true,
     .abreCandidatos = [](TDMConfig& dm) { dm.SelectVZQColecao(); },
     .abreSalvos = [](TDMConfig& dm, int codigo) { return dm.SelectVZQCfgColecao(codigo); },
     .candidatos = &TDMConfig::VZQColecao,
     .salvos = &TDMConfig::VZQCfgColecao,
     .chaveCandidato = "CODIGO",
     .chaveSalvo = "COL_COLECAO",
     .leituraChave = TLeitura::Texto,
     .valorSalvo = nullptr,
     .todosSemSalvos = false,
     .ordem = "CODIGO",
     .nome = "a Coleção",
     .grava = [](TDMConfig& dm, data::DataSet& ds) { return dm.GravaCfgColecao(ds); }},
    // psCondicao: payment conditions; the interest rate is the saved one, else the ERP's.
    {.nomeForm = "FmCondicao",
     .titulo = "Condições",
     .nomeDataSet = "CDSCondicao",
     .campos = {{"CODCOND", FieldType::ftInteger, 0, "Código", nullptr, "CODCOND", TLeitura::Inteiro, false},
                {"DESCRICAO", FieldType::ftString, 50, "Condição de Pagamento", nullptr, "DESCRICAO",
                 TLeitura::Valor, false},
                {"TAXA", FieldType::ftFloat, 0, "Juros (%)", "##0.00", "TAXA", TLeitura::Real, true},
                {"NRPAR", FieldType::ftInteger, 0, nullptr, nullptr, "NRPAR", TLeitura::Valor, false},
                {"DIAVE", FieldType::ftInteger, 0, nullptr, nullptr, "DIAVE", TLeitura::Valor, false},
                {"NRDIA", FieldType::ftInteger, 0, nullptr, nullptr, "NRDIA", TLeitura::Valor, false},
                {"ENTRADA", FieldType::ftInteger, 0, nullptr, nullptr, "ENTRADA", TLeitura::Valor, false},
                {"DESCMAX", FieldType::ftFloat, 0, nullptr, nullptr, "DESCMAX", TLeitura::Real, false},
                {"PRAZOINI", FieldType::ftInteger, 0, nullptr, nullptr, "PRAZOINI", TLeitura::Valor, false},
                {"TABELA", FieldType::ftString, 5, nullptr, nullptr, "TABELA", TLeitura::Valor, false}},
     .colunas = {{"CODCOND", "Código", 0, true},
                 {"DESCRICAO", "Condição de Pagamento", 380, true},
                 {"TAXA", "Juros (%)", 90, false}},
     .mostraBase = false,
     .abreCandidatos = [](TDMConfig& dm) { dm.SelectVZQCondicao(); },
     .abreSalvos = [](TDMConfig& dm, int codigo) { return dm.SelectVZQCfgCondicao(codigo); },
     .candidatos = &TDMConfig::VZQCondicao,
     .salvos = &TDMConfig::VZQCfgCondicao,
     .chaveCandidato = "CODCOND",
     .chaveSalvo = "COND_CODCOND",
     .leituraChave = TLeitura::Inteiro,
     .valorSalvo = "COND_TAXA",
     .todosSemSalvos = false,
     .ordem = "CODCOND",
     .nome = "a Condição de Pagamento",
     .grava = [](TDMConfig& dm, data::DataSet& ds) { return dm.GravaCfgCondicao(ds); }},
    // psPrazos: the ERP's active delivery periods; nothing saved yet ticks them all. The wizard's
    // lookup seeks "FmPrazos" and never finds this form: every visit makes a new one.
    {.nomeForm = "fmPrazos",
     .titulo = "Prazos",
     .nomeDataSet = "CDSPrazos",
     .campos = {{"CODIGO", FieldType::ftString, 4, nullptr, nullptr, "PRAZO", TLeitura::Texto, false},
                {"DESCRICAO", FieldType::ftString, 50, nullptr, nullptr, "DESCRICAO", TLeitura::Texto, false},
                {"DT_INICIO", FieldType::ftDate, 0, nullptr, nullptr, "DT_INICIO", TLeitura::Data, false},
                {"DT_FIM", FieldType::ftDate, 0, nullptr, nullptr, "DT_FIM", TLeitura::Data, false}},
     .colunas = {{"CODIGO", "Código", 0, true},
                 {"DESCRICAO", "Descrição", 380, true},
                 {"DT_INICIO", "Data Início", 0, true},
                 {"DT_FIM", "Data Fim", 0, true}},
     .mostraBase = true,
     .abreCandidatos = [](TDMConfig& dm) { dm.SelectVZPrazos(); },
     .abreSalvos = [](TDMConfig& dm, int codigo) { return dm.SelectVZQCfgPrazos(codigo); },
     .candidatos = &TDMConfig::VZQPrazos,
     .salvos = &TDMConfig::VZQCfgPrazos,
     .chaveCandidato = "PRAZO",
     .chaveSalvo = "TABP_PRAZO",
     .leituraChave = TLeitura::Texto,
     .valorSalvo = nullptr,
     .todosSemSalvos = true,
     .ordem = "CODIGO",
     .nome = " Prazo",
     .grava = [](TDMConfig& dm, data::DataSet& ds) { return dm.GravaCfgPrazos(ds); }},
};

} // namespace

TFmSelecao::TFmSelecao(TPassoSelecao passo, QWidget* parent)
    : TFmPadraoGrid(parent), m_dif(kDiferencas[passo])
{
    setName(QLatin1String(m_dif.nomeForm));
    setCaption(QString::fromUtf8(m_dif.titulo));
    CriaSelecao(FSelecao, QLatin1String(m_dif.nomeDataSet));
    for (const TDiferencas::TCampo& c : m_dif.campos) {
        data::FieldDef& d = FSelecao.addFieldDef(QLatin1String(c.nome), c.tipo, c.tamanho);
        if (c.rotulo) d.displayLabel = QString::fromUtf8(c.rotulo);
        if (c.formato) d.displayFormat = QLatin1String(c.formato);
    }
    ColunaSelecao();
    for (const TDiferencas::TColuna& c : m_dif.colunas) {
        TVZColumn* col = DBGPadrao->AddColumn(QLatin1String(c.campo), QString::fromUtf8(c.titulo));
        if (c.somenteLeitura) col->setReadOnly(true);
        if (c.largura > 0) col->setWidth(c.largura);
    }
    DBGPadrao->setDataSet(&FSelecao);
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TFmSelecao::FormShow(QObject*)
{
    TDMConfig& dm = DM();
    if (m_dif.mostraBase) TFmPadrao::FormShow(this);
    const bool visualiza = Visualizando();
    DBGPadrao->setReadOnly(visualiza);
    if (visualiza) {
        for (QWidget* w : std::initializer_list<QWidget*>{DBEDDESCRICAO, DBLCBNomeEmpresa, DBRGTipoItem})
            Habilita(w, false);
    } else if (Alterando()) {
        DesabilitaCabecalho();
    }
    m_dif.abreCandidatos(dm);
    // The saved rows are read with the grid: a grid kept from an earlier visit keeps what it read,
    // which its save compares with what is stored.
    const Value codigo = CodigoConfig();
    if (!codigo.isNull() && !FSelecao.active()) m_dif.abreSalvos(dm, int(codigo.toInt64()));
    CarregaSelecao();
}

void TFmSelecao::CarregaSelecao()
{
    if (FSelecao.active()) return; // the user's ticks and rates stay
    TDMConfig& dm = DM();
    TVZQuery& salvos = dm.*m_dif.salvos;
    if (!salvos.active()) {
        const Value codigo = CodigoConfig();
        if (!codigo.isNull()) m_dif.abreSalvos(dm, int(codigo.toInt64()));
    }
    QHash<QString, Value> marcados; // saved rows by key, with the saved value the table names
    if (salvos.active()) {
        data::Field* k = salvos.fieldByName(QLatin1String(m_dif.chaveSalvo));
        data::Field* v = m_dif.valorSalvo ? salvos.fieldByName(QLatin1String(m_dif.valorSalvo)) : nullptr;
        for (salvos.first(); !salvos.eof(); salvos.next())
            marcados.insert(chave(k, m_dif.leituraChave),
                            !v ? Value() : (v->isNull() ? Value(0.0) : Value(v->asFloat())));
    }
    const bool todos = m_dif.todosSemSalvos && marcados.isEmpty();
    TVZQuery& cand = dm.*m_dif.candidatos;
    data::Field* k = cand.fieldByName(QLatin1String(m_dif.chaveCandidato));
    std::vector<data::Field*> origens;
    for (const TDiferencas::TCampo& c : m_dif.campos)
        origens.push_back(cand.fieldByName(QLatin1String(c.origem)));
    FSelecao.iniciaCarga(std::size_t(cand.recordCount()));
    for (cand.first(); !cand.eof(); cand.next()) {
        const auto salvo = marcados.constFind(chave(k, m_dif.leituraChave));
        const bool temSalvo = salvo != marcados.cend();
        std::vector<Value> linha;
        linha.reserve(origens.size() + 1);
        linha.push_back(Value(todos || temSalvo ? QStringLiteral("S") : QStringLiteral("N")));
        for (std::size_t i = 0; i < origens.size(); ++i) {
            const TDiferencas::TCampo& c = m_dif.campos[i];
            linha.push_back(c.salvoPrevalece && temSalvo ? *salvo : leitura(origens[i], c.leitura));
        }
        FSelecao.carrega(std::move(linha));
    }
    FSelecao.setIndexFieldNames(QLatin1String(m_dif.ordem));
    FSelecao.concluiCarga();
}

bool TFmSelecao::ValidatePage()
{
    if (!ValidateStep(FSelecao, QString::fromUtf8(m_dif.nome))) return false;
    return Visualizando() || m_dif.grava(DM(), FSelecao);
}

} // namespace vz::app
