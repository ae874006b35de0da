/*
 * Step screen of the configuration wizard for price tables: a grid of ERP price tables (regions)
 * to tick, the products of the table under the cursor, and that product's prices per size band,
 * quantity band and colour group. Ticking a table loads its ERP rows into FLinhas and its saved
 * prices into FSalvos, then builds one value row per ERP row and quantity band in CDSValores;
 * unticking removes them, and the two lower grids are filtered to the current table and product. A
 * price comes from what was shown, then from what was saved, then from the ERP base price,
 * multiplied by the product's weight when the configuration converts. bCarregando and bTicando
 * silence the dataset handlers while the code itself fills or ticks. On "Avançar" at least one
 * table must be ticked and the last band must end in a quantity of nines before everything is
 * saved.
 */
#include "UntTabPreco.h"

#include "UntCadFaixas.h"
#include "UntPrincipal.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vz::app {

namespace {

// The yes value: a ticked IdSel, a table the configuration has saved, and the conversion flag.
const QString kSel = QStringLiteral("S");
// Room a column needs beside its text: the cell draws it 2 pixels in from each edge; a title has
// the grid's marks beside it.
constexpr int kFolgaCelula = 8;
constexpr int kFolgaTitulo = 16;

// Rounds to four decimals, half away from zero: 1.23456 gives 12345.6, rounded to 12346, so
// 1.2346.
double dinheiro(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// Key of one price: product, size band, quantity band number and colour group, joined by the 0x1f
// separator. As long as no part holds that character, "A"+"BC" and "AB"+"C" give different keys.
QString chavePreco(const QString& codigo, const QString& faixaTam, int faixa, const QString& grupoCor)
{
    const QChar s(0x1f);
    return codigo + s + faixaTam + s + QString::number(faixa) + s + grupoCor;
}

} // namespace

// The tables take the top third of the form, and products and values share the lower two thirds
// side by side. The grids get their datasets before AjustaColunas measures them.
TFmTabPreco::TFmTabPreco(QWidget* parent) : TFmPadrao(parent)
{
    setName(QStringLiteral("FmTabPreco"));
    setCaption(QStringLiteral("Tabela de Preços"));
    CriaDataSets();
    QWidget* gbTabelas = CriaGrupoTabelas();
    QWidget* gbProdutos = CriaGrupoProdutos();
    QWidget* gbValores = CriaGrupoValores();
    auto* baixo = new QSplitter(Qt::Horizontal, this);
    baixo->addWidget(gbProdutos);
    baixo->addWidget(gbValores);
    baixo->setStretchFactor(0, 1);
    baixo->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(gbTabelas);
    split->addWidget(baixo);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    Corpo()->addWidget(split, 1);
    DBGTabelas->setDataSet(&CDSTABELAS);
    DBGTabPrecos->setDataSet(&CDSTABPRODUTOS);
    DBGVlrQtd->setDataSet(&CDSValores);
    AjustaColunas();
    LigaEventos();
    OnShow = [this](QObject* s) { FormShow(s); };
}

// The field order of each dataset is the order of the values its loaders pass: CarregaTabelas for
// the tables, CarregaTabela for the products, GeraValores for the values.
void TFmTabPreco::CriaDataSets()
{
    using data::FieldType;
    CDSTABELAS.setName(QStringLiteral("CDSTabelas"));
    CDSTABELAS.addFieldDef(QStringLiteral("IdSel"), FieldType::ftString, 1).displayLabel =
        QStringLiteral("Sel.");
    CDSTABELAS.addFieldDef(QStringLiteral("Regiao"), FieldType::ftString, 5).displayLabel =
        QStringLiteral("Tabela");
    CDSTABELAS.addFieldDef(QStringLiteral("Descricao"), FieldType::ftString, 30).displayLabel =
        QStringLiteral("Descrição da Tabela");
    CDSTABELAS.addFieldDef(QStringLiteral("Padrao"), FieldType::ftString, 1);
    CDSTABELAS.addFieldDef(QStringLiteral("VlrMinimo"), FieldType::ftFloat).displayFormat =
        QStringLiteral("##0.00");

    CDSTABPRODUTOS.setName(QStringLiteral("CDSTABPRODUTOS"));
    for (const auto& [n, t, tam] : {std::tuple{"NmColecao", FieldType::ftString, 30},
                                    {"Codigo", FieldType::ftString, 15},
                                    {"Descricao", FieldType::ftString, 40},
                                    {"Tabela", FieldType::ftString, 5},
                                    {"CodFaixaTam", FieldType::ftString, 2},
                                    {"Peso", FieldType::ftFloat, 0},
                                    {"DsFaixa_Tam", FieldType::ftString, 30},
                                    {"Preco00", FieldType::ftFloat, 0},
                                    {"CodGrupoCor", FieldType::ftString, 2}})
        CDSTABPRODUTOS.addFieldDef(QLatin1String(n), t, tam);

    CDSValores.setName(QStringLiteral("CDSValores"));
    for (const auto& [n, t, tam] : {std::tuple{"Codigo", FieldType::ftString, 15},
                                    {"CodFaixaTam", FieldType::ftString, 2},
                                    {"DsFaixa_Tam", FieldType::ftString, 30},
                                    {"NrFaixa", FieldType::ftSmallint, 0},
                                    {"Descricao", FieldType::ftString, 20},
                                    {"Preco", FieldType::ftCurrency, 0},
                                    {"QTDMINIMA", FieldType::ftInteger, 0},
                                    {"QtdMaxima", FieldType::ftInteger, 0},
                                    {"Preco_Ori", FieldType::ftCurrency, 0},
                                    {"PESO", FieldType::ftFloat, 0},
                                    {"Tabela", FieldType::ftString, 5},
                                    {"CodGrupoCor", FieldType::ftString, 2},
                                    {"DsGrupoCor", FieldType::ftString, 50}})
        CDSValores.addFieldDef(QLatin1String(n), t, tam);
    for (auto& d : CDSValores.fieldDefs())
        if (d.name == QLatin1String("PESO")) d.displayFormat = QStringLiteral("0.00");
}

// A search line and the band button sit over the tables grid. Sel. is a check box that stores "S"
// or "N", and only the tick and the minimum value can be edited.
QWidget* TFmTabPreco::CriaGrupoTabelas()
{
    auto* gbTabelas = new QGroupBox(QStringLiteral("Selecione as Tabelas de Preços"), this);
    auto* lt = new QVBoxLayout(gbTabelas);
    auto* linhaPesquisa = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("Tabela"), gbTabelas);
    edtTabPrecoPesquisa = new QLineEdit(gbTabelas);
    edtTabPrecoPesquisa->setObjectName(QStringLiteral("edtTabPrecoPesquisa"));
    rotulo->setBuddy(edtTabPrecoPesquisa);
    btnFaixa = new QPushButton(QStringLiteral("Inclui/Altera Faixa"), gbTabelas);
    btnFaixa->setObjectName(QStringLiteral("btnFaixa"));
    linhaPesquisa->addWidget(rotulo);
    linhaPesquisa->addWidget(edtTabPrecoPesquisa, 1);
    linhaPesquisa->addWidget(btnFaixa);
    lt->addLayout(linhaPesquisa);
    DBGTabelas = new TVZDBGrid(gbTabelas);
    DBGTabelas->setObjectName(QStringLiteral("DBGTabelas"));
    DBGTabelas->setTituloAutomatico(false);
    {
        TVZColumn* c = DBGTabelas->AddColumn(QStringLiteral("IdSel"), QStringLiteral("Sel."));
        c->setCheckBox(true);
        c->setValueChecked(QStringLiteral("S"));
        c->setValueUnChecked(QStringLiteral("N"));
        c->setWidth(40);
        DBGTabelas->AddColumn(QStringLiteral("Regiao"), QStringLiteral("Tabela"))->setReadOnly(true);
        c = DBGTabelas->AddColumn(QStringLiteral("Descricao"), QStringLiteral("Descrição"));
        c->setReadOnly(true);
        c->setWidth(250);
        DBGTabelas->AddColumn(QStringLiteral("VlrMinimo"), QStringLiteral("Valor Min."));
        DBGTabelas->AddColumn(QStringLiteral("Padrao"), QStringLiteral("Padrão"))->setReadOnly(true);
    }
    lt->addWidget(DBGTabelas, 1);
    return gbTabelas;
}

