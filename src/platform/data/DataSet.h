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
    QString fields;        // "A;B"
    QString descFields;    // fields of `fields` sorted descending
    QString caseInsFields; // fields compared ignoring case
    unsigned options = 0;
};

// Stable identity of a row inside its store; 0 is no bookmark.
using Bookmark = quint64;

class RecordStore; // shared rows (DataSetImpl.h)
class PeekScope;
class DataSet;

// Observer of a dataset (grids, models, data-aware edits). Called synchronously, never while the
// dataset's controls are disabled (one dataSetChanged follows the last enableControls).
// Row numbers are display rows: the view in order, plus the pending row of an insert
// (DataSet::displayRowCount/displayBookmark). rowInserted gives the row's number after the
// change, rowRemoved before it.
class DataLink {
public:
    DataLink() = default;
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    virtual ~DataLink(); // detaches from every dataset it is linked to
    virtual void activeChanged(DataSet&) {}
    virtual void dataSetChanged(DataSet&) {} // rows, filter or order changed: re-read all
    virtual void dataSetScrolled(DataSet&, int /*distance*/) {}
    virtual void recordChanged(DataSet&, Field* /*nullptr: whole record*/) {}
    virtual void editingChanged(DataSet&) {} // state entered/left edit or insert
    virtual void rowInserted(DataSet&, int /*viewRow (0-based)*/) {}
    virtual void rowRemoved(DataSet&, int /*viewRow*/) {}
    virtual void layoutChanged(DataSet&) {}               // fields added/removed
    virtual void controlsEnabled(DataSet&) {}             // after the last EnableControls
    virtual void rowChanged(DataSet&, int /*viewRow*/) {} // a row's values changed in place
    virtual void updateRecord(DataSet&) {}                // before a post: write pending edits
    virtual void dataSetDestroyed(DataSet&) {}            // the link is already detached

private:
    friend class DataSet;
    std::vector<DataSet*> m_linkedDataSets;
};

class DataSet {
public:
    using NotifyEvent = std::function<void(DataSet&)>;
    using FilterEvent = std::function<bool(DataSet&)>; // true: the record is accepted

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
    Field* findField(const QString& name) const;   // ignoring case; nullptr when absent
    Field* fieldByName(const QString& name) const; // raises EDatabaseError when absent
    QStringList fieldNames() const;
    // Persistent fields: added before opening, kept across open/close (calculated fields too).
    Field* addField(const FieldDef& def, FieldKind kind = FieldKind::fkData);
    void clearFields(); // inactive only
    bool hasPersistentFields() const { return m_persistentFields; }

    int fieldIndex(const QString& name) const; // ignoring case; -1 when absent

