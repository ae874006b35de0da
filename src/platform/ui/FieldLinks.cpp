/*
 * Binds form widgets to one field of a DataSet: each FieldLink registers itself as a data link,
 * and refresh() shows the field through the subclass's showValue() and enables or locks the widget
 * through applyState(canEdit()). Line edits hold typed text as pending until editingFinished,
 * WritePendingEdits or the dataset's updateRecord writes it with writePending(); date, check,
 * radio and combo links write each change at once through guardedWrite(). The flags m_updating,
 * m_entering, m_writing, m_pending and m_reporting stop the link's own widget changes and the
 * dataset's echoes from being taken for user edits. LookupComboLink also watches a second dataset
 * whose rows fill the combo.
 */
#include "FieldLinks.h"

#include "EditGuards.h"
#include "platform/data/FieldText.h"

#include "platform/text/Exceptions.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

namespace vz::ui {

using vz::data::DataSet;
using vz::data::DataSetState;
using vz::data::Field;
using vz::data::FieldType;

namespace {
// A null dataset counts as not editing; only the edit and insert states do.
bool isEditing(const DataSet* ds)
{
    return ds && (ds->state() == DataSetState::dsEdit || ds->state() == DataSetState::dsInsert);
}

// Shows the edit text while the line edit has the focus, the display text otherwise.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QObject* parent, std::function<void()> onFocus)
        : QObject(parent), m_onFocus(std::move(onFocus))
    {}
    // Always returns false, so the focus event still reaches the edit; the callback runs on both
    // gaining and losing the focus.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) m_onFocus();
        return false;
    }

private:
    std::function<void()> m_onFocus;
};
} // namespace

// --- FieldLink --------------------------------------------------------------------------------------------
FieldLink::FieldLink(QWidget* widget, DataSet* dataSet, const QString& fieldName)
    : QObject(widget), m_widget(widget), m_ds(dataSet), m_fieldName(fieldName)
{
    // From here on the dataset calls editingChanged, recordChanged, updateRecord and
    // dataSetDestroyed on this link.
    if (m_ds) m_ds->addDataLink(this);
}

FieldLink::~FieldLink() = default;

Field* FieldLink::field() const
{
    // Null when there is no dataset, it is closed, or the name is not found; every caller checks
    // for it.
    return (m_ds && m_ds->active()) ? m_ds->findField(m_fieldName) : nullptr;
}

void FieldLink::setReadOnly(bool b)
{
    m_readOnly = b;
    refresh();
}

bool FieldLink::canEdit() const
{
    const Field* f = field();
    return f && !m_readOnly && m_ds->canModify() && !f->readOnly();
}

void FieldLink::refresh()
{
    // Skipped while edit() or a write runs, because the dataset's notifications from them would
    // overwrite the text being typed or written. Any pending typed text is discarded, and
    // m_updating marks the widget signals raised by showValue as not the user's.
    if (m_entering || m_writing || !m_widget) return;
    m_pending = false;
    m_updating = true;
    showValue();
    applyState(canEdit());
    m_updating = false;
}

void FieldLink::report(const QString& message)
{
    // A connected receiver takes the message instead of the error box.
    if (receivers(SIGNAL(errorOccurred(QString))) > 0) {
        emit errorOccurred(message);
        return;
    }
    // While the refusal is on screen the edit loses the focus, which must not refuse it again.
    m_reporting = true;
    ShowRefusal(m_widget, message);
    m_reporting = false;
}

bool FieldLink::commitPending()
{
    if (!m_pending) return true;
    // With the box open, losing the focus fires editingFinished again; returning false keeps the
    // text without a second box.
    if (m_reporting) return false;
    m_writing = true;
    try {
        writePending();
        m_writing = false;
    } catch (const EAbort&) {
        m_writing = false;
        refresh();
        return false;
    } catch (const Exception& e) {
        m_writing = false;
        // m_pending stays true, so a later commit tries the same text again.
        report(e.message()); // the text stays for the user to correct
        return false;
    }
    refresh();
    return true;
}