QWidget* TFmTabPreco::CriaGrupoProdutos()
{
    auto* gbProdutos = new QGroupBox(QStringLiteral("Produtos"), this);
    auto* lp = new QVBoxLayout(gbProdutos);
    DBGTabPrecos = new TVZDBGrid(gbProdutos);
    DBGTabPrecos->setObjectName(QStringLiteral("DBGTabPrecos"));
    DBGTabPrecos->setTituloAutomatico(false);
    DBGTabPrecos->setReadOnly(true);
    DBGTabPrecos->AddColumn(QStringLiteral("NmColecao"), QStringLiteral("Coleção"));
    DBGTabPrecos->AddColumn(QStringLiteral("Codigo"), QStringLiteral("Cód. Produto"));
    DBGTabPrecos->AddColumn(QStringLiteral("Descricao"), QStringLiteral("Descrição"));
    lp->addWidget(DBGTabPrecos);
    return gbProdutos;
}

// Only the price column can be edited; the band and colour columns come from the ERP and the band
// list.
QWidget* TFmTabPreco::CriaGrupoValores()
{
    auto* gbValores = new QGroupBox(QStringLiteral("Valores por Quantidade do Produto"), this);
    auto* lv = new QVBoxLayout(gbValores);
    DBGVlrQtd = new TVZDBGrid(gbValores);
    DBGVlrQtd->setObjectName(QStringLiteral("DBGVlrQtd"));
    DBGVlrQtd->setTituloAutomatico(false);
    {
        const struct {
            const char* campo;
            const char* titulo;
        } colunas[] = {{"DsFaixa_Tam", "Faixa Tamanho"},
                       {"Descricao", "Faixa de Qtd."},
                       {"DsGrupoCor", "Grupo Cor"},
                       {"Preco", "Preço"}};
        for (const auto& c : colunas) {
            TVZColumn* col = DBGVlrQtd->AddColumn(QLatin1String(c.campo), QString::fromUtf8(c.titulo));
            col->setReadOnly(QLatin1String(c.campo) != QLatin1String("Preco"));
        }
    }
    lv->addWidget(DBGVlrQtd);
    return gbValores;
}

