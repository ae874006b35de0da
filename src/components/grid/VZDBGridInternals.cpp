/*
 * Connects the grid to Qt's model/view classes: a model that hides check-box text and supplies
 * titles and row marks, a delegate that paints cells and lets Tab carry focus out of the grid, a
 * header that draws sort, filter and check-all marks and shortens titles to leave room for them,
 * the corner painter, and a dataset observer. The delegate, the header and the model all ask the
 * grid for the column at a model index through ColumnAtModel. The model's tooltip for a title
 * depends on the header's titleCut. titleRoom reserves the same widths that paintSection draws
 * into, so the two must change together. Dataset notifications reach the grid only through
 * GridDataLink.
 */
#include "VZDBGridInternals.h"

#include "VZDBGridEditors.h"

#include "platform/data/FieldType.h"
#include "platform/text/Exceptions.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionHeaderV2>
#include <QToolTip>

namespace vz::grid_detail {

using data::DataSet;

// --- model --------------------------------------------------------------------------------------------------
GridModel::GridModel(TVZDBGrid* grid) : ui::DataSetModel(nullptr, grid), m_grid(grid) {}

// Check-box columns give no display or edit text, so the raw field value never shows; the delegate
// draws the box by comparing the field text with ValueChecked.
QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const TVZColumn* c = m_grid->ColumnAtModel(index.column());
    if (c && c->CheckBox() && (role == Qt::DisplayRole || role == Qt::EditRole)) return QVariant();
    return ui::DataSetModel::data(index, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const TVZColumn* c = m_grid->ColumnAtModel(section);
        // For horizontal titles, the display text comes from the column's TitleCaption, not from
        // the field.
        if (c && role == Qt::DisplayRole) return c->TitleCaption();
        // A cut title shows the whole one as its tooltip.
        if (c && role == Qt::ToolTipRole && m_grid->FHeader && m_grid->FHeader->titleCut(section))
            return c->TitleCaption();
        return ui::DataSetModel::headerData(section, orientation, role);
    }
    // Indicator column: the current record and the row being inserted.
    if (role != Qt::DisplayRole) return QVariant();
    const DataSet* ds = dataSet();
    // The pending-record test comes before the current-row test, so a row being inserted shows "*"
    // even while it is the current row.
    if (bookmarkAt(section) == DataSet::kPendingRecord) return QStringLiteral("*");
    if (ds && ds->displayCurrentRow() == section) return QStringLiteral("\u25B8");
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    // Flags start from the base model's and can only be reduced here.
    Qt::ItemFlags f = ui::DataSetModel::flags(index);
    const TVZColumn* c = m_grid->ColumnAtModel(index.column());
    if (!c) return f;
    // Check boxes toggle by click and Space only; read-only columns open no editor.
    if (c->CheckBox() || c->ReadOnly()) f &= ~Qt::ItemFlags(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    return f;
}

// --- drawing helpers ---------------------------------------------------------------------------------------------
void drawSortableMark(QPainter* p, int h)
{
    // Draws two stacked triangles in the left ten pixels. For h = 20 the upper one spans y 0 to 9
    // and the lower one y 11 to 19. A window-coloured line along each right edge gives a lit side.
    const QColor shadow = text::toQColor(text::clBtnShadow), window = text::toQColor(text::clWindow);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(shadow);
    p->setBrush(shadow);
    const QPolygon up{QPoint(6, 0), QPoint(2, h / 2 - 1), QPoint(9, h / 2 - 1)};
    const QPolygon down{QPoint(2, h / 2 + 1), QPoint(6, h - 1), QPoint(9, h / 2 + 1)};
    p->drawPolygon(up);
    p->drawPolygon(down);
    p->setPen(window);
    p->drawLine(QPoint(6, 0), QPoint(9, h / 2 - 1));
    p->drawLine(QPoint(9, h / 2 + 1), QPoint(6, h - 1));
    p->restore();
}

// Draws a triangle about 8 pixels wide and 8 high at (x, y), pointing up when ascending (apex at
// x+4, y) and down when descending (apex at x+4, y+8). The shadow and window pens give it a raised
// look.
void drawSortMark(QPainter* p, int x, int y, bool descending)
{
    const QColor shadow = text::toQColor(text::clBtnShadow), window = text::toQColor(text::clWindow);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBrush(Qt::NoBrush);
    if (!descending) {
        p->setPen(window);
        p->drawLine(x + 4, y + 1, x + 8, y + 8);
        p->setPen(shadow);
        p->drawLine(x + 8, y + 8, x, y + 8);
        p->drawLine(x, y + 8, x + 4, y);
    } else {
        p->setPen(shadow);
        p->drawLine(x + 4, y + 8, x, y);
        p->drawLine(x, y, x + 8, y);
        p->setPen(window);
        p->drawLine(x + 8, y, x + 4, y + 8);
    }
    p->restore();
}

// Draws a filled funnel 8 pixels wide and 7 high, with its mouth at the top edge y.
void drawFilterMark(QPainter* p, int x, int y)
{
    const QColor shadow = text::toQColor(text::clBtnShadow);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(shadow);
    p->setBrush(shadow);
    const QPolygon funnel{QPoint(x + 3, y + 7), QPoint(x + 3, y + 4), QPoint(x, y),
                          QPoint(x + 8, y),     QPoint(x + 5, y + 4), QPoint(x + 5, y + 7)};
    p->drawPolygon(funnel);
    p->restore();
}

void drawCheckBox(QPainter* p, QWidget* w, const QRect& r, bool checked)
{
    QStyleOptionButton opt;
    opt.initFrom(w);
    opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    // The side is the smallest of the rect's width, its height and the style's indicator width,
    // and it is kept at least 1. A degenerate rect still yields a valid, centred box.
    const int side =
        std::min({r.width(), r.height(), w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w)});
    opt.rect = QRect(0, 0, std::max(side, 1), std::max(side, 1));
    opt.rect.moveCenter(r.center());
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, w);
}

