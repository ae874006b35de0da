// The grid's in-place editors: the date editor over date and date-time cells and the memo editor
// over MemoEditor columns. They float over the cell (children of the grid's parent), open where the
// grid would open its own cell editor and write into the field when they lose the focus.
#include "VZDBGridEditors.h"

#include "VZDBGrid.h"
#include "dbaccess/VZQuery.h"
#include "platform/data/FieldText.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/EditGuards.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

namespace vz {

using data::DataSetState;

namespace {

bool isDateField(const data::Field* f)
{
    if (!f) return false;
    const data::FieldType t = f->dataType();
    return t == data::FieldType::ftDate || t == data::FieldType::ftDateTime ||
           t == data::FieldType::ftTimeStamp;
}

// The date a cell's text shows (a date-time's text carries its time too).
bool cellDate(const data::Field* f, const QString& text, QDate& d)
{
    if (text::tryStrToDate(text, d)) return true;
    QDateTime dt;
    if (f->dataType() != data::FieldType::ftDate && text::tryStrToDateTime(text, dt) && dt.date().isValid()) {
        d = dt.date();
        return true;
    }
    return false;
}

// A focus loss that is not leaving the editor: another window, a pop-up, or the editor's own
// calendar or button.
bool leavesEditor(QWidget* editor, QFocusEvent* e)
{
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return false;
    QWidget* f = QApplication::focusWidget();
    if (f && f != editor && editor->isAncestorOf(f)) return false;
    if (auto* de = qobject_cast<TVZDateEdit*>(editor)) {
        if (f && de->Calendar() && (f == de->Calendar() || de->Calendar()->isAncestorOf(f))) return false;
    }
    return true;
}

void copyLook(QWidget* editor, const QFont& font, const QColor& base)
{
    editor->setFont(font);
    QPalette p = editor->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Window, base);
    editor->setPalette(p);
}

} // namespace

// --- TVZMemo --------------------------------------------------------------------------------------------
TVZMemo::TVZMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    oBtn = new QToolButton(this);
    oBtn->setAutoRaise(true);
    oBtn->setFocusPolicy(Qt::NoFocus);
    oBtn->setCursor(Qt::ArrowCursor);
    QPixmap glyph(18, 20);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        QFont f = p.font();
        if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() + 2);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::blue);
        p.drawText(QRect(5, 1, 13, 19), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("+"));
    }
    oBtn->setIcon(QIcon(glyph));
    oBtn->setIconSize(glyph.size());
    connect(oBtn, &QToolButton::clicked, this, &TVZMemo::ExpandButtonClick);
    placeButton();
}

void TVZMemo::placeButton()
{
    if (!oBtn) return;
    const QRect r = contentsRect();
    oBtn->setGeometry(r.right() - 18 + 1, r.top(), 18, r.height());
}

void TVZMemo::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    placeButton();
}

void TVZMemo::ExpandButtonClick()
{
    resize(width(), ExpandedHeight);
    if (FVZGrid && FNrRow > 0) FVZGrid->verticalHeader()->resizeSection(FNrRow - 1, ExpandedHeight);
    oBtn->hide();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    raise();
    if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
}

// --- the grid's side ---------------------------------------------------------------------------------
void TVZDBGrid::criaEditores()
{
    oData = new TVZEdtDate(this);
    oData->hide();
    oData->setFrame(false);
    oData->setFocusPolicy(Qt::ClickFocus);
    oData->setAttribute(Qt::WA_MacShowFocusRect, false);
    oData->installEventFilter(this);

    oMemo = new TVZMemo(this);
    oMemo->hide();
    oMemo->setVZGrid(this);
    oMemo->setFocusPolicy(Qt::ClickFocus);
    oMemo->setTabChangesFocus(true);
    oMemo->installEventFilter(this);

    FStateLink = std::make_unique<grid_editors::StateLink>(this);
}

void TVZDBGrid::liberaEditores()
{
    // The editors may live on the grid's parent: they go with the grid.
    for (QWidget* w : {static_cast<QWidget*>(oData), static_cast<QWidget*>(oMemo)}) {
        if (!w) continue;
        w->removeEventFilter(this);
        delete w;
    }
    oData = nullptr;
    oMemo = nullptr;
}

QWidget* TVZDBGrid::editorHost()
{
    return parentWidget() ? parentWidget() : this;
}

