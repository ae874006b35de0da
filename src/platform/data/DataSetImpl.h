#pragma once
// Internals of DataSet shared by its implementation files (not for use outside this folder).
#include "DataSet.h"
#include "FilterExpression.h"

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace vz::data {

// One stored row. Rows never move (views, edits and bookmarks point at them); their values live
// in blocks of the store shared by many rows. A deleted row stays as a dead slot with Null values.
// The store sets every member when it takes a slot (chunks of rows are not cleared first).
struct Row {
    Bookmark id;
    qint64 seq;    // natural (insertion) order
    Value* values; // the store's width() values, in field order
    bool alive;
};

// A row's values (stored or the edit buffer), in field order.
struct RowValues {
    Value* data = nullptr;
    std::size_t size = 0;
    Value& operator[](std::size_t i) const { return data[i]; }
};

// Rows shared by a dataset and its clones. Row headers sit in fixed chunks (a bookmark finds its
// row by arithmetic) and values in blocks of many rows, so that loading a row allocates nothing of
// its own: a row of N fields takes N slots of the current block.
class RecordStore {
public:
    static constexpr qint64 kSeqStep = qint64(1) << 20;

    RecordStore() = default;
    ~RecordStore() { release(); }
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Slots in insertion order, dead ones included.
    std::size_t size() const { return m_count; }
    Row& at(std::size_t i) { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    std::size_t width() const { return m_width; }
    RowValues valuesOf(Row* r) const { return RowValues{r->values, m_width}; }

    Row* find(Bookmark b)
    {
        if (b < idBase || b - idBase >= m_count) return nullptr;
        Row& r = at(std::size_t(b - idBase));
        return r.alive ? &r : nullptr;
    }
    // A new row of `width` values (the dataset's field count; the first row of the store sets
    // it): the first `n` moved from `values` (left Null), the rest Null.
    Row* add(Value* values, std::size_t n, std::size_t width) { return addRow(values, n, width, true); }
    // The same, copying the values.
    Row* addCopy(const Value* values, std::size_t n, std::size_t width)
    {
        return addRow(const_cast<Value*>(values), n, width, false);
    }
    // Loading in place: the values of the next row (Null until filled; the same ones until kept),
    // addPending() keeps them as a row, dropPending() gives them back.
    Value* pendingValues(std::size_t width)
    {
        if (!m_hasPending) {
            if (m_blocks.empty()) m_width = width;
            m_pending = takeSlots();
            for (std::size_t i = 0; i < m_width; ++i) new (m_pending + i) Value();
            m_hasPending = true;
        }
        return m_pending;
    }
    Row* addPending()
    {
        m_hasPending = false;
        return keep(m_pending);
    }
    void dropPending();
    void kill(Row* r)
    {
        if (!r->alive) return;
        r->alive = false;
        for (std::size_t i = 0; i < m_width; ++i) r->values[i] = Value();
        --aliveCount;
    }
    void clear()
    {
        idBase += Bookmark(m_count);
        release();
        lastSeq = 0;
        aliveCount = 0;
    }
    // A free position in the natural order just before `next`.
    qint64 seqBefore(const Row* next);
    void renumber();

    class iterator {
    public:
        iterator(RecordStore* s, std::size_t i) : m_s(s), m_i(i) {}
        Row& operator*() const { return m_s->at(m_i); }
        iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator!=(const iterator& o) const { return m_i != o.m_i; }

    private:
        RecordStore* m_s;
        std::size_t m_i;
    };
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_count); }

    Bookmark idBase = 1;
    qint64 lastSeq = 0;
    std::size_t aliveCount = 0;
    std::vector<DataSet::Impl*> users;

    static constexpr std::size_t kChunkBits = 8;
    static constexpr std::size_t kChunkRows = std::size_t(1) << kChunkBits;

private:
    static constexpr std::size_t kChunkMask = kChunkRows - 1;

    // Raw storage for `capacity` rows; values are constructed as rows take their slots.
    struct Block {
        Value* data;
        std::size_t capacity;
        std::size_t used;
        bool pooled; // a full-size block: goes back to the block pool
    };

    Row* addRow(Value* values, std::size_t n, std::size_t width, bool move);
    // A new row on values already in place.
    Row* keep(Value* values)
    {
        if ((m_count >> kChunkBits) == m_chunks.size()) addChunk();
        Row& r = at(m_count);
        r.id = idBase + Bookmark(m_count);
        ++m_count;
        lastSeq += kSeqStep;
        r.seq = lastSeq;
        r.values = values;
        r.alive = true;
        ++aliveCount;
        return &r;
    }
    // Room for one more row's values (raw storage).
    Value* takeSlots()
    {
        if (!m_blocks.empty() && m_blocks.back().used < m_blocks.back().capacity) {
            Block& b = m_blocks.back();
            return b.data + (b.used++) * m_width;
        }
        return takeSlotsOfNewBlock();
    }
    Value* takeSlotsOfNewBlock();
    void addChunk();
    void release();

    std::vector<Row*> m_chunks; // from a pool of chunks (DataSet.cpp)
    std::vector<Block> m_blocks;
    std::size_t m_count = 0;
    std::size_t m_width = 0;
    Value* m_pending = nullptr;
    bool m_hasPending = false;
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

class RowMatcher;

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
    const RowValues* peek = nullptr;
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
    // Storage of the sort keys and their entries, kept from one sort to the next so that a sort
    // writes into pages already mapped.
    std::unique_ptr<char[]> sortKeys, sortEntries;
    std::size_t sortKeysSize = 0, sortEntriesSize = 0;
    int firstInView(const RowMatcher& match); // the view index of the first match, or -1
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
    void calcFields(RowValues values);
    RowValues bufferValues() { return RowValues{buffer.data(), buffer.size()}; }
    RowValues valuesOf(Row* r) { return r == editRow ? bufferValues() : store->valuesOf(r); }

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
    PeekScope(DataSet::Impl& d, RowValues values, DataSetState* state = nullptr,
              DataSetState tempState = DataSetState::dsBrowse)
        : m_d(d), m_values(values), m_saved(d.peek), m_state(state)
    {
        d.peek = &m_values;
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
    RowValues m_values;
    const RowValues* m_saved;
    DataSetState* m_state;
    DataSetState m_savedState = DataSetState::dsBrowse;
};

QString dataSetLabel(const DataSet& ds); // " 'NAME'" or empty

} // namespace vz::data