// --- cells ------------------------------------------------------------------------------------------------------------------
GridDelegate::GridDelegate(TVZDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

namespace {

// Tab on the last cell has nowhere to go inside the grid (the view would wrap to the first).
bool onLastCell(const TVZDBGrid* grid)
{
    const QAbstractItemModel* m = grid->model();
    const QModelIndex cur = grid->currentIndex();
    // Only the last model row can qualify.
    if (!m || !cur.isValid() || cur.row() != m->rowCount() - 1) return false;
    const QHeaderView* h = grid->horizontalHeader();
    // Walks the visual order from the right, so a moved column is judged by where it is shown.
    // Hidden sections are skipped, and if every section is hidden the cell counts as last.
    for (int v = h->count() - 1; v >= 0; --v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical)) continue;
        return logical == cur.column();
    }
    return true;
}

// 0: the key stays in the grid; 1: it leaves forward; -1: backward.
int leavingDirection(const TVZDBGrid* grid, const QKeyEvent* e)
{
    // Keypad is ignored so Tab from any source is treated alike; Alt or Meta with Tab keeps the
    // key inside the grid.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) return 0;
    const bool shift = mods & Qt::ShiftModifier;
    if (e->key() == Qt::Key_Backtab) return -1;
    if (e->key() != Qt::Key_Tab) return 0;
    // Ctrl+Tab leaves from any cell, Shift+Tab always leaves backward, and plain Tab leaves only
    // from the last cell.
    if (mods & Qt::ControlModifier) return shift ? -1 : 1;
    if (shift) return -1;
    return onLastCell(grid) ? 1 : 0;
}

// The screen the grid is on: its MDI child window's widget, or its top-level window.
QWidget* screenOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        // Stops at the first top-level widget, or at the content widget of an MDI sub-window, so
        // focus never jumps into another MDI child.
        if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
    }
    return w->window();
}

void moveFocusOut(TVZDBGrid* grid, int direction)
{
    // The next control of the screen's focus chain outside the grid and its editors.
    QWidget* screen = screenOf(grid);
    auto takes = [&](QWidget* w) {
        // A candidate must lie on the same screen, outside the grid, and be neither of the grid's
        // own date and memo editors. It must be visible and enabled, accept Tab focus, and not
        // hand its focus on to a proxy.
        return screen->isAncestorOf(w) && !grid->isAncestorOf(w) && w != grid->DateEditor() &&
               w != grid->MemoEditorWidget() && w->isVisibleTo(screen) && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus) && !(w->focusProxy() && w->focusProxy() != w);
    };
    QWidget* w = grid;
    do {
        w = direction > 0 ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w && w != grid && !takes(w));
    if (w && w != grid) w->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

} // namespace

