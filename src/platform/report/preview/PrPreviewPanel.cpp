/*
 * Shows the current prepared page of a TprReport as an image in a scroll area, with paging, zoom
 * and text search. currentPage checks FPageIndex against FReport->PreparedPages(), and PageImage
 * renders through RenderPageImage, caching the image by page and scale. refresh drops that cache,
 * resizes the scroll bars and schedules a repaint, so state changes go through it. While
 * FFitPending is set, show and resize events refit the scale to the viewport width. The find
 * methods walk Text primitives across pages and keep the match in FMatchPage and FMatchPrimitive,
 * which Highlights bakes into the page image.
 */
#include "PrPreviewPanel.h"

#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrText.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vz::report {

namespace {
// At 100% a millimetre is 96 / 25.4, about 3.78 pixels.
constexpr double kScreenDpi = 96.0;
constexpr int kGap = 10; // pixels around the page
} // namespace

TprPreviewPanel::TprPreviewPanel(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("prPreviewPanel"));
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport()->setPalette(pal);
}

TprPreviewPanel::~TprPreviewPanel() = default;

void TprPreviewPanel::SetReport(TprReport* report)
{
    FReport = report;
    UpdatePages();
}

void TprPreviewPanel::UpdatePages()
{
    FPageIndex = 0;
    FFitPending = true;
    FMatchPage = FMatchPrimitive = -1;
    // The fit is done here only when it can be measured; otherwise FFitPending leaves it to
    // showEvent or resizeEvent.
    if (isVisible() && viewport()->width() > 2 * kGap && currentPage()) FScalePercent = FitWidthPercent();
    refresh();
}

int TprPreviewPanel::PageCount() const
{
    return FReport ? int(FReport->PreparedPages().size()) : 0;
}

const TprPreparedPage* TprPreviewPanel::currentPage() const
{
    if (!FReport || FPageIndex < 0 || FPageIndex >= PageCount()) return nullptr;
    return &FReport->PreparedPages()[size_t(FPageIndex)];
}

void TprPreviewPanel::SetPageIndex(int index)
{
    // Out-of-range and unchanged indexes are ignored, so "Próxima página" on the last page does
    // nothing and emits nothing.
    if (index < 0 || index >= PageCount() || index == FPageIndex) return;
    FPageIndex = index;
    verticalScrollBar()->setValue(0);
    refresh();
    emit pageChanged(FPageIndex);
}

void TprPreviewPanel::SetScalePercent(int percent)
{
    // A scale set here turns off width following, so later resizes keep it; 2 is the same floor
    // FitWidthPercent uses.
    if (percent < 2 || percent == FScalePercent) return;
    FScalePercent = percent;
    FFitPending = false;
    refresh();
    emit scaleChanged(FScalePercent);
}

int TprPreviewPanel::FitWidthPercent() const
{
    const TprPreparedPage* pg = currentPage();
    // Example: an A4 page 210 mm wide, a 1000 px viewport and a 17 px scroll bar give avail 1000 -
    // 20 - 17 = 963; the page is 210 * 96 / 25.4 ≈ 793.7 px at 100%, so the result is int(121.3) =
    // 121.
    if (!pg || pg->width <= 0) return FScalePercent;
    // Room for the vertical scroll bar is subtracted even when it is hidden, and at least 50 px is
    // kept for a very narrow panel.
    const double avail =
        std::max(50, viewport()->width() - 2 * kGap - verticalScrollBar()->sizeHint().width());
    return std::max(2, int(avail / (pg->width * kScreenDpi / 25.4) * 100));
}

double TprPreviewPanel::pxPerMm() const
{
    return FScalePercent / 100.0 * kScreenDpi / 25.4;
}

QImage TprPreviewPanel::PageImage() const
{
    const TprPreparedPage* pg = currentPage();
    if (!pg) return QImage();
    // The highlight is baked into the cached image, so a new match needs refresh, which sets
    // FCachePage to -1 to force a new render.
    if (FCachePage != FPageIndex || FCacheScale != FScalePercent || FCache.isNull()) {
        FCache = RenderPageImage(*pg, FScalePercent / 100.0 * kScreenDpi, Highlights());
        FCachePage = FPageIndex;
        FCacheScale = FScalePercent;
    }
    return FCache;
}

QList<QRectF> TprPreviewPanel::Highlights() const
{
    QList<QRectF> out;
    // A match is drawn only on its own page and only while its index is within that page's
    // primitives.
    if (FMatchPage == FPageIndex && FMatchPrimitive >= 0 && currentPage() &&
        FMatchPrimitive < int(currentPage()->primitives.size()))
        out << currentPage()->primitives[size_t(FMatchPrimitive)].rect;
    return out;
}

