/*
 * Step for marking a configuration's items as sold out ("Retira") or as blocked for sale without
 * stock, and for setting delivery dates per product. FormShow loads CDSPRODUTOS from the product
 * query and fills each row's marks from the saved sold-out, blocked and delivery tables, matched
 * by code, colour and size. Ticking a box writes it to the database at once through GravaMarca,
 * from the IdRetira change and after each post. bCarregando stops both handlers while rows are
 * loaded or rewritten. The pop-up menu marks every row of a product, or of a product and colour,
 * and changes delivery dates in the database before updating the rows. Two edits filter the rows
 * by text and by brand.
 */
#include "UntItEsgotados.h"

#include "UntPrincipal.h"
#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

namespace vz::app {

namespace {

// The values the check-box columns store: "S" for ticked, "N" for not.
const QString kS = QStringLiteral("S");
const QString kN = QStringLiteral("N");

// A key of code, colour and size joined with U+001F, so that saved marks and product rows can be
// matched in a set. For example, ("123","01","P") gives "123\x1f01\x1fP". The defaults add empty
// parts, so chave("A") gives "A\x1f\x1f".
QString chave(const QString& a, const QString& b = {}, const QString& c = {})
{
    return a + QChar(0x1f) + b + QChar(0x1f) + c;
}

} // namespace

TFmItensEsgotados::TFmItensEsgotados(QWidget* parent) : TFmPadrao(parent)
{
    setName(QStringLiteral("FmItensEsgotados"));
    setCaption(QStringLiteral("Itens Esgotados"));
    using data::FieldType;
    // The thirteen field definitions are in the order of the values passed to carrega in FormShow,
    // ending with NmColecao, which is loaded as a null value.
    CDSPRODUTOS.setName(QStringLiteral("CDSPRODUTOS"));
    CDSPRODUTOS.addFieldDef(QStringLiteral("IdRetira"), FieldType::ftString, 1).displayLabel =
        QStringLiteral("Retira");
    CDSPRODUTOS.addFieldDef(QStringLiteral("Bloq_Est"), FieldType::ftString, 1);
    CDSPRODUTOS.addFieldDef(QStringLiteral("IdTemEsgotado"), FieldType::ftString, 1).displayLabel =
        QStringLiteral("*");
    // The key of a row in the configuration tables: never edited in the grid.
    for (const auto& [n, tam] :
         {std::pair{"Codigo", 15}, {"Descricao", 40}, {"CorCod", 6}, {"CorDesc", 80}, {"Tam", 4}}) {
        // Of these five fields, only CorDesc stays writable at the field level. FormShow may fill
        // it from the ERP in view mode.
        data::FieldDef& d = CDSPRODUTOS.addFieldDef(QLatin1String(n), FieldType::ftString, tam);
        d.readOnly = QLatin1String(n) != QLatin1String("CorDesc");
    }
    CDSPRODUTOS.addFieldDef(QStringLiteral("Saldo"), FieldType::ftFloat);
    CDSPRODUTOS.addFieldDef(QStringLiteral("DtEntrega"), FieldType::ftDate).readOnly = true;
    CDSPRODUTOS.addFieldDef(QStringLiteral("Marca"), FieldType::ftString, 4);
    CDSPRODUTOS.addFieldDef(QStringLiteral("DescMarca"), FieldType::ftString, 50);
    CDSPRODUTOS.addFieldDef(QStringLiteral("NmColecao"), FieldType::ftString, 30).visible = false;

    auto* gb = new QGroupBox(QStringLiteral("Produtos"), this);
    auto* lg = new QVBoxLayout(gb);
    auto* topo = new QHBoxLayout;
    // Adds a label and its line edit to the row above the grid. The label is the edit's buddy, so
    // its mnemonic moves focus to the edit.
    auto edit = [&](const char* rotulo, const char* nome) {
        auto* l = new QLabel(QString::fromUtf8(rotulo), gb);
        auto* e = new QLineEdit(gb);
        e->setObjectName(QLatin1String(nome));
        l->setBuddy(e);
        topo->addWidget(l);
        topo->addWidget(e);
        return e;
    };
    EdtPesquisa = edit("Produto", "EdtPesquisa");
    EdtMarca = edit("Marca", "EdtMarca");
    EdtMarca->setMaximumWidth(120);
    topo->addStretch(1);
    lg->addLayout(topo);
    VZDBGrid = new TVZDBGrid(gb);
    VZDBGrid->setObjectName(QStringLiteral("VZDBGrid"));
    VZDBGrid->setTituloAutomatico(false);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
        bool leitura;
    } colunas[] = {{"IdRetira", "Retira", 45, false},   {"Bloq_Est", "Bloq. Venda Sem Estoque", 0, false},
                   {"IdTemEsgotado", "*", 20, true},    {"Codigo", "Código", 0, true},
                   {"Descricao", "Descrição", 0, true}, {"CorCod", "Cód. Cor", 0, true},
                   {"CorDesc", "Cor", 137, true},       {"Tam", "Tamanho", 0, true},
                   {"Saldo", "Saldo", 0, true},         {"DtEntrega", "Data Entrega", 0, true},
                   {"Marca", "Marca", 38, true},        {"DescMarca", "Desc. Marca", 220, true}};
    // The two columns that are not read-only are the check boxes, Retira and Bloq. Venda Sem
    // Estoque, and they store kS or kN. A width of 0 keeps the grid's default.
    for (const auto& c : colunas) {
        TVZColumn* col = VZDBGrid->AddColumn(QLatin1String(c.campo), QString::fromUtf8(c.titulo));
        if (c.largura) col->setWidth(c.largura);
        col->setReadOnly(c.leitura);
        if (!c.leitura) {
            col->setCheckBox(true);
            col->setValueChecked(kS);
            col->setValueUnChecked(kN);
        }
    }
    lg->addWidget(VZDBGrid, 1);
    Corpo()->addWidget(gb, 1);