bool isLeavingKey(const TVZDBGrid* grid, const QKeyEvent* e)
{
    return leavingDirection(grid, e) != 0;
}

bool leavesGrid(TVZDBGrid* grid, QKeyEvent* e)
{
    const int direction = leavingDirection(grid, e);
    if (!direction) return false;
    // Accepting the key keeps it from also reaching the view's own Tab handling.
    e->accept();
    moveFocusOut(grid, direction);
    return true;
}

bool GridDelegate::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Checking the direction before closing the editor lets a Tab that stays inside the grid
        // go on to the base handling.
        if (auto* w = qobject_cast<QWidget*>(editor); w && leavingDirection(m_grid, k)) {
            // The typed text is written, the editor closes, and the focus leaves the grid.
            emit commitData(w);
            emit closeEditor(w, QAbstractItemDelegate::NoHint);
            leavesGrid(m_grid, k);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const TVZColumn* col = m_grid->ColumnAtModel(index.column());
    const data::Field* f = col ? col->Field() : nullptr;
    if (edit && f) {
        // The editor refuses text longer than a sized string field, matching the field's own
        // limit.
        if (data::isStringType(f->dataType()) && f->size() > 0) edit->setMaxLength(f->size());
        if (f->masked()) edit->setEchoMode(QLineEdit::Password);
    }
    return editor;
}

QString GridDelegate::cutMemoText(const QString& text, const QFontMetrics& fm, int width)
{
    QString t = text;
    // Widths of 20 or less, empty text and text that already fits come back unchanged.
    if (width <= 20 || fm.horizontalAdvance(t) <= width || t.isEmpty()) return t;
    const int first = fm.horizontalAdvance(t.at(0));
    const int quotient = first > 0 ? width / first : 0;
    // Starts from an estimate based on the first character's advance. For width 100 and an advance
    // of 8, the quotient is 12, so 17 characters plus "..." are kept.
    if (quotient > 0) t = t.left(quotient + 5) + QStringLiteral("...");
    while (fm.horizontalAdvance(t) > width && t.size() > 3) t = t.left(t.size() - 4) + QStringLiteral("...");
    return t;
}

void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TVZColumn* col = m_grid->ColumnAtModel(index.column());
    const DataSet* ds = m_grid->DataSet();
    const QModelIndex cur = m_grid->currentIndex();
    // With dgRowSelect every cell of the current row counts as current, not only the current cell.
    const bool current =
        index == cur || ((m_grid->Options() & dgRowSelect) && cur.isValid() && index.row() == cur.row());
    const bool focused = current && m_grid->hasFocus();
    // Selection colours show while the grid has focus, or always with dgAlwaysShowSelection;
    // CellBrush also chooses the text colour in fg.
    const bool selected = current && (m_grid->hasFocus() || (m_grid->Options() & dgAlwaysShowSelection));
    QColor fg;
    const QColor bg = m_grid->CellBrush(index.row(), index.column(), selected, focused, &fg);
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, bg);
    const data::Field* f = col ? col->Field() : nullptr;
    const data::Bookmark b = m_grid->gridModel()->bookmarkAt(index.row());
    p->setPen(fg);
    p->setFont(option.font);
    if (col && col->CheckBox()) {
        // Any row without a bookmark, field or dataset draws an unchecked box.
        const bool checked = f && ds && b && ds->textAt(b, f->index(), false) == col->ValueChecked();
        drawCheckBox(p, m_grid, r.adjusted(2, 2, -2, -2), checked);
    } else if (f && ds && b && data::isBlobType(f->dataType())) {
        const QString raw = ds->textAt(b, f->index(), true);
        // Picture data is left alone.
        if (!raw.contains(QStringLiteral("BMB\u00AE")) && !raw.contains(QStringLiteral("JFIF"))) {
            const QRect tr = r.adjusted(2, 2, 0, -2);
            const QString t = cutMemoText(raw.trimmed(), QFontMetrics(option.font), tr.width());
            p->setClipRect(tr);
            p->drawText(tr, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
        }
    } else {
        const QString t = index.data(Qt::DisplayRole).toString();
        Qt::Alignment al = f ? f->alignment() : Qt::AlignLeft;
        // A field alignment with no vertical part is centred vertically.
        if (!(al & Qt::AlignVertical_Mask)) al |= Qt::AlignVCenter;
        const QRect tr = r.adjusted(2, 0, -2, 0);
        // Text is clipped to the cell rectangle, so an overlong value is cut at the edge with no
        // ellipsis.
        p->setClipRect(r);
        p->drawText(tr, int(al) | Qt::TextSingleLine,
                    QFontMetrics(option.font).elidedText(t, Qt::ElideNone, tr.width()));
    }
    p->restore();
}