void TprPreviewPanel::refresh()
{
    FCache = QImage();
    FCachePage = -1;
    updateScrollBars();
    viewport()->update();
}

void TprPreviewPanel::updateScrollBars()
{
    const TprPreparedPage* pg = currentPage();
    if (!pg) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const double s = pxPerMm();
    // The content is the page at the current scale plus kGap on each side; each range is the
    // excess over the viewport, 0 when it fits.
    const int w = int(pg->width * s) + 2 * kGap;
    const int h = int(pg->height * s) + 2 * kGap;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void TprPreviewPanel::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QImage img = PageImage();
    if (img.isNull()) return;
    int x = kGap - horizontalScrollBar()->value();
    // A page narrower than the viewport is centred and the horizontal scroll value is ignored.
    if (img.width() + 2 * kGap < viewport()->width()) x = (viewport()->width() - img.width()) / 2;
    const int y = kGap - verticalScrollBar()->value();
    // The shadow is drawn first, 3 px lower and to the right, so only its right and bottom strips
    // show past the page.
    p.fillRect(QRect(x + 3, y + 3, img.width(), img.height()), QColor(60, 60, 60));
    p.drawImage(x, y, img);
}

bool TprPreviewPanel::followWidth()
{
    // Returns true only when it changed the scale, which has already refreshed the scroll bars;
    // resizeEvent updates them itself on false.
    if (!FFitPending || !isVisible() || !currentPage() || viewport()->width() <= 2 * kGap) return false;
    const int fit = FitWidthPercent();
    if (fit == FScalePercent) return false;
    FScalePercent = fit;
    refresh();
    emit scaleChanged(FScalePercent);
    return true;
}

void TprPreviewPanel::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Until a scale is chosen the page follows the panel's width: a window shown small and then
    // maximised (or resized) still shows the whole width of the page.
    if (!followWidth()) updateScrollBars();
}

void TprPreviewPanel::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    followWidth();
}

// paintEvent reads the scroll bar values directly, so the deltas are not needed and a repaint is
// enough.
void TprPreviewPanel::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TprPreviewPanel::contextMenuEvent(QContextMenuEvent* e)
{
    // Without MainPopupMenu set, a right-click shows nothing.
    if (!MainPopupMenu) return;
    QMenu m(this);
    m.addAction(QStringLiteral("Primeira página"), this, [this] { SetPageIndex(0); });
    m.addAction(QStringLiteral("Página anterior"), this, [this] { SetPageIndex(FPageIndex - 1); });
    m.addAction(QStringLiteral("Próxima página"), this, [this] { SetPageIndex(FPageIndex + 1); });
    m.addAction(QStringLiteral("Última página"), this, [this] { SetPageIndex(PageCount() - 1); });
    m.addSeparator();
    // SetScalePercent clears FFitPending, so it is set again afterwards to keep the page following
    // the width on later resizes.
    m.addAction(QStringLiteral("Ajustar à largura"), this, [this] {
        SetScalePercent(FitWidthPercent());
        FFitPending = true;
    });
    m.exec(e->globalPos());
}

// ---- find -------------------------------------------------------------------------------------------

bool TprPreviewPanel::FindText(const QString& text, bool caseSensitive)
{
    // A new text or case option restarts on the shown page before its first primitive (-1 + 1 =
    // 0); the same search continues after the last match.
    if (text != FFindText || caseSensitive != FFindCase) {
        FFindText = text;
        FFindCase = caseSensitive;
        FMatchPage = FPageIndex;
        FMatchPrimitive = -1;
    }
    return FindNext();
}

