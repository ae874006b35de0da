// TVZDateEdit: overwrite typing, the Date property, validation on leaving, the calendar drop-down.
#include "components/dateedit/VZDateEdit.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using vz::TVZDateEdit;
using vz::ui::DlgIcon;
using vz::ui::ScriptedDialogs;

namespace {

const QString Today()
{
    // Formats the current date as dd/MM/yyyy, the same layout the edit shows, so it can be
    // compared with the edit's text after T fills in today.
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Keys: '\b' Backspace, '\x7f' Delete, '<' Left arrow; anything else is typed as a character.
void typeKeys(QWidget* w, const QString& keys)
{
    // Each character becomes its own key event; the three marker characters map to editing keys,
    // and any other is sent as a one-character string so it arrives as typed text.
    for (QChar c : keys) {
        if (c == QChar('\b')) QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == QChar(0x7f)) QTest::keyClick(w, Qt::Key_Delete);
        else if (c == QChar('<')) QTest::keyClick(w, Qt::Key_Left);
        else QTest::keyClicks(w, QString(c));
    }
}

// A form with the date edit and a second edit to move the focus to.
struct Screen {
    // The form is the Qt parent of both edits, so they are deleted with it when the Screen goes
    // out of scope.
    vz::ui::TForm form;
    TVZDateEdit* edit;
    QLineEdit* other;
    // The form is shown and made the active window, and the test waits for that before giving the
    // edit focus, because focus only lands in an active window; the leaving tests rely on the edit
    // starting out focused.
    Screen()
    {
        // This caption is what the leaving test expects as the title of the invalid-date message
        // box.
        form.setCaption(QStringLiteral("Cadastro de Pedidos"));
        form.resize(500, 400);
        edit = new TVZDateEdit(&form);
        edit->move(10, 10);
        other = new QLineEdit(&form);
        // The second edit sits far below the date edit and only serves as somewhere to move the
        // focus to.
        other->setGeometry(10, 300, 100, 22);
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus(Qt::TabFocusReason);
    }
};

} // namespace

// One row of the table-driven typing test: a starting text and selection, the keys typed and what
// the edit must show afterwards.
struct TypingCase {
    const char* name;
    QString start; // text before typing
    int selStart;  // caret (or selection start)
    // 0 puts only a caret at selStart, a positive value selects that many characters from
    // selStart, and a negative one selects all.
    int selLength; // -1: the whole text
    QString keys;
    QString text; // text after typing
    int caret;    // caret after typing (-1: not checked)
};