// --- title row ----------------------------------------------------------------------------------------------------------------
GridHeader::GridHeader(TVZDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

int GridHeader::titleRoom(int logicalIndex, int* marks) const
{
    // Room is 15 pixels for a check-all box, 18 for a sort or a filter mark alone, and 29 for
    // both.
    int room = 0;
    const TVZColumn* col = m_grid->ColumnAtModel(logicalIndex);
    if (col && m_grid->DataSet()) {
        // The same marks paintSection draws at the title's right.
        if (col->CheckBox() && col->CheckAll() && (m_grid->Options() & dgTitles)) {
            room = 15;
        } else {
            const bool sortMark =
                m_grid->Ordenacao() && m_grid->SortPosition(const_cast<TVZColumn*>(col)) >= 0;
            const bool filterMark = m_grid->Filtrar() && m_grid->ColunaFiltrada(const_cast<TVZColumn*>(col));
            if (sortMark) room = filterMark ? 29 : 18;
            else if (filterMark) room = 18;
        }
    }
    if (marks) *marks = room;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // For a section 100 wide with margin 4 and both marks: 100 - 4 - 29 = 67 pixels for text. With
    // no marks, the margin is taken on both sides.
    return sectionSize(logicalIndex) - margin - std::max(margin, room);
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Turning off the style's own eliding leaves the shortening below as the only one, sized to
    // the room left by the marks.
    if (auto* v2 = qstyleoption_cast<QStyleOptionHeaderV2*>(option)) v2->textElideMode = Qt::ElideNone;
    int marks = 0;
    const int room = titleRoom(logicalIndex, &marks);
    const QFontMetrics& fm = option->fontMetrics;
    if (fm.horizontalAdvance(option->text) <= room) return;
    // A negative room is clamped to 0, which leaves only the ellipsis or nothing.
    option->text = fm.elidedText(option->text, Qt::ElideRight, std::max(room, 0));
    // The cut text fills its room up to the marks: starting it at the left keeps it clear of them.
    if (marks > 0) option->textAlignment = (option->textAlignment & Qt::AlignVertical_Mask) | Qt::AlignLeft;
}

QString GridHeader::shownTitle(int logicalIndex) const
{
    QStyleOptionHeaderV2 opt;
    // Builds the same option a paint would, so the result is the text actually shown.
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    return opt.text;
}

bool GridHeader::titleCut(int logicalIndex) const
{
    const QString whole = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    // The title is cut when the shown text differs from the model's display text;
    // GridModel::headerData uses this for its tooltip.
    return shownTitle(logicalIndex) != whole;
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    // The base class paints the frame and title first; the marks go on top, clipped to this
    // section.
    QHeaderView::paintSection(p, rect, logicalIndex);
    TVZColumn* col = m_grid->ColumnAtModel(logicalIndex);
    const DataSet* ds = m_grid->DataSet();
    if (!col || !ds) return;
    const int h = rect.height();
    const int R = rect.left() + rect.width();
    p->save();
    p->setClipRect(rect);
    bool sortMark = false;
    if (col->CheckBox() && col->CheckAll() && (m_grid->Options() & dgTitles)) {
        // The check-all box fills the right 14 pixels and shows CheckTodos.
        drawCheckBox(p, const_cast<GridHeader*>(this), QRect(QPoint(R - 14, 1), QPoint(R - 1, h - 1)),
                     col->CheckTodos());
    } else if (m_grid->Ordenacao()) {
        bool desc = false;
        const int pos = m_grid->SortPosition(col, &desc);
        if (pos >= 0) {
            sortMark = true;
            const int x = R - 17, y = 4;
            drawSortMark(p, x, y, desc);
            const QString n = QString::number(pos);
            p->setPen(palette().color(QPalette::ButtonText));
            p->setFont(font());
            // One-digit sort positions sit further right (x+10) than longer ones (x+6), so the
            // number stays beside the arrow.
            const int tx = n.size() == 1 ? x + 10 : x + 6;
            p->drawText(QRect(tx, y - 5, 20, h), Qt::AlignLeft | Qt::AlignTop, n);
        }
    }
    // The filter mark sits at R-17 alone, or at R-28 to the left of a sort mark.
    if (m_grid->Filtrar() && m_grid->ColunaFiltrada(col)) drawFilterMark(p, sortMark ? R - 28 : R - 17, 4);
    p->restore();
}

bool GridHeader::viewportEvent(QEvent* e)
{
    // Only the header's tooltip role is shown. Passing the section rect hides the tip once the
    // mouse leaves that title, and the event is always consumed.
    if (e->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(e);
    const auto* he = static_cast<QHelpEvent*>(e);
    const int s = logicalIndexAt(he->pos());
    const QVariant tip =
        s >= 0 && model() ? model()->headerData(s, Qt::Horizontal, Qt::ToolTipRole) : QVariant();
    if (tip.isValid()) {
        const QRect section(sectionViewportPosition(s), 0, sectionSize(s), viewport()->height());
        QToolTip::showText(he->globalPos(), tip.toString(), viewport(), section);
    } else {
        QToolTip::hideText();
    }
    return true;
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    // These grid flags describe the press in progress and are cleared on release.
    m_grid->FOptions |= dgTitleClick;
    m_grid->bMoveuColuna = false;
    m_grid->bMouseDown = true;
    m_grid->FPressModifiers = e->modifiers();
    QHeaderView::mousePressEvent(e);
    if (e->button() == Qt::RightButton) {
        // A right click opens the grid menu for the column under the mouse, or with no column
        // outside any section.
        const int s = logicalIndexAt(e->position().toPoint());
        m_grid->MontaMenu(s >= 0 ? m_grid->ColumnAtModel(s) : nullptr, e->globalPosition().toPoint());
    }
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    QHeaderView::mouseReleaseEvent(e);
    m_grid->FOptions &= ~TGridOptions(dgTitleClick);
    m_grid->bMouseDown = false;
    m_grid->FPressModifiers = Qt::NoModifier;
}

// --- indicator title ------------------------------------------------------------------------------------------
void GridCorner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = rect();
    opt.position = QStyleOptionHeader::OnlyOneSection;
    p.save();
    style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    p.restore();
    // The sortable mark is drawn only when ordering is on and the dataset is a MemTable.
    if (m_grid->Ordenacao() && dynamic_cast<data::MemTable*>(m_grid->DataSet()))
        drawSortableMark(&p, height());
}

// --- dataset observer ------------------------------------------------------------------------------------------------------
void GridDataLink::activeChanged(DataSet&)
{
    // On activation the automatic column widths are forgotten before the grid refreshes.
    m_grid->esqueceLargurasAuto();
    m_grid->dataSetEvent(true);
}
void GridDataLink::layoutChanged(DataSet&)
{
    // Layout and activation changes pass true to dataSetEvent; content, insert and remove changes
    // pass false.
    m_grid->dataSetEvent(true);
}
void GridDataLink::dataSetChanged(DataSet&)
{
    m_grid->dataSetEvent(false);
}
void GridDataLink::dataSetScrolled(DataSet&, int)
{
    m_grid->UpdateScrollBar();
}
void GridDataLink::recordChanged(DataSet&, data::Field*)
{
    // A single record or row change only invalidates the scale, with no full refresh.
    m_grid->invalidateScale();
}
void GridDataLink::rowInserted(DataSet&, int)
{
    m_grid->dataSetEvent(false);
}
void GridDataLink::rowRemoved(DataSet&, int)
{
    m_grid->dataSetEvent(false);
}
void GridDataLink::rowChanged(DataSet&, int)
{
    m_grid->invalidateScale();
}
void GridDataLink::dataSetDestroyed(DataSet&)
{
    // The grid drops its dataset pointer and ogFMT when the dataset goes away, so nothing later
    // touches the freed dataset.
    m_grid->FDataSet = nullptr;
    m_grid->ogFMT.reset();
}

} // namespace vz::grid_detail
