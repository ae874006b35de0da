#pragma once
// The grid's Qt pieces: its model (titles from the grid's columns), the cell painter, the title
// row and the observer of the dataset.
#include "VZDBGrid.h"
#include "platform/ui/DataSetModel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace vz::grid_detail {

class GridModel : public ui::DataSetModel {
    Q_OBJECT
public:
    explicit GridModel(TVZDBGrid* grid);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TVZDBGrid* m_grid;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(TVZDBGrid* grid);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cell's text editor takes no more characters than a sized text field holds, and hides
    // what is typed into a masked field.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // Memo text cut to fit `width` pixels by the grid's rule ("..." endings).
    static QString cutMemoText(const QString& text, const QFontMetrics& fm, int width);

protected:
    // Keys that take the focus out of the grid also leave an open cell editor (its text is kept).
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    TVZDBGrid* m_grid;
};

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(TVZDBGrid* grid);

    // The title as painted in its section: cut with "…" when it does not fit beside the marks.
    QString shownTitle(int logicalIndex) const;
    // Whether the section's title is painted cut (its tooltip then holds the whole title).
    bool titleCut(int logicalIndex) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;
    // A cut title's tooltip lasts while the mouse stays on its section.
    bool viewportEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // Room for the title's text: the section less the style's margins and the marks at its right.
    int titleRoom(int logicalIndex, int* marks = nullptr) const;

    TVZDBGrid* m_grid;
};

// Title of the indicator column: a blank title with the mark of a sortable grid.
class GridCorner : public QWidget {
public:
    explicit GridCorner(TVZDBGrid* grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TVZDBGrid* m_grid;
};

class GridDataLink : public data::DataLink {
public:
    explicit GridDataLink(TVZDBGrid* grid) : m_grid(grid) {}
    void activeChanged(data::DataSet&) override;
    void dataSetChanged(data::DataSet&) override;
    void dataSetScrolled(data::DataSet&, int) override;
    void recordChanged(data::DataSet&, data::Field*) override;
    void rowInserted(data::DataSet&, int) override;
    void rowRemoved(data::DataSet&, int) override;
    void rowChanged(data::DataSet&, int) override;
    void layoutChanged(data::DataSet&) override;
    void dataSetDestroyed(data::DataSet&) override;

private:
    TVZDBGrid* m_grid;
};

// Keys that move the focus out of the grid, to the window's next (or previous) control: Ctrl+Tab
// and Ctrl+Shift+Tab, Shift+Tab, and Tab on the last cell. True when the key did.
bool leavesGrid(TVZDBGrid* grid, QKeyEvent* e);
// True for a key that leaves the grid (leavesGrid would act on it).
bool isLeavingKey(const TVZDBGrid* grid, const QKeyEvent* e);

// Title marks painted over a title cell (also used for the indicator corner).
void drawSortableMark(QPainter* p, int h);
void drawSortMark(QPainter* p, int x, int y, bool descending);
void drawFilterMark(QPainter* p, int x, int y);
void drawCheckBox(QPainter* p, QWidget* w, const QRect& r, bool checked);

} // namespace vz::grid_detail