bool WritePendingEdits(QWidget* root)
{
    if (!root) return true;
    // Stops at the first link that cannot write, leaving the later links pending.
    for (FieldLink* link : root->findChildren<FieldLink*>())
        if (!link->commitPending()) return false;
    return true;
}

bool FieldLink::beginEdit()
{
    if (!canEdit()) return false;
    if (isEditing(m_ds)) return true;
    // Keeps refresh from running on the notifications edit() sends.
    m_entering = true;
    try {
        m_ds->edit();
    } catch (const EAbort&) {
        m_entering = false;
        return false;
    } catch (const Exception& e) {
        m_entering = false;
        report(e.message());
        return false;
    }
    m_entering = false;
    return true;
}

// Unlike commitPending, a refused write is followed by refresh, so the widget shows the field's
// value again instead of the rejected choice.
template <class F>
bool FieldLink::guardedWrite(F&& f)
{
    m_writing = true;
    try {
        f();
    } catch (const EAbort&) {
        m_writing = false;
        refresh();
        return false;
    } catch (const Exception& e) {
        m_writing = false;
        report(e.message());
        refresh();
        return false;
    }
    m_writing = false;
    return true;
}

void FieldLink::editingChanged(DataSet&)
{
    // The first keystroke puts the dataset into edit; refreshing then would wipe the text being
    // typed.
    if (m_pending && isEditing(m_ds)) return; // the user's own change started the edit
    refresh();
}

void FieldLink::recordChanged(DataSet&, Field* f)
{
    // A null field means the whole record changed; echoes of this link's own write are ignored.
    if (m_writing) return;
    if (!f || f == field()) refresh();
}

void FieldLink::updateRecord(DataSet&)
{
    // Called as the record is posted: the typed text is written first, and a conversion error
    // propagates with m_pending still set.
    if (!m_pending) return;
    m_writing = true;
    try {
        writePending();
    } catch (...) {
        m_writing = false;
        throw; // the post stops with the conversion error
    }
    m_writing = false;
}

void FieldLink::dataSetDestroyed(DataSet&)
{
    // field() now returns null, so refresh clears the widget and locks it.
    m_ds = nullptr;
    refresh();
}

// --- LineEditLink ---------------------------------------------------------------------------------------------
LineEditLink::LineEditLink(QLineEdit* edit, DataSet* dataSet, const QString& fieldName)
    : FieldLink(edit, dataSet, fieldName)
{
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (m_updating) return;
        // Marked pending before beginEdit, so editingChanged does not wipe it; if the dataset
        // cannot edit, refresh restores the field's text and drops the pending flag.
        m_pending = true;
        if (!beginEdit()) refresh();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] { commitPending(); });
    // Swaps between edit text and display text on focus changes, unless typed text is still
    // pending.
    edit->installEventFilter(new FocusWatcher(this, [this] {
        if (!m_pending) refresh();
    }));
    refresh();
}

QLineEdit* LineEditLink::edit() const
{
    return static_cast<QLineEdit*>(m_widget.data());
}

void LineEditLink::showValue()
{
    QLineEdit* e = edit();
    const Field* f = field();
    if (!f) {
        e->clear();
        return;
    }
    // A string field of size 40 allows 40 characters; other types and unsized strings use 32767.
    e->setMaxLength(vz::data::isStringType(f->dataType()) && f->size() > 0 ? f->size() : 32767);
    // The edit text only while the user can change it with the focus here; otherwise the display
    // text.
    e->setText(e->hasFocus() && canEdit() ? f->text() : f->displayText());
    e->setModified(false);
}

void LineEditLink::writePending()
{
    Field* f = field();
    if (!f || !m_pending) return;
    // If the dataset will not enter edit, the text stays pending.
    if (!isEditing(dataSet()) && !beginEdit()) return;
    // Conversion errors name the control as the user sees it, with the field's display label as
    // fallback.
    vz::data::setFieldTextAs(*f, edit()->text(), LabelShown(edit(), f->displayLabel()));
    m_pending = false;
}

void LineEditLink::applyState(bool editable)
{
    edit()->setReadOnly(!editable);
}