// Each row starts from a fresh, unshown edit, so no text, caret or selection carries over from the
// row before.
TEST(DateEditTyping, KeySequencesGiveTextAndCaret)
{
    // Positions in the full text: day at 0-1, slash at 2, month at 3-4, slash at 5, year at 6-9;
    // the length is 10.
    const QString full = QStringLiteral("31/12/2024");
    // Worked rows: with the caret on the slash at 2, '7' overwrites the '1' at 3 and leaves the
    // caret at 4; selecting 4 characters from 3 covers "12/2", which blanks to "31/  / 024", and
    // '0' then lands at 3.
    const TypingCase cases[] = {
        {"slashes come by themselves", "", 0, 0, "31122024", "31/12/2024", 10},
        {"typed slashes land on their places", "", 0, 0, "31/12/2024", "31/12/2024", 10},
        {"slash after the first digit is dropped", "", 0, 0, "3/1", "31", 2},
        {"slash in the middle of the year is dropped", full, 7, 0, "/", full, 7},
        {"slash at position 4 is dropped", full, 4, 0, "/", full, 4},
        {"digits overwrite, skipping the slash", full, 0, 0, "0506", "05/06/2024", 5},
        {"digit on a slash lands after it", full, 2, 0, "7", "31/72/2024", 4},
        {"full text takes no more", full, 10, 0, "5", full, 10},
        {"letters are dropped", full, 0, 0, "aZ-,", full, 0},
        {"backspace after a slash only moves before it", full, 3, 0, "\b", full, 2},
        {"backspace after the second slash", full, 6, 0, "\b", full, 5},
        {"backspace blanks the character before the caret", full, 5, 0, "\b", "31/1 /2024", 4},
        {"backspace at the end", full, 10, 0, "\b", "31/12/202 ", 9},
        {"backspace at the start does nothing", full, 0, 0, "\b", full, 0},
        {"backspaces blank every digit", full, 10, 0, "\b\b\b\b\b\b\b\b\b\b", TVZDateEdit::EmptyMask, 0},
        {"blanked date typed again", TVZDateEdit::EmptyMask, 0, 0, "01022023", "01/02/2023", 10},
        {"delete blanks the character at the caret", full, 0, 0, "\x7f", " 1/12/2024", 1},
        {"dot blanks the character at the caret", full, 3, 0, ".", "31/ 2/2024", 4},
        {"dot on a slash keeps the slash", full, 2, 0, ".", "31/ 2/2024", 4},
        {"space blanks the character at the caret", full, 6, 0, " ", "31/12/ 024", 7},
        {"whole text selected: a digit replaces it", full, 0, -1, "1", "1", 1},
        {"whole text selected: backspace empties", full, 0, -1, "\b", "", 0},
        {"part selected: it goes blank and the digit lands at its start", full, 3, 4, "0", "31/0 / 024", 4},
        {"month selected and typed again", full, 3, 2, "01", "31/01/2024", 5},
        {"year selected and typed again", full, 6, 4, "1999", "31/12/1999", 10},
        {"part selected: backspace blanks it", full, 3, 4, "\b", "31/  / 024", 3},
        {"part selected: delete blanks it", full, 0, 2, "\x7f", "  /12/2024", 0},
        {"whole text selected: a date typed over it", full, 0, -1, "31121999", "31/12/1999", 10},
        {"whole text selected: delete empties", full, 0, -1, "\x7f", "", 0},
        {"whole text selected: delete, then a date", full, 0, -1,
         "\x7f"
         "31121999",
         "31/12/1999", 10},
        {"whole text selected: backspace, then a date", full, 0, -1, "\b31121999", "31/12/1999", 10},
        {"whole text selected: space, then a date", full, 0, -1, " 31121999", "31/12/1999", 10},
        {"whole text selected: dot, then a date", full, 0, -1, ".31022000", "31/02/2000", 10},
        {"empty: delete and space keep it empty", "", 0, 0, "\x7f \b.", "", 0},
        {"left arrow then overwrite", full, 10, 0, "<<<<9", "31/12/9024", 7},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TVZDateEdit e;
        e.setText(c.start);
        // A negative length selects everything, a positive one makes a range and zero only sets
        // the caret.
        if (c.selLength < 0) e.selectAll();
        else if (c.selLength > 0) e.setSelection(c.selStart, c.selLength);
        else e.setCursorPosition(c.selStart);
        // The keys go through typeKeys one by one, so Backspace, Delete and Left are real key
        // events rather than text.
        typeKeys(&e, c.keys);
        EXPECT_EQ(e.text(), c.text);
        // Rows with caret -1 check only the text.
        if (c.caret >= 0) {
            EXPECT_EQ(e.cursorPosition(), c.caret);
        }
    }
}

// Ctrl+A selects the whole text, and what is typed then replaces it.
TEST(DateEditTyping, SelectAllThenTypeReplacesTheDate)
{
    // This test uses a shown, focused form because the mouse click and the Ctrl+A shortcut have to
    // reach a live widget.
    Screen s;
    s.edit->setText(QStringLiteral("31/12/2050"));
    // A click in the year, as a user does before selecting everything.
    QTest::mouseClick(s.edit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(s.edit->width() - 30, s.edit->height() / 2));
    // The whole text is expected to be selected, even though the click left the caret inside the
    // year.
    QTest::keyClick(s.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.edit->selectedText(), QStringLiteral("31/12/2050"));
    // Typing over the full selection fills from position 0, with the slashes added automatically.
    QTest::keyClicks(s.edit, QStringLiteral("31121999"));
    EXPECT_EQ(s.edit->text(), QStringLiteral("31/12/1999"));
}

