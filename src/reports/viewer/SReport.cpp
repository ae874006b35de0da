/*
 * Builds the report preview window: a fixed vertical toolbar of seven buttons on the left, and on
 * the right the preview panel above a progress bar that stays hidden. CriaReport turns the layout
 * name into a template file in the program's layout folder. It loads that file into the caller's
 * report, prepares it while the progress bar follows the report's progress callback, and only then
 * gives the report to the panel. Every toolbar click runs through ExecutaTela, so an exception
 * becomes a message instead of leaving the slot. The event filter maps "+", "-" and Esc onto the
 * zoom and close handlers, and the printer is created on first use and kept for the window's life.
 */
#include "SReport.h"

#include "TelaRelatorio.h"
#include "platform/report/preview/PrPrint.h"
#include "platform/text/ProgramDir.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vz {

namespace {
// Title of both refusal messages in CriaReport.
const QString kTituloMensagem = QStringLiteral("ORVEK Vevezuzozuze");

// A printer: paper coming out of a dark body.
QIcon iconeImpressora()
{
    // Drawn at 30 by 30 pixels, the icon size the toolbar asks for, so the pixmap is used as it
    // is.
    QPixmap pm(30, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 3, 14, 9));
    p.setBrush(QColor(64, 64, 64));
    p.drawRoundedRect(QRectF(3, 11, 24, 11), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 18, 14, 9));
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.drawLine(QPointF(10, 21.5), QPointF(20, 21.5));
    p.drawLine(QPointF(10, 24), QPointF(18, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 170, 80));
    // A small green dot on the printer body, drawn last so that it sits over the dark fill.
    p.drawEllipse(QPointF(23, 14.5), 1.5, 1.5);
    return QIcon(pm);
}