    pmEsgotar = new QMenu(this);
    pmEsgotar->setObjectName(QStringLiteral("pmEsgotar"));
    EsgotarItem = pmEsgotar->addAction(QStringLiteral("Esgotar Item"));
    EsgotarItemCor = pmEsgotar->addAction(QStringLiteral("Esgotar Item/Cor"));
    AlterarDatadeEntrega1 = pmEsgotar->addAction(QStringLiteral("Alterar Data De Entrega (Código)"));
    AlterarDataDeEntregaTodos1 = pmEsgotar->addAction(QStringLiteral("Alterar Data De Entrega (Todos)"));
    VZDBGrid->setPopupMenu(pmEsgotar);
    // Each action runs inside GuardedCall, so an error raised by a handler is handled there and
    // does not escape the Qt signal.
    connect(EsgotarItem, &QAction::triggered, this, [this] { GuardedCall([this] { EsgotarItemClick(); }); });
    connect(EsgotarItemCor, &QAction::triggered, this,
            [this] { GuardedCall([this] { EsgotarItemCorClick(); }); });
    connect(AlterarDatadeEntrega1, &QAction::triggered, this,
            [this] { GuardedCall([this] { AlterarDatadeEntrega1Click(); }); });
    connect(AlterarDataDeEntregaTodos1, &QAction::triggered, this,
            [this] { GuardedCall([this] { AlterarDataDeEntregaTodos1Click(); }); });
    // Both edits trigger the same refilter, so the code or description text and the brand text are
    // always applied together.
    connect(EdtPesquisa, &QLineEdit::textChanged, this,
            [this] { GuardedCall([this] { EdtPesquisaChange(); }); });
    connect(EdtMarca, &QLineEdit::textChanged, this,
            [this] { GuardedCall([this] { EdtPesquisaChange(); }); });

    VZDBGrid->setDataSet(&CDSPRODUTOS);
    CDSPRODUTOS.setFilterOptions(data::foCaseInsensitive);
    CDSPRODUTOS.onFilterRecord = [this](data::DataSet& ds) { return CDSPRODUTOSFilterRecord(ds); };
    // While rows are loaded or rewritten, bCarregando stops each post from writing its marks to
    // the database.
    CDSPRODUTOS.afterPost = [this](data::DataSet&) {
        if (!bCarregando) CDSPRODUTOSAfterPost();
    };
    // Zero or negative balances in red (products only; materials have none). An unknown balance
    // (the released grid that view mode lists) is not a zero one.
    VZDBGrid->OnDrawColumnCell = [this](TVZDBGrid* g, TVZColumn*, TDrawCellInfo& cell) {
        // The colour is chosen per cell from the selected configuration's item type. Only "P"
        // (products) has balances worth marking.
        if (!DMConfig || DMConfig->VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() !=
                             QLatin1String("P"))
            return;
        const Value saldo = g->RowValue(cell.Row, QStringLiteral("Saldo"));
        // A null balance keeps the normal colour. A balance of 0 or less is red; for example, -2
        // and 0 are red and 0.5 is not.
        if (!saldo.isNull() && saldo.toDouble() <= 0) cell.Font = QColor(Qt::red);
    };
    OnShow = [this](QObject* s) { FormShow(s); };
}

