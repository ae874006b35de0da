#include "untMenu.h"

#include "AppIcons.h"
#include "AppServices.h"
#include "DMConfigTelas.h"
#include "ShutdownSignals.h"
#include "components/enterkey/QKEnter.h"
#include "components/janela/AjusteJanela.h"
#include "datamodule/UntDMConfig.h"
#include "platform/text/Exceptions.h"
#include "platform/text/IniFile.h"
#include "platform/text/ProgramDir.h"
#include "platform/text/StartTiming.h"
#include "platform/text/TColor.h"
#include "platform/ui/Dialogs.h"

#include <QContextMenuEvent>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#ifndef VZ_FILE_VERSION
#define VZ_FILE_VERSION ""
#endif

namespace vz::app {

QPointer<TfmMenu> fmMenu;

using text::toQColor;

namespace {

constexpr text::TColor kCorPainel = 4210752; // dark grey of the icon bar and the text
constexpr text::TColor kCorLinha = 26367;    // orange line under the top bar

void fillColor(QWidget* w, const QColor& c)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

// The client area. QMdiArea watches every key of the program for Ctrl+Tab, to go from screen to
// screen; a control that claims the key as its own (a grid leaves its cells with it) keeps it, as
// it would from any shortcut.
class AreaCliente : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o->isWidgetType() &&
            isAncestorOf(static_cast<QWidget*>(o))) {
            const auto* k = static_cast<const QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                (k->modifiers() & Qt::ControlModifier)) {
                QKeyEvent pedido(QEvent::ShortcutOverride, k->key(), k->modifiers(), k->text());
                pedido.ignore();
                QCoreApplication::sendEvent(o, &pedido);
                if (pedido.isAccepted()) return false;
            }
        }
        return QMdiArea::eventFilter(o, e);
    }
};

// A component name: a letter or "_" followed by letters, digits and "_".
bool NomeComponenteValido(const QString& nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(nome).hasMatch();
}

// Opens a screen from the main form. A screen that fails to load has shown its error
// ("Não foi possível carregar Tela!" and the reason): the error goes no further, so the user
// sees it once.
void AbreTelaDoMenu(const QString& sForm, const QString& sCodRelatorio = QString())
{
    try {
        AbreTela(sForm, sCodRelatorio);
    } catch (...) {
    }
}

// Reads a start-up table of the configuration database: a database user that may not read it
// cannot work with the program.
void VerificaBaseConfig(TDMConfig& d)
{
    TVZQuery q;
    q.setDatabase(&d.VZDtConfig);
    q.sql().add(QStringLiteral("SELECT COUNT(*) FROM PARAMETROS"));
    q.Open();
    q.close();
}

} // namespace

// ---- TClickImage -------------------------------------------------------------------------------

TClickImage::TClickImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void TClickImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) m_pressed = true;
    QLabel::mousePressEvent(e);
}

void TClickImage::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(e);
    if (click) emit clicked();
}

