#pragma once
// TVZDateEdit: a one-line edit for a date typed as dd/mm/yyyy in overwrite mode, with a small
// calendar button inside its right end that drops a month calendar below it.
#include <QCalendarWidget>
#include <QDateTime>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>

class QToolButton;

namespace vz {

class TVZDateEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ValidaData READ ValidaData WRITE SetValidaData)
    Q_PROPERTY(QDateTime Date READ Date WRITE SetDate)
public:
    static constexpr int ButtonWidth = 18;
    // The text of an edit whose digits were all blanked.
    static inline const QString EmptyMask = QStringLiteral("  /  /    ");

    explicit TVZDateEdit(QWidget* parent = nullptr);
    ~TVZDateEdit() override;

    // Check the text when the focus leaves (false after construction).
    bool ValidaData() const { return FValidaData; }
    void SetValidaData(bool value) { FValidaData = value; }

    // The text as a date (midnight), or the current date and time when the text is not a date.
    QDateTime Date() const;
    // Stores the value and shows it as dd/mm/yyyy.
    void SetDate(const QDateTime& value);
    void SetDate(const QDate& value) { SetDate(QDateTime(value, QTime(0, 0))); }
    // True when no digit was typed (a blank date).
    bool SemData() const;
    // False, with the refusal shown (naming the edit as the user reads it, `rotulo` where no label
    // names it) and the focus on the edit, when the text is neither blank nor a date.
    bool ConfereDigitada(const QString& rotulo = QString());
    // What ConfereDigitada lets through (a blank text or a date), without showing anything.
    bool DigitadaConfere() const;
    // The refusal ConfereDigitada shows for the text as it stands.
    QString RecusaDigitada(const QString& rotulo = QString()) const;
    // The value last written through SetDate (date zero after construction).
    QDateTime StoredDate() const { return FDate; }

    // Keeps typed text clear of the button (right margin = button width + 2).
    void SetEditRect();

    // The calendar button and the drop-down month calendar (owned by the edit; the calendar
    // is placed on the edit's parent).
    QToolButton* Button() const { return oBtn; }
    QCalendarWidget* Calendar() const { return oCalendar; }

    // Toggles the calendar under the edit (what the button's click does).
    void CalendarButtonClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    // One typed character through the overwrite rules ('\b' is backspace).
    void FilterDateKey(QChar key);
    // Replaces the character at `pos` (appends at the end) and leaves the caret after it.
    void overwriteAt(int pos, QChar c);
    int caret() const;
    void placeButton();
    void hideCalendar();
    void calendarActivated(const QDate& date);
    QString ownerCaption() const;

    QToolButton* oBtn = nullptr;
    QPointer<QCalendarWidget> oCalendar;
    bool FValidaData = false;
    QDateTime FDate;
    QPoint m_lastButtonPress{-1, -1}; // pointer position, in the edit, of the button's last press
    bool m_calendarDblClick = false;
};

} // namespace vz