void TVZDBGrid::placeEditor(QWidget* editor, const QModelIndex& index)
{
    QWidget* host = editorHost();
    if (editor->parentWidget() != host) {
        editor->setParent(host);
        editor->hide();
    }
    const QRect r = visualRect(index);
    editor->setGeometry(QRect(viewport()->mapTo(host, r.topLeft()), r.size()));
    // Tab leaves the editor for what follows the grid; Shift+Tab comes back to the grid.
    if (host != this) QWidget::setTabOrder(this, editor);
}

bool TVZDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid() && FDataSet && FDataSet->active() &&
        (trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger))) {
        if (const TVZColumn* c = ColumnAtModel(index.column()); c && !c->FCheckBox) {
            if (c->FMemoEditor) {
                if (!openMemoEditor(index)) return false;
                // A key that opened the memo is its first key.
                if (event && event->type() == QEvent::KeyPress) {
                    auto* k = static_cast<QKeyEvent*>(event);
                    if (!k->text().isEmpty()) {
                        QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
                        QApplication::sendEvent(oMemo, &copy);
                    }
                }
                return true;
            }
            if (isDateField(c->Field())) return openDateEditor(index);
        }
    }
    return QTableView::edit(index, trigger, event);
}

bool TVZDBGrid::OpenCellEditor()
{
    const QModelIndex cur = currentIndex();
    const TVZColumn* c = ColumnAtModel(cur.column());
    if (!cur.isValid() || !c || c->FCheckBox || !(c->FMemoEditor || isDateField(c->Field()))) return false;
    return edit(cur, QAbstractItemView::AllEditTriggers, nullptr);
}

bool TVZDBGrid::openDateEditor(const QModelIndex& index)
{
    TVZColumn* c = ColumnAtModel(index.column());
    data::Field* f = c ? c->Field() : nullptr;
    if (!f || !oData) return false;
    if (currentIndex() != index) setCurrentIndex(index);
    oData->setTag(0);
    oData->setReadOnly(c->FReadOnly || FReadOnly || f->readOnly());
    copyLook(oData, font(), text::toQColor(c->FColor));
    const QString cell = f->text();
    QDate d;
    if (cellDate(f, cell, d)) {
        oData->setText(text::dateToStr(d));
        oData->setHint(cell);
    } else {
        oData->setText(TVZDateEdit::EmptyMask);
        oData->setHint(QString());
    }
    FDataShown = oData->text();
    placeEditor(oData, index);
    oData->show();
    oData->raise();
    oData->SetEditRect();
    oData->setFocus(Qt::OtherFocusReason);
    DateEditorEnter();
    return true;
}

bool TVZDBGrid::openMemoEditor(const QModelIndex& index)
{
    TVZColumn* c = ColumnAtModel(index.column());
    data::Field* f = c ? c->Field() : nullptr;
    if (!f || !oMemo) return false;
    if (currentIndex() != index) setCurrentIndex(index);
    NumeroRow = index.row() + 1;
    oMemo->setNrRow(NumeroRow);
    oMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    oMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    oMemo->setTag(rowHeight(index.row()));
    oMemo->setReadOnly(c->FReadOnly || FReadOnly || f->readOnly());
    copyLook(oMemo, font(), text::toQColor(c->FColor));
    oMemo->setPlainText(f->asString());
    placeEditor(oMemo, index);
    oMemo->Button()->show();
    oMemo->show();
    oMemo->raise();
    oMemo->setFocus(Qt::OtherFocusReason);
    MemoEditorEnter();
    return true;
}

TVZEdtDate* TVZDBGrid::DateEditor() const
{
    return oData;
}
TVZMemo* TVZDBGrid::MemoEditorWidget() const
{
    return oMemo;
}

void TVZDBGrid::DateEditorEnter()
{
    if (oData) oData->setCursorPosition(0);
}

void TVZDBGrid::DateEditorExit()
{
    if (!oData || !oData->isVisible()) return;
    TVZColumn* c = SelectedColumn();
    data::Field* f = c ? c->Field() : nullptr;
    const QString t = oData->text();
    // Leaving without a change writes nothing (a date-time keeps its time of day).
    if (f && !oData->isReadOnly() && oData->Tag() == 0 && !dynamic_cast<TVZQuery*>(FDataSet) &&
        t != FDataShown) {
        // What is not a date is refused naming the column, as the date edits do; the editor stays
        // open over its cell with the text and the focus for correction (Esc gives it up).
        const QString titulo = c->TitleCaption().trimmed();
        if (!oData->ConfereDigitada(titulo.isEmpty() ? f->displayLabel() : titulo)) return;
        try {
            QDate d;
            if (text::tryStrToDate(t, d)) {
                FDataSet->edit();
                f->setValue(Value(d));
            } else {
                FDataSet->edit();
                f->clear();
            }
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            reportError(e.message());
        }
    }
    oData->hide();
}