bool TprPreviewPanel::FindNext()
{
    if (FFindText.isEmpty() || !FReport || PageCount() == 0) return false;
    const auto& pages = FReport->PreparedPages();
    const Qt::CaseSensitivity cs = FFindCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // FMatchPage is -1 after UpdatePages or CancelFind, so the search starts on the shown page.
    int page = FMatchPage < 0 ? FPageIndex : FMatchPage;
    int prim = FMatchPrimitive + 1;
    // PageCount + 1 passes let the search wrap and scan the start page again from primitive 0:
    // with 3 pages starting on page 1 at primitive 5, the order is 1 (from 5), 2, 0, 1 (from 0).
    for (int visited = 0; visited <= PageCount(); ++visited) {
        const auto& prims = pages[size_t(page)].primitives;
        for (int i = prim; i < int(prims.size()); ++i) {
            const TprPrimitive& t = prims[size_t(i)];
            if (t.kind != TprPrimitive::Kind::Text) continue;
            for (qsizetype n = 0; n < t.lines.size(); ++n)
                if (t.lines[n].contains(FFindText, cs)) {
                    FMatchPage = page;
                    FMatchPrimitive = i;
                    // FPageIndex is set directly instead of through SetPageIndex, whose scroll to
                    // the top would undo showMatch.
                    if (FPageIndex != page) {
                        FPageIndex = page;
                        emit pageChanged(page);
                    }
                    // refresh must run before showMatch so the scroll ranges fit the new page;
                    // otherwise setValue would be clamped to the old ranges.
                    refresh();
                    showMatch(t, n);
                    return true;
                }
        }
        page = (page + 1) % PageCount();
        prim = 0;
    }
    // Nothing found: the highlight is dropped, and since FMatchPage is kept the next search starts
    // at that page's first primitive.
    FMatchPrimitive = -1;
    refresh();
    return false;
}

void TprPreviewPanel::showMatch(const TprPrimitive& t, qsizetype line)
{
    // The line found, in the viewport's pixels with the scroll bars at 0 (a memo taller than the
    // panel shows that line, not its first).
    const double s = pxPerMm();
    QRectF r = t.rect;
    if (t.lineHeight > 0) {
        double top = t.rect.top() + kMemoPadY;
        if (t.vAlign == TprVAlign::Center) top = t.rect.center().y() - t.lineHeight * t.lines.size() / 2;
        else if (t.vAlign == TprVAlign::Bottom)
            top = t.rect.bottom() - kMemoPadY - t.lineHeight * t.lines.size();
        r = QRectF(t.rect.left(), top + line * t.lineHeight, t.rect.width(), t.lineHeight);
    }
    // The page is drawn kGap pixels in from the content's corner; the size is at least 1 px so an
    // empty match still scrolls.
    const QRect px(int(kGap + r.left() * s), int(kGap + r.top() * s), std::max(1, int(r.width() * s)),
                   std::max(1, int(r.height() * s)));
    const auto traz = [](QScrollBar* bar, int inicio, int tamanho, int visivel) {
        // The margin is a quarter of the visible span, at most 40 px: 40 for a 600 px viewport, 25
        // for a 100 px one.
        const int margem = std::min(visivel / 4, 40);
        // Already visible with its margins on both sides: the scroll bar is left as it is.
        if (inicio - margem >= bar->value() && inicio + tamanho + margem <= bar->value() + visivel) return;
        // Whole and a little below the edge; a match wider or taller than the panel from its start.
        bar->setValue(tamanho + 2 * margem > visivel ? inicio - margem : inicio - (visivel - tamanho) / 2);
    };
    traz(verticalScrollBar(), px.top(), px.height(), viewport()->height());
    traz(horizontalScrollBar(), px.left(), px.width(), viewport()->width());
}

void TprPreviewPanel::CancelFind()
{
    FFindText.clear();
    FMatchPage = FMatchPrimitive = -1;
    refresh();
}

void TprPreviewPanel::Find()
{
    // With no prepared pages there is nothing to search, so no dialog opens.
    if (PageCount() == 0) return;
    // The dialog is modeless and deletes itself on close; as a child of the panel, it is also
    // deleted with the panel.
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName(QStringLiteral("prFindDialog"));
    dlg->setWindowTitle(QStringLiteral("Localizar"));
    auto* edit = new QLineEdit(FFindText, dlg);
    edit->setObjectName(QStringLiteral("EdtLocalizar"));
    auto* caseBox = new QCheckBox(QStringLiteral("Diferenciar maiúsculas e minúsculas"), dlg);
    caseBox->setChecked(FFindCase);
    auto* status = new QLabel(dlg);
    auto* buttons = new QDialogButtonBox(dlg);
    QPushButton* next = buttons->addButton(QStringLiteral("Localizar próxima"), QDialogButtonBox::AcceptRole);
    next->setDefault(true);
    buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    auto* lay = new QVBoxLayout(dlg);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Localizar:"), dlg));
    row->addWidget(edit);
    lay->addLayout(row);
    lay->addWidget(caseBox);
    lay->addWidget(status);
    lay->addWidget(buttons);
    // The accepted signal does not close the dialog, so each click searches again and continues
    // after the last match while the text is unchanged.
    connect(buttons, &QDialogButtonBox::accepted, this, [=, this] {
        const bool found = FindText(edit->text(), caseBox->isChecked());
        status->setText(found ? QString() : QStringLiteral("Texto não encontrado."));
    });
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
    dlg->show();
}

} // namespace vz::report