    // --- navigation ------------------------------------------------------------------------------
    // Platform cursor semantics: first() leaves bof() true, last() leaves eof() true, next() on
    // the last row sets eof(); every move first posts a pending edit (checkBrowseMode) and fires
    // beforeScroll/afterScroll.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;  // rows within the current filter
    int recNo() const;        // 1-based position in the current view; -1 when none
    void setRecNo(int recNo); // out of 1..recordCount(): the cursor stays where it is
    bool isSequenced() const { return true; }

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b); // raises when the row is gone or outside the view

    bool locate(const QString& keyFields, const std::vector<Value>& keyValues, unsigned options = 0);
    bool locate(const QString& keyField, const Value& keyValue, unsigned options = 0)
    {
        return locate(keyField, std::vector<Value>{keyValue}, options);
    }
    // Value of resultFields (";"-separated: a vector) in the first matching row, cursor unmoved;
    // Null values when no row matches.
    std::vector<Value> lookup(const QString& keyFields, const std::vector<Value>& keyValues,
                              const QString& resultFields);

    // --- editing -------------------------------------------------------------------------------
    // Event order as on the platform: append/insert: beforeInsert (throw EAbort to refuse),
    // beforeScroll, onNewRecord, afterInsert, afterScroll; post: beforePost, afterPost;
    // cancel: beforeCancel, afterCancel; deleteRecord: beforeDelete, beforeScroll, afterDelete,
    // afterScroll. edit() on an empty dataset inserts. checkBrowseMode posts a modified record
    // and cancels an unmodified one.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void appendRecord(const std::vector<Value>& values);
    void checkBrowseMode(); // posts a pending edit
    bool modified() const { return m_modified; }
    bool canModify() const { return !m_readOnly; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool b) { m_readOnly = b; }

    // Current record value of field i (edit buffer while editing).
    Value fieldValue(int i) const;
    void setFieldValue(int i, const Value& v); // no events; used by Field::setValue
    Value oldFieldValue(int i) const;

    // --- filter and order ----------------------------------------------------------------------
    QString filter() const { return m_filterText; }
    // The expression language is described in FilterExpression.h. The text is parsed here
    // (syntax errors raise EDatabaseError and keep the previous filter) and bound to the fields
    // when the view is built. While filtered, the text and onFilterRecord both apply; a change
    // of the filter, of filtered() or of the options moves to the first row.
    void setFilter(const QString& expression);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool b);
    unsigned filterOptions() const { return m_filterOptions; }
    void setFilterOptions(unsigned o);
    QString indexFieldNames() const { return m_indexFieldNames; }
    // "A;B", optional ":D" (descending) and ":N" (ignoring case) suffix per field. Texts sort
    // alphabetically (Collation.h), Null first. Changing the order keeps the current row.
    void setIndexFieldNames(const QString& names);
    std::vector<IndexDef>& indexDefs() { return m_indexDefs; }
    void addIndex(const QString& name, const QString& fields, unsigned options = 0,
                  const QString& descFields = QString(), const QString& caseInsFields = QString());
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString& name);
    void refreshView(); // re-applies filter and order (keeps the current row when visible)
    void deleteIndex(const QString& name);
    void clearIndexDefs(); // also drops the current index name

    // --- controls ------------------------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }
    void addDataLink(DataLink* link);
    void removeDataLink(DataLink* link);

    // --- clones ----------------------------------------------------------------------------------
    // Shares the rows of `source` with an own cursor, filter and order (changes made through
    // either are seen by the other). keepSettings copies the source's filter, filter options and
    // order (index field names, index definitions and index name); reset clears this dataset's
    // own; with neither, this dataset keeps the settings it had. Field objects are this
    // dataset's own (their events do not fire for edits made through the source). The cursor
    // starts on the source's current row when it is visible, else on the first.
    void cloneCursor(DataSet& source, bool reset = false, bool keepSettings = false);

    // --- in-memory table operations -------------------------------------------------------------
    void createDataSet(); // from fieldDefs (or persistent fields); opens empty
    void emptyDataSet();  // removes every row
    // Copies the structure (fields) and optionally all rows of another dataset, then opens.
    void copyFrom(DataSet& source, bool withRows = true);

    // Rows of the current view, in order (stable snapshot for walks that change the filter column).
    // A posted row that no longer passes the filter leaves the view and the cursor lands on the
    // next row, so a first()/next() walk that unticks a filtered column skips rows; walk a
    // snapshot with gotoBookmark instead.
    std::vector<Bookmark> viewSnapshot() const;

    // --- display rows (models and grids) ---------------------------------------------------------
    // The view in order plus, while inserting, the pending row (kPendingRecord) where it shows.
    static constexpr Bookmark kPendingRecord = ~Bookmark(0);
    int displayRowCount() const;
    Bookmark displayBookmark(int row) const; // 0 when out of range
    int displayCurrentRow() const;           // -1 when none
    int displayRowOf(Bookmark b) const;      // -1 when not shown
    void gotoDisplayRow(int row);            // moves the cursor like setRecNo
    // Value and text of a field in any shown row (the edit buffer for the row being edited);
    // text goes through the field's formats and onGetText. The cursor does not move.
    Value valueAt(Bookmark b, int fieldIndex) const;
    QString textAt(Bookmark b, int fieldIndex, bool displayText = true) const;

    // --- events ------------------------------------------------------------------------------------
    NotifyEvent beforeOpen, afterOpen, beforeClose, afterClose;
    NotifyEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    NotifyEvent beforePost, afterPost, beforeCancel, afterCancel;
    NotifyEvent beforeDelete, afterDelete, beforeScroll, afterScroll;
    NotifyEvent onNewRecord, onCalcFields;
    FilterEvent onFilterRecord;

protected:
    // Subclasses that load rows (queries, tables) override these.
    virtual void internalOpen(); // default: fields from defs, no rows
    virtual void internalClose();
    // Called before the dataset is opened to create fields; default: base Field objects.
    virtual std::unique_ptr<Field> createField(const FieldDef& def);
    // Hooks around edits; the base applies to memory. Overrides may write through to a database.
    virtual void doBeforeDelete(); // fires beforeDelete; may throw EAbort
    virtual void internalPost();   // stores the edit buffer in the row store
    virtual void internalDelete(); // removes the current row from the store

    // Loading helpers for internalOpen: createFieldsFromDefs, reserveRows, appendLoadedRow per
    // row, finishLoading. Rows are kept as given (values in field order, already of the
    // fields' storage types; missing trailing values are Null).
    void createFieldsFromDefs();
    void appendLoadedRow(std::vector<Value>&& values); // no events, no view update
    // The same, moving the values out of `values` and leaving it (its values Null, its size
    // and capacity kept) for the next row.
    void takeLoadedRow(std::vector<Value>& values);
    // Loading in place: the fieldCount() values of the next row, in the store, to be filled (they
    // start Null) and then kept by keepLoadedRow(); values not kept are reused by the next call.
    Value* loadingRow();
    void keepLoadedRow();
    void finishLoading(); // builds the view, cursor on the first row
    void reserveRows(std::size_t n);

    // Edit buffer access for overrides of internalPost.
    const std::vector<Value>& editBuffer() const;
    bool isInserting() const { return m_state == DataSetState::dsInsert; }

private:
    // Implementation details live in DataSet.cpp.
    struct Impl;
    friend struct Impl;
    friend class Field;
    friend class RecordStore;
    friend class PeekScope;
    void notify(const std::function<void(DataLink*)>& f);
    // Orders by field names or by a named index (the other one is empty); a refused order
    // leaves both as they were.
    void setOrder(const QString& indexFieldNames, const QString& indexName);
    void checkActive() const;
    void checkCanModify() const;
    void checkFieldWritable(const Field& f) const;
    void writeField(Field& f, Value&& v); // validation, store, onChange
    void beginInsert(bool appending);
    void activate(const std::function<void()>& loader);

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