// Every way a user clears the edit leaves it empty, and the date typed next keeps its digits in
// place, also one that is not a date (refused later as it stands, not shifted into another).
TEST(DateEditTyping, ClearedWithRealKeysThenTypedKeepsTheDigits)
{
    // A named way of clearing the edit, applied to a fresh edit that already holds a date.
    struct Way {
        const char* name;
        std::function<void(TVZDateEdit*)> clear;
    };
    // Sends press, move and release directly with sendEvent; the move carries the held left button
    // in its buttons argument, which is how a drag selection is recognised.
    const auto arrasta = [](TVZDateEdit* e, int de, int ate) {
        // A press, a move with the button held and a release: a selection made with the mouse.
        const int y = e->height() / 2;
        // Each event gets local coordinates and the matching global position from mapToGlobal.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(de, y), e->mapToGlobal(QPointF(de, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(ate, y), e->mapToGlobal(QPointF(ate, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(ate, y), e->mapToGlobal(QPointF(ate, y)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e, &release);
    };
    // Seven clearing ways: keyboard selections, mouse drags in both directions, and a cut.
    const Way ways[] = {
        {"Ctrl+A, Delete",
         [](TVZDateEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Delete);
         }},
        {"Ctrl+A, Backspace",
         [](TVZDateEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Backspace);
         }},
        {"Home, Shift+End, Delete",
         [](TVZDateEdit* e) {
             QTest::keyClick(e, Qt::Key_Home);
             QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
             QTest::keyClick(e, Qt::Key_Delete);
         }},
        {"End, Shift+Home, Backspace",
         [](TVZDateEdit* e) {
             QTest::keyClick(e, Qt::Key_End);
             QTest::keyClick(e, Qt::Key_Home, Qt::ShiftModifier);
             QTest::keyClick(e, Qt::Key_Backspace);
         }},
        {"mouse selection, Delete",
         [&](TVZDateEdit* e) {
             // The drag runs right to left, starting 4 pixels left of the button so the press
             // lands on the text and not on the button.
             arrasta(e, e->width() - TVZDateEdit::ButtonWidth - 4, 1);
             QTest::keyClick(e, Qt::Key_Delete);
         }},
        {"mouse selection, Backspace",
         [&](TVZDateEdit* e) {
             // The same drag in the other direction, from x=1 to just short of the button.
             arrasta(e, 1, e->width() - TVZDateEdit::ButtonWidth - 4);
             QTest::keyClick(e, Qt::Key_Backspace);
         }},
        {"Ctrl+A, Ctrl+X",
         [](TVZDateEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
         }},
    };
    for (const Way& w : ways) {
        // Each way is tried with a valid date and with 31022000, which must stay as 31/02/2000
        // rather than be adjusted into another date.
        for (const QString& digitos : {QStringLiteral("31121999"), QStringLiteral("31022000")}) {
            SCOPED_TRACE(std::string(w.name) + " + " + digitos.toStdString());
            Screen s;
            // Widened to 110 so both drag end points fall inside the text area.
            s.edit->resize(110, s.edit->height());
            s.edit->setText(QStringLiteral("15/06/2050"));
            // The caret starts inside the month, so the Home/End ways also begin from the middle
            // of the text.
            s.edit->setCursorPosition(4);
            w.clear(s.edit);
            // Whatever the way, the text must end up fully empty, not a mask of blanks and
            // slashes.
            EXPECT_EQ(s.edit->text(), QString());
            // Each digit is sent as a separate key click built from its Latin-1 character.
            for (QChar c : digitos) QTest::keyClick(s.edit, c.toLatin1());
            // For example, "31121999" is expected as "31" + "/" + "12" + "/" + "1999".
            EXPECT_EQ(s.edit->text(), digitos.left(2) + "/" + digitos.mid(2, 2) + "/" + digitos.mid(4));
        }
    }
}