// Widens each listed column to the largest of its design width, its title plus kFolgaTitulo, and
// every distinct cell text plus kFolgaCelula. For example, a 60-pixel title gives 76, so under a
// design width of 120 the column stays 120 unless some cell text is wider than 112 pixels.
void TFmTabPreco::AjustaColunas()
{
    // The widths the columns were designed with are the least they get.
    const struct {
        TVZDBGrid* grade;
        data::DataSet* dados;
        const char* campo;
        int largura;
    } colunas[] = {{DBGTabPrecos, &CDSTABPRODUTOS, "NmColecao", 120},
                   {DBGTabPrecos, &CDSTABPRODUTOS, "Codigo", 0},
                   {DBGTabPrecos, &CDSTABPRODUTOS, "Descricao", 224},
                   {DBGVlrQtd, &CDSValores, "DsFaixa_Tam", 126},
                   {DBGVlrQtd, &CDSValores, "Descricao", 111},
                   {DBGVlrQtd, &CDSValores, "DsGrupoCor", 112},
                   {DBGVlrQtd, &CDSValores, "Preco", 0}};
    if (!DBGTabPrecos || !DBGVlrQtd) return;
    for (const auto& c : colunas) {
        TVZColumn* col = c.grade->GetColumn(QLatin1String(c.campo));
        if (!col) continue;
        const QFontMetrics titulo(c.grade->horizontalHeader()->font());
        const QFontMetrics celula(c.grade->font());
        int largura = std::max(c.largura, titulo.horizontalAdvance(col->TitleCaption()) + kFolgaTitulo);
        if (c.dados->active()) {
            // Every row, of every product and table, not only those the grid shows now.
            data::MemTable todas;
            todas.cloneCursor(*c.dados, true);
            const data::Field* f = todas.fieldByName(QLatin1String(c.campo));
            QSet<QString> vistos;
            for (todas.first(); !todas.eof(); todas.next()) {
                const QString texto = f->displayText();
                // Repeated texts, such as one collection name on many products, are measured once.
                if (vistos.contains(texto)) continue;
                vistos.insert(texto);
                largura = std::max(largura, celula.horizontalAdvance(texto) + kFolgaCelula);
            }
        }
        col->setWidth(largura);
    }
}

void TFmTabPreco::LigaEventos()
{
    // The search text is compared as it is: a quote, "%" or "_" typed is looked for literally.
    CDSTABELAS.onFilterRecord = [this](data::DataSet& ds) {
        // An empty or blank search shows every table. Otherwise the code must contain the text, or
        // the upper-cased description must; the edit has already made the text upper case.
        if (FPesquisa.trimmed().isEmpty()) return true;
        return ds.fieldByName(QStringLiteral("Regiao"))->asString().contains(FPesquisa) ||
               ds.fieldByName(QStringLiteral("Descricao"))->asString().toUpper().contains(FPesquisa);
    };
    CDSValores.beforeInsert = [this](data::DataSet&) {
        // Rows are added only by the code's own loads; an insert started from the grid is aborted.
        if (!bCarregando) throw EAbort();
    };
    // A price typed wider than the column widens it.
    CDSValores.afterPost = [this](data::DataSet& ds) {
        if (bCarregando) return;
        TVZColumn* col = DBGVlrQtd->GetColumn(QStringLiteral("Preco"));
        const int largura = QFontMetrics(DBGVlrQtd->font())
                                .horizontalAdvance(ds.fieldByName(QStringLiteral("Preco"))->displayText()) +
                            kFolgaCelula;
        if (col && col->Width() < largura) col->setWidth(largura);
    };
    // Moving to another product filters the values to it. During a load this handler does nothing,
    // and the loader filters at its end.
    CDSTABPRODUTOS.afterScroll = [this](data::DataSet&) {
        if (!bCarregando) FiltraValores();
    };
    // Lower-case text is replaced by upper case with the cursor kept in place. setText raises
    // textChanged again, and that second call, already upper case, runs the search once.
    connect(edtTabPrecoPesquisa, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString maiusculas = t.toUpper();
        if (maiusculas != t) {
            const int pos = edtTabPrecoPesquisa->cursorPosition();
            edtTabPrecoPesquisa->setText(maiusculas);
            edtTabPrecoPesquisa->setCursorPosition(pos);
            return;
        }
        GuardedCall([this] { edtTabPrecoPesquisaChange(); });
    });
    connect(btnFaixa, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnFaixaClick(); }); });
}

// The handlers capture this form; clearing them keeps any later event of the member datasets from
// reaching it.
TFmTabPreco::~TFmTabPreco()
{
    CDSTABELAS.afterScroll = nullptr;
    CDSTABELAS.onFilterRecord = nullptr;
    CDSTABPRODUTOS.afterScroll = nullptr;
    CDSValores.beforeInsert = nullptr;
    CDSValores.afterPost = nullptr;
}

