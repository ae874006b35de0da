/*
 * Step 7 keeps, for each representative ticked on step 2 and each product of the configuration, a
 * quota edited in a grid filtered to the representative shown above it. On show, the
 * representatives are cloned from step 2's dataset and filtered to the ticked ones. The saved
 * quotas go into FCotas and the products into FProdutos with FIndiceProduto as an index.
 * CDSTABPRODUTOS then holds rows only for nonzero saved quotas, plus every product of each
 * representative once it has been shown; FCompletos records which representatives have their full
 * set. Scrolling the representatives refilters the products unless bCarregando marks a load in
 * progress, and ValidatePage hands all rows to GravaCfgCotas.
 */
#include "UntCotas.h"

#include "UntCadConfigRep.h"
#include "UntPrincipal.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"

#include <QGroupBox>
#include <QSet>
#include <QSplitter>
#include <QVBoxLayout>

namespace vz::app {

namespace {

// Joins the two codes with the control character U+001F, which CarregaCotas splits on again with
// section(). For example, "R01" and "P10" give "R01\x1fP10". Section 0 of that is "R01" and
// section 1 is "P10".
QString chaveCota(const QString& codRep, const QString& produto)
{
    return codRep + QChar(0x1f) + produto;
}

} // namespace

TFmCotas::TFmCotas(QWidget* parent) : TFmPadrao(parent)
{
    setName(QStringLiteral("FmCotas"));
    setCaption(QStringLiteral("Cotas"));
    using data::FieldType;
    CDSRepres.setName(QStringLiteral("CDSRepres"));
    CDSRepres.addFieldDef(QStringLiteral("IDSELECIONADO"), FieldType::ftString, 1).displayLabel =
        QStringLiteral("Sel.");
    CDSRepres.addFieldDef(QStringLiteral("CODREP"), FieldType::ftString, 5).displayLabel =
        QStringLiteral("Código");
    CDSRepres.addFieldDef(QStringLiteral("NOMREP"), FieldType::ftString, 100).displayLabel =
        QStringLiteral("Razão Social/Nome");
    // The field order here is the order of the values passed to every carrega call below:
    // collection, representative, code, description, quota.
    CDSTABPRODUTOS.setName(QStringLiteral("CDSTABPRODUTOS"));
    CDSTABPRODUTOS.addFieldDef(QStringLiteral("NmColecao"), FieldType::ftString, 30);
    CDSTABPRODUTOS.addFieldDef(QStringLiteral("CODREP"), FieldType::ftString, 5);
    CDSTABPRODUTOS.addFieldDef(QStringLiteral("Codigo"), FieldType::ftString, 15);
    CDSTABPRODUTOS.addFieldDef(QStringLiteral("Descricao"), FieldType::ftString, 40);
    CDSTABPRODUTOS.addFieldDef(QStringLiteral("QtdCota"), FieldType::ftFloat);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    auto* gbRep = new QGroupBox(QStringLiteral("Representantes"), split);
    auto* lr = new QVBoxLayout(gbRep);
    DBGrid1 = new TVZDBGrid(gbRep);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setTituloAutomatico(false);
    DBGrid1->setReadOnly(true);
    DBGrid1->AddColumn(QStringLiteral("CODREP"), QStringLiteral("CODREP"))->setWidth(60);
    DBGrid1->AddColumn(QStringLiteral("NOMREP"), QStringLiteral("Representante"))->setWidth(350);
    lr->addWidget(DBGrid1);
    auto* gbProd = new QGroupBox(QStringLiteral("Produtos"), split);
    auto* lp = new QVBoxLayout(gbProd);
    DBGTabPrecos = new TVZDBGrid(gbProd);
    DBGTabPrecos->setObjectName(QStringLiteral("DBGTabPrecos"));
    DBGTabPrecos->setTituloAutomatico(false);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"Codigo", "Código", 45},
                   {"Descricao", "Descrição", 332},
                   {"NmColecao", "Coleção", 274},
                   {"QtdCota", "Cota", 262}};
    // Only QtdCota stays editable. The other columns identify the row.
    for (const auto& c : colunas) {
        TVZColumn* col = DBGTabPrecos->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo));
        col->setWidth(c.largura);
        col->setReadOnly(QLatin1String(c.campo) != QLatin1String("QtdCota"));
    }
    lp->addWidget(DBGTabPrecos);
    // The product grid gets twice the share of extra height that the representative grid gets.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    Corpo()->addWidget(split, 1);
    DBGrid1->setDataSet(&CDSRepres);
    DBGTabPrecos->setDataSet(&CDSTABPRODUTOS);
    OnShow = [this](QObject* s) { FormShow(s); };
}