// The callbacks capture this and are cleared before the dataset goes, so none of them can run
// against a destroyed form.
TFmItensEsgotados::~TFmItensEsgotados()
{
    CDSPRODUTOS.onFilterRecord = nullptr;
    CDSPRODUTOS.afterPost = nullptr;
}

int TFmItensEsgotados::Config() const
{
    const Value c = CodigoConfig();
    // -9 stands for a configuration with no code yet, and it is the value passed to every query
    // and write below.
    return c.isNull() ? -9 : int(c.toInt64());
}

void TFmItensEsgotados::FormShow(QObject*)
{
    TDMConfig& dm = DM();
    const bool visualiza = Visualizando();
    if (visualiza) {
        for (QWidget* w : std::initializer_list<QWidget*>{DBEDDESCRICAO, DBLCBNomeEmpresa, DBRGTipoItem})
            Habilita(w, false);
    } else if (Alterando()) {
        DesabilitaCabecalho();
    }
    VZDBGrid->setReadOnly(visualiza);
    // Marks and dates are written to the database at once: none of them while only viewing.
    for (QAction* a : {EsgotarItem, EsgotarItemCor, AlterarDatadeEntrega1, AlterarDataDeEntregaTodos1})
        a->setEnabled(!visualiza);
    const bool produtos =
        dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_IDTPITEM"))->asString() == QLatin1String("P");
    // The field is named "Saldo", so the name is compared without regard to case. The balance
    // column shows only for products.
    for (int i = 0; i < VZDBGrid->ColumnCount(); ++i)
        if (VZDBGrid->Column(i)->FieldName().compare(QLatin1String("SALDO"), Qt::CaseInsensitive) == 0)
            VZDBGrid->Column(i)->setVisible(produtos);

    bCarregando = true;
    // The destructor of this local clears bCarregando and gives controls back on every exit of
    // FormShow, including an exception.
    struct Fim {
        TFmItensEsgotados* f;
        ~Fim()
        {
            f->bCarregando = false;
            f->CDSPRODUTOS.enableControls();
        }
    } fim{this};
    // Opened before the controls are frozen: the grid builds its columns when the dataset opens.
    if (!CDSPRODUTOS.active()) CDSPRODUTOS.createDataSet();
    CDSPRODUTOS.disableControls();
    // With the change log off, loaded rows and later edits are not kept as pending changes of the
    // in-memory table.
    CDSPRODUTOS.setLogChanges(false);
    // The IdRetira change handler is removed for the load, so filling rows cannot write a mark. It
    // is attached again after concluiCarga.
    if (CDSPRODUTOS.findField(QStringLiteral("IdRetira")))
        CDSPRODUTOS.fieldByName(QStringLiteral("IdRetira"))->onChange = nullptr;
    const int conf = Config();
    dm.SelectVZQProdutosEsgotar();
    dm.SelectVZQCfgItensEsgotados(conf);
    dm.SelectVZQCfgItensBloqEst(conf);
    dm.SelectVZQEntregaProd(conf);

    QSet<QString> esgotados, temEsgotado, bloqueados;
    QHash<QString, Value> entregas;
    {
        // temEsgotado holds bare codes: one sold-out colour and size is enough to star every row
        // of that code. esgotados and bloqueados hold full keys, and entregas holds one date per
        // code.
        TVZQuery& q = dm.VZQCfgItensEsgotados;
        for (q.first(); !q.eof(); q.next()) {
            const QString c = q.fieldByName(QStringLiteral("CIE_CODI"))->asString();
            temEsgotado.insert(c);
            esgotados.insert(chave(c, q.fieldByName(QStringLiteral("CIE_COR"))->asString(),
                                   q.fieldByName(QStringLiteral("CIE_TAM"))->asString()));
        }
        TVZQuery& b = dm.VZQCfgItensBloqEst;
        for (b.first(); !b.eof(); b.next())
            bloqueados.insert(chave(b.fieldByName(QStringLiteral("CIB_CODI"))->asString(),
                                    b.fieldByName(QStringLiteral("CIB_COR"))->asString(),
                                    b.fieldByName(QStringLiteral("CIB_TAM"))->asString()));
        TVZQuery& e = dm.VZQEntregaProd;
        for (e.first(); !e.eof(); e.next())
            entregas.insert(e.fieldByName(QStringLiteral("ENPR_CODIGO"))->asString(),
                            e.fieldByName(QStringLiteral("ENPR_DATA"))->value());
    }
    TVZQuery& q = dm.VZQProdutos;
    CDSPRODUTOS.iniciaCarga(std::size_t(q.recordCount()));
    // findField may return null. The optional fields (colour description, size, balance, brand)
    // are tested before use, and a missing one gives empty text or a null value.
    const auto f = [&](const char* n) { return q.findField(QLatin1String(n)); };
    data::Field *fCod = f("CODIGO"), *fDesc = f("DESCRICAO"), *fCor = f("COR_COD"), *fCorDesc = f("COR_DESC"),
                *fTam = f("TAM"), *fSaldo = f("SALDO"), *fMarca = f("MARCA"), *fDescMarca = f("DESC_MARCA");
    QHash<QString, QString> coresERP;
    for (q.first(); !q.eof(); q.next()) {
        const QString codigo = fCod->asString();
        const QString cor = fCor->asString();
        // Materials, or a query with no TAM field, use size "0". The key then matches saved marks
        // stored with size "0".
        const QString tam = produtos && fTam ? fTam->asString() : QStringLiteral("0");
        QString corDesc = fCorDesc ? fCorDesc->asString() : QString();
        // In view mode the colour description comes from the ERP's CADCOR table. coresERP keeps
        // each answer, so every colour is looked up only once per load.
        if (visualiza) {
            if (!coresERP.contains(cor))
                coresERP.insert(cor, dm.BuscaValorERPPar(QStringLiteral("CADCOR"), QStringLiteral("COR"),
                                                         QStringLiteral("DESCRICAO"), {Value(cor)})
                                         .toString());
            corDesc = coresERP.value(cor);
        }
        const QString k = chave(codigo, cor, tam);
        // For example, a saved sold-out entry ("123","01","P") makes that row's Retira "S", and
        // every row of code 123 gets the star. A code with no saved delivery gets a null date from
        // entregas.value.
        CDSPRODUTOS.carrega({Value(esgotados.contains(k) ? kS : kN), Value(bloqueados.contains(k) ? kS : kN),
                             temEsgotado.contains(codigo) ? Value(QStringLiteral("*")) : Value(),
                             Value(codigo), Value(fDesc->asString()), Value(cor), Value(corDesc), Value(tam),
                             produtos && fSaldo ? fSaldo->value() : Value(), entregas.value(codigo),
                             Value(fMarca ? fMarca->asString() : QString()),
                             Value(fDescMarca ? fDescMarca->asString() : QString()), Value()});
    }
    // Every row has been copied into CDSPRODUTOS, so the product query is closed here.
    q.close();
    CDSPRODUTOS.concluiCarga();
    CDSPRODUTOS.fieldByName(QStringLiteral("IdRetira"))->onChange = [this](data::Field&) {
        if (!bCarregando) CDSPRODUTOSIdRetiraChange();
    };
}