// True when the configuration's CONF_IDCONVERTE is "S", in which case ERP prices are multiplied by
// the product weight.
bool TFmTabPreco::Converte() const
{
    return DM().VZQCadConfig.fieldByName(QStringLiteral("CONF_IDCONVERTE"))->asString() == kSel;
}

// Each show starts the step afresh: the default band is ensured, the lower datasets are reloaded
// empty, the loaded-table caches are cleared, and the ticked tables are read again from the
// configuration and the ERP.
void TFmTabPreco::FormShow(QObject*)
{
    TFmPadrao::FormShow(this);
    const bool visualiza = Visualizando();
    btnFaixa->setVisible(!visualiza);
    DBGTabelas->setReadOnly(visualiza);
    DBGVlrQtd->setReadOnly(visualiza);
    if (visualiza) Habilita(DBRGTipoItem, false);
    else if (Alterando()) DesabilitaCabecalho();

    TAguarde aguarde(QStringLiteral("Aguarde.. Carregando as Informações."));
    VerificaFaixaPadrao();
    if (!CDSTABELAS.active()) CDSTABELAS.createDataSet();
    // Both lower datasets go through a load with no rows. With FCarregadas cleared below,
    // CarregaTabelas then builds every ticked table anew.
    CDSTABPRODUTOS.iniciaCarga();
    CDSValores.iniciaCarga();
    CDSTABPRODUTOS.concluiCarga();
    CDSValores.concluiCarga();
    FCarregadas.clear();
    FSalvos.clear();
    FLinhas.clear();
    // A fresh show has no band change pending.
    bAtualizaFaixas = false;
    // Set on each show, replacing the earlier handler, and ignored during loads. Preco_Ori 10 with
    // PESO 2.5 on a converting configuration gives Preco 25.
    if (CDSValores.findField(QStringLiteral("Preco_Ori")))
        CDSValores.fieldByName(QStringLiteral("Preco_Ori"))->onChange = [this](data::Field& f) {
            // A new unconverted price gives the price again.
            if (bCarregando) return;
            const double peso = Converte() ? CDSValores.fieldByName(QStringLiteral("PESO"))->asFloat() : 1.0;
            CDSValores.fieldByName(QStringLiteral("Preco"))->setAsFloat(dinheiro(f.asFloat() * peso));
        };
    // bTicando keeps the tick that CarregaTabelas sets on the default table from loading that
    // table a second time. A user's tick loads the table and an untick removes it.
    if (CDSTABELAS.findField(QStringLiteral("IdSel")))
        CDSTABELAS.fieldByName(QStringLiteral("IdSel"))->onChange = [this](data::Field&) {
            if (!bTicando) GuardedCall([this] { CDSTABELAS_IdSelChange(); });
        };
    CarregaTabelas();
    edtTabPrecoPesquisa->clear();
    FPesquisa.clear();
}

// Bands as number, least and greatest quantity, sorted by number so that GeraValores makes the
// value rows in band order.
QList<TFmTabPreco::Faixa> TFmTabPreco::LeFaixas()
{
    TDMConfig& dm = DM();
    dm.SelectVZQFaixas();
    QList<Faixa> out;
    TVZQuery& q = dm.VZQFaixas;
    for (q.first(); !q.eof(); q.next())
        out << Faixa{int(q.fieldByName(QStringLiteral("FAIX_NRFAIXA"))->asInteger()),
                     int(q.fieldByName(QStringLiteral("FAIX_QTDMINIMA"))->asInteger()),
                     int(q.fieldByName(QStringLiteral("FAIX_QTDMAXIMA"))->asInteger())};
    std::sort(out.begin(), out.end(), [](const Faixa& a, const Faixa& b) { return a.nr < b.nr; });
    return out;
}

// With no band saved, a single band 1 from 0 to 99999999 is written, which also passes
// CheckPriceBands; the band query is then read again.
void TFmTabPreco::VerificaFaixaPadrao()
{
    if (!LeFaixas().isEmpty()) return;
    DM().GravaFaixa(1, 0, 99999999);
    DM().SelectVZQFaixas();
}