TFmCotas::~TFmCotas()
{
    // The after-scroll callback captures this, so it is cleared before the tables are torn down
    // and cannot call back into a half-destroyed form.
    CDSRepres.afterScroll = nullptr;
}

void TFmCotas::FormShow(QObject*)
{
    TDMConfig& dm = DM();
    TFmPadrao::FormShow(this);
    const bool visualiza = Visualizando();
    DBGrid1->setReadOnly(true);
    DBGTabPrecos->setReadOnly(visualiza);
    if (visualiza) Habilita(DBRGTipoItem, false);
    else if (Alterando()) DesabilitaCabecalho();
    bCarregando = true;
    // The callback is detached while the clone and filter move the cursor, and attached again
    // afterwards. Scrolls during setup therefore do not start a refilter.
    CDSRepres.afterScroll = nullptr;
    if (FmPrincipal) {
        if (auto* passo2 = qobject_cast<TFmCadConfigRep*>(
                TFmPrincipal::VerificaFormCriado(QStringLiteral("TFmCadConfigRep")))) {
            if (passo2->CDSRepres.active()) {
                // The representatives come from step 2's own dataset, filtered to those marked
                // 'S'. If step 2 was never created or its dataset is closed, CDSRepres keeps what
                // it had, and CarregaCotas creates it empty when it is not open.
                CDSRepres.cloneCursor(passo2->CDSRepres);
                CDSRepres.setFilter(QStringLiteral("IDSELECIONADO = 'S'"));
                CDSRepres.setFiltered(true);
            }
        }
    }
    CDSRepres.afterScroll = [this](data::DataSet&) { CDSRepresAfterScroll(); };
    if (!CDSTABPRODUTOS.active()) CDSTABPRODUTOS.createDataSet();
    dm.SelectVZQCotas();
    const Value codigo = CodigoConfig();
    // A configuration with no code yet reads its saved quotas with -9, the code used throughout
    // the wizard for "none".
    dm.SelectVZQCfgCotas(codigo.isNull() ? -9 : int(codigo.toInt64()));
    CarregaCotas();
}

double TFmCotas::BuscaCotaConfig(const QString& codRep, const QString& produto) const
{
    return FCotas.value(chaveCota(codRep, produto), 0.0);
}

// Rebuilds the product grid from scratch. For example, with 3 products and two nonzero saved
// quotas of the first representative, R1, its two saved rows are loaded first, and
// CompletaRepresentante adds the third product with quota 0, giving 3 rows for R1.
void TFmCotas::CarregaCotas()
{
    TDMConfig& dm = DM();
    bCarregando = true;
    if (!CDSRepres.active()) CDSRepres.createDataSet();
    CDSRepres.disableControls();
    CDSTABPRODUTOS.disableControls();
    // The destructor of this local runs on every exit, including an exception, so the loading flag
    // is always cleared and both datasets always get their controls back.
    struct Libera {
        TFmCotas* f;
        ~Libera()
        {
            f->bCarregando = false;
            f->CDSRepres.enableControls();
            f->CDSTABPRODUTOS.enableControls();
        }
    } libera{this};
    // The filter is dropped so the load sees the whole table. FiltraRepresentante sets it again at
    // the end.
    CDSTABPRODUTOS.setFiltered(false);

    // The saved quotas, by representative and product (one lookup per row).
    FCotas.clear();
    TVZQuery& salvas = dm.VZQCfgCotas;
    if (salvas.active()) {
        data::Field* rep = salvas.fieldByName(QStringLiteral("COTAS_CODREP"));
        data::Field* prod = salvas.fieldByName(QStringLiteral("COTAS_PRODUTO"));
        data::Field* qtd = salvas.fieldByName(QStringLiteral("COTAS_QTDCOTA"));
        for (salvas.first(); !salvas.eof(); salvas.next())
            FCotas.insert(chaveCota(rep->asString(), prod->asString()), qtd->asFloat());
    }

    // The products once. Each representative's rows are made when the representative is first
    // shown; until then only its saved quotas are rows (what the save writes is the same).
    FProdutos.clear();
    FIndiceProduto.clear();
    FCompletos.clear();
    TVZQuery& cotas = dm.VZQCotas;
    // recordCount sizes the vector once, so push_back does not reallocate while the products are
    // read.
    FProdutos.reserve(std::size_t(cotas.recordCount()));
    {
        data::Field* c = cotas.fieldByName(QStringLiteral("CODIGO"));
        data::Field* d = cotas.fieldByName(QStringLiteral("DESCRICAO"));
        data::Field* n = cotas.fieldByName(QStringLiteral("NMCOLECAO"));
        for (cotas.first(); !cotas.eof(); cotas.next()) {
            FIndiceProduto.insert(c->asString(), int(FProdutos.size()));
            FProdutos.push_back({Value(c->asString()), Value(d->asString()), Value(n->asString())});
        }
    }
    // The capacity covers the products once plus every saved quota. That is an upper bound for
    // this pass, since only the first representative is completed here.
    CDSTABPRODUTOS.iniciaCarga(FProdutos.size() + std::size_t(FCotas.size()));
    QSet<QString> representantes;
    data::Field* codrep = CDSRepres.fieldByName(QStringLiteral("CODREP"));
    for (CDSRepres.first(); !CDSRepres.eof(); CDSRepres.next()) representantes.insert(codrep->asString());
    for (auto it = FCotas.cbegin(); it != FCotas.cend(); ++it) {
        const QString rep = it.key().section(QChar(0x1f), 0, 0);
        const auto p = FIndiceProduto.constFind(it.key().section(QChar(0x1f), 1));
        // A saved quota is skipped when it is zero, when its product is no longer in the
        // configuration, or when its representative is not ticked on step 2. Zero quotas are left
        // to CompletaRepresentante, which gives them a row of their own.
        if (it.value() == 0.0 || p == FIndiceProduto.cend() || !representantes.contains(rep)) continue;
        const Produto& prod = FProdutos[std::size_t(*p)];
        CDSTABPRODUTOS.carrega({prod.colecao, Value(rep), prod.codigo, prod.descricao, Value(it.value())});
    }
    // Moving to the first representative does not refilter here, because bCarregando is still
    // true. The first representative is completed directly instead.
    CDSRepres.first();
    if (!CDSRepres.isEmpty()) CompletaRepresentante(codrep->asString());
    CDSTABPRODUTOS.concluiCarga();
    FiltraRepresentante();
}

