/*
 * Lists the .txt files of a chosen folder in an in-memory table, lets the user tick them, and
 * imports each ticked file's order through TImportaPedidoTXT. The order number goes into the
 * file's row, and the file goes to the Lidos folder when the result allows it. Rows can only be
 * added while BtnCarregarClick holds bCarrega true, because the table's beforeInsert hook aborts
 * every other insert. The company chosen in CBEmpresa sets the data module's company path, and
 * FillCompanies selects the first one when the form is created.
 */
#include "untPedTextos.h"

#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "app/pedidos/untEnvioPedERP.h"
#include "components/janela/AjusteJanela.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vz::app {

using data::Field;
using data::FieldType;

namespace {

const QString kTituloPergunta = QStringLiteral("Pedidos em Arquivo Txt");

} // namespace

// ---- construction ---------------------------------------------------------------------------------------

TfmPedTextos::TfmPedTextos(QWidget* parent) : TForm(parent, ui::TFormStyle::fsNormal)
{
    // Keeps the form a top-level window even when it is given a parent.
    setWindowFlag(Qt::Window, true);
    setName(QStringLiteral("fmPedTextos"));
    setCaption(QStringLiteral("Pedidos em Arquivo Texto"));
    CriaComponentes();
    // FormClose answers caFree, so a closed screen is freed rather than hidden.
    OnClose = [this](QObject* s, ui::TCloseAction& a) { FormClose(s, a); };
    try {
        FormCreate();
    } catch (...) {
        // When the constructor throws, the destructor does not run, so the grid is freed here
        // before the CDSArquivos member it shows is destroyed.
        delete DBGPadrao;
        DBGPadrao = nullptr;
        throw;
    }
}

TfmPedTextos::~TfmPedTextos()
{
    // The grid goes before the list it shows.
    delete DBGPadrao;
    DBGPadrao = nullptr;
    // FormClose may already have freed and cleared the list, and then this has nothing to free.
    qDeleteAll(oLstEmpresas);
    oLstEmpresas.clear();
}