// Rebuilds the tables grid with bTicando set and the scroll handler off, so neither the appends
// nor the ticks below load or filter through the handlers. Religa restores both, even when an
// exception leaves the method.
void TFmTabPreco::CarregaTabelas()
{
    TDMConfig& dm = DM();
    CDSTABELAS.afterScroll = nullptr;
    struct Religa {
        TFmTabPreco* f;
        ~Religa()
        {
            f->bTicando = false;
            f->CDSTABELAS.afterScroll = [t = f](data::DataSet&) {
                GuardedCall([t] { t->CDSTABELASAfterScroll(); });
            };
        }
    } religa{this};
    bTicando = true;
    CDSTABELAS.emptyDataSet();
    dm.SelectVZQRegiao(QString());
    const Value codigo = CodigoConfig();
    // Without a configuration code, the tick, minimum-value and price lookups get -9.
    const int conf = codigo.isNull() ? -9 : int(codigo.toInt64());
    TVZQuery& r = dm.VZQRegiao;
    QStringList marcadas;
    QList<std::vector<Value>> linhas;
    for (r.first(); !r.eof(); r.next()) {
        const QString regiao = r.fieldByName(QStringLiteral("REGIAO"))->asString();
        const QString sel = dm.BuscaCfgTabela(conf, regiao);
        if (sel == kSel) marcadas << regiao;
        linhas.push_back({Value(sel), Value(regiao),
                          Value(r.fieldByName(QStringLiteral("DESCRICAO"))->asString()),
                          Value(r.fieldByName(QStringLiteral("PADRAO"))->asString()),
                          Value(dm.BuscaVlrMinimoConfig(conf, regiao))});
    }
    r.close();
    for (const auto& l : linhas) CDSTABELAS.appendRecord(l);
    // Each table the configuration ticked is loaded, and the grids stay filtered to the last one
    // loaded until the lines below move to the first ticked row.
    for (const QString& m : marcadas) CarregaTabela(m);
    CDSTABELAS.first();
    // Moving to the first ticked row finds its table already loaded, so it only filters the lower
    // grids. With nothing ticked and item type "P", the table marked Padrao is ticked and loaded,
    // and its IdSel change is ignored while bTicando holds.
    if (!marcadas.isEmpty()) {
        CDSTABELAS.locate(QStringLiteral("IdSel"), Value(kSel));
        CarregaTabela(CDSTABELAS.fieldByName(QStringLiteral("Regiao"))->asString());
    } else if (dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() ==
                   QLatin1String("P") &&
               !CDSTABELAS.isEmpty()) {
        CDSTABELAS.locate(QStringLiteral("Padrao"), Value(kSel));
        CDSTABELAS.edit();
        CDSTABELAS.fieldByName(QStringLiteral("IdSel"))->setAsString(kSel);
        CDSTABELAS.post();
        CarregaTabela(CDSTABELAS.fieldByName(QStringLiteral("Regiao"))->asString());
    }
}

// A price shown before a band rebuild wins, then the configuration's saved price, otherwise the
// ERP base. Base 10.5 with weight 2 on a converting configuration gives price 21 and original
// 10.5; without conversion both are 10.5.
TFmTabPreco::Preco TFmTabPreco::PrecoDe(const QString& tabela, const QString& codigo, const QString& faixaTam,
                                        int faixa, const QString& grupoCor, double base, double peso) const
{
    const auto mostrados = FMostrados.constFind(tabela);
    if (mostrados != FMostrados.cend()) {
        const auto p = mostrados->constFind(chavePreco(codigo, faixaTam, faixa, grupoCor));
        if (p != mostrados->cend()) return *p;
    }
    const auto salvos = FSalvos.constFind(tabela);
    if (salvos != FSalvos.cend()) {
        const auto p = salvos->constFind(chavePreco(codigo, faixaTam, faixa, grupoCor));
        if (p != salvos->cend()) return *p;
    }
    const double fator = Converte() ? peso : 1.0;
    return Preco{dinheiro(base * fator), dinheiro(base)};
}

// Appends one value row per ERP row of table R and per band, with a band description such as "de 0
// até 500".
void TFmTabPreco::GeraValores(const QString& R, const QList<Faixa>& faixas)
{
    const Value tabela(R);
    for (const LinhaERP& l : FLinhas.value(R)) {
        for (const Faixa& f : faixas) {
            const Preco p = PrecoDe(R, l.codigo.toString(), l.faixaTam.toString(), f.nr,
                                    l.grupoCor.toString(), l.base, l.peso);
            CDSValores.carrega({l.codigo, l.faixaTam, l.dsFaixaTam, Value(qint64(f.nr)),
                                Value(QStringLiteral("de %1 até %2").arg(f.minima).arg(f.maxima)),
                                Value(p.preco), Value(qint64(f.minima)), Value(qint64(f.maxima)),
                                Value(p.precoOri), Value(l.peso), tabela, l.grupoCor, l.dsGrupoCor});
        }
    }
}

void TFmTabPreco::FiltraTabela(const QString& R)
{
    CDSTABPRODUTOS.setFilter(QStringLiteral("Tabela =  ") + TDMConfig::QuotedStr(R));
    CDSTABPRODUTOS.setFiltered(true);
}