// A part cut out goes blank (the slashes stay) and a paste is typed through the same rules.
TEST(DateEditTyping, CutAndPasteKeepTheDigitsInPlace)
{
    Screen s;
    s.edit->setText(QStringLiteral("31/12/2024"));
    // The selection of 3 from index 3 covers "12/"; cutting blanks the two digits, keeps the
    // slash, and puts the selected text on the clipboard as-is.
    s.edit->setSelection(3, 3);
    QTest::keyClick(s.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s.edit->text(), QStringLiteral("31/  /2024"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12/"));
    // The pasted digits replace the whole selection and are laid out as if typed, slashes
    // included.
    QApplication::clipboard()->setText(QStringLiteral("31121999"));
    s.edit->selectAll();
    QTest::keyClick(s.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.edit->text(), QStringLiteral("31/12/1999"));
}

TEST(DateEditTyping, TypedDateIsTheDateProperty)
{
    TVZDateEdit e;
    // Key clicks reach even an unshown edit, so no Screen is needed here.
    QTest::keyClicks(&e, QStringLiteral("29022024"));
    EXPECT_EQ(e.text(), QStringLiteral("29/02/2024"));
    // The date read back is at midnight; 29/02/2024 is valid because 2024 is a leap year.
    EXPECT_EQ(e.Date(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
}

// Pressing t or T keeps a text that is already a valid date and otherwise replaces it with today.
TEST(DateEditTyping, TGivesTheTextsDateOrToday)
{
    struct Case {
        QString start;
        QString expected;
    };
    // An empty text, an impossible day and the blank mask all count as no date, so they become
    // today.
    const Case cases[] = {
        {"", Today()},
        {"05/06/2024", "05/06/2024"},
        {"31/02/2024", Today()}, // not a date
        {TVZDateEdit::EmptyMask, Today()},
    };
    for (const Case& c : cases) {
        for (const char* key : {"t", "T"}) {
            SCOPED_TRACE((c.start + " + " + key).toStdString());
            TVZDateEdit e;
            e.setText(c.start);
            // The caret sits at the end, so the key does not overwrite a digit before it is
            // handled.
            e.setCursorPosition(int(c.start.size()));
            QTest::keyClicks(&e, QString::fromLatin1(key));
            EXPECT_EQ(e.text(), c.expected);
        }
    }
}

TEST(DateEditTyping, ComposedTextFollowsTheTypingRules)
{
    TVZDateEdit e;
    e.setText(QStringLiteral("31/12/2024"));
    e.setCursorPosition(0);
    // A committed input-method string follows the typing rules: '0' overwrites index 0, 'é' is
    // dropped and '6' overwrites index 1, giving "06/12/2024".
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("0é6"));
    QApplication::sendEvent(&e, &ime);
    EXPECT_EQ(e.text(), QStringLiteral("06/12/2024"));
}

TEST(DateEditProperties, DateReadAndWrite)
{
    TVZDateEdit e;
    // Defaults: validation on leaving is off, the stored date is 30/12/1899, text is limited to
    // the 10 characters of dd/MM/yyyy, and the edit is 88 pixels wide.
    EXPECT_FALSE(e.ValidaData());
    EXPECT_EQ(e.StoredDate(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(e.maxLength(), 10);
    EXPECT_EQ(e.width(), 88);

    // The time part is dropped: the text shows only the date and Date() returns midnight.
    e.SetDate(QDateTime(QDate(2024, 6, 5), QTime(14, 30)));
    EXPECT_EQ(e.text(), QStringLiteral("05/06/2024"));
    EXPECT_EQ(e.Date(), QDateTime(QDate(2024, 6, 5), QTime(0, 0)));
    // SetDate also accepts a plain QDate.
    e.SetDate(QDate(2001, 1, 9));
    EXPECT_EQ(e.text(), QStringLiteral("09/01/2001"));

    // A text that is no date reads as now, never as date zero.
    for (const QString& t :
         {QStringLiteral("31/02/2024"), QString(), TVZDateEdit::EmptyMask, QStringLiteral("ab")}) {
        SCOPED_TRACE(t.toStdString());
        e.setText(t);
        // Date() is bracketed by two clock reads, so a text that is no date must read as the
        // current moment, time included.
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime read = e.Date();
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_LE(before, read);
        EXPECT_LE(read, after);
    }
}

TEST(DateEditProperties, TypedTextStaysClearOfTheButton)
{
    Screen s;
    // The drop-down button is expected to exist at a fixed width, end within the last 4 pixels of
    // the edit, and never take focus.
    QToolButton* b = s.edit->Button();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), TVZDateEdit::ButtonWidth);
    EXPECT_LE(b->geometry().right(), s.edit->width() - 1);
    EXPECT_GE(b->geometry().right(), s.edit->width() - 4);
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    s.edit->resize(200, s.edit->height());
    // After a resize the button still hugs the right edge.
    EXPECT_GE(b->geometry().right(), s.edit->width() - 4);
    s.edit->resize(88, s.edit->height());
    // At the default width of 88, a full date is typed in.
    QTest::keyClicks(s.edit, QStringLiteral("31122024"));
    s.edit->repaint(); // the edit scrolls its text when it paints
    // The caret rectangle's centre must lie at or left of the button, so the end of the text is
    // never hidden under it.
    EXPECT_LE(s.edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), b->x());
}

// One leaving row: whether validation is on, the text, and whether a message is expected.
struct LeavingCase {
    const char* name;
    bool validaData;
    QString text;
    bool complains;
};

TEST(DateEditLeaving, InvalidDateShowsMessageAndKeepsTheFocus)
{
    // A half-typed date counts as invalid, while an empty text, only blanks and the blank mask
    // count as nothing entered and pass.
    const LeavingCase cases[] = {
        {"impossible day", true, "31/02/2024", true},
        {"half typed", true, "12/0 /2024", true},
        {"month 13", true, "01/13/2024", true},
        {"validation off", false, "31/02/2024", false},
        {"valid date", true, "29/02/2024", false},
        {"empty mask", true, TVZDateEdit::EmptyMask, false},
        {"empty text", true, "", false},
        {"only blanks", true, "   ", false},
    };
    for (const LeavingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The ScriptedDialogs object is created before the Screen; the message boxes requested are
        // read back through messageRequests().
        ScriptedDialogs dlg;
        Screen s;
        s.edit->SetValidaData(c.validaData);
        s.edit->setText(c.text);
        ASSERT_TRUE(s.edit->hasFocus());
        // Moving the focus to the other edit is what triggers the check.
        s.other->setFocus(Qt::TabFocusReason); // focus moves on
        const auto boxes = dlg.messageRequests();
        if (c.complains) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Data inválida."));
            EXPECT_EQ(boxes[0].title, QStringLiteral("Cadastro de Pedidos"));
            EXPECT_EQ(boxes[0].icon, DlgIcon::Error);
            // On an invalid date the focus stays on the edit and its text is left exactly as it
            // was.
            EXPECT_TRUE(s.edit->hasFocus());
            EXPECT_EQ(s.edit->text(), c.text);
        } else {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_TRUE(s.other->hasFocus());
        }
    }
}

// Another top-level window becoming active takes the focus away from the form, but this must not
// count as leaving, so no message is expected.
TEST(DateEditLeaving, AnotherWindowTakingTheFocusIsNotLeaving)
{
    ScriptedDialogs dlg;
    Screen s;
    s.edit->SetValidaData(true);
    s.edit->setText(QStringLiteral("31/02/2024"));
    QWidget otherWindow;
    otherWindow.show();
    QApplication::setActiveWindow(&otherWindow);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
    EXPECT_TRUE(dlg.messageRequests().isEmpty());
}

namespace {

QTableView* dayGrid(QCalendarWidget* cal)
{
    // Finds the first QTableView child, which is the calendar's day grid; the tests assert it is
    // not null before using it.
    return cal->findChild<QTableView*>();
}

// Centre of the day grid cell showing `date` (the calendar must show its month).
QPoint cellOf(QCalendarWidget* cal, const QDate& date)
{
    // Selects the date for a moment so that the grid's current index moves onto its cell, reads
    // that cell's centre, then restores the previous selection.
    QTableView* view = dayGrid(cal);
    const QDate keep = cal->selectedDate();
    cal->setSelectedDate(date);
    const QModelIndex idx = view->currentIndex();
    const QPoint p = view->visualRect(idx).center();
    cal->setSelectedDate(keep);
    return p;
}

void clickButton(TVZDateEdit* e)
{
    // Clicks at the centre of the button in the button's own coordinates.
    QTest::mouseClick(e->Button(), Qt::LeftButton, Qt::NoModifier, e->Button()->rect().center());
}

} // namespace

TEST(DateEditCalendar, ButtonDropsTheCalendarOnTheTextsDate)
{
    Screen s;
    QCalendarWidget* cal = s.edit->Calendar();
    ASSERT_NE(cal, nullptr);
    s.edit->setText(QStringLiteral("05/06/2024"));
    // The focus is moved away first; clicking the button, which takes no focus itself, must bring
    // the focus back to the edit.
    s.other->setFocus();
    clickButton(s.edit);
    EXPECT_TRUE(s.edit->hasFocus());
    ASSERT_TRUE(cal->isVisible());
    // The calendar is a child of the form rather than a separate window, placed directly under the
    // edit.
    EXPECT_EQ(cal->parentWidget(), &s.form);
    EXPECT_EQ(cal->selectedDate(), QDate(2024, 6, 5));
    EXPECT_EQ(cal->y(), s.edit->y() + s.edit->height());
    // Near the parent's left edge the calendar starts at the edit's left.
    EXPECT_EQ(cal->x(), s.edit->x());

    // A second click on the button hides the calendar.
    clickButton(s.edit); // toggles
    EXPECT_FALSE(cal->isVisible());

    // Far to the right: the calendar's right edge meets the edit's.
    s.edit->move(380, 40);
    s.edit->setText(QStringLiteral("31/02/2024"));
    clickButton(s.edit);
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->x() + cal->width(), s.edit->x() + s.edit->width());
    EXPECT_EQ(cal->y(), 40 + s.edit->height());
    EXPECT_EQ(cal->selectedDate(), QDate::currentDate()); // the text is no date
}