void TfmPedTextos::CriaComponentes()
{
    resize(640, 480);
    auto* raiz = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("Pasta dos Pedidos"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* hPasta = new QHBoxLayout(GroupBox1);
    DriveComboBox1 = new QComboBox(GroupBox1);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // Adds one item per drive root; choosing one replaces the folder with that root.
    for (const QFileInfo& d : QDir::drives())
        DriveComboBox1->addItem(QDir::toNativeSeparators(d.absoluteFilePath()));
    DLBPastaTxt = new QLineEdit(GroupBox1);
    DLBPastaTxt->setObjectName(QStringLiteral("DLBPastaTxt"));
    // A folder of this computer: only read, never stored.
    ui::AllowNonWin1252(DLBPastaTxt);
    btnPasta = new QToolButton(GroupBox1);
    btnPasta->setObjectName(QStringLiteral("btnPasta"));
    btnPasta->setText(QStringLiteral("..."));
    hPasta->addWidget(DriveComboBox1);
    hPasta->addWidget(DLBPastaTxt, 1);
    hPasta->addWidget(btnPasta);
    raiz->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Arquivos Txt de Pedidos"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* vArq = new QVBoxLayout(GroupBox2);
    auto* hEmp = new QHBoxLayout();
    hEmp->addWidget(new QLabel(QStringLiteral("Empresa"), GroupBox2));
    CBEmpresa = new QComboBox(GroupBox2);
    CBEmpresa->setObjectName(QStringLiteral("CBEmpresa"));
    hEmp->addWidget(CBEmpresa, 1);
    vArq->addLayout(hEmp);

    CriaCDSArquivos();
    DBGPadrao = new TVZDBGrid(GroupBox2);
    DBGPadrao->setObjectName(QStringLiteral("DBGPadrao"));
    DBGPadrao->setTituloAutomatico(false);
    DBGPadrao->setOrdenacao(false);
    // Editing is switched on only for the tick column; the other two columns are made read-only
    // below.
    DBGPadrao->setOptions(DBGPadrao->Options() | dgEditing);
    TVZColumn* sel = DBGPadrao->AddColumn(QStringLiteral("IdSelecionado"));
    sel->setCheckBox(true);
    // "S" and "N" are the same flags that MarkAll writes and the import's clone filter looks for.
    sel->setValueChecked(QStringLiteral("S"));
    sel->setValueUnChecked(QStringLiteral("N"));
    DBGPadrao->AddColumn(QStringLiteral("DsArquivo"))->setReadOnly(true);
    DBGPadrao->AddColumn(QStringLiteral("NmPedido"))->setReadOnly(true);
    DBGPadrao->setDataSet(&CDSArquivos);
    vArq->addWidget(DBGPadrao, 1);

    Label1 = new QLabel(QStringLiteral("Processando os Arquivos Textos"), GroupBox2);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(GroupBox2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    vArq->addWidget(Label1);
    vArq->addWidget(ProgressBar1);
    raiz->addWidget(GroupBox2, 1);

    auto* hBot = new QHBoxLayout();
    auto botao = [&](const QString& texto, const QString& nome) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nome);
        hBot->addWidget(b);
        return b;
    };
    BtnCarregar = botao(QStringLiteral("&Carrega Textos"), QStringLiteral("BtnCarregar"));
    BtnCarregarPed = botao(QStringLiteral("&Carrega Pedido"), QStringLiteral("BtnCarregarPed"));
    btnMarcar = botao(QStringLiteral("Marcar Todos"), QStringLiteral("btnMarcar"));
    btnDesmarcar = botao(QStringLiteral("Desm. Todos"), QStringLiteral("btnDesmarcar"));
    hBot->addStretch(1);
    BtnFechar = botao(QStringLiteral("&Fechar"), QStringLiteral("BtnFechar"));
    raiz->addLayout(hBot);
    // These stay disabled until the list has rows (AtualizaBotoes).
    BtnCarregarPed->setEnabled(false);
    btnMarcar->setEnabled(false);
    btnDesmarcar->setEnabled(false);

    connect(BtnFechar, &QPushButton::clicked, this, Guarded([this] { BtnFecharClick(); }));
    connect(BtnCarregar, &QPushButton::clicked, this, Guarded([this] { BtnCarregarClick(); }));
    connect(BtnCarregarPed, &QPushButton::clicked, this, Guarded([this] { BtnCarregarPedClick(); }));
    connect(btnMarcar, &QPushButton::clicked, this, Guarded([this] { btnMarcarClick(); }));
    connect(btnDesmarcar, &QPushButton::clicked, this, Guarded([this] { btnDesmarcarClick(); }));
    connect(btnPasta, &QToolButton::clicked, this, Guarded([this] { btnPastaClick(); }));
    // activated is emitted only by a user's choice, not by setCurrentIndex, so FillCompanies
    // selects its company itself.
    connect(CBEmpresa, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { GuardedCall([&] { CBEmpresaCloseUp(i); }); });
    connect(DriveComboBox1, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { GuardedCall([&] { DriveComboBox1Change(i); }); });
}

void TfmPedTextos::CriaCDSArquivos()
{
    CDSArquivos.setName(QStringLiteral("CDSArquivos"));
    // The field definitions are added only once; a second call reuses them when it recreates the
    // data set.
    if (CDSArquivos.fieldDefs().empty()) {
        struct Def {
            const char* nome;
            const char* rotulo;
            int tamanho;
            bool visivel;
        };
        const Def defs[] = {
            {"IdSelecionado", "Sel.", 1, true},
            {"DsArquivo", "Arquivo", 80, true},
            {"NmPedido", "Pedido", 12, true},
            {"DsArquivoCompleto", "", 512, false},
        };
        for (const Def& d : defs) {
            data::FieldDef& f =
                CDSArquivos.addFieldDef(QString::fromLatin1(d.nome), FieldType::ftString, d.tamanho);
            f.displayLabel = QString::fromUtf8(d.rotulo);
            f.visible = d.visivel;
        }
    }
    CDSArquivos.createDataSet();
    // Any insert outside BtnCarregarClick is refused, including one typed into the grid.
    CDSArquivos.beforeInsert = [this](data::DataSet& ds) { CDSArquivosBeforeInsert(ds); };
}

void TfmPedTextos::setPasta(const QString& pasta)
{
    DLBPastaTxt->setText(pasta);
}