// Loads table R once; later calls only filter to it, unless a band change is pending, which
// rebuilds the value rows of every loaded table. bCarregando silences the value handlers and the
// product scroll while rows are added, and Fim clears it on any exit.
void TFmTabPreco::CarregaTabela(const QString& R)
{
    TDMConfig& dm = DM();
    bCarregando = true;
    struct Fim {
        TFmTabPreco* f;
        ~Fim() { f->bCarregando = false; }
    } fim{this};
    // Pending edits in the two lower grids are settled before rows are added or filters change.
    CDSTABPRODUTOS.checkBrowseMode();
    CDSValores.checkBrowseMode();

    if (FCarregadas.contains(R)) {
        FiltraTabela(R);
        if (bAtualizaFaixas) {
            // Every loaded table again, each with its own saved prices; a band that is still there
            // keeps the price shown, typed ones included.
            const QList<Faixa> faixas = LeFaixas();
            // Shown prices, typed ones included, are kept so that PrecoDe gives them back for
            // bands that still exist. Esquece drops them once the rebuild ends.
            GuardaMostrados();
            struct Esquece {
                TFmTabPreco* f;
                ~Esquece() { f->FMostrados.clear(); }
            } esquece{this};
            CDSValores.disableControls();
            // The values filter is removed so the rebuild covers every table; FiltraValores sets
            // it again at the end.
            CDSValores.setFiltered(false);
            CDSValores.iniciaCarga();
            for (const QString& t : FCarregadas) GeraValores(t, faixas);
            CDSValores.concluiCarga();
            CDSValores.enableControls();
            bAtualizaFaixas = false;
            AjustaColunas();
        }
    } else {
        const QList<Faixa> faixas = LeFaixas();
        const Value codigo = CodigoConfig();
        dm.SelectVZQCfgPreco(codigo.isNull() ? -9 : int(codigo.toInt64()), R);
        // Saved prices of R by chavePreco, read fresh on each first load.
        QHash<QString, Preco>& salvos = FSalvos[R];
        salvos.clear();
        {
            TVZQuery& s = dm.VZQCfgPreco;
            data::Field* p = s.fieldByName(QStringLiteral("PREC_PRODUTO"));
            data::Field* ft = s.fieldByName(QStringLiteral("PREC_FAIXA_TAM"));
            data::Field* fx = s.fieldByName(QStringLiteral("PREC_FAIXA"));
            data::Field* gc = s.fieldByName(QStringLiteral("PREC_GRUPO_COR"));
            data::Field* pr = s.fieldByName(QStringLiteral("PREC_PRECO"));
            data::Field* po = s.fieldByName(QStringLiteral("PREC_PRECO_ORI"));
            for (s.first(); !s.eof(); s.next())
                salvos.insert(chavePreco(p->asString(), ft->asString(), int(fx->asInteger()), gc->asString()),
                              Preco{pr->asFloat(), po->asFloat()});
            s.close();
        }
        dm.SelectVZQTabPreco(R);
        TVZQuery& q = dm.VZQTabPreco;
        std::vector<LinhaERP>& linhas = FLinhas[R];
        linhas.clear();
        linhas.reserve(std::size_t(q.recordCount()));
        const auto f = [&](const char* n) { return q.fieldByName(QLatin1String(n)); };
        data::Field *fCodigo = f("CODIGO"), *fDesc = f("DESCRICAO"), *fCol = f("NMCOLECAO"),
                    *fFaixa = f("FAIXA_TAM"), *fDsFaixa = f("DS_FAIXA_TAM"), *fGrupo = f("GRUPO_COR"),
                    *fDsGrupo = f("DS_GRUPO_COR"), *fPeso = f("PESO"), *fPreco = f("PRECO_00");
        CDSTABPRODUTOS.disableControls();
        CDSValores.disableControls();
        // A product row is added when the code differs from the previous ERP row's, so a product
        // whose rows come together gets one product row, taken from its first row.
        QString anterior;
        bool primeiro = true;
        const Value tabela(R);
        for (q.first(); !q.eof(); q.next()) {
            LinhaERP l;
            const QString codigoProduto = fCodigo->asString();
            l.codigo = Value(codigoProduto);
            const QString faixaTam = fFaixa->asString();
            const QString grupoCor = fGrupo->asString();
            QString dsFaixa = fDsFaixa->asString();
            QString dsGrupo = fDsGrupo->asString();
            // A blank size-band description is looked up in the ERP once per code and kept in
            // FDescFaixaTam across loads, while the "UU" code keeps its blank. Colour groups below
            // work the same way.
            if (faixaTam != QLatin1String("UU") && dsFaixa.trimmed().isEmpty()) {
                if (!FDescFaixaTam.contains(faixaTam))
                    FDescFaixaTam.insert(
                        faixaTam, dm.BuscaValorERPPar(QStringLiteral("FAIXA_PRECO"), QStringLiteral("CODIGO"),
                                                      QStringLiteral("DESCRICAO"), {Value(faixaTam)})
                                      .toString());
                dsFaixa = FDescFaixaTam.value(faixaTam);
            }
            if (grupoCor != QLatin1String("UU") && dsGrupo.trimmed().isEmpty()) {
                if (!FDescGrupoCor.contains(grupoCor))
                    FDescGrupoCor.insert(
                        grupoCor, dm.BuscaValorERPPar(QStringLiteral("GRUPO_COR"), QStringLiteral("CODIGO"),
                                                      QStringLiteral("DESCRICAO"), {Value(grupoCor)})
                                      .toString());
                dsGrupo = FDescGrupoCor.value(grupoCor);
            }
            l.faixaTam = Value(faixaTam);
            l.dsFaixaTam = Value(dsFaixa);
            l.grupoCor = Value(grupoCor);
            l.dsGrupoCor = Value(dsGrupo);
            l.base = fPreco->asFloat();
            l.peso = fPeso->asFloat();
            if (primeiro || codigoProduto != anterior) {
                primeiro = false;
                anterior = codigoProduto;
                CDSTABPRODUTOS.carrega({Value(fCol->asString()), l.codigo, Value(fDesc->asString()), tabela,
                                        l.faixaTam, Value(l.peso), l.dsFaixaTam, Value(l.base), l.grupoCor});
            }
            linhas.push_back(std::move(l));
        }
        q.close();
        GeraValores(R, faixas);
        // R counts as loaded before the filter, so later calls take the filtering path.
        FCarregadas.insert(R);
        FiltraTabela(R);
        CDSTABPRODUTOS.concluiCarga();
        CDSValores.concluiCarga();
        CDSTABPRODUTOS.enableControls();
        CDSValores.enableControls();
        AjustaColunas();
    }
    // Whichever path ran, the products are sorted, the first one made current and the values
    // filtered to it. This is done here because the scroll handler stays silent while bCarregando
    // holds.
    CDSTABPRODUTOS.setIndexFieldNames(QStringLiteral("NMCOLECAO;CODIGO"));
    CDSTABPRODUTOS.first();
    FiltraValores();
}