// The calendar is Portuguese and never clipped by a small parent (a group box): it drops down at
// full size right under the edit, on the nearest enclosing widget that holds it whole.
TEST(DateEditCalendar, FullSizeAndPortugueseUnderASmallParent)
{
    Screen s;
    auto* box = new QGroupBox(QStringLiteral("Recebimento"), &s.form);
    box->setObjectName(QStringLiteral("GbRecebimento"));
    // The box is only 52 pixels high, too small to hold the calendar.
    box->setGeometry(10, 40, 240, 52);
    auto* e = new TVZDateEdit(box);
    e->setGeometry(10, 20, 100, 22);
    box->show();
    e->setText(QStringLiteral("15/12/2025"));
    clickButton(e);
    // Pending events are processed before the calendar's placement is checked.
    QApplication::processEvents();
    QCalendarWidget* cal = e->Calendar();
    ASSERT_TRUE(cal->isVisible());
    // The calendar is expected on the form, not on the box, at its full size hint.
    EXPECT_EQ(cal->parentWidget(), &s.form);
    EXPECT_EQ(cal->size(), cal->sizeHint());
    EXPECT_GE(cal->height(), 120);
    // Nothing of it is cut by a parent.
    for (QWidget* w = cal; !w->isWindow(); w = w->parentWidget())
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->metaObject()->className();
    // Compared in global coordinates, since the calendar and the edit have different parents.
    EXPECT_EQ(cal->mapToGlobal(QPoint(0, 0)), e->mapToGlobal(QPoint(0, e->height())));
    EXPECT_EQ(cal->locale().language(), QLocale::Portuguese);
    // The month shown is December, so its Portuguese standalone name is expected.
    EXPECT_EQ(cal->locale().standaloneMonthName(cal->monthShown()), QStringLiteral("dezembro"));
    // A double click on a day still picks it.
    QTableView* view = dayGrid(cal);
    ASSERT_NE(view, nullptr);
    // A single click comes first, then the double click on the same cell, as a real user's double
    // click does.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellOf(cal, QDate(2025, 12, 20)));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellOf(cal, QDate(2025, 12, 20)));
    EXPECT_EQ(e->text(), QStringLiteral("20/12/2025"));
    EXPECT_FALSE(cal->isVisible());

    // Near the bottom of the window it opens above the edit.
    box->move(10, s.form.height() - 60);
    clickButton(e);
    QApplication::processEvents();
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->mapToGlobal(QPoint(0, cal->height())), e->mapToGlobal(QPoint(0, 0)));
    clickButton(e);
    EXPECT_FALSE(cal->isVisible());

    // Where the parent has room, it drops down on the parent again.
    e->setParent(&s.form);
    e->setGeometry(10, 10, 100, 22);
    e->show();
    clickButton(e);
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->parentWidget(), &s.form);
    EXPECT_EQ(cal->pos(), QPoint(10, 10 + e->height()));
}