void TfmPedTextos::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Only the first show centres the window; later shows keep wherever the user moved it.
    if (m_centrada) return;
    m_centrada = true;
    // Centred on the main window (on the screen when there is none).
    QRect area;
    if (TForm* principal = MainForm(); principal && principal != this && principal->isVisible())
        area = principal->frameGeometry();
    else if (QScreen* s = screen()) area = s->availableGeometry();
    // Its frame centred, title bar included (the window manager's, before it has framed this one).
    const QRect moldura(QPoint(), size().grownBy(TAjusteJanela::Moldura(this)));
    if (area.isValid()) TAjusteJanela::MoveMoldura(this, area.center() - moldura.center());
    // Centred on a small main window, its frame may stand out of the screen: kept inside it.
    TAjusteJanela::Ajusta(this);
}

// ---- opening and closing --------------------------------------------------------------------------------

void TfmPedTextos::FormCreate()
{
    FillCompanies();
    // CriaCDSArquivos normally has already created the table, so the data set is only created
    // again if it is closed.
    if (!CDSArquivos.active()) CDSArquivos.createDataSet();
    bCarrega = false;
    // The working folder is the default, unless setPasta has already given a folder.
    if (DLBPastaTxt->text().isEmpty()) DLBPastaTxt->setText(QDir::currentPath());
}

void TfmPedTextos::FormClose(QObject*, ui::TCloseAction& Action)
{
    qDeleteAll(oLstEmpresas);
    oLstEmpresas.clear();
    CDSArquivos.close();
    Action = ui::TCloseAction::caFree;
}

void TfmPedTextos::BtnFecharClick()
{
    Close();
}

// ---- companies ------------------------------------------------------------------------------------------

void TfmPedTextos::FillCompanies()
{
    // CarregaEmpresas frees and rebuilds oLstEmpresas, so the indexes of the list and the combo
    // match.
    CarregaEmpresas(DM(), *CBEmpresa, oLstEmpresas);
    if (!oLstEmpresas.isEmpty()) {
        CBEmpresa->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the company is applied explicitly.
        SelectCompany(0);
    }
}

void TfmPedTextos::SelectCompany(int index)
{
    // Ignores -1 (an empty combo) and any index past the list.
    if (index < 0 || index >= oLstEmpresas.size()) return;
    DM().setEmpresaPat(oLstEmpresas.at(index)->CodPath);
}

void TfmPedTextos::CBEmpresaCloseUp(int index)
{
    SelectCompany(index);
}

// ---- the folder and its files ----------------------------------------------------------------------------

void TfmPedTextos::btnPastaClick()
{
    const QString pasta = ui::Dialogs().directoryName(this, QStringLiteral("Pasta dos Pedidos"), Pasta());
    // An empty result means the dialog was cancelled, and the current folder is kept.
    if (!pasta.isEmpty()) setPasta(pasta);
}

void TfmPedTextos::DriveComboBox1Change(int index)
{
    if (index >= 0) setPasta(DriveComboBox1->itemText(index));
}

