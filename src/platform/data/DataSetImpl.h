#pragma once
// Internals of DataSet shared by its implementation files (not for use outside this folder).
#include "DataSet.h"
#include "FilterExpression.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vz::data {

// One stored row. Rows live in a deque (stable addresses); a deleted row stays as a dead slot.
struct Row {
    Bookmark id = 0;
    qint64 seq = 0; // natural (insertion) order
    bool alive = true;
    std::vector<Value> values;
};

// Rows shared by a dataset and its clones.
class RecordStore {
public:
    static constexpr qint64 kSeqStep = qint64(1) << 20;

    Row* find(Bookmark b)
    {
        if (b < idBase || b - idBase >= rows.size()) return nullptr;
        Row& r = rows[std::size_t(b - idBase)];
        return r.alive ? &r : nullptr;
    }
    Row* add(std::vector<Value>&& values)
    {
        rows.emplace_back();
        Row& r = rows.back();
        r.id = idBase + Bookmark(rows.size() - 1);
        lastSeq += kSeqStep;
        r.seq = lastSeq;
        r.values = std::move(values);
        ++aliveCount;
        return &r;
    }
    void kill(Row* r)
    {
        if (!r->alive) return;
        r->alive = false;
        std::vector<Value>().swap(r->values);
        --aliveCount;
    }
    void clear()
    {
        idBase += Bookmark(rows.size());
        rows.clear();
        lastSeq = 0;
        aliveCount = 0;
    }
    // A free position in the natural order just before `next`.
    qint64 seqBefore(const Row* next);
    void renumber();

    std::deque<Row> rows;
    Bookmark idBase = 1;
    qint64 lastSeq = 0;
    std::size_t aliveCount = 0;
    std::vector<DataSet::Impl*> users;
};

struct SortKey {
    int field = -1;
    bool desc = false;
    bool ci = false;
};

// One located field and the value looked for (converted to the field's type; text as text).
struct LocateKey {
    int field = -1;
    Value key;
    bool text = false;
};

struct DataSet::Impl {
    explicit Impl(DataSet& owner) : q(owner) {}

    DataSet& q;
    std::shared_ptr<RecordStore> store;
    std::vector<Row*> view;
    int cur = -1;
    bool viewReady = false;

    // Editing.
    std::vector<Value> buffer;
    Row* editRow = nullptr;
    int phantom = -1;        // display row of a pending insert
    Row* savedRow = nullptr; // current row when the insert began
    bool appending = false;

    // Filter and order.
    std::shared_ptr<const FilterExpression> filterExpr;
    std::unique_ptr<BoundFilter> boundFilter;
    bool filterOn = false;
    std::vector<SortKey> keys;

    // Reading another record than the current one (display, OnFilterRecord, calculated fields).
    std::vector<Value>* peek = nullptr;
    int validatingField = -1;
    Value validatingValue;

    std::vector<DataLink*> links;

    // --- store ----------------------------------------------------------------------------------
    void attachStore(std::shared_ptr<RecordStore> s);
    void detachStore();
    void ensureStore();
    void resetEditing();

    // --- view -----------------------------------------------------------------------------------
    bool less(const Row* a, const Row* b) const;
    void sortView(); // sorts `view` by `keys` (same order as less)
    Row* firstInView(const std::function<bool(const Row*)>& match);
    bool locateInOrder(const std::vector<LocateKey>& lk, unsigned options, int& found) const;
    bool passes(Row* r);
    int insertPosition(const Row* r) const;
    int indexOf(const Row* r) const;
    bool inOrderAt(int i) const;
    int displayOf(int viewIndex) const
    {
        return (phantom >= 0 && viewIndex >= phantom) ? viewIndex + 1 : viewIndex;
    }
    void viewInsert(int pos, Row* r);
    void viewRemove(int pos);
    void reposition(Row* r);
    void rebuildView(bool keepCurrent);
    void bindFilter(); // from filterExpr and the dataset's filter settings
    std::vector<SortKey> resolveOrder() const;
    void calcFields(std::vector<Value>& values);
    std::vector<Value>* valuesOf(Row* r) { return r == editRow ? &buffer : &r->values; }

    // Changes made through another dataset on the same store.
    void onRowInserted(Row* r);
    void onRowChanged(Row* r);
    void onRowDeleted(Row* r);
    void onCleared();

    template <class F>
    void forOthers(F&& f)
    {
        if (!store) return;
        const std::vector<Impl*> users = store->users;
        for (Impl* u : users)
            if (u != this) f(u);
    }
};

// Reads (and, for calculated fields, writes) another set of values as the current record.
class PeekScope {
public:
    PeekScope(DataSet::Impl& d, std::vector<Value>* values, DataSetState* state = nullptr,
              DataSetState tempState = DataSetState::dsBrowse)
        : m_d(d), m_saved(d.peek), m_state(state)
    {
        d.peek = values;
        if (state) {
            m_savedState = *state;
            *state = tempState;
        }
    }
    ~PeekScope()
    {
        m_d.peek = m_saved;
        if (m_state) *m_state = m_savedState;
    }
    PeekScope(const PeekScope&) = delete;
    PeekScope& operator=(const PeekScope&) = delete;

private:
    DataSet::Impl& m_d;
    std::vector<Value>* m_saved;
    DataSetState* m_state;
    DataSetState m_savedState = DataSetState::dsBrowse;
};

QString dataSetLabel(const DataSet& ds); // " 'NAME'" or empty

} // namespace vz::data
