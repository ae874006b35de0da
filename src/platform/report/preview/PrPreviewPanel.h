#pragma once
// TprPreviewPanel: shows the prepared pages of a report one at a time, at a scale in percent
// (fitted to the panel's width until a scale is chosen), with page navigation and a find dialog whose matches are
// highlighted on the page.
#include "platform/report/core/PrReport.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>

namespace vz::report {

enum class TprStuckMode { prsmAlways, prsmNever };
enum class TprScaleMode { smOnePagePercent, smPageWidth };

class TprPreviewPanel : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TprPreviewPanel(QWidget* parent = nullptr);
    ~TprPreviewPanel() override;

    // The report whose prepared pages are shown (not owned).
    TprReport* Report() const { return FReport; }
    void SetReport(TprReport* report);
    // Reads the report's prepared pages again: first page, scale fitted to the width (and kept
    // fitted when the panel is resized, until SetScalePercent).
    void UpdatePages();

    int PageCount() const;
    int PageIndex() const { return FPageIndex; }
    // Out of range values are ignored (the index stays below the page count).
    void SetPageIndex(int index);

    int ScalePercent() const { return FScalePercent; }
    // Scales below 2 % are ignored.
    void SetScalePercent(int percent);
    // The percent that fits the current page's width into the panel.
    int FitWidthPercent() const;

    TprStuckMode StuckMode = TprStuckMode::prsmAlways;
    TprScaleMode ScaleMode = TprScaleMode::smOnePagePercent;
    bool InsertObjectPopup = true;
    // The panel's own context menu (first, previous, next, last page, zoom).
    bool MainPopupMenu = true;

    // ---- find ---------------------------------------------------------------------------------
    // Opens the find dialog (only when the report has pages).
    void Find();
    // Searches the pages' texts from the current match on (wrapping once); the page of the match
    // becomes current, its text is highlighted and scrolled into sight. False when nothing matches.
    bool FindText(const QString& text, bool caseSensitive = false);
    bool FindNext();
    // Clears the search and its highlight.
    void CancelFind();
    QString FindWhat() const { return FFindText; }
    // Highlighted rectangles of the current page (mm).
    QList<QRectF> Highlights() const;

    // The current page as drawn at the current scale (tests and benchmarks).
    QImage PageImage() const;

signals:
    void pageChanged(int index);
    void scaleChanged(int percent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    const TprPreparedPage* currentPage() const;
    double pxPerMm() const;
    void refresh();
    void updateScrollBars();
    // Scrolls line `line` of the match `t` (of the current page) into sight.
    void showMatch(const TprPrimitive& t, qsizetype line);
    // Fits the scale to the width while no scale was chosen; true when it changed.
    bool followWidth();

    QPointer<TprReport> FReport;
    int FPageIndex = 0;
    int FScalePercent = 100;
    bool FFitPending = true; // the scale follows the panel's width
    mutable QImage FCache;
    mutable int FCachePage = -1;
    mutable int FCacheScale = -1;
    QString FFindText;
    bool FFindCase = false;
    int FMatchPage = -1;
    int FMatchPrimitive = -1;
};

} // namespace vz::report
