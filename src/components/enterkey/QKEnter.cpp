#include "QKEnter.h"

#include "components/search/Pesquisa.h"
#include "platform/text/DelphiConv.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace vz {

namespace {

const char* const ClassProperty = "vzControlClass";

// The window the focused control belongs to: its MDI child or its top-level window.
QWidget* formOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (p->isWindow()) return p;
        if (qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
    }
    return w;
}

bool insideItemView(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
        if (p->isWindow()) break;
    }
    return false;
}

QString parentName(const QWidget* w)
{
    return w->parentWidget() ? w->parentWidget()->objectName() : QString();
}

// Controls derived from the edit base class (masked, numeric and date edits included).
bool isEdit(const QWidget* w, QString* text)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        *text = e->text();
        return true;
    }
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        *text = s->text();
        return true;
    }
    return false;
}

// The item of `layout` (searched through nested layouts) holding `w`: its layout and index.
std::pair<QLayout*, int> layoutItemOf(QLayout* layout, const QWidget* w)
{
    if (!layout) return {nullptr, -1};
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return {layout, i};
        if (auto found = layoutItemOf(item->layout(), w); found.first) return found;
    }
    return {nullptr, -1};
}

// A layout places `button` right after `edit` on the same line (the next widget of a horizontal
// box, or the next cell of a grid row), whatever spacing the style puts between them.
bool layoutNeighbours(const QWidget* edit, const QWidget* button)
{
    if (!edit->parentWidget() || edit->parentWidget() != button->parentWidget()) return false;
    const auto [layout, index] = layoutItemOf(edit->parentWidget()->layout(), edit);
    if (!layout) return false;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
        const int b = grid->indexOf(button);
        if (b < 0) return false;
        int bRow = 0, bCol = 0, bRowSpan = 0, bColSpan = 0;
        grid->getItemPosition(b, &bRow, &bCol, &bRowSpan, &bColSpan);
        return bRow == row && bCol == col + colSpan;
    }
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (!box || box->direction() != QBoxLayout::LeftToRight) return false;
    // Spacing and stretch items between them do not count; a hidden widget does not either.
    for (int i = index + 1; i < box->count(); ++i) {
        QWidget* next = box->itemAt(i)->widget();
        if (next == button) return true;
        if (next && !next->isHidden()) return false;
        if (box->itemAt(i)->layout()) return false;
    }
    return false;
}

// A dialog where Enter means "accept": one of Qt's own (file, message, input, colour, font,
// print...), or one with a default button. The rules stay out of it.
bool enterAceita(const QWidget* focused)
{
    const QWidget* janela = focused->window();
    const auto* dialogo = qobject_cast<const QDialog*>(janela);
    if (!dialogo) return false;
    static const char* const proprios[] = {
        "QFileDialog",      "QMessageBox",         "QInputDialog",  "QColorDialog",
        "QFontDialog",      "QProgressDialog",     "QErrorMessage", "QAbstractPrintDialog",
        "QPageSetupDialog", "QPrintPreviewDialog", "QWizard"};
    for (const char* c : proprios)
        if (dialogo->inherits(c)) return true;
    const QList<QPushButton*> botoes = dialogo->findChildren<QPushButton*>();
    return std::any_of(botoes.cbegin(), botoes.cend(), [](const QPushButton* b) { return b->isDefault(); });
}

bool isLetter(int key, char c)
{
    return key == Qt::Key_A + (c - 'A');
}

// Replaces the text as typed input, so that an edit bound to a field takes the value as the
// user's (a plain setText would be shown but never written to the field).
void fillText(QLineEdit* edit, const QString& text)
{
    if (edit->text() == text) return;
    edit->selectAll();
    edit->insert(text);
}

} // namespace

TQKEnter::TQKEnter(QObject* AOwner) : QObject(AOwner)
{
    if (qApp) qApp->installEventFilter(this);
}

TQKEnter::~TQKEnter()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool TQKEnter::ClassListed(const QString& name) const
{
    return FClassList.contains(name, Qt::CaseInsensitive);
}

