#include "VZDateEdit.h"

#include "platform/text/DelphiConv.h"
#include "platform/text/TColor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

namespace vz {

namespace {

bool isAcceptedKey(QChar k)
{
    return k == QChar('\b') || k == QChar(' ') || k == QChar('.') || k == QChar('/') || k == QChar('T') ||
           k == QChar('t') || (k >= QChar('0') && k <= QChar('9'));
}

// The button's picture: a calendar page with "31" on it.
QPixmap calendarGlyph(const QColor& titleColour)
{
    QPixmap pm(18, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPointSize(qMax(1, QApplication::font().pointSize() - 1));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(4, 4, 14, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("31"));
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 2, 15, 13); // covers (1, 2) up to, not including, (17, 16)
    p.setPen(titleColour);
    for (int x = 1; x <= 14; ++x) {
        p.drawPoint(x, 3);
        p.drawPoint(x, 4);
    }
    return pm;
}

} // namespace

TVZDateEdit::TVZDateEdit(QWidget* parent) : QLineEdit(parent), FDate(QDateTime(text::dateZero(), QTime(0, 0)))
{
    resize(88, sizeHint().height());

    const QColor btnFace = text::toQColor(text::clBtnFace);
    const QColor btnShadow = text::toQColor(text::clBtnShadow);

    oCalendar = new QCalendarWidget(parent);
    oCalendar->setObjectName(QStringLiteral("oCalendar"));
    oCalendar->hide();
    oCalendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    oCalendar->setFirstDayOfWeek(Qt::Sunday);
    oCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    oCalendar->setGridVisible(false);
    QPalette pal = oCalendar->palette();
    pal.setColor(QPalette::Base, btnFace);
    pal.setColor(QPalette::Window, btnFace);
    pal.setColor(QPalette::AlternateBase, btnFace);
    pal.setColor(QPalette::Disabled, QPalette::Text, btnFace); // days of the other months
    oCalendar->setPalette(pal);
    if (auto* title = oCalendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette tp = title->palette();
        tp.setColor(title->backgroundRole(), btnShadow);
        title->setPalette(tp);
    }
    // Only a double click on the day grid picks a date.
    if (auto* view = oCalendar->findChild<QTableView*>()) view->viewport()->installEventFilter(this);
    connect(oCalendar, &QCalendarWidget::activated, this, &TVZDateEdit::calendarActivated);

    oBtn = new QToolButton(this);
    oBtn->setObjectName(QStringLiteral("oBtn"));
    oBtn->setAutoRaise(true);
    oBtn->setFocusPolicy(Qt::NoFocus);
    oBtn->setCursor(Qt::ArrowCursor);
    oBtn->setIcon(QIcon(calendarGlyph(btnShadow)));
    oBtn->setIconSize(QSize(18, 20));
    oBtn->installEventFilter(this);
    connect(oBtn, &QToolButton::clicked, this, &TVZDateEdit::CalendarButtonClick);

    setMaxLength(10);
    setAcceptDrops(false); // text reaches the edit only through the typing rules (or a paste)
    placeButton();
    SetEditRect();
}

TVZDateEdit::~TVZDateEdit()
{
    delete oCalendar.data(); // lives on the parent but belongs to the edit
}

QDateTime TVZDateEdit::Date() const
{
    QDate d;
    if (text::tryStrToDate(text(), d)) return QDateTime(d, QTime(0, 0));
    return QDateTime::currentDateTime();
}

bool TVZDateEdit::SemData() const
{
    return QString(text()).remove(u'/').trimmed().isEmpty();
}

bool TVZDateEdit::DigitadaConfere() const
{
    QDate d;
    return SemData() || text::tryStrToDate(text(), d);
}

QString TVZDateEdit::RecusaDigitada(const QString& rotulo) const
{
    return QStringLiteral("'%1' não é uma data válida para o campo '%2'")
        .arg(text().trimmed(), ui::LabelShown(this, rotulo));
}

bool TVZDateEdit::ConfereDigitada(const QString& rotulo)
{
    if (DigitadaConfere()) return true;
    ui::ShowRefusal(this, RecusaDigitada(rotulo));
    return false;
}

void TVZDateEdit::SetDate(const QDateTime& value)
{
    FDate = value;
    setText(text::dateToStr(value.date()));
}

void TVZDateEdit::SetEditRect()
{
    setTextMargins(0, 0, ButtonWidth + 2, 0);
}

void TVZDateEdit::placeButton()
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
    oBtn->setGeometry(width() - fw - ButtonWidth, fw, ButtonWidth, qMax(1, height() - 2 * fw));
}

void TVZDateEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeButton();
    SetEditRect();
}

int TVZDateEdit::caret() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TVZDateEdit::overwriteAt(int pos, QChar c)
{
    const int len = int(text().size());
    pos = qBound(0, pos, len);
    setSelection(pos, pos < len ? 1 : 0);
    insert(QString(c));
}

void TVZDateEdit::FilterDateKey(QChar key)
{
    if (!isAcceptedKey(key)) return;
    const int pos = caret();
    if (key == QChar('/') && pos != 2 && pos != 5) return;
    if (key == QChar('T') || key == QChar('t')) {
        setText(text::dateToStr(Date().date()));
        setCursorPosition(0);
        return;
    }
    const QString t = text();
    if (t.isEmpty() || selectedText().size() == t.size()) {
        // The whole text is selected: a digit replaces it as in any edit; a key that blanks
        // (Backspace, Delete, space, dot) empties it, so the next digit is the day's first one.
        if (key == QChar('\b') || key == QChar(' ') || key == QChar('.')) clear();
        else insert(QString(key));
        return;
    }
    if (hasSelectedText()) {
        // Typing over part of the text: the selected digits go blank (the slashes stay) and the
        // key lands at the selection's start, so no digit the user did not type survives there.
        QString blanked = t;
        const int end = qMin(int(t.size()), pos + int(selectedText().size()));
        for (int i = pos; i < end; ++i)
            if (blanked[i] != QChar('/')) blanked[i] = QChar(' ');
        setText(blanked);
        setCursorPosition(pos);
        if (key == QChar('\b') || key == QChar('.') || key == QChar(' ')) return;
    }
    if (key == QChar('\b')) {
        if (pos == 0) return;
        const int back = pos - 1;
        setCursorPosition(back);
        if (back == 2 || back == 5) return; // just after a slash: only skip it
        FilterDateKey(QChar(' '));
        setCursorPosition(back);
        return;
    }
    if (key == QChar('.')) {
        FilterDateKey(QChar(' '));
        return;
    }
    if (pos == 2 || pos == 5) {
        overwriteAt(pos, QChar('/'));
        FilterDateKey(key);
        return;
    }
    overwriteAt(pos, key);
}

void TVZDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && oCalendar && oCalendar->isVisible()) hideCalendar();

    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Cut and paste follow the typing rules too: removing text would shift the digits after it.
    if (e->matches(QKeySequence::Cut)) {
        if (hasSelectedText() && !isReadOnly()) {
            copy();
            FilterDateKey(QChar(' '));
        }
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            for (QChar c : QApplication::clipboard()->text()) FilterDateKey(c);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        FilterDateKey(QChar(' ')); // blanks the character at the caret instead of removing it
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        if (mods == Qt::NoModifier) FilterDateKey(QChar('\b'));
        e->accept();
        return;
    }
    const QString typed = e->text();
    const bool character = typed.size() == 1 && typed[0].isPrint() &&
                           !(mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier);
    if (character) {
        FilterDateKey(typed[0]);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TVZDateEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Composed characters go through the same rules as typed ones.
    if (e->preeditString().isEmpty() && !e->commitString().isEmpty() && e->replacementLength() == 0) {
        for (QChar c : e->commitString()) FilterDateKey(c);
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

QString TVZDateEdit::ownerCaption() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* form = qobject_cast<ui::TForm*>(w)) return form->Caption();
    return window()->windowTitle();
}

void TVZDateEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Another window or a popup taking the focus is not leaving the edit.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    if (FValidaData) {
        const QString t = text();
        QDate d;
        if (!t.trimmed().isEmpty() && t != EmptyMask && !text::tryStrToDate(t, d)) {
            ui::Dialogs().messageBox(this, ownerCaption(), QStringLiteral("Data inválida."),
                                     ui::DlgIcon::Error, QMessageBox::Ok, QMessageBox::Ok);
            if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
        }
    }
    if (oCalendar) {
        QWidget* f = QApplication::focusWidget();
        if (!(f && (f == oCalendar || oCalendar->isAncestorOf(f)))) hideCalendar();
    }
}

void TVZDateEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) hideCalendar();
}

void TVZDateEdit::hideEvent(QHideEvent* e)
{
    QLineEdit::hideEvent(e);
    if (isHidden()) hideCalendar(); // the edit itself was hidden (not only its window)
}

bool TVZDateEdit::event(QEvent* e)
{
    const bool r = QLineEdit::event(e);
    // The calendar lives on the edit's parent: it moves along (hidden) when the edit does.
    if (e->type() == QEvent::ParentChange && oCalendar && oCalendar->parentWidget() != parentWidget()) {
        oCalendar->hide();
        oCalendar->setParent(parentWidget());
    }
    return r;
}

void TVZDateEdit::hideCalendar()
{
    if (oCalendar && oCalendar->isVisible()) oCalendar->hide();
}

void TVZDateEdit::CalendarButtonClick()
{
    if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    QWidget* host = parentWidget();
    if (!oCalendar || !host) return;
    const bool show = !oCalendar->isVisible();
    const QSize size = oCalendar->sizeHint();
    const int pointerX =
        m_lastButtonPress.x() >= 0 ? m_lastButtonPress.x() : mapFromGlobal(QCursor::pos()).x();
    m_lastButtonPress = QPoint(-1, -1);
    const int left = (x() + pointerX < size.width()) ? x() : x() + width() - size.width();
    const QRect below(QPoint(left, y() + height()), size);
    QDate d;
    oCalendar->setSelectedDate(text::tryStrToDate(text(), d) ? d : QDate::currentDate());
    if (!show) {
        oCalendar->hide();
        return;
    }
    // A parent too small for it (a group box) would clip it to a strip: it then drops down on the
    // nearest enclosing widget that holds it whole, up to the window, above the edit when there
    // is no room below.
    QWidget* target = host;
    QRect where = below;
    while (!target->rect().contains(where) && !target->isWindow() && target->parentWidget()) {
        where.moveTopLeft(target->mapToParent(where.topLeft()));
        target = target->parentWidget();
    }
    if (!target->rect().contains(where)) {
        const QRect above(mapTo(target, QPoint(0, 0)) - QPoint(0, size.height()), size);
        if (target->rect().contains(above.translated(where.left() - above.left(), 0)))
            where.moveTop(above.top());
        where.moveLeft(qBound(0, where.left(), qMax(0, target->width() - size.width())));
        where.moveTop(qBound(0, where.top(), qMax(0, target->height() - size.height())));
    }
    if (oCalendar->parentWidget() != target) oCalendar->setParent(target);
    oCalendar->setGeometry(where);
    oCalendar->show();
    oCalendar->raise();
    // On a screen that scrolls (a wizard step in a small window) it would be cut at the area's
    // edge: the area scrolls to show it whole.
    for (QWidget* p = oCalendar->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (area && area->widget() && area->widget()->isAncestorOf(oCalendar))
            area->ensureWidgetVisible(oCalendar);
    }
}

void TVZDateEdit::calendarActivated(const QDate& date)
{
    if (!m_calendarDblClick) return; // Enter on the calendar does not pick
    m_calendarDblClick = false;
    setText(text::dateToStr(date));
    const bool hadFocus = QApplication::focusWidget() && oCalendar->isAncestorOf(QApplication::focusWidget());
    oCalendar->hide();
    if (hadFocus && isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
}

bool TVZDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == oBtn && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        m_lastButtonPress = oBtn->mapTo(this, me->position().toPoint());
    } else if (oCalendar && watched != oBtn) {
        if (event->type() == QEvent::MouseButtonDblClick) m_calendarDblClick = true;
        else if (event->type() == QEvent::MouseButtonPress) m_calendarDblClick = false;
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace vz