// Records the price and original price of every value row by table and chavePreco, from a clone
// that sees all rows, not only the filtered ones.
void TFmTabPreco::GuardaMostrados()
{
    FMostrados.clear();
    CDSValores.checkBrowseMode();
    data::MemTable v;
    v.cloneCursor(CDSValores, true);
    data::Field* tabela = v.fieldByName(QStringLiteral("Tabela"));
    data::Field* codigo = v.fieldByName(QStringLiteral("Codigo"));
    data::Field* faixaTam = v.fieldByName(QStringLiteral("CodFaixaTam"));
    data::Field* faixa = v.fieldByName(QStringLiteral("NrFaixa"));
    data::Field* grupoCor = v.fieldByName(QStringLiteral("CodGrupoCor"));
    data::Field* preco = v.fieldByName(QStringLiteral("Preco"));
    data::Field* precoOri = v.fieldByName(QStringLiteral("Preco_Ori"));
    for (v.first(); !v.eof(); v.next())
        FMostrados[tabela->asString()].insert(chavePreco(codigo->asString(), faixaTam->asString(),
                                                         int(faixa->asInteger()), grupoCor->asString()),
                                              Preco{preco->asFloat(), precoOri->asFloat()});
}

// Filters the values to the current product of the current table; with no product, both code and
// table are empty.
void TFmTabPreco::FiltraValores()
{
    const bool vazio = !CDSTABPRODUTOS.active() || CDSTABPRODUTOS.isEmpty();
    const QString codigo =
        vazio ? QString() : CDSTABPRODUTOS.fieldByName(QStringLiteral("Codigo"))->asString();
    const QString tabela =
        vazio ? QString() : CDSTABPRODUTOS.fieldByName(QStringLiteral("Tabela"))->asString();
    CDSValores.checkBrowseMode();
    CDSValores.setFilter(QStringLiteral("CODIGO  = ") + TDMConfig::QuotedStr(codigo) +
                         QStringLiteral(" AND TABELA = ") + TDMConfig::QuotedStr(tabela));
    CDSValores.setFiltered(true);
    // A product's value rows show in band order.
    CDSValores.setIndexFieldNames(QStringLiteral("NRFAIXA"));
}

// Deletes every product and value row of R through a clone filtered on R, then forgets R's ERP
// rows and saved prices. Descriptions already looked up stay cached.
void TFmTabPreco::RemoveTabela(const QString& R)
{
    bCarregando = true;
    struct Fim {
        TFmTabPreco* f;
        ~Fim() { f->bCarregando = false; }
    } fim{this};
    for (data::DataSet* ds :
         {static_cast<data::DataSet*>(&CDSTABPRODUTOS), static_cast<data::DataSet*>(&CDSValores)}) {
        ds->checkBrowseMode();
        data::MemTable c;
        c.cloneCursor(*ds, true);
        c.setFilter(QStringLiteral("TABELA = ") + TDMConfig::QuotedStr(R));
        c.setFiltered(true);
        ds->disableControls();
        while (!c.isEmpty()) {
            c.first();
            c.deleteRecord();
        }
        ds->refreshView();
        ds->enableControls();
    }
    FCarregadas.remove(R);
    FLinhas.remove(R);
    FSalvos.remove(R);
}

// Moving to a ticked table loads or refilters it. An unticked table holds no rows, since only
// ticked tables are loaded, so both lower grids filtered to it show nothing.
void TFmTabPreco::CDSTABELASAfterScroll()
{
    if (bTicando || CDSTABELAS.isEmpty()) return;
    const QString R = CDSTABELAS.fieldByName(QStringLiteral("Regiao"))->asString();
    if (CDSTABELAS.fieldByName(QStringLiteral("IdSel"))->asString() == kSel) {
        CarregaTabela(R);
    } else {
        FiltraTabela(R);
        CDSValores.setFilter(QStringLiteral("TABELA = ") + TDMConfig::QuotedStr(R));
        CDSValores.setFiltered(true);
    }
}