// --- DateEditLink -----------------------------------------------------------------------------------------------
DateEditLink::DateEditLink(QDateEdit* edit, DataSet* dataSet, const QString& fieldName)
    : FieldLink(edit, dataSet, fieldName)
{
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The minimum date stands for an empty field: with the special value text it shows blank.
    edit->setMinimumDate(QDate(1800, 1, 1));
    edit->setSpecialValueText(QStringLiteral(" "));
    connect(edit, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (m_updating) return;
        if (!beginEdit()) {
            refresh();
            return;
        }
        guardedWrite([&] {
            Field* f = field();
            if (!f) return;
            // Choosing the minimum date clears the field instead of storing it.
            if (d == this->edit()->minimumDate()) f->clear();
            else f->setValue(Value(d));
        });
    });
    refresh();
}

QDateEdit* DateEditLink::edit() const
{
    return static_cast<QDateEdit*>(m_widget.data());
}

void DateEditLink::showValue()
{
    const Field* f = field();
    // A null field is shown as the blank minimum date.
    if (!f || f->isNull()) edit()->setDate(edit()->minimumDate());
    else edit()->setDate(f->asDate());
}

void DateEditLink::applyState(bool editable)
{
    edit()->setReadOnly(!editable);
}

// --- CheckBoxLink -------------------------------------------------------------------------------------------------
CheckBoxLink::CheckBoxLink(QCheckBox* box, DataSet* dataSet, const QString& fieldName, const QString& checked,
                           const QString& unchecked)
    : FieldLink(box, dataSet, fieldName), m_checked(checked), m_unchecked(unchecked)
{
    connect(box, &QCheckBox::clicked, this, [this](bool on) {
        if (m_updating) return;
        if (!beginEdit()) {
            refresh();
            return;
        }
        guardedWrite([&] {
            Field* f = field();
            if (!f) return;
            // Boolean fields take the bool; other types store m_checked or m_unchecked as text.
            if (f->dataType() == FieldType::ftBoolean) f->setAsBoolean(on);
            else f->setAsString(on ? m_checked : m_unchecked);
        });
    });
    refresh();
}

QCheckBox* CheckBoxLink::box() const
{
    return static_cast<QCheckBox*>(m_widget.data());
}

void CheckBoxLink::showValue()
{
    const Field* f = field();
    bool on = false;
    // A null value, or text other than m_checked, shows unchecked.
    if (f && !f->isNull())
        on = f->dataType() == FieldType::ftBoolean ? f->asBoolean() : f->asString() == m_checked;
    box()->setChecked(on);
}

void CheckBoxLink::applyState(bool editable)
{
    box()->setEnabled(editable);
}

// --- RadioGroupLink -----------------------------------------------------------------------------------------------
RadioGroupLink::RadioGroupLink(QWidget* groupBox, QButtonGroup* group, DataSet* dataSet,
                               const QString& fieldName, const QStringList& values)
    : FieldLink(groupBox, dataSet, fieldName), m_group(group), m_values(values)
{
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        // Button ids index m_values, so each button's id must be its value's position.
        if (m_updating || id < 0 || id >= m_values.size()) return;
        if (!beginEdit()) {
            refresh();
            return;
        }
        guardedWrite([&] {
            if (Field* f = field()) f->setAsString(m_values[id]);
        });
    });
    refresh();
}

void RadioGroupLink::showValue()
{
    if (!m_group) return;
    const Field* f = field();
    const int idx = f ? int(m_values.indexOf(f->asString())) : -1;
    // button() looks up by id, the same id-to-index rule as the click handler.
    if (QAbstractButton* b = idx >= 0 ? m_group->button(idx) : nullptr) {
        b->setChecked(true);
        return;
    }
    const bool exclusive = m_group->exclusive();
    // An exclusive group refuses to uncheck its last checked button, so exclusivity is lifted
    // while all are cleared.
    m_group->setExclusive(false);
    for (QAbstractButton* b2 : m_group->buttons()) b2->setChecked(false);
    m_group->setExclusive(exclusive);
}

void RadioGroupLink::applyState(bool editable)
{
    if (!m_group) return;
    for (QAbstractButton* b : m_group->buttons()) b->setEnabled(editable);
}