void TFmItensEsgotados::GravaMarca(QChar tipo)
{
    // View mode writes nothing. The check also covers calls from the change and post handlers.
    if (Visualizando()) return;
    const bool esgotado = tipo == u'E';
    // 'E' reads the Retira box and anything else reads the blocked box. The box's "S" becomes true
    // for MarcaItemConfig, and "N" becomes false.
    const QString marca =
        CDSPRODUTOS.fieldByName(esgotado ? QStringLiteral("IdRetira") : QStringLiteral("Bloq_Est"))
            ->asString();
    try {
        DM().MarcaItemConfig(esgotado ? u'E' : u'B', Config(),
                             CDSPRODUTOS.fieldByName(QStringLiteral("Codigo"))->asString(),
                             CDSPRODUTOS.fieldByName(QStringLiteral("CorCod"))->asString(),
                             CDSPRODUTOS.fieldByName(QStringLiteral("Tam"))->asString(), marca == kS);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ui::Dialogs().showMessage((esgotado ? QStringLiteral("Erro na Gravação do Item Esgotado:\r")
                                            : QStringLiteral("Erro na Gravação do Item Bloqueado:\r")) +
                                      e.message(),
                                  this);
    }
}

void TFmItensEsgotados::CDSPRODUTOSIdRetiraChange()
{
    GravaMarca(u'E');
}

void TFmItensEsgotados::CDSPRODUTOSAfterPost()
{
    // A post may change either box, so both marks of the row are written.
    GravaMarca(u'E');
    GravaMarca(u'B');
}