void TFmCotas::CompletaRepresentante(const QString& codRep)
{
    // FCompletos makes this run once per representative, so scrolling back to one does not add its
    // products a second time.
    if (FCompletos.contains(codRep)) return;
    FCompletos.insert(codRep);
    const Value vRep(codRep);
    for (const Produto& p : FProdutos) {
        const double cota = BuscaCotaConfig(codRep, p.codigo.toString());
        // A nonzero saved quota was already loaded as a row by CarregaCotas. Only products without
        // one are added here, each with quota 0.
        if (cota != 0.0) continue; // a row already
        CDSTABPRODUTOS.carrega({p.colecao, vRep, p.codigo, p.descricao, Value(cota)});
    }
}

int TFmCotas::LinhasPrevistas() const
{
    // Products times ticked representatives. For example, 40 products and 3 representatives stand
    // for 120 rows. A closed representative table counts as 0.
    return int(FProdutos.size()) * (CDSRepres.active() ? CDSRepres.recordCount() : 0);
}

void TFmCotas::FiltraRepresentante()
{
    const QString rep = CDSRepres.active() && !CDSRepres.isEmpty()
                            ? CDSRepres.fieldByName(QStringLiteral("CODREP"))->asString()
                            : QString();
    // A representative shown for the first time gets its missing product rows now. checkBrowseMode
    // posts any quota still being edited before rows are added, and concluiCarga closes the load.
    if (!rep.isEmpty() && !FCompletos.contains(rep)) {
        CDSTABPRODUTOS.checkBrowseMode();
        CDSTABPRODUTOS.disableControls();
        CompletaRepresentante(rep);
        CDSTABPRODUTOS.concluiCarga();
        CDSTABPRODUTOS.enableControls();
    }
    // With no representative the filter compares CODREP with quoted empty text. The index then
    // orders the visible rows by collection, then product code.
    CDSTABPRODUTOS.setFilter(QStringLiteral("CODREP  = ") + TDMConfig::QuotedStr(rep));
    CDSTABPRODUTOS.setFiltered(true);
    CDSTABPRODUTOS.setIndexFieldNames(QStringLiteral("NMCOLECAO;CODIGO"));
}

void TFmCotas::CDSRepresAfterScroll()
{
    // Scrolls made during a load are ignored. CarregaCotas calls FiltraRepresentante itself at the
    // end.
    if (!bCarregando) FiltraRepresentante();
}

bool TFmCotas::ValidatePage()
{
    // In view mode nothing is written and the step always passes. Otherwise the step passes only
    // when GravaCfgCotas reports success for every row of CDSTABPRODUTOS, including the rows the
    // filter hides.
    return Visualizando() || DM().GravaCfgCotas(CDSTABPRODUTOS);
}

void RegisterUntCotas()
{
    RegisterFormClass<TFmCotas>(QStringLiteral("TFmCotas"));
}

} // namespace vz::app