// --- LookupComboLink -----------------------------------------------------------------------------------------------
struct LookupComboLink::ListLink : vz::data::DataLink {
    explicit ListLink(LookupComboLink* o) : owner(o) {}
    LookupComboLink* owner;
    void activeChanged(DataSet&) override { owner->reloadList(); }
    void dataSetChanged(DataSet&) override { owner->reloadList(); }
    void rowInserted(DataSet& ds, int row) override
    {
        // The dataset's unposted insert row does not change the list.
        if (ds.displayBookmark(row) != DataSet::kPendingRecord) owner->reloadList();
    }
    void rowRemoved(DataSet&, int) override { owner->reloadList(); }
    void rowChanged(DataSet& ds, int row) override
    {
        if (ds.displayBookmark(row) != DataSet::kPendingRecord) owner->reloadList();
    }
    void layoutChanged(DataSet&) override { owner->reloadList(); }
    void dataSetDestroyed(DataSet&) override
    {
        // The list is gone: reloadList then leaves the combo empty.
        owner->m_list = nullptr;
        owner->reloadList();
    }
};

LookupComboLink::LookupComboLink(QComboBox* combo, DataSet* dataSet, const QString& fieldName,
                                 DataSet* listDataSet, const QString& keyField, const QString& listField)
    : FieldLink(combo, dataSet, fieldName), m_list(listDataSet), m_keyField(keyField), m_listField(listField),
      m_listLink(std::make_unique<ListLink>(this))
{
    combo->setEditable(false);
    if (m_list) m_list->addDataLink(m_listLink.get());
    connect(combo, &QComboBox::activated, this, [this](int i) {
        // m_keys holds one key per combo item, in the same order.
        if (m_updating || i < 0 || i >= int(m_keys.size())) return;
        if (!beginEdit()) {
            refresh();
            return;
        }
        // The key is copied before the write, whose notifications may rebuild m_keys.
        const Value key = m_keys[std::size_t(i)];
        guardedWrite([&] {
            if (Field* f = field()) f->setValue(key);
        });
    });
    reloadList();
}

LookupComboLink::~LookupComboLink() = default;

QComboBox* LookupComboLink::combo() const
{
    return static_cast<QComboBox*>(m_widget.data());
}

void LookupComboLink::reloadList()
{
    if (!m_widget) return;
    // The previous flag is restored rather than cleared, so a reload nested in an update does not
    // end it early.
    const bool was = m_updating;
    m_updating = true;
    combo()->clear();
    m_keys.clear();
    if (m_list && m_list->active()) {
        const int ki = m_list->fieldIndex(m_keyField), li = m_list->fieldIndex(m_listField);
        if (ki >= 0 && li >= 0) {
            const int n = m_list->displayRowCount();
            for (int r = 0; r < n; ++r) {
                const vz::data::Bookmark b = m_list->displayBookmark(r);
                // Skipped rows keep items and m_keys aligned without the pending record.
                if (b == DataSet::kPendingRecord) continue;
                m_keys.push_back(m_list->valueAt(b, ki));
                combo()->addItem(m_list->textAt(b, li));
            }
        }
    }
    m_updating = was;
    // Re-selects the field's value among the new items.
    refresh();
}

void LookupComboLink::showValue()
{
    const Field* f = field();
    int idx = -1;
    if (f && !f->isNull()) {
        const Value v = f->value();
        for (std::size_t k = 0; k < m_keys.size() && idx < 0; ++k) {
            const Value& key = m_keys[k];
            // Null keys never match; a string on either side compares as text, so a numeric key 5
            // matches the field text "5".
            if (key.isNull()) continue;
            const bool same = (key.type() == ValueType::String || v.type() == ValueType::String)
                                  ? key.toString() == v.toString()
                                  : Value::compare(key, v) == 0;
            if (same) idx = int(k);
        }
    }
    // -1 leaves no item selected when the value is null or not in the list.
    combo()->setCurrentIndex(idx);
}

void LookupComboLink::applyState(bool editable)
{
    combo()->setEnabled(editable);
}

} // namespace vz::ui