bool TFmItensEsgotados::CDSPRODUTOSFilterRecord(data::DataSet& ds) const
{
    const QString pesquisa = EdtPesquisa->text();
    const QString marca = EdtMarca->text();
    // With both edits blank, or only spaces, every row passes.
    if (pesquisa.trimmed().isEmpty() && marca.trimmed().isEmpty()) return true;
    const QString p = pesquisa.toLower();
    // The product text matches a substring of the code or of the description, without regard to
    // case; for example, "cam" matches "CAM01" or "Camisa". The brand text must match as well when
    // it is given.
    const bool okPesquisa = pesquisa.isEmpty() ||
                            ds.fieldByName(QStringLiteral("Codigo"))->asString().toLower().contains(p) ||
                            ds.fieldByName(QStringLiteral("Descricao"))->asString().toLower().contains(p);
    const bool okMarca =
        marca.isEmpty() ||
        ds.fieldByName(QStringLiteral("Marca"))->asString().toLower().contains(marca.toLower());
    return okPesquisa && okMarca;
}

void TFmItensEsgotados::EdtPesquisaChange()
{
    // Posts any open edit, then turns the filter off and on again so that each row is checked once
    // more by CDSPRODUTOSFilterRecord against the new text.
    CDSPRODUTOS.checkBrowseMode();
    CDSPRODUTOS.disableControls();
    CDSPRODUTOS.setFiltered(false);
    CDSPRODUTOS.setFilter(QStringLiteral("1=1"));
    CDSPRODUTOS.setFiltered(true);
    CDSPRODUTOS.enableControls();
}

void TFmItensEsgotados::Esgota(bool porCor)
{
    if (Visualizando()) return;
    // A pending edit is posted first, so the code and colour read next are those of the row the
    // user sees.
    CDSPRODUTOS.checkBrowseMode();
    if (CDSPRODUTOS.isEmpty()) return;
    const QString codigo = CDSPRODUTOS.fieldByName(QStringLiteral("Codigo"))->asString();
    const QString cor = CDSPRODUTOS.fieldByName(QStringLiteral("CorCod"))->asString();
    CDSPRODUTOS.disableControls();
    struct Fim {
        data::DataSet& d;
        ~Fim()
        {
            d.first();
            d.enableControls();
        }
    } fim{CDSPRODUTOS};
    // The loop walks a snapshot of the bookmarks the view shows, so edits inside it do not upset
    // the walk. Rows the filter hides are not marked. Each post fires afterPost, which writes both
    // marks of that row.
    for (data::Bookmark b : CDSPRODUTOS.viewSnapshot()) {
        CDSPRODUTOS.gotoBookmark(b);
        if (CDSPRODUTOS.fieldByName(QStringLiteral("Codigo"))->asString() != codigo) continue;
        if (porCor && CDSPRODUTOS.fieldByName(QStringLiteral("CorCod"))->asString() != cor) continue;
        CDSPRODUTOS.edit();
        CDSPRODUTOS.fieldByName(QStringLiteral("IdRetira"))->setAsString(kS);
        CDSPRODUTOS.post();
    }
}

void TFmItensEsgotados::EsgotarItemClick()
{
    Esgota(false);
}

void TFmItensEsgotados::EsgotarItemCorClick()
{
    Esgota(true);
}

bool TFmItensEsgotados::ConverteData(const QString& texto, QDateTime& data)
{
    data = QDateTime();
    const QString t = texto.trimmed();
    // Empty input, the bare mask "/  /", or only slashes and spaces mean "no date". The result is
    // true with an invalid QDateTime, which clears the date.
    if (t.isEmpty() || t == QLatin1String("/  /") || QString(t).remove(u'/').trimmed().isEmpty()) return true;
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = forma.match(t);
    // The text must be day/month/year with a four-digit year. For example, "5/3/2024" gives 5
    // March 2024, while "31/02/2024" matches the pattern but is not a valid date and returns
    // false.
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return false;
    data = QDateTime(d, QTime(0, 0));
    return true;
}