QStringList TfmPedTextos::FindTextFiles(const QString& pPasta, const QString& pMascaras)
{
    // Splits the masks on ';' and trims them. For example, "*.txt; *.TXT ;" gives "*.txt" and
    // "*.TXT"; a file matched by both is listed once.
    QStringList mascaras;
    for (const QString& m : pMascaras.split(u';', Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty()) mascaras << m.trimmed();
    QDir dir(pPasta);
    // An empty or missing folder yields no files.
    if (pPasta.isEmpty() || !dir.exists()) return {};
    QStringList nomes;
    for (const QString& m : mascaras) {
        const QStringList achados =
            dir.entryList({m}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QString& n : achados)
            if (!nomes.contains(n)) nomes << n;
    }
    // As Windows lists a folder: by name, ignoring case.
    std::sort(nomes.begin(), nomes.end(), [&](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Names that are equal apart from case fall back to a case-sensitive comparison, so the
        // order is total: "A.txt" sorts before "a.txt".
        return c != 0 ? c < 0 : a < b;
    });
    return nomes;
}

void TfmPedTextos::CDSArquivosBeforeInsert(data::DataSet&)
{
    // EAbort cancels the insert without an error box.
    if (!bCarrega) throw EAbort();
}

void TfmPedTextos::AtualizaBotoes()
{
    const bool tem = CDSArquivos.active() && !CDSArquivos.isEmpty();
    BtnCarregarPed->setEnabled(tem);
    btnMarcar->setEnabled(tem);
    btnDesmarcar->setEnabled(tem);
}

void TfmPedTextos::BtnCarregarClick()
{
    // Fim puts bCarrega back to false on every exit, an exception included.
    bCarrega = true;
    struct Fim {
        bool& b;
        ~Fim() { b = false; }
    } fim{bCarrega};
    const QString pasta = Pasta();
    // The message does not stop the load: with no usable folder, FindTextFiles returns nothing and
    // the list is emptied.
    if (pasta.trimmed().isEmpty() || !QDir(pasta).exists())
        ui::Dialogs().showMessage(
            pasta.trimmed().isEmpty()
                ? QStringLiteral("Escolha a pasta dos pedidos.")
                : QStringLiteral("A pasta dos pedidos %1 não existe ou não está acessível; nenhum arquivo "
                                 "foi listado.")
                      .arg(QDir::toNativeSeparators(pasta)),
            this);
    const QStringList nomes = FindTextFiles(pasta, QStringLiteral("*.txt"));
    if (!CDSArquivos.active()) CDSArquivos.createDataSet();
    // Posts any pending tick edit before the rows are thrown away.
    CDSArquivos.checkBrowseMode();
    // Libera re-enables the controls however the loop ends.
    CDSArquivos.disableControls();
    struct Libera {
        data::MemTable& ds;
        ~Libera() { ds.enableControls(); }
    } libera{CDSArquivos};
    CDSArquivos.emptyDataSet();
    const QDir dir(pasta);
    for (const QString& n : nomes) {
        CDSArquivos.append();
        // Every listed file starts unticked with a blank order number.
        CDSArquivos.fieldByName(QStringLiteral("IdSelecionado"))->setAsString(QStringLiteral("N"));
        CDSArquivos.fieldByName(QStringLiteral("DsArquivo"))->setAsString(n);
        CDSArquivos.fieldByName(QStringLiteral("DsArquivoCompleto"))->setAsString(dir.filePath(n));
        CDSArquivos.fieldByName(QStringLiteral("NmPedido"))->setAsString(QString());
        CDSArquivos.post();
    }
    CDSArquivos.first();
    AtualizaBotoes();
}

void TfmPedTextos::MarkAll(const QString& pFlag)
{
    if (!CDSArquivos.active() || CDSArquivos.isEmpty()) return;
    CDSArquivos.checkBrowseMode();
    // The current row is bookmarked so the cursor returns to it after the loop.
    const data::Bookmark atual = CDSArquivos.bookmark();
    CDSArquivos.disableControls();
    struct Libera {
        data::MemTable& ds;
        data::Bookmark bm;
        ~Libera()
        {
            // If a post fails mid-loop, the pending edit is cancelled before the cursor is
            // restored.
            if (ds.state() == data::DataSetState::dsEdit) ds.cancel();
            // The cursor goes back only when the bookmark still points to a row.
            if (bm && ds.bookmarkValid(bm)) ds.gotoBookmark(bm);
            ds.enableControls();
        }
    } libera{CDSArquivos, atual};
    Field* sel = CDSArquivos.fieldByName(QStringLiteral("IdSelecionado"));
    for (CDSArquivos.first(); !CDSArquivos.eof(); CDSArquivos.next()) {
        CDSArquivos.edit();
        sel->setAsString(pFlag);
        CDSArquivos.post();
    }
}

void TfmPedTextos::btnMarcarClick()
{
    MarkAll(QStringLiteral("S"));
}
void TfmPedTextos::btnDesmarcarClick()
{
    MarkAll(QStringLiteral("N"));
}

// ---- importing ------------------------------------------------------------------------------------------

QString TfmPedTextos::ImportOrderFile(const QString& pArquivo)
{
    TImportaPedidoTXT importa(DM());
    TResultadoTXT r = importa.Importa(pArquivo);
    // An empty result for a file that no longer exists is told as a file that left the folder
    // between listing and import.
    if (r.Situacao == TResultadoTXT::TSituacao::Vazio && !QFileInfo::exists(pArquivo))
        r.Mensagem = QStringLiteral("Arquivo: ") + QDir::toNativeSeparators(pArquivo) + u'\r' +
                     QStringLiteral("O arquivo não está mais na pasta; nada foi importado.");
    if (!r.Mensagem.isEmpty()) ui::Dialogs().showMessage(r.Mensagem, this);
    // BtnCarregarPedClick reads this result to decide whether to move the file.
    m_ultimoResultado = r;
    // This text is what the file's row shows as NmPedido.
    return r.Texto();
}

bool TfmPedTextos::MoveParaLidos(const QString& pArquivoCompleto)
{
    QString erro;
    if (MoveArquivoParaLidos(pArquivoCompleto, erro)) return true;
    // A false result with no error text means the file is gone, and nothing is shown.
    if (erro.isEmpty()) return false; // no such file
    ui::Dialogs().showMessage(
        QStringLiteral("Arquivo: ") + QDir::toNativeSeparators(pArquivoCompleto) + u'\r' +
            QStringLiteral("O pedido foi importado, mas o arquivo não foi movido para a pasta "
                           "Lidos: ") +
            erro + u'.',
        this);
    return false;
}

void TfmPedTextos::BtnCarregarPedClick()
{
    ui::DialogService& dlg = ui::Dialogs();
    CDSArquivos.checkBrowseMode();
    // The ticked files, from a filtered clone of the list.
    struct Arquivo {
        QString nome;
        QString completo;
    };
    QList<Arquivo> arquivos;
    {
        data::MemTable clone;
        // The filter is set on the clone, not on CDSArquivos, so the grid keeps showing every
        // file.
        clone.cloneCursor(CDSArquivos, true);
        clone.setFilter(QStringLiteral("IDSELECIONADO = ") + TDMConfig::QuotedStr(QStringLiteral("S")));
        clone.setFiltered(true);
        for (clone.first(); !clone.eof(); clone.next())
            arquivos << Arquivo{clone.fieldByName(QStringLiteral("DsArquivo"))->asString(),
                                clone.fieldByName(QStringLiteral("DsArquivoCompleto"))->asString()};
    }

    // When the question is declined, no file is imported, but the closing message and the bar
    // reset still run.
    if (dlg.question(kTituloPergunta,
                     QStringLiteral("Confirma a Envio para o ERP dos Pedidos dos Arquivos Selecionados?"),
                     this)) {
        // With no ticked file the range becomes 0..1 instead of 0..0, which Qt would show as a
        // busy indicator.
        ProgressBar1->setMaximum(std::max<int>(1, int(arquivos.size())));
        ProgressBar1->setValue(0);
        int posicao = 0;
        for (const Arquivo& a : arquivos) {
            const QString resultado = ImportOrderFile(a.completo);
            CDSArquivos.disableControls();
            struct Libera {
                data::MemTable& ds;
                ~Libera()
                {
                    if (ds.state() == data::DataSetState::dsEdit) ds.cancel();
                    ds.enableControls();
                }
            } libera{CDSArquivos};
            // The row is found by file name. The names are unique, because FindTextFiles lists
            // each name once.
            if (CDSArquivos.locate(QStringLiteral("DsArquivo"), Value(a.nome))) {
                CDSArquivos.edit();
                CDSArquivos.fieldByName(QStringLiteral("NmPedido"))->setAsString(resultado);
                CDSArquivos.post();
            }
            // A file whose order was not written now stays where it is.
            if (m_ultimoResultado.Move()) MoveParaLidos(a.completo);
            // The bar advances for every file, even one whose row was not found.
            ProgressBar1->setValue(++posicao);
        }
    }
    dlg.showMessage(QStringLiteral("Importação Concluída"), this);
    ProgressBar1->setValue(0);
}

void RegisterUntPedTextos()
{
    // The screen is registered under its class name, which is the name its callers open it by.
    RegisterFormClass<TfmPedTextos>(QStringLiteral("TfmPedTextos"));
}

} // namespace vz::app
