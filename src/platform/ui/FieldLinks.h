#pragma once
// Data-aware controls: each link shows a field of the dataset's current record in a widget and
// writes what the user changes back into it. The first change the user makes puts the dataset in
// edit state (an empty dataset inserts); the control follows scrolls, edits, cancels and posts.
// A refused change (conversion, validation, read-only) is reported through errorOccurred, or,
// when nothing listens to it, shown as the grids show theirs, with the focus kept on the control;
// a text that was typed stays for the user to correct. A silent abort (EAbort) reports nothing.
// A link is a child of its widget and goes with it.
#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

namespace vz::ui {

class FieldLink : public QObject, public vz::data::DataLink {
    Q_OBJECT
public:
    FieldLink(QWidget* widget, vz::data::DataSet* dataSet, const QString& fieldName);
    ~FieldLink() override;

    vz::data::DataSet* dataSet() const { return m_ds; }
    QString fieldName() const { return m_fieldName; }
    vz::data::Field* field() const; // nullptr while the dataset is closed or lacks the field
    // Control-level read-only (the field's and the dataset's own read-only also apply).
    void setReadOnly(bool b);
    bool readOnly() const { return m_readOnly; }
    bool canEdit() const;
    // Shows the field's current value again (drops a pending change).
    void refresh();
    // Writes what was typed and not yet written; false when it was refused (the refusal reported).
    bool commitPending();

signals:
    void errorOccurred(const QString& message);

protected:
    virtual void showValue() = 0;  // field -> control (called under the updating guard)
    virtual void writePending() {} // control -> field, for controls that keep a pending text
    virtual void applyState(bool editable) = 0;
    bool beginEdit(); // dataset into edit state; false when refused
    void report(const QString& message);
    // Runs a write into the field; on failure reports and shows the field again.
    template <class F>
    bool guardedWrite(F&& f);

    QPointer<QWidget> m_widget;
    bool m_updating = false;
    bool m_pending = false;

private:
    void activeChanged(vz::data::DataSet&) override { refresh(); }
    void dataSetChanged(vz::data::DataSet&) override { refresh(); }
    void dataSetScrolled(vz::data::DataSet&, int) override { refresh(); }
    void layoutChanged(vz::data::DataSet&) override { refresh(); }
    void editingChanged(vz::data::DataSet&) override;
    void recordChanged(vz::data::DataSet&, vz::data::Field* f) override;
    void updateRecord(vz::data::DataSet&) override;
    void dataSetDestroyed(vz::data::DataSet&) override;

    vz::data::DataSet* m_ds;
    QString m_fieldName;
    bool m_readOnly = false;

protected:
    bool m_writing = false;
    bool m_entering = false;
    bool m_reporting = false;
};

// Writes what was typed into the bound edits under `root` and not yet written (an action that
// reads the record runs it first). At the first refusal: the refusal is shown, the edit keeps the
// focus, and false.
bool WritePendingEdits(QWidget* root);

// A text edit: typing keeps the text pending; it is written on leaving the edit (editingFinished)
// and before the record is posted. Shows the display text, and the edit text while editing.
class LineEditLink : public FieldLink {
    Q_OBJECT
public:
    LineEditLink(QLineEdit* edit, vz::data::DataSet* dataSet, const QString& fieldName);

protected:
    void showValue() override;
    void writePending() override;
    void applyState(bool editable) override;

private:
    QLineEdit* edit() const;
};

// A date edit; a Null date shows empty (the edit's minimum date). Written at once.
class DateEditLink : public FieldLink {
    Q_OBJECT
public:
    DateEditLink(QDateEdit* edit, vz::data::DataSet* dataSet, const QString& fieldName);

protected:
    void showValue() override;
    void applyState(bool editable) override;

private:
    QDateEdit* edit() const;
};

// A check box storing fixed texts ("S"/"N"); a Boolean field stores true/false. Written at once.
class CheckBoxLink : public FieldLink {
    Q_OBJECT
public:
    CheckBoxLink(QCheckBox* box, vz::data::DataSet* dataSet, const QString& fieldName,
                 const QString& checked = QStringLiteral("S"),
                 const QString& unchecked = QStringLiteral("N"));

protected:
    void showValue() override;
    void applyState(bool editable) override;

private:
    QCheckBox* box() const;
    QString m_checked, m_unchecked;
};

// A radio group: the button with id i stores values[i]; a value matching no button checks none.
class RadioGroupLink : public FieldLink {
    Q_OBJECT
public:
    RadioGroupLink(QWidget* groupBox, QButtonGroup* group, vz::data::DataSet* dataSet,
                   const QString& fieldName, const QStringList& values);

protected:
    void showValue() override;
    void applyState(bool editable) override;

private:
    QPointer<QButtonGroup> m_group;
    QStringList m_values;
};

// A lookup combo: the items are the rows of a list dataset (text of listField, key of keyField);
// choosing one stores its key in the field; the item whose key equals the field shows.
class LookupComboLink : public FieldLink {
    Q_OBJECT
public:
    LookupComboLink(QComboBox* combo, vz::data::DataSet* dataSet, const QString& fieldName,
                    vz::data::DataSet* listDataSet, const QString& keyField, const QString& listField);
    ~LookupComboLink() override;

    // Rebuilds the items from the list dataset.
    void reloadList();
    const std::vector<Value>& keys() const { return m_keys; }

protected:
    void showValue() override;
    void applyState(bool editable) override;

private:
    struct ListLink;
    QComboBox* combo() const;
    vz::data::DataSet* m_list;
    QString m_keyField, m_listField;
    std::vector<Value> m_keys;
    std::unique_ptr<ListLink> m_listLink;
};

} // namespace vz::ui