QString TQKEnter::ControlClassName(const QWidget* w)
{
    if (!w) return QString();
    const QString declared = w->property(ClassProperty).toString();
    if (!declared.isEmpty()) return declared;
    QString name = QString::fromLatin1(w->metaObject()->className());
    const int ns = name.lastIndexOf(QLatin1String("::"));
    if (ns >= 0) name = name.mid(ns + 2);
    if (!name.startsWith(QLatin1Char('Q'))) {
        // The project's own controls; the date edit stands for the component pack's one.
        if (name == QLatin1String("TVZDateEdit")) return QStringLiteral("TDateEdit");
        return name;
    }
    if (insideItemView(w)) return QStringLiteral("TInplaceEdit");
    if (name == QLatin1String("QLineEdit")) {
        return static_cast<const QLineEdit*>(w)->inputMask().isEmpty() ? QStringLiteral("TEdit")
                                                                       : QStringLiteral("TMaskEdit");
    }
    static const QHash<QString, QString> qtNames = {
        {QStringLiteral("QComboBox"), QStringLiteral("TComboBox")},
        {QStringLiteral("QCheckBox"), QStringLiteral("TCheckBox")},
        {QStringLiteral("QRadioButton"), QStringLiteral("TRadioButton")},
        {QStringLiteral("QGroupBox"), QStringLiteral("TGroupBox")},
        {QStringLiteral("QPlainTextEdit"), QStringLiteral("TMemo")},
        {QStringLiteral("QTextEdit"), QStringLiteral("TMemo")},
        {QStringLiteral("QDoubleSpinBox"), QStringLiteral("TCurrencyEdit")},
        {QStringLiteral("QSpinBox"), QStringLiteral("TSpinEdit")},
        {QStringLiteral("QPushButton"), QStringLiteral("TButton")},
        {QStringLiteral("QToolButton"), QStringLiteral("TSpeedButton")},
        {QStringLiteral("QListWidget"), QStringLiteral("TListBox")},
        {QStringLiteral("QListView"), QStringLiteral("TListBox")},
        {QStringLiteral("QTableWidget"), QStringLiteral("TStringGrid")},
        {QStringLiteral("QTableView"), QStringLiteral("TStringGrid")},
    };
    return qtNames.value(name, name);
}

void TQKEnter::SetControlClass(QWidget* w, const QString& className)
{
    if (w) w->setProperty(ClassProperty, className);
}

QStringList TQKEnter::MenuClassList()
{
    return {QStringLiteral("TMaskEdit"),
            QStringLiteral("TEdit"),
            QStringLiteral("TDBEdit"),
            QStringLiteral("TDBCheckBox"),
            QStringLiteral("TTabbedNoteBook"),
            QStringLiteral("TDBCheckDocEdit"),
            QStringLiteral("TQKDBExtEdit"),
            QStringLiteral("TDBDateEdit"),
            QStringLiteral("TDateEdit"),
            QStringLiteral("TCurrencyEdit"),
            QStringLiteral("TComboBox"),
            QStringLiteral("TCheckBox"),
            QStringLiteral("TDBGrid"),
            QStringLiteral("TLabeledEdit"),
            QStringLiteral("TGrid"),
            QStringLiteral("TDBGrid"),
            QStringLiteral("TDBLookupComboBox"),
            QStringLiteral("TWWDBLookupCombo"),
            QStringLiteral("TDBComboBox"),
            QStringLiteral("TVZEditGridPesquisa"),
            QStringLiteral("TVZDBGrid")};
}

TQKEnter* TQKEnter::Install(QObject* owner)
{
    auto* k = new TQKEnter(owner);
    k->setObjectName(QStringLiteral("QKEnter1"));
    k->setClassList(MenuClassList());
    k->setEnabled(true);
    return k;
}

QDate TQKEnter::LetterDate(QChar letter, const QDate& today)
{
    switch (letter.toUpper().unicode()) {
    case 'H': return today;
    case 'I': return QDate(today.year(), today.month(), 1);
    case 'F': return QDate(today.year(), today.month(), today.daysInMonth());
    default: return QDate();
    }
}

std::pair<QDate, QDate> TQKEnter::LetterRange(QChar letter, const QDate& today)
{
    switch (letter.toUpper().unicode()) {
    case 'M':
        return {QDate(today.year(), today.month(), 1),
                QDate(today.year(), today.month(), today.daysInMonth())};
    case 'S': {
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case 'A': return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    default: return {QDate(), QDate()};
    }
}

bool TQKEnter::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    if (event->type() == QEvent::KeyPress) {
        // A key event also reaches the parents of a control that ignores it: the rules look at
        // it once, in the focused control.
        QWidget* focused = QApplication::focusWidget();
        if (focused && watched == focused) {
            LeaveMemoOnTab(focused, static_cast<QKeyEvent*>(event));
            handled = AppMessageHook(focused, static_cast<QKeyEvent*>(event));
        }
    }
    if (!handled && OnMessage) OnMessage(watched, event, handled);
    return handled;
}