bool TFmItensEsgotados::PerguntaData(QDateTime& data)
{
    // The prompt starts from the current row's date as dd/MM/yyyy, or empty when the row has none.
    const Value atual =
        CDSPRODUTOS.isEmpty() ? Value() : CDSPRODUTOS.fieldByName(QStringLiteral("DtEntrega"))->value();
    QString texto = atual.isNull() ? QString() : atual.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    // Cancelling the dialog returns false, and nothing changes.
    if (!ui::Dialogs().inputDate(this, QStringLiteral("Alterar data de entrega"),
                                 QStringLiteral("Informe a data de entrega"), texto))
        return false;
    if (ConverteData(texto, data)) return true;
    // A mistyped date changes nothing (it used to clear every date concerned).
    ui::Dialogs().information(Caption(),
                              QStringLiteral("Data inválida: \"%1\". Informe a data de entrega no formato "
                                             "DD/MM/AAAA. Nenhuma data foi alterada.")
                                  .arg(texto),
                              this);
    return false;
}

void TFmItensEsgotados::AlteraData(bool todos)
{
    if (Visualizando()) return;
    CDSPRODUTOS.checkBrowseMode();
    if (CDSPRODUTOS.isEmpty()) return;
    QDateTime data;
    if (!PerguntaData(data)) return;
    const QString atual = CDSPRODUTOS.fieldByName(QStringLiteral("Codigo"))->asString();
    const int linha = CDSPRODUTOS.recNo();
    // The products concerned: the current one, or every one listed.
    QStringList codigos;
    std::vector<data::Bookmark> linhas;
    // The codes come from the rows the view shows. A code is added again only when its rows are
    // not next to each other in the view.
    for (data::Bookmark b : CDSPRODUTOS.viewSnapshot()) {
        const QString c = CDSPRODUTOS.textAt(b, CDSPRODUTOS.fieldIndex(QStringLiteral("Codigo")), false);
        if (!todos && c != atual) continue;
        if (codigos.isEmpty() || codigos.last() != c) codigos << c;
        linhas.push_back(b);
    }
    // The database first, in one unit of work: on an error the list keeps the dates it showed.
    DM().GravaEntregaProd(Config(), codigos, data);
    bCarregando = true;
    CDSPRODUTOS.disableControls();
    // The destructor of this local goes back to the row number held before, or to the first row
    // when that row no longer exists. It also clears bCarregando and gives controls back, even if
    // an edit below fails.
    struct Fim {
        TFmItensEsgotados* f;
        int linha;
        ~Fim()
        {
            f->bCarregando = false;
            f->CDSPRODUTOS.setRecNo(linha > 0 ? linha : 1);
            if (f->CDSPRODUTOS.recNo() != linha) f->CDSPRODUTOS.first();
            f->CDSPRODUTOS.enableControls();
        }
    } fim{this, linha};
    // Every row of those products, also those the filter hides, shows the stored date.
    const QSet<QString> alterados(codigos.cbegin(), codigos.cend());
    data::MemTable todas;
    // The clone covers every row, including those the filter hides, and changing rows through it
    // does not move CDSPRODUTOS's cursor.
    todas.cloneCursor(CDSPRODUTOS, true);
    data::Field* cod = todas.fieldByName(QStringLiteral("Codigo"));
    data::Field* dt = todas.fieldByName(QStringLiteral("DtEntrega"));
    // DtEntrega is defined read-only so the grid cannot edit it, and it is opened for writing
    // here.
    dt->setReadOnly(false);
    for (todas.first(); !todas.eof(); todas.next()) {
        if (!alterados.contains(cod->asString())) continue;
        todas.edit();
        // An invalid date (the user left the prompt blank) clears the row's date.
        dt->setValue(data.isValid() ? Value(data) : Value());
        todas.post();
    }
    // The view is refreshed so the grid shows the dates written through the clone.
    CDSPRODUTOS.refreshView();
}

void TFmItensEsgotados::AlterarDatadeEntrega1Click()
{
    AlteraData(false);
}

void TFmItensEsgotados::AlterarDataDeEntregaTodos1Click()
{
    AlteraData(true);
}

bool TFmItensEsgotados::ValidatePage()
{
    return ValidaItens(*this, CDSPRODUTOS);
}

// Static, so it can check any step's product dataset. ValidateStep receives the label " Item", a
// filter of rows not marked sold out (IDRETIRA = 'N'), and the message shown when the load would
// have no items.
bool TFmItensEsgotados::ValidaItens(TFmPadrao& passo, data::DataSet& produtos)
{
    return passo.ValidateStep(produtos, QStringLiteral(" Item"), QStringLiteral("IDRETIRA = 'N'"),
                              QStringLiteral("Não é possível gerar carga sem itens. Verifique os itens "
                                             "esgotados e tente novamente."));
}

void RegisterUntItEsgotados()
{
    RegisterFormClass<TFmItensEsgotados>(QStringLiteral("TFmItensEsgotados"));
}

} // namespace vz::app