// On a screen that scrolls, the calendar dropped near the area's lower edge is scrolled into view
// whole, the edit above it still in sight.
TEST(DateEditCalendar, ScrolledIntoViewInAScrollArea)
{
    QWidget janela;
    // A 320 by 220 window whose scroll area holds content 700 pixels tall.
    janela.resize(320, 220);
    auto* area = new QScrollArea(&janela);
    area->setGeometry(0, 0, 320, 220);
    area->setWidgetResizable(true);
    auto* passo = new QWidget;
    passo->setMinimumHeight(700);
    auto* e = new TVZDateEdit(passo);
    // At y=180 the edit is visible, but a calendar dropped under it would pass the viewport's
    // lower edge.
    e->setGeometry(10, 180, 100, 22);
    area->setWidget(passo);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QWidget* vista = area->viewport();
    // Precondition: the edit is fully in view before the calendar opens.
    ASSERT_TRUE(vista->rect().contains(QRect(e->mapTo(vista, QPoint(0, 0)), e->size())));
    clickButton(e);
    QApplication::processEvents();
    QCalendarWidget* cal = e->Calendar();
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->size(), cal->sizeHint());
    // After opening, the area must have scrolled so that both the whole calendar and the edit are
    // inside the viewport.
    EXPECT_TRUE(vista->rect().contains(QRect(cal->mapTo(vista, QPoint(0, 0)), cal->size())));
    EXPECT_TRUE(vista->rect().contains(QRect(e->mapTo(vista, QPoint(0, 0)), e->size())));
}

