#pragma once
// The grid's in-place editors: TVZEdtDate over date cells and TVZMemo over memo columns. They
// float over the cell as siblings of the grid (children of its parent) while open.
#include "components/dateedit/VZDateEdit.h"
#include "platform/data/DataSet.h"

#include <QPlainTextEdit>
#include <QPointer>

class QToolButton;

namespace vz {

class TVZDBGrid;

// The date editor of the grid: the date edit as it is.
class TVZEdtDate : public TVZDateEdit {
    Q_OBJECT
public:
    explicit TVZEdtDate(QWidget* parent = nullptr) : TVZDateEdit(parent) {}

    // 0 while an edit is open, 1 after Esc (the exit then writes nothing).
    int Tag() const { return FTag; }
    void setTag(int v) { FTag = v; }
    // The cell's text when the editor opened, when that text was a date; else empty.
    QString Hint() const { return FHint; }
    void setHint(const QString& v) { FHint = v; }

private:
    int FTag = 0;
    QString FHint;
};

// The memo editor of the grid, with a "+" button at its right that makes the row taller.
class TVZMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int ExpandedHeight = 90;

    explicit TVZMemo(QWidget* parent = nullptr);

    TVZDBGrid* VZGrid() const { return FVZGrid; }
    void setVZGrid(TVZDBGrid* g) { FVZGrid = g; }
    // Grid row being edited.
    int NrRow() const { return FNrRow; }
    void setNrRow(int v) { FNrRow = v; }
    // Height of that row before the memo opened (0: none remembered).
    int Tag() const { return FTag; }
    void setTag(int v) { FTag = v; }

    QToolButton* Button() const { return oBtn; }
    // The "+" button: the memo and its row become 90 pixels high, with a vertical scroll bar.
    void ExpandButtonClick();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeButton();

    QToolButton* oBtn = nullptr;
    TVZDBGrid* FVZGrid = nullptr;
    int FNrRow = -1;
    int FTag = 0;
};

namespace grid_editors {
// Follows the state of the grid's dataset for the empty-grid filter reset.
class StateLink : public data::DataLink {
public:
    explicit StateLink(TVZDBGrid* grid) : m_grid(grid) {}
    void editingChanged(data::DataSet&) override;
    void dataSetChanged(data::DataSet&) override;

private:
    TVZDBGrid* m_grid;
};
} // namespace grid_editors

} // namespace vz