void TVZDBGrid::DateEditorKeyPress(QKeyEvent*)
{
    // Esc: the cell gets back what it showed when the editor opened.
    oData->setTag(1);
    TVZColumn* c = SelectedColumn();
    data::Field* f = c ? c->Field() : nullptr;
    if (f && !oData->isReadOnly() && FDataSet && FDataSet->canModify()) {
        try {
            FDataSet->edit();
            if (!oData->Hint().isEmpty()) f->setText(oData->Hint());
            else f->clear();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            reportError(e.message());
        }
    }
    setFocus(Qt::OtherFocusReason);
    DateEditorExit();
}

void TVZDBGrid::MemoEditorEnter()
{
    if (!oMemo) return;
    QTextCursor cur = oMemo->textCursor();
    cur.movePosition(QTextCursor::Start);
    oMemo->setTextCursor(cur);
}

void TVZDBGrid::MemoEditorExit()
{
    if (!oMemo || !oMemo->isVisible()) return;
    TVZColumn* c = SelectedColumn();
    data::Field* f = c ? c->Field() : nullptr;
    if (f && !oMemo->isReadOnly() && FDataSet) {
        try {
            FDataSet->edit();
            // A refusal names the column by the title the user sees.
            const QString titulo = c->TitleCaption().trimmed();
            data::setFieldTextAs(*f, oMemo->toPlainText(), titulo.isEmpty() ? f->displayLabel() : titulo);
        } catch (const EAbort&) {
        } catch (const EConvertError& e) {
            // The refused text stays in the open memo, with the focus, for correction.
            ui::ShowRefusal(oMemo, e.message());
            return;
        } catch (const Exception& e) {
            reportError(e.message());
        }
    }
    oMemo->hide();
}

void TVZDBGrid::MemoEditorKeyPress(QKeyEvent*)
{
    // Esc gives the focus back to the grid; leaving the memo writes its text.
    setFocus(Qt::OtherFocusReason);
    if (oMemo && oMemo->hasFocus()) return; // refused: it stays open
    MemoEditorExit();
}

bool TVZDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (oData && watched == oData) {
        switch (event->type()) {
        case QEvent::FocusIn: DateEditorEnter(); break;
        case QEvent::FocusOut:
            if (leavesEditor(oData, static_cast<QFocusEvent*>(event))) DateEditorExit();
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Escape && !(oData->Calendar() && oData->Calendar()->isVisible())) {
                DateEditorKeyPress(k);
                return true;
            }
            break;
        }
        default: break;
        }
    } else if (oMemo && watched == oMemo) {
        switch (event->type()) {
        case QEvent::FocusIn: break;
        case QEvent::FocusOut:
            if (leavesEditor(oMemo, static_cast<QFocusEvent*>(event))) MemoEditorExit();
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                MemoEditorKeyPress(static_cast<QKeyEvent*>(event));
                return true;
            }
            break;
        default: break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

bool TVZDBGrid::editorKey(QKeyEvent* e)
{
    // Characters typed on a date column go to the date editor; digits open it.
    const TVZColumn* c = SelectedColumn();
    if (!c || c->FCheckBox || !isDateField(c->Field()) || !FDataSet || !FDataSet->active()) return false;
    if (state() == QAbstractItemView::EditingState) return false;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (e->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        edit(currentIndex(), QAbstractItemView::AnyKeyPressed, e);
        return true;
    }
    const QString typed = e->text();
    if (typed.size() != 1 || !typed[0].isPrint() ||
        (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    e->accept();
    if (typed[0].isDigit() && typed[0].unicode() < 128 &&
        edit(currentIndex(), QAbstractItemView::AnyKeyPressed, e) && oData && oData->isVisible()) {
        QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers(), typed);
        QApplication::sendEvent(oData, &copy);
    }
    return true;
}

void TVZDBGrid::escondeEditores()
{
    if (oData && oData->isVisible()) oData->hide();
    if (oMemo) {
        if (oMemo->isVisible()) oMemo->hide();
        // The row the "+" made taller gets its height back.
        if (oMemo->Tag() > 0 && NumeroRow > 0) verticalHeader()->resizeSection(NumeroRow - 1, oMemo->Tag());
        oMemo->setTag(0);
        oMemo->Button()->show();
    }
    NumeroRow = 0;
}

} // namespace vz