void TQKEnter::LeaveMemoOnTab(QWidget* focused, QKeyEvent* e)
{
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (!tab || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return;
    // Tab leaves a memo as it leaves every other control; the memo then lets the key go by.
    if (auto* m = qobject_cast<QPlainTextEdit*>(focused)) m->setTabChangesFocus(true);
    else if (auto* t = qobject_cast<QTextEdit*>(focused)) t->setTabChangesFocus(true);
}

bool TQKEnter::AppMessageHook(QWidget* focused, QKeyEvent* e)
{
    if (enterAceita(focused)) return false;
    // A control whose Return chooses (the search form's grid) keeps it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        focused->property(KeepReturnProperty).toBool())
        return false;
    const QString cls = ControlClassName(focused);
    if (!ClassListed(cls)) return PressFocusedButton(focused, e);

    int key = e->key();
    Qt::KeyboardModifiers mods = e->modifiers();

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = Qt::Key_Tab;
        mods &= ~Qt::KeypadModifier;
    } else if (key == Qt::Key_Plus && (mods & Qt::KeypadModifier)) {
        QString text;
        if (!isEdit(focused, &text) || text.isEmpty()) {
            key = Qt::Key_F4;
            mods &= ~Qt::KeypadModifier;
        }
    }

    if (key != e->key()) {
        // The changed key goes on in place of the original one, through every filter.
        QKeyEvent changed(QEvent::KeyPress, key, mods, key == Qt::Key_Tab ? QStringLiteral("\t") : QString(),
                          e->isAutoRepeat());
        QApplication::sendEvent(focused, &changed);
        return true;
    }

    if (key == Qt::Key_F4) {
        QPointer<QWidget> guard(focused);
        OpenSearchBeside(focused);
        return !guard; // the F4 itself goes on to the control
    }

    // Ctrl+A and the like keep their editing meaning; only the bare letters fill dates.
    if (mods & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
    const bool dateEdit = cls.compare(QLatin1String("TDateEdit"), Qt::CaseInsensitive) == 0;
    const bool dbDateEdit = cls.compare(QLatin1String("TDBDateEdit"), Qt::CaseInsensitive) == 0;
    auto* edit = qobject_cast<QLineEdit*>(focused);
    if ((dateEdit || dbDateEdit) && (isLetter(key, 'H') || isLetter(key, 'I') || isLetter(key, 'F'))) {
        const QDate d = LetterDate(QChar(key), Today ? Today() : QDate::currentDate());
        if (edit) fillText(edit, text::dateToStr(d));
        return true;
    }
    if (dateEdit && (isLetter(key, 'A') || isLetter(key, 'M') || isLetter(key, 'S'))) {
        FillRange(focused, QChar(key));
        return true;
    }
    return false;
}

bool TQKEnter::PressFocusedButton(QWidget* focused, QKeyEvent* e)
{
    // Enter on a focused push button presses it, as Space does (Qt leaves it to dialogs' default
    // buttons only).
    auto* button = qobject_cast<QPushButton*>(focused);
    if (!button || !button->isEnabled() || (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter))
        return false;
    if (e->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) return false;
    button->click();
    return true;
}

TPesquisa* TQKEnter::SearchBeside(QWidget* focused)
{
    QWidget* form = formOf(focused);
    const QString parent = parentName(focused);
    const int right = focused->x() + focused->width();
    TPesquisa* found = nullptr;
    for (TPesquisa* b : form->findChildren<TPesquisa*>()) {
        if (ControlClassName(b) != QLatin1String("TPesquisa") || parentName(b) != parent) continue;
        const bool placedBeside =
            qAbs(b->y() - focused->y()) < 3 && b->x() - right < 5 && b->x() + b->width() - right > 5;
        if (placedBeside || layoutNeighbours(focused, b)) found = b;
    }
    return found;
}

void TQKEnter::OpenSearchBeside(QWidget* focused)
{
    if (TPesquisa* found = SearchBeside(focused)) found->AbrePesquisa();
}

void TQKEnter::FillRange(QWidget* focused, QChar letter)
{
    QWidget* box = focused->parentWidget();
    if (!box || ControlClassName(box) != QLatin1String("TGroupBox")) return;
    QList<QLineEdit*> edits;
    for (QWidget* w : formOf(focused)->findChildren<QWidget*>()) {
        if (ControlClassName(w) == QLatin1String("TDateEdit") && parentName(w) == box->objectName()) {
            if (auto* e = qobject_cast<QLineEdit*>(w)) edits << e;
        }
    }
    if (edits.size() != 2 || !edits.contains(focused)) return;
    QLineEdit* self = static_cast<QLineEdit*>(focused);
    QLineEdit* other = edits[0] == self ? edits[1] : edits[0];
    // The one further left starts the range; with the same left, the other one does.
    QLineEdit* start = self->x() < other->x() ? self : other;
    QLineEdit* end = start == self ? other : self;
    const auto [first, last] = LetterRange(letter, Today ? Today() : QDate::currentDate());
    fillText(start, text::dateToStr(first));
    fillText(end, text::dateToStr(last));
}

} // namespace vz