TEST(DateEditCalendar, DoubleClickOnADayPicksIt)
{
    Screen s;
    QCalendarWidget* cal = s.edit->Calendar();
    s.edit->setText(QStringLiteral("05/06/2024"));
    clickButton(s.edit);
    ASSERT_TRUE(cal->isVisible());
    QTableView* view = dayGrid(cal);
    ASSERT_NE(view, nullptr);

    // A single click only selects; Enter on the calendar does not pick either.
    const QPoint day20 = cellOf(cal, QDate(2024, 6, 20));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, day20);
    EXPECT_EQ(cal->selectedDate(), QDate(2024, 6, 20));
    // Return is sent to the grid and must not change the edit's text.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(s.edit->text(), QStringLiteral("05/06/2024"));
    EXPECT_TRUE(cal->isVisible());

    // Only the double click copies the day into the edit and closes the calendar.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, day20);
    EXPECT_EQ(s.edit->text(), QStringLiteral("20/06/2024"));
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(s.edit->Date(), QDateTime(QDate(2024, 6, 20), QTime(0, 0)));
}

TEST(DateEditCalendar, CalendarHidesOnEscClickHideAndLeaving)
{
    Screen s;
    QCalendarWidget* cal = s.edit->Calendar();

    clickButton(s.edit);
    ASSERT_TRUE(cal->isVisible());
    // Escape is sent to the edit, which keeps the focus while the calendar is open.
    QTest::keyClick(s.edit, Qt::Key_Escape);
    EXPECT_FALSE(cal->isVisible());

    clickButton(s.edit);
    ASSERT_TRUE(cal->isVisible());
    // A click on the text part of the edit, away from the button, closes the calendar.
    QTest::mouseClick(s.edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_FALSE(cal->isVisible());

    // Focus moving into the calendar keeps it; moving elsewhere hides it.
    clickButton(s.edit);
    // Focus on the calendar's day grid keeps the calendar open.
    dayGrid(cal)->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(cal->isVisible());
    // The focus goes back to the edit first, so the move to the other edit is a leave from the
    // date edit.
    s.edit->setFocus();
    s.other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(cal->isVisible());

    clickButton(s.edit);
    ASSERT_TRUE(cal->isVisible());
    // Hiding the edit also hides its calendar.
    s.edit->hide();
    EXPECT_FALSE(cal->isVisible());
}

TEST(DateEditCalendar, CalendarGoesWithTheEdit)
{
    QWidget parent;
    auto* e = new TVZDateEdit(&parent);
    // QPointer becomes null when its object is destroyed, so deleting the edit must also destroy
    // its calendar.
    QPointer<QCalendarWidget> cal = e->Calendar();
    ASSERT_FALSE(cal.isNull());
    delete e;
    EXPECT_TRUE(cal.isNull());
    // Destroyed together with the parent: no double delete.
    auto* e2 = new TVZDateEdit(&parent);
    QPointer<QCalendarWidget> cal2 = e2->Calendar();
    (void)e2;
    EXPECT_FALSE(cal2.isNull());
}

TEST(DateEditCalendar, EditGivenAParentLaterDropsTheCalendarThere)
{
    Screen s;
    // Created without a parent, then given one later.
    auto* late = new TVZDateEdit;
    {
        QWidget first;
        // The calendar follows the edit to its first parent.
        late->setParent(&first);
        EXPECT_EQ(late->Calendar()->parentWidget(), &first);
        // The edit is reparented before the first parent is destroyed, and the calendar moves with
        // it, so it survives.
        late->setParent(&s.form);
    } // the former parent goes; the calendar went with the edit
    ASSERT_NE(late->Calendar(), nullptr);
    EXPECT_EQ(late->Calendar()->parentWidget(), &s.form);
    late->move(50, 200);
    late->show();
    late->setText(QStringLiteral("01/03/2025"));
    clickButton(late);
    QCalendarWidget* cal = late->Calendar();
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(cal->parentWidget(), &s.form);
    // The edit is at (50,200), so the calendar is expected at x=50, right under the edit.
    EXPECT_EQ(cal->pos(), QPoint(50, 200 + late->height()));
    EXPECT_EQ(cal->selectedDate(), QDate(2025, 3, 1));
}
