#pragma once
// The in-memory dataset every query, table and memory table stands on: rows kept in a store
// that clones share, a view (filter + order) per dataset, a cursor, edit states and events.
#include "Field.h"
#include "Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vz::data {

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
enum FilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
enum IndexOption : unsigned { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };

struct IndexDef {
    QString name;
    QString fields;         // "A;B"
    QString descFields;     // fields of `fields` sorted descending
    QString caseInsFields;  // fields compared ignoring case
    unsigned options = 0;
};

// Stable identity of a row inside its store; 0 is no bookmark.
using Bookmark = quint64;

class RecordStore;   // shared rows (DataSet.cpp)
class DataSet;

// Observer of a dataset (grids, models, data-aware edits). Called synchronously.
class DataLink {
public:
    virtual ~DataLink();
    virtual void activeChanged(DataSet&) {}
    virtual void dataSetChanged(DataSet&) {}                // rows, filter or order changed: re-read all
    virtual void dataSetScrolled(DataSet&, int /*distance*/) {}
    virtual void recordChanged(DataSet&, Field* /*nullptr: whole record*/) {}
    virtual void editingChanged(DataSet&) {}                // state entered/left edit or insert
    virtual void rowInserted(DataSet&, int /*viewRow (0-based)*/) {}
    virtual void rowRemoved(DataSet&, int /*viewRow*/) {}
    virtual void layoutChanged(DataSet&) {}                 // fields added/removed
    virtual void controlsEnabled(DataSet&) {}               // after the last EnableControls
};

class DataSet {
public:
    using NotifyEvent = std::function<void(DataSet&)>;
    using FilterEvent = std::function<bool(DataSet&)>;   // true: the record is accepted

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    QString name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }

    // --- open / close ------------------------------------------------------------------------
    void open();
    void close();
    bool active() const { return m_state != DataSetState::dsInactive; }
    virtual void setActive(bool value);
    DataSetState state() const { return m_state; }

    // --- field definitions and fields --------------------------------------------------------
    std::vector<FieldDef>& fieldDefs() { return m_fieldDefs; }
    const std::vector<FieldDef>& fieldDefs() const { return m_fieldDefs; }
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int i) const { return m_fields.at(i).get(); }
    Field* findField(const QString& name) const;      // ignoring case; nullptr when absent
    Field* fieldByName(const QString& name) const;    // raises EDatabaseError when absent
    QStringList fieldNames() const;
    // Persistent fields: added before opening, kept across open/close (calculated fields too).
    Field* addField(const FieldDef& def, FieldKind kind = FieldKind::fkData);
    void clearFields();   // inactive only
    bool hasPersistentFields() const { return m_persistentFields; }

    // --- navigation ------------------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;     // rows within the current filter
    int recNo() const;           // 1-based position in the current view; -1 when none
    void setRecNo(int recNo);

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);   // raises when the row is gone

    bool locate(const QString& keyFields, const std::vector<Value>& keyValues, unsigned options = 0);
    bool locate(const QString& keyField, const Value& keyValue, unsigned options = 0)
    {
        return locate(keyField, std::vector<Value>{keyValue}, options);
    }
    // Value of resultFields (";"-separated: a vector) in the first matching row, cursor unmoved.
    std::vector<Value> lookup(const QString& keyFields, const std::vector<Value>& keyValues,
                              const QString& resultFields);

    // --- editing -------------------------------------------------------------------------------
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void appendRecord(const std::vector<Value>& values);
    void checkBrowseMode();      // posts a pending edit
    bool modified() const { return m_modified; }
    bool canModify() const { return !m_readOnly; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool b) { m_readOnly = b; }

    // Current record value of field i (edit buffer while editing).
    Value fieldValue(int i) const;
    void setFieldValue(int i, const Value& v);   // no events; used by Field::setValue
    Value oldFieldValue(int i) const;

    // --- filter and order ----------------------------------------------------------------------
    QString filter() const { return m_filterText; }
    void setFilter(const QString& expression);   // parse errors raise EDatabaseError
    bool filtered() const { return m_filtered; }
    void setFiltered(bool b);
    unsigned filterOptions() const { return m_filterOptions; }
    void setFilterOptions(unsigned o);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString& names);   // "A;B", optional ":D" descending suffix per field
    std::vector<IndexDef>& indexDefs() { return m_indexDefs; }
    void addIndex(const QString& name, const QString& fields, unsigned options = 0,
                  const QString& descFields = QString(), const QString& caseInsFields = QString());
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString& name);
    void refreshView();          // re-applies filter and order (keeps the current row when visible)

    // --- controls ------------------------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }
    void addDataLink(DataLink* link);
    void removeDataLink(DataLink* link);

    // --- clones ----------------------------------------------------------------------------------
    // Shares the rows of `source` with an own cursor, filter and order. keepSettings copies the
    // source's filter and order; reset clears them.
    void cloneCursor(DataSet& source, bool reset = false, bool keepSettings = false);

    // --- in-memory table operations -------------------------------------------------------------
    void createDataSet();        // from fieldDefs (or persistent fields); opens empty
    void emptyDataSet();         // removes every row
    // Copies the structure (fields) and optionally all rows of another dataset, then opens.
    void copyFrom(DataSet& source, bool withRows = true);

    // Rows of the current view, in order (stable snapshot for walks that change the filter column).
    std::vector<Bookmark> viewSnapshot() const;

    // --- events ------------------------------------------------------------------------------------
    NotifyEvent beforeOpen, afterOpen, beforeClose, afterClose;
    NotifyEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    NotifyEvent beforePost, afterPost, beforeCancel, afterCancel;
    NotifyEvent beforeDelete, afterDelete, beforeScroll, afterScroll;
    NotifyEvent onNewRecord, onCalcFields;
    FilterEvent onFilterRecord;

protected:
    // Subclasses that load rows (queries, tables) override these.
    virtual void internalOpen();        // default: fields from defs, no rows
    virtual void internalClose();
    // Called before the dataset is opened to create fields; default: base Field objects.
    virtual std::unique_ptr<Field> createField(const FieldDef& def);
    // Hooks around edits; the base applies to memory. Overrides may write through to a database.
    virtual void doBeforeDelete();      // fires beforeDelete; may throw EAbort
    virtual void internalPost();        // stores the edit buffer in the row store
    virtual void internalDelete();      // removes the current row from the store

    // Loading helpers for internalOpen.
    void createFieldsFromDefs();
    void appendLoadedRow(std::vector<Value>&& values);   // no events, no view update
    void finishLoading();                                // builds the view, cursor on the first row
    void reserveRows(std::size_t n);

    // Edit buffer access for overrides of internalPost.
    const std::vector<Value>& editBuffer() const;
    bool isInserting() const { return m_state == DataSetState::dsInsert; }

private:
    // Implementation details live in DataSet.cpp.
    struct Impl;
    friend struct Impl;
    friend class Field;
    void notify(const std::function<void(DataLink*)>& f);

    QString m_name;
    DataSetState m_state = DataSetState::dsInactive;
    std::vector<FieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<Field>> m_fields;
    bool m_persistentFields = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_filtered = false;
    unsigned m_filterOptions = 0;
    QString m_filterText;
    QString m_indexFieldNames;
    QString m_indexName;
    std::vector<IndexDef> m_indexDefs;
    int m_disableCount = 0;
    std::unique_ptr<Impl> d;
};

} // namespace vz::data
