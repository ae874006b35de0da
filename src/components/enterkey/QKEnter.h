#pragma once
// TQKEnter: application-wide keyboard rules for the controls whose class is in ClassList.
//  - Return moves on like Tab;
//  - numeric keypad + becomes F4 in an empty edit or a control that is not an edit;
//  - F4 opens the search button (TPesquisa) standing right beside the focused control;
//  - Return on a focused push button presses it;
//  - Tab leaves a memo as it leaves any other control;
//  - H / I / F fill a date edit with today / first / last day of the month;
//  - A / M / S in a date edit fill the two date edits of its group box with the year, month or
//    week range.
// It watches every event of the application as an application event filter (installed on
// creation, removed on destruction); filters installed earlier see the events after it, with the
// key as changed here.
#include <QDate>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

class QKeyEvent;
class QWidget;

namespace vz {

class TPesquisa;

class TQKEnter : public QObject {
    Q_OBJECT
public:
    // Receiver and event after the rules; setting Handled swallows the event.
    using TMessageEvent = std::function<void(QObject* Receiver, QEvent* Msg, bool& Handled)>;

    explicit TQKEnter(QObject* AOwner = nullptr);
    ~TQKEnter() override;

    // Class names the rules apply to, compared ignoring case (setting copies the list).
    QStringList ClassList() const { return FClassList; }
    void setClassList(const QStringList& list) { FClassList = list; }
    // Stored with the form; the rules apply whatever its value.
    bool Enabled() const { return FEnabled; }
    void setEnabled(bool value) { FEnabled = value; }
    // Called for every event after the component's own handling.
    TMessageEvent OnMessage;

    // Whether `name` equals an entry of ClassList, ignoring case.
    bool ClassListed(const QString& name) const;

    // The class name the rules see for a widget: the name set with SetControlClass, else the
    // name of the control this project uses in its place ("TEdit" for a QLineEdit, "TMaskEdit"
    // when it has an input mask, "TDateEdit" for TVZDateEdit, "TComboBox", "TCheckBox",
    // "TGroupBox", "TMemo", "TCurrencyEdit" for QDoubleSpinBox...), else the exact run-time class
    // name without its namespace ("TVZDBGrid", "TPesquisa", "TVZEdtDate"). Editors open inside
    // an item view are "TInplaceEdit".
    static QString ControlClassName(const QWidget* w);
    // Declares the class a widget stands for (a QLineEdit bound to a field as "TDBEdit", ...).
    static void SetControlClass(QWidget* w, const QString& className);

    // A widget with this property true keeps its Return and Enter (they choose there, as in the
    // search form's grid); the other rules still apply to it.
    static constexpr const char* KeepReturnProperty = "vzKeepReturn";

    // The class list of the main window's instance.
    static QStringList MenuClassList();
    // Creates the main window's instance "QKEnter1" (owned by `owner`): the rules for every window.
    static TQKEnter* Install(QObject* owner);

    // H: today, I: first, F: last day of the month of `today`; null date for other letters.
    static QDate LetterDate(QChar letter, const QDate& today);
    // M: the month, S: Monday to Sunday of the week, A: the year of `today`; null dates for
    // other letters.
    static std::pair<QDate, QDate> LetterRange(QChar letter, const QDate& today);

    // Today's date for the letters (the system date unless set).
    std::function<QDate()> Today;

    // The search button standing right beside `focused` (the one F4 opens), or nullptr: one
    // placed within a few pixels of its right edge, or the one a layout puts next to it.
    static TPesquisa* SearchBeside(QWidget* focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tab and Shift+Tab in a memo move the focus on instead of typing a tab character.
    static void LeaveMemoOnTab(QWidget* focused, QKeyEvent* e);
    // The rules on a key going down in the focused control; true when the event is consumed.
    bool AppMessageHook(QWidget* focused, QKeyEvent* e);
    void OpenSearchBeside(QWidget* focused);
    // Return or Enter on a focused push button clicks it; true when it did.
    static bool PressFocusedButton(QWidget* focused, QKeyEvent* e);
    void FillRange(QWidget* focused, QChar letter);

    QStringList FClassList;
    bool FEnabled = true;
};

} // namespace vz