// A magnifier with a plus (zoom in) or a minus (zoom out) in its glass.
QIcon iconeLupa(bool mais)
{
    QPixmap pm(30, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor escuro(64, 64, 64);
    p.setPen(QPen(escuro, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(26.5, 26.5));
    p.setPen(QPen(escuro, 2));
    p.setBrush(QColor(225, 238, 250));
    p.drawEllipse(QPointF(12.5, 12.5), 9, 9);
    p.setPen(QPen(QColor(0, 120, 60), 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8, 12.5), QPointF(17, 12.5));
    // The horizontal bar is always drawn; the vertical one is added only for mais, which turns the
    // minus into a plus.
    if (mais) p.drawLine(QPointF(12.5, 8), QPointF(12.5, 17));
    return QIcon(pm);
}
} // namespace

// fsMDIChild makes the form a sub-window of the main form's client area, and OnShow below depends
// on that.
TFmSReport::TFmSReport(QWidget* parent) : ui::TForm(parent, ui::TFormStyle::fsMDIChild)
{
    setName(QStringLiteral("FmSReport"));
    setCaption(QStringLiteral("Visualização"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(64, 64, 64)); // 4210752
    setPalette(pal);
    setAutoFillBackground(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setOrientation(Qt::Vertical);
    ToolBar1->setFixedWidth(40);
    ToolBar1->setIconSize(QSize(30, 30));
    // No grip and thin margins: the 37-pixel buttons fit whole in the 40-pixel bar.
    ToolBar1->setMovable(false);
    ToolBar1->layout()->setContentsMargins(1, 1, 1, 1);
    // One row per toolbar button: where its pointer is stored, its object name, tooltip, icon and
    // member handler. The loop builds every button the same way from these rows.
    struct B {
        QToolButton** button;
        const char* name;
        const char* hint;
        QIcon icon;
        void (TFmSReport::*click)();
    };
    QStyle* st = style();
    // The order of the rows is the order of the buttons in the bar, from top to bottom.
    const B buttons[] = {
        {&ToolButton1, "ToolButton1", "Imprimir", iconeImpressora(), &TFmSReport::ToolButton1Click},
        {&ToolButton9, "ToolButton9", "Localizar", st->standardIcon(QStyle::SP_FileDialogContentsView),
         &TFmSReport::ToolButton9Click},
        {&ToolButton11, "ToolButton11", "Aumentar Fonte", iconeLupa(true), &TFmSReport::ToolButton11Click},
        {&ToolButton13, "ToolButton13", "Reduzir Fonte", iconeLupa(false), &TFmSReport::ToolButton13Click},
        {&ToolButton15, "ToolButton15", "Página Anterior", st->standardIcon(QStyle::SP_ArrowBack),
         &TFmSReport::ToolButton15Click},
        {&ToolButton17, "ToolButton17", "Próxima Página", st->standardIcon(QStyle::SP_ArrowForward),
         &TFmSReport::ToolButton17Click},
        {&ToolButton19, "ToolButton19", "Fechar", st->standardIcon(QStyle::SP_DialogCloseButton),
         &TFmSReport::ToolButton19Click},
    };
    for (const B& b : buttons) {
        auto* tb = new QToolButton(ToolBar1);
        tb->setObjectName(QLatin1String(b.name));
        tb->setToolTip(QString::fromUtf8(b.hint));
        tb->setIcon(b.icon);
        // With the bar's 1-pixel margins, a 37-pixel button takes 39 of the bar's 40 pixels.
        tb->setFixedSize(37, 36);
        // Buttons never take the focus, so a click leaves it where it was and the key filter keeps
        // seeing "+", "-" and Esc there.
        tb->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(tb);
        // A failure (a print that cannot start) is said; it never leaves the click.
        connect(tb, &QToolButton::clicked, this,
                [this, click = b.click] { ExecutaTela([&] { (this->*click)(); }); });
        *b.button = tb;
    }

    // The zoom handlers read and set this panel's ScalePercent, and the paging handlers its
    // PageIndex.
    prPreviewPanel = new TprPreviewPanel(this);
    prPreviewPanel->StuckMode = report::TprStuckMode::prsmAlways;
    prPreviewPanel->ScaleMode = report::TprScaleMode::smOnePagePercent;
    prPreviewPanel->InsertObjectPopup = true;
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // Shown by the first progress callback in CriaReport and hidden again when preparing ends,
    // whether it succeeds or throws.
    ProgressBar->hide();

    // Stretch 1 gives the panel all spare height; the progress bar keeps only its own.
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(prPreviewPanel, 1);
    right->addWidget(ProgressBar);
    // The toolbar keeps its fixed 40 pixels; the right column takes the rest of the width.
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addLayout(right, 1);

    // The window sees the keys before its controls.
    installEventFilter(this);
    // Key presses go to the widget that has the focus, so the filter sits on the form, the panel
    // and the panel's viewport, and FormKeyPress sees the key whichever of them holds the focus.
    prPreviewPanel->installEventFilter(this);
    prPreviewPanel->viewport()->installEventFilter(this);
    // Maximised inside the main window: the sub-window exists only once the form is placed there.
    OnShow = [this](QObject*) {
        // Nothing happens while MdiSubWindow() is null, and a sub-window that is already maximised
        // is left alone on later shows.
        if (QMdiSubWindow* sw = MdiSubWindow(); sw && !sw->isMaximized()) sw->showMaximized();
    };
}

TFmSReport::~TFmSReport() = default;

QString TFmSReport::PastaLayout()
{
    // For example, with the program in /opt/app this gives /opt/app/layout.
    return QDir(text::programDir()).filePath(QStringLiteral("layout"));
}

// Example: for layout "Vendas" with only "VENDAS.PRT" in the folder, the exact "Vendas.prt" does
// not exist, the listing matches ignoring case, and ".../VENDAS.PRT" is returned; "../x" or "a/b"
// gives an empty string.
QString TFmSReport::ArquivoLayout(const QString& layout)
{
    // A layout name is a file name: no folders, no way out of the layout folder.
    if (layout.contains(u'/') || layout.contains(u'\\') || layout.contains(QLatin1String("..")) ||
        layout.contains(QChar(0)))
        return QString();
    const QString wanted = layout + QStringLiteral(".prt");
    const QDir dir(PastaLayout());
    // The exact spelling is tried first, so on a case-sensitive file system it wins over a name
    // that differs only in case, and the folder is listed only when it fails.
    if (QFileInfo::exists(dir.filePath(wanted))) return dir.filePath(wanted);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    // When nothing matches, a path that does not exist is still returned; CriaReport tells
    // "missing" apart from "invalid" by QFileInfo::exists, not by emptiness.
    return dir.filePath(wanted);
}

void TFmSReport::CriaReport()
{
    // When the caller set no vForm, it falls back to this window.
    if (!vForm) vForm = this;
    prPreviewPanel->MainPopupMenu = false;
    // The panel shows the report once it is prepared from this template, never older pages.
    prPreviewPanel->SetReport(nullptr);
    // A missing folder is created; the template still has to be found in it below.
    QDir().mkpath(PastaLayout());
    const QString arquivo = ArquivoLayout(vLayout);
    if (arquivo.isEmpty()) {
        ui::Dialogs().information(
            kTituloMensagem, QStringLiteral("Relatório não foi criado. Nome de layout inválido: ") + vLayout,
            this);
        // ExecutaTela catches EAbort without showing a further message, so the information box is
        // the only one the user sees.
        throw EAbort();
    }
    // Said, and nothing to preview: the caller drops the window as for a damaged template.
    if (!vReport || !QFileInfo::exists(arquivo)) {
        ui::Dialogs().information(kTituloMensagem,
                                  QStringLiteral("Relatório não foi criado. Layout ") + vLayout, this);
        throw EAbort();
    }
    // Only reached once the name is valid, a report is set and the file exists; an exception from
    // loading goes to the caller with the panel still empty.
    vReport->LoadTemplateFromFile(arquivo);
    vReport->CanUserEdit = false;
    vReport->ShowProgress = true;
    // The caller's progress handler is kept and put back on both paths below, so the report, which
    // the caller owns, does not keep a handler that calls into this window.
    auto previous = vReport->OnProgress;
    vReport->OnProgress = [this](int done, int total) {
        ProgressBar->setVisible(true);
        // With a total of 0, both ends of the range would be 0, which QProgressBar shows as a busy
        // indicator; a maximum of at least 1 keeps a normal bar.
        ProgressBar->setMaximum(std::max(1, total));
        ProgressBar->setValue(done);
        // repaint draws at once because PrepareReport runs in this thread and returns to the event
        // loop only at the end.
        ProgressBar->repaint();
    };
    try {
        vReport->PrepareReport();
    } catch (...) {
        vReport->OnProgress = previous;
        ProgressBar->hide();
        throw;
    }
    vReport->OnProgress = previous;
    ProgressBar->hide();
    // The panel gets the report only after a successful prepare.
    prPreviewPanel->SetReport(vReport);
}

QPrinter& TFmSReport::Printer()
{
    // Created on the first print and kept, so every later print of this window uses the same
    // printer object.
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TFmSReport::ToolButton1Click()
{
    if (!vReport) return;
    // Prints only when SetupPrintParams returns true; otherwise nothing is printed.
    if (report::SetupPrintParams(*vReport, Printer(), this)) report::PrintPreparedReport(*vReport, Printer());
}

void TFmSReport::ToolButton9Click()
{
    // Any search already under way is cancelled before a new one starts.
    prPreviewPanel->CancelFind();
    prPreviewPanel->Find();
}

void TFmSReport::ToolButton11Click()
{
    // Each press adds 10 percent, for example 100 becomes 110; the panel decides the limits.
    prPreviewPanel->SetScalePercent(prPreviewPanel->ScalePercent() + 10);
}

void TFmSReport::ToolButton13Click()
{
    // Each press takes away 10 percent, for example 100 becomes 90.
    prPreviewPanel->SetScalePercent(prPreviewPanel->ScalePercent() - 10);
}

void TFmSReport::ToolButton15Click()
{
    // At the first page (index 0) nothing happens; otherwise the index goes back by one.
    if (prPreviewPanel->PageIndex() >= 1) prPreviewPanel->SetPageIndex(prPreviewPanel->PageIndex() - 1);
}

void TFmSReport::ToolButton17Click()
{
    // The upper end is left to SetPageIndex.
    prPreviewPanel->SetPageIndex(prPreviewPanel->PageIndex() + 1);
}

void TFmSReport::ToolButton19Click()
{
    Close();
}

// Returns true when the key was used, which makes eventFilter stop the event. "+" and "-" are
// matched by their text, so the main keyboard and the keypad both work; Esc is matched by its key
// code.
bool TFmSReport::FormKeyPress(int key, const QString& text)
{
    if (text == QLatin1String("+")) {
        ToolButton11Click();
        return true;
    }
    if (text == QLatin1String("-")) {
        ToolButton13Click();
        return true;
    }
    if (key == Qt::Key_Escape) {
        ToolButton19Click();
        return true;
    }
    return false;
}

bool TFmSReport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Keys not handled here, and every other event, go on to the base filter.
        if (FormKeyPress(k->key(), k->text())) return true;
    }
    return ui::TForm::eventFilter(watched, event);
}

} // namespace vz