// A tick loads R and an untick removes it, both under bCarregando.
void TFmTabPreco::CDSTABELAS_IdSelChange()
{
    const QString R = CDSTABELAS.fieldByName(QStringLiteral("Regiao"))->asString();
    if (CDSTABELAS.fieldByName(QStringLiteral("IdSel"))->asString() == kSel) CarregaTabela(R);
    else RemoveTabela(R);
}

// Turning the filter off and then on makes the dataset run onFilterRecord again with the new
// FPesquisa; a blank search leaves it off.
void TFmTabPreco::edtTabPrecoPesquisaChange()
{
    FPesquisa = edtTabPrecoPesquisa->text();
    CDSTABELAS.checkBrowseMode();
    CDSTABELAS.setFiltered(false);
    CDSTABELAS.setFiltered(!FPesquisa.trimmed().isEmpty());
    CDSTABELAS.setIndexFieldNames(QStringLiteral("REGIAO"));
}

// Once the editor confirms, a loaded table is reloaded with the band change pending, which
// rebuilds every loaded table with the new bands and the prices shown before.
void TFmTabPreco::btnFaixaClick()
{
    CDSTABELAS.checkBrowseMode();
    // A price typed before the editor opens is a value of the list like any other.
    CDSValores.checkBrowseMode();
    TFmCadFaixas editor(this);
    editor.exec();
    if (editor.ModalResultConfirmar != QDialog::Accepted) return;
    if (FCarregadas.isEmpty()) return; // the next table loaded reads the new bands
    bAtualizaFaixas = true;
    // The loaded tables are rebuilt; a table under the cursor that is not ticked is not loaded by it.
    const QString atual =
        CDSTABELAS.isEmpty() ? QString() : CDSTABELAS.fieldByName(QStringLiteral("Regiao"))->asString();
    CarregaTabela(FCarregadas.contains(atual) ? atual : *FCarregadas.cbegin());
    // The reload filtered the lower grids to another table; the handler filters them back to the
    // unticked table under the cursor.
    if (!FCarregadas.contains(atual)) CDSTABELASAfterScroll();
}

// Clearing the search drops the tables filter through textChanged, so every ticked table counts in
// the check.
bool TFmTabPreco::ValidatePage()
{
    edtTabPrecoPesquisa->clear();
    return GravaTabelas(*this, CDSTABELAS, CDSValores);
}

// Step check and save: at least one table must be ticked (IDSEL = 'S') and the bands must end in
// nines. Then, unless viewing, the values and tables are saved under the wait panel.
bool TFmTabPreco::GravaTabelas(TFmPadrao& passo, data::DataSet& tabelas, data::DataSet& valores)
{
    if (!passo.ValidateStep(tabelas, QStringLiteral("a Tabela de Preço"), QStringLiteral("IDSEL = 'S'")))
        return false;
    if (!CheckPriceBands(valores, QString::fromUtf8(TFmPrincipal::Titulo), &passo)) {
        // The button that opens the band editor the message speaks of.
        if (auto* faixa = passo.findChild<QPushButton*>(QStringLiteral("btnFaixa"));
            faixa && faixa->isVisible())
            faixa->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (Visualizando()) return true;
    TAguarde aguarde(QStringLiteral("Aguarde.. Gravando as Informações."));
    return DM().GravaCfgTabPreco(valores, tabelas);
}

// Passes when the greatest quantity of the highest-numbered band is all nines with at least six
// digits: 999999 and 99999999 pass, 99999 and 500 do not. The filter is off while checking and is
// turned on again afterwards, whatever the outcome.
bool TFmTabPreco::CheckPriceBands(data::DataSet& pValores, const QString& titulo, QWidget* parent)
{
    pValores.setFiltered(false);
    pValores.setIndexFieldNames(QStringLiteral("NRFAIXA"));
    pValores.last();
    const QString maximo = QString::number(pValores.fieldByName(QStringLiteral("QTDMAXIMA"))->asLargeInt());
    bool ok = maximo.size() >= 6;
    for (QChar c : maximo) ok = ok && c == QLatin1Char('9');
    pValores.setFiltered(true);
    if (ok) return true;
    // The message shows a two-band example, laid out with runs of spaces.
    const QString msg =
        QStringLiteral("No cadastro de faixas, deve haver um registro com a quantidade máxima 999999\r\n\r\n"
                       "Exemplo:\r\n\r\nQtde. Mínima") +
        QString(19, QLatin1Char(' ')) + QStringLiteral("Qtde. Máxima\r\n") + QString(8, QLatin1Char(' ')) +
        QStringLiteral("0") + QString(41, QLatin1Char(' ')) + QStringLiteral("500\r\n") +
        QString(6, QLatin1Char(' ')) + QStringLiteral("501") + QString(35, QLatin1Char(' ')) +
        QStringLiteral("999999");
    ui::Dialogs().information(titulo, msg, parent);
    return false;
}

void RegisterUntTabPreco()
{
    // Registers the class under its name, so the wizard can create this step by that name.
    RegisterFormClass<TFmTabPreco>(QStringLiteral("TFmTabPreco"));
}

} // namespace vz::app