void TClickImage::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (focusPolicy() != Qt::NoFocus && e->modifiers() == Qt::NoModifier &&
        (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        e->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(e);
}

void TClickImage::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    // Where the keyboard is: a frame inside the picture's edge.
    QPainter p(this);
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TClickImage::contextMenuEvent(QContextMenuEvent* e)
{
    if (PopupMenu) {
        PopupMenu->popup(e->globalPos());
        e->accept();
        return;
    }
    QLabel::contextMenuEvent(e);
}

// ---- TfmMenu -----------------------------------------------------------------------------------

TfmMenu::TfmMenu(const QStringList& args, QWidget* parent) : TForm(parent)
{
    setName(QStringLiteral("fmMenu"));
    setCaption(QString::fromUtf8(CaptionBase));
    setWindowIcon(ApplicationIcon());
    fmMenu = this;
    if (!TForm::MainForm()) TForm::SetMainForm(this);
    CriaComponentes();
    // An error while the form is created is shown and the form goes on being made.
    GuardedCall([&] { FormCreate(args); });
    OnShow = [this](QObject*) {
        if (FShown) return;
        FShown = true;
        FormShow();
        AjustaTamanhoMinimo();
        // Without a window manager nothing maximises the window: it takes the screen's work area.
        // A window manager frames the window before this runs: a framed window is left to it.
        QPointer<TfmMenu> self(this);
        // A window manager that placed the window before taking the state asked for in the
        // constructor leaves it small: maximised is asked for again, now that it is shown.
        QTimer::singleShot(500, this, [self] {
            if (!self || !self->isMaximized() || !self->screen()) return;
            const QRect area =
                self->FTelaCheia ? self->screen()->geometry() : self->screen()->availableGeometry();
            if (self->frameGeometry().width() >= area.width() - 16 &&
                self->frameGeometry().height() >= area.height() - 64)
                return;
            if (self->frameGeometry() == self->geometry()) {
                self->setGeometry(area);
                return;
            }
            self->setWindowState(self->windowState() & ~Qt::WindowMaximized);
            self->setWindowState(self->windowState() | Qt::WindowMaximized);
        });
    };
}

TfmMenu::~TfmMenu()
{
    if (TForm::MainForm() == this) TForm::SetMainForm(nullptr);
}

TClickImage* TfmMenu::CriaIcone(QWidget* parent, int w, int h, const QPixmap& pm, const QString& hint)
{
    auto* img = new TClickImage(parent);
    img->setFixedSize(w, h);
    img->setPixmap(pm);
    img->setCursor(Qt::PointingHandCursor);
    img->setToolTip(hint);
    return img;
}

void TfmMenu::CriaComponentes()
{
    // Form: window colour, Tahoma 13 px in dark grey, smallest size 950 x 498.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, toQColor(kCorPainel));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(949, 474 + 24);
    AjustaTamanhoMinimo();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    CriaBarraSuperior(root);
    CriaAreaCentral(root);
    CriaBarraStatus(root);

    // Enter-key navigation for every window; every window and dialog kept on the screen.
    TQKEnter::Install(this);
    TAjusteJanela::Install(this);

    CriaAcoes();
    CriaMenus();
    LigaIcones();

    setWindowState(Qt::WindowMaximized);
}

// Top bar: "Menu", the tab bar, "Fechar"; the orange line under it.
void TfmMenu::CriaBarraSuperior(QVBoxLayout* root)
{
    pnlTopo = new QWidget(this);
    pnlTopo->setObjectName(QStringLiteral("pnlTopo"));
    pnlTopo->setFixedHeight(33);
    fillColor(pnlTopo, Qt::white);
    auto* top = new QHBoxLayout(pnlTopo);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    Image4 = CriaIcone(pnlTopo, 47, 33, DrawAppIcon(TAppIcon::Menu, 30, toQColor(kCorPainel)),
                       QStringLiteral("Menu"));
    Image4->setObjectName(QStringLiteral("Image4"));
    top->addWidget(Image4);
    CriaAbas();
    top->addWidget(VZTabs1, 1, Qt::AlignBottom);

    pnlFechar = new QWidget(pnlTopo);
    pnlFechar->setObjectName(QStringLiteral("pnlFechar"));
    pnlFechar->setFixedWidth(40);
    fillColor(pnlFechar, Qt::white);
    auto* fl = new QHBoxLayout(pnlFechar);
    fl->setContentsMargins(4, 0, 4, 0);
    Image3 = CriaIcone(pnlFechar, 32, 32, DrawAppIcon(TAppIcon::Fechar, 32, toQColor(kCorPainel)),
                       QStringLiteral("Fechar"));
    Image3->setObjectName(QStringLiteral("Image3"));
    fl->addWidget(Image3);
    top->addWidget(pnlFechar);
    root->addWidget(pnlTopo);

    pnlLinha = new QWidget(this);
    pnlLinha->setObjectName(QStringLiteral("pnlLinha"));
    pnlLinha->setFixedHeight(3);
    fillColor(pnlLinha, toQColor(kCorLinha));
    root->addWidget(pnlLinha);
}

// The tab bar of the open screens.
void TfmMenu::CriaAbas()
{
    VZTabs1 = new TVZTabs(pnlTopo);
    VZTabs1->setObjectName(QStringLiteral("VZTabs1"));
    VZTabs1->SetAllowTabDrag(true);
    VZTabs1->SetColorTabActive(text::clWhite);
    VZTabs1->SetColorTabHot(text::clWhite);
    VZTabs1->SetColorTabInActive(text::clWhite);
    VZTabs1->SetLevelTabActive(255);
    VZTabs1->SetLevelTabHot(255);
    VZTabs1->SetLevelTabInActive(150);
    VZTabs1->SetColorBrdActive(21247);
    VZTabs1->SetColorBrdHot(21247);
    VZTabs1->SetColorBrdInActive(text::clSilver);
    VZTabs1->SetColorTxtActive(4603969);
    VZTabs1->SetColorTxtHot(4603969);
    VZTabs1->SetColorTxtInActive(text::clSilver);
    VZTabs1->SetColorBackground(text::clWhite);
    VZTabs1->SetGdiPlusText(true);
    VZTabs1->SetPinnedStr(QStringLiteral("!"));
    VZTabs1->SetSeeThruTabs(false);
    QFont tf(QStringLiteral("Segoe UI"));
    tf.setPixelSize(13);
    tf.setBold(true);
    VZTabs1->setFont(tf);
    QPalette tp = VZTabs1->palette();
    tp.setColor(QPalette::WindowText, toQColor(text::clGray));
    VZTabs1->setPalette(tp);
}

// Middle: the icon bar and the client area.
void TfmMenu::CriaAreaCentral(QVBoxLayout* root)
{
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    pnlLateral = new QWidget(this);
    pnlLateral->setObjectName(QStringLiteral("pnlLateral"));
    pnlLateral->setFixedWidth(50);
    fillColor(pnlLateral, toQColor(kCorPainel));
    auto* side = new QVBoxLayout(pnlLateral);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    struct Icone {
        TClickImage** target;
        const char* name;
        TAppIcon icon;
        const char* hint;
    };
    const Icone icones[] = {
        {&Image11, "Image11", TAppIcon::EnvioCarga, "Envio de Carga"},
        {&Image9, "Image9", TAppIcon::Pedidos, "Manutenção dos Pedidos"},
        {&Image8, "Image8", TAppIcon::Representante, "Cadastro de Representante"},
        {&Image12, "Image12", TAppIcon::Configuracoes, "Configurações"},
        {&Image1, "Image1", TAppIcon::Relatorios, "Relatórios"},
    };
    for (const Icone& i : icones) {
        *i.target =
            CriaIcone(pnlLateral, 50, 50, DrawAppIcon(i.icon, 34, Qt::white), QString::fromUtf8(i.hint));
        (*i.target)->setObjectName(QString::fromLatin1(i.name));
        // Reached with Tab and opened with Enter or Space, as with the mouse.
        (*i.target)->setFocusPolicy(Qt::StrongFocus);
        (*i.target)->setAccessibleName(QString::fromUtf8(i.hint));
        side->addWidget(*i.target);
    }
    side->addStretch(1);
    middle->addWidget(pnlLateral);

    imgFundoVZ = new AreaCliente(this);
    imgFundoVZ->setObjectName(QStringLiteral("imgFundoVZ"));
    imgFundoVZ->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    imgFundoVZ->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    imgFundoVZ->viewport()->installEventFilter(this);
    setClientArea(imgFundoVZ);
    middle->addWidget(imgFundoVZ, 1);
    root->addLayout(middle, 1);
}

// Status bar: date, time, maker.
void TfmMenu::CriaBarraStatus(QVBoxLayout* root)
{
    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setSizeGripEnabled(false);
    const int widths[3] = {150, 150, 200};
    for (int i = 0; i < 3; ++i) {
        SBarPanel[i] = new QLabel(SBar);
        SBarPanel[i]->setObjectName(QStringLiteral("SBarPanel%1").arg(i));
        SBarPanel[i]->setFixedWidth(widths[i]);
        SBar->addWidget(SBarPanel[i]);
    }
    root->addWidget(SBar);
}

// The clock of the status bar, the auxiliary query and the screen editor's shortcut.
void TfmMenu::CriaAcoes()
{
    TimerBar = new QTimer(this);
    TimerBar->setObjectName(QStringLiteral("TimerBar"));
    TimerBar->setInterval(1000);
    connect(TimerBar, &QTimer::timeout, this, [this] { TimerBarTimer(); });
    TimerBar->start();

    QryAux = std::make_unique<TVZQuery>();
    QryAux->setName(QStringLiteral("QryAux"));
    if (DMConfig) QryAux->setDatabase(&DMConfig->VZDtConfig);

    AEditorTelas = new QAction(this);
    AEditorTelas->setObjectName(QStringLiteral("AEditorTelas"));
    AEditorTelas->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    AEditorTelas->setShortcutContext(Qt::WindowShortcut);
    connect(AEditorTelas, &QAction::triggered, this, [this] { AEditorTelasExecute(); });
    addAction(AEditorTelas);
}

// The reports' pop-up menu, the tray icon and its menu.
void TfmMenu::CriaMenus()
{
    PMenuRelatorio = new QMenu(this);
    PMenuRelatorio->setObjectName(QStringLiteral("PMenuRelatorio"));
    Image1->PopupMenu = PMenuRelatorio;

    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    Abrir1 = pmTray->addAction(QStringLiteral("Abrir"));
    Abrir1->setObjectName(QStringLiteral("Abrir1"));
    QFont bold = Abrir1->font();
    bold.setBold(true);
    Abrir1->setFont(bold); // the default item
    pmTray->addSeparator();
    Sair1 = pmTray->addAction(QStringLiteral("Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    connect(Abrir1, &QAction::triggered, this, [this] { Abrir1Click(); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    TrayIcon1 = new TTrayNotifier(ApplicationIcon(), QString::fromUtf8(TrayHint), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setContextMenu(pmTray);
    TrayIcon1->setVisible(true);
    connect(TrayIcon1, &TTrayNotifier::doubleClicked, this, [this] { TrayIcon1DblClick(); });
}

void TfmMenu::LigaIcones()
{
    connect(Image11, &TClickImage::clicked, this, [this] { Image11Click(); });
    connect(Image9, &TClickImage::clicked, this, [this] { Image9Click(); });
    connect(Image8, &TClickImage::clicked, this, [this] { Image8Click(); });
    connect(Image12, &TClickImage::clicked, this, [this] { Image12Click(); });
    connect(Image1, &TClickImage::clicked, this, [this] { Image1Click(); });
    connect(Image4, &TClickImage::clicked, this, [this] { Image4Click(); });
    connect(Image3, &TClickImage::clicked, this, [this] { Image5Click(); });
}

QString TfmMenu::StatusText(int panel) const
{
    if (panel < 0 || panel > 2) return QString();
    return SBarPanel[panel]->text();
}

// ---- creation and show -------------------------------------------------------------------------

void TfmMenu::FormCreate(const QStringList& args)
{
    // 1. "S": no border, the whole screen.
    if (!args.isEmpty() && args.first() == QLatin1String("S")) {
        FTelaCheia = true;
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            setGeometry(s->geometry());
        setWindowState(Qt::WindowMaximized);
    }
    // 2. The window-tab manager.
    SetFormPrincipal(this);
    TDMConfig& dm = DM();

    // 3. "VZ.ini" in the program's folder, else in its parent folder.
    const QString dir = text::programDir();
    QString iniERP = text::resolveFileIgnoringCase(dir + QStringLiteral("/VZ.ini"));
    if (!QFileInfo(iniERP).isFile())
        iniERP = text::resolveFileIgnoringCase(QDir::cleanPath(dir + QStringLiteral("/../VZ.ini")));
    const QString iniConfig = text::resolveFileIgnoringCase(dir + QStringLiteral("/Config.ini"));

    // 4-5. The ERP first; the configuration database (and its upgrade) only when the ERP is up.
    QString pErro;
    const bool erpOk = dm.ConectaBaseINI(iniERP, QStringLiteral("E"), pErro);
    bool ok = erpOk;
    if (ok) ok = dm.ConectaBaseINI(iniConfig, QStringLiteral("C"), pErro);
    FbLogin = ok;
    // The database client put its own SIGTERM and SIGINT handlers in place at the first attach
    // (they leave the program running on dead connections): a logout or a kill ends it as "Sair".
    InstallShutdownSignals([](int) {
        if (fmMenu) fmMenu->Fechar1Click();
        else QCoreApplication::exit(0);
    });

    // 6. A missing INI file, named with where it was looked for.
    if (!pErro.isEmpty()) {
        const QStringList procurados = erpOk
                                           ? QStringList{dir + QStringLiteral("/Config.ini")}
                                           : QStringList{dir + QStringLiteral("/VZ.ini"),
                                                         QDir::cleanPath(dir + QStringLiteral("/../VZ.ini"))};
        QStringList nativos;
        for (const QString& p : procurados) nativos << QDir::toNativeSeparators(p);
        ui::Dialogs().showMessage(QStringLiteral("Arquivo de configuração de ") + pErro +
                                  QStringLiteral(" não encontrado!\rProcurado em: ") +
                                  nativos.join(QStringLiteral(" e ")));
    }

    // 7. The maker.
    SBarPanel[2]->setText(QString::fromUtf8(MakerText));

    // 8. Prices per size band and colour group. Read only from a connected ERP: a failed start
    // shows its one message and ends. Reading them, and a start-up table of the configuration
    // database, also tells whether the database user may work at all: when not, the start fails
    // the same way (the error once, then the program ends).
    text::startMark("connections");
    if (dm.VZDtERP.Connected()) {
        try {
            dm.sParamVEN180 = dm.BuscaParametro(kVEN180PrecoFaixaTamanho);
            dm.sParamVEN190 = dm.BuscaParametro(kVEN190PrecoGrupoCor);
            if (FbLogin) VerificaBaseConfig(dm);
        } catch (...) {
            FbLogin = false;
            ui::Dialogs().showMessage(ExceptionMessage(std::current_exception()));
        }
    }
    TimerBarTimer();
    text::startMark("parameters");
}

void TfmMenu::FormShow()
{
    if (!FbLogin) Fechar1Click();
    setCaption(Caption() + QStringLiteral(" (") + GetExeVersion() + QStringLiteral(")"));
}

QString TfmMenu::GetExeVersion()
{
    return QStringLiteral(VZ_FILE_VERSION);
}

// ---- clock ---------------------------------------------------------------------------------------

void TfmMenu::TimerBarTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    SBarPanel[0]->setText(QStringLiteral("Data: ") + now.date().toString(QStringLiteral("dd/MM/yyyy")));
    SBarPanel[1]->setText(QStringLiteral("Hora: ") + now.time().toString(QStringLiteral("HH:mm:ss")));
}

// ---- screens -------------------------------------------------------------------------------------

void TfmMenu::Image11Click()
{
    AbreTelaDoMenu(QStringLiteral("TFmPrincipal"));
}

void TfmMenu::Image9Click()
{
    AbreTelaDoMenu(QStringLiteral("TfmEnvioPedERP"));
}

void TfmMenu::Image8Click()
{
    AbreTelaDoMenu(QStringLiteral("TfmRepresentante"));
}

void TfmMenu::Image12Click()
{
    AbreTelaDoMenu(QStringLiteral("TfmParametros"));
}

void TfmMenu::AEditorTelasExecute()
{
    AbreTelaDoMenu(QStringLiteral("TFmGeraRel"));
}

// ---- reports -------------------------------------------------------------------------------------

void TfmMenu::BuildReportMenu()
{
    if (!QryAux->Database() && DMConfig) QryAux->setDatabase(&DMConfig->VZDtConfig);
    QryAux->close();
    QryAux->sql().clear();
    QryAux->sql().add(QStringLiteral("SELECT CODIGO, NOME FROM RELATORIO WHERE ATIVO = 'S' ORDER BY CODIGO"));
    QryAux->Open();
    PMenuRelatorio->clear();
    QryAux->first();
    while (!QryAux->eof()) {
        const QString codigo = QryAux->fieldByName(QStringLiteral("CODIGO"))->asString();
        const QString nome = QryAux->fieldByName(QStringLiteral("NOME"))->asString();
        const QString nomeItem = QStringLiteral("Item_") + codigo;
        if (!NomeComponenteValido(nomeItem))
            throw vz::Exception(QStringLiteral("\"%1\" não é um nome de componente válido").arg(nomeItem));
        QAction* item = PMenuRelatorio->addAction(codigo + QStringLiteral(" - ") + nome);
        item->setObjectName(nomeItem);
        connect(item, &QAction::triggered, this, [this, item] { ReportMenuClick(item); });
        QryAux->next();
    }
    QryAux->close();
}

void TfmMenu::Image1Click()
{
    BuildReportMenu();
    PMenuRelatorio->popup(Image1->mapToGlobal(Image1->rect().center()));
}

void TfmMenu::ReportMenuClick(QAction* Sender)
{
    if (!Sender) return;
    const QString nome = Sender->objectName();
    const QString codigo = nome.mid(nome.indexOf(QLatin1Char('_')) + 1);
    AbreTelaDoMenu(QStringLiteral("TfmRelatorios"), codigo);
}

// ---- bars, tray and exit -------------------------------------------------------------------------

void TfmMenu::Image4Click()
{
    pnlLateral->setVisible(!pnlLateral->isVisible());
}

void TfmMenu::Image5Click()
{
    Close();
}

void TfmMenu::ApplicationEvents1Minimize()
{
    // Without a notification area the window stays minimised (hiding it would leave no way back);
    // the balloon then shows as a note.
    if (TrayIcon1->Available()) hide();
    TrayIcon1->BalloonTitle = QString::fromUtf8(TrayHint);
    TrayIcon1->BalloonHint =
        QStringLiteral("O Vevezuzozuze ORVEK ZEL está sendo executado em segundo plano.");
    TrayIcon1->ShowBalloonHint();
}

void TfmMenu::TrayIcon1DblClick()
{
    Abrir1Click();
}

void TfmMenu::Abrir1Click()
{
    showMaximized();
    raise();
    activateWindow();
}

void TfmMenu::Sair1Click()
{
    if (ui::Dialogs().messageBox(this, Caption(),
                                 QStringLiteral("O Vevezuzozuze ORVEK ZEL será encerrado. Deseja continuar?"),
                                 ui::DlgIcon::Question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes &&
        ProgramaPodeEncerrar())
        Fechar1Click();
}

void TfmMenu::Fechar1Click()
{
    FTerminate = true;
    // A start that failed ends with a non-zero exit code.
    const int code = FbLogin ? 0 : 1;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void TfmMenu::changeEvent(QEvent* e)
{
    TForm::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        const auto* sc = static_cast<QWindowStateChangeEvent*>(e);
        if (isMinimized() && !sc->oldState().testFlag(Qt::WindowMinimized)) {
            QPointer<TfmMenu> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isMinimized()) self->ApplicationEvents1Minimize();
            });
        }
    }
}

void TfmMenu::AjustaTamanhoMinimo()
{
    // The smallest window, frame and title bar included, is 950 x 498.
    const QSize minimo = QSize(kLarguraMinima, kAlturaMinima).shrunkBy(TAjusteJanela::Moldura(this));
    if (minimumSize() != minimo) setMinimumSize(minimo);
}

void TfmMenu::moveEvent(QMoveEvent* e)
{
    TForm::moveEvent(e);
    // The window manager's frame is known once it has placed the window.
    AjustaTamanhoMinimo();
}

void TfmMenu::resizeEvent(QResizeEvent* e)
{
    TForm::resizeEvent(e);
    AjustaTamanhoMinimo();
}

bool TfmMenu::eventFilter(QObject* watched, QEvent* e)
{
    if (imgFundoVZ && watched == imgFundoVZ->viewport() && e->type() == QEvent::Resize) AtualizaFundo();
    return TForm::eventFilter(watched, e);
}

void TfmMenu::AtualizaFundo()
{
    const QSize size = imgFundoVZ->viewport()->size();
    if (size.isEmpty()) return;
    imgFundoVZ->setBackground(QBrush(QPixmap::fromImage(BackgroundPicture(size))));
}

} // namespace vz::app
