/*
 * Implements an in-memory dataset. Rows live in a RecordStore: values sit in pooled blocks, and
 * row headers sit in fixed-size chunks. A DataSet walks a view, which is a vector of Row pointers
 * with a cursor `cur`, and edits through a buffer that is copied in by edit() or insert() and
 * written back by post(). Several DataSet::Impl objects can share one store; each registers in its
 * `users` list, and the others hear of inserts, changes, deletes and clears through forOthers.
 * Every operation is framed by the user's before/after hooks, and attached DataLinks are told of
 * each change through notify.
 */
#include "DataSetImpl.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace vz::data {

// The leading space lets messages read "conjunto de dados 'x'" for a named set and plain "conjunto
// de dados" for an unnamed one.
QString dataSetLabel(const DataSet& ds)
{
    return ds.name().isEmpty() ? QString() : QStringLiteral(" '%1'").arg(ds.name());
}

// --- RecordStore ------------------------------------------------------------------------------------
namespace {
// Value blocks start small (most memory tables hold a few rows) and grow with the store up to a
// size that malloc still serves from its heap.
constexpr std::size_t kMinBlockRows = 16;
// A block of this size is what ValuePool hands out. The 512 kept blocks add up to the 32 MB
// mentioned below.
constexpr std::size_t kMaxBlockBytes = 64 * 1024;

// Full-size blocks of stores that went away, kept for the next ones: a table loaded again reuses
// memory it already had instead of malloc giving it back to the system and every page faulting in
// again. Never destroyed, so stores released at exit still find it. One pool per size: value
// blocks (up to 32 MB kept) and chunks of row headers (up to 8 MB).
template <std::size_t Bytes, std::size_t MaxBlocks>
class BlockPool {
public:
    // A function-local static is initialised once, even when several threads make the first call
    // at the same time.
    static BlockPool& instance()
    {
        static BlockPool* const pool = new BlockPool;
        return *pool;
    }
    // A freed block is reused if one is kept. The fresh allocation happens outside the lock, so
    // other threads never wait on malloc. The memory is raw, and callers construct their objects
    // in it.
    void* take()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                void* b = m_free.back();
                m_free.pop_back();
                return b;
            }
        }
        return ::operator new(Bytes);
    }
    // Only blocks of exactly Bytes may come back here, because take hands each one out again as a
    // Bytes-sized block.
    void give(void* b)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_free.size() < MaxBlocks) {
                m_free.push_back(b);
                return;
            }
        }
        ::operator delete(b);
    }

private:
    // Reserving capacity up front means push_back inside give never reallocates while the pool
    // holds fewer than MaxBlocks blocks.
    BlockPool() { m_free.reserve(MaxBlocks); }
    std::mutex m_mutex;
    std::vector<void*> m_free;
};
using ValuePool = BlockPool<kMaxBlockBytes, 512>;
} // namespace

// The width is fixed by the first row added to an empty store. Later rows are cut or padded to it.
// With width 3, a row of 5 values copies 3, and a row of 1 copies 1 and adds 2 Nulls. `move`
// chooses between move and copy construction, and std::as_const forces the copy. The values are
// placement-constructed into the slots that takeSlots returns.
Row* RecordStore::addRow(Value* values, std::size_t n, std::size_t width, bool move)
{
    if (m_blocks.empty()) m_width = width; // no values stored yet
    Value* dest = takeSlots();
    const std::size_t given = std::min(n, m_width);
    if (move)
        for (std::size_t i = 0; i < given; ++i) new (dest + i) Value(std::move(values[i]));
    else
        for (std::size_t i = 0; i < given; ++i) new (dest + i) Value(std::as_const(values[i]));
    for (std::size_t i = given; i < m_width; ++i) new (dest + i) Value();
    return keep(dest);
}

// Discards a row prepared through pendingValues that was never committed with addPending.
void RecordStore::dropPending()
{
    if (!m_hasPending) return;
    m_hasPending = false;
    // With width 0 there are no value slots to clear.
    if (m_width == 0) return;
    for (std::size_t i = 0; i < m_width; ++i) m_pending[i] = Value();
    // The last slots taken go back to their block; others stay unused (Null) until release.
    Block& b = m_blocks.back();
    // This test is true only when the pending slots are the last row used in the last block. Only
    // then can `used` shrink so that those slots are taken again.
    if (b.data + (b.used - 1) * m_width == m_pending) {
        for (std::size_t i = 0; i < m_width; ++i) m_pending[i].~Value();
        --b.used;
    }
}

// Block size grows with the number of rows stored, from 16 rows up to what fits in 64 KiB. For
// 64-byte rows, maxRows is 1024: with m_count at 100 a block holds 100 rows (6400 bytes), and from
// 1024 rows on each block is 1024 rows, or 65536 bytes, taken from the pool.
Value* RecordStore::takeSlotsOfNewBlock()
{
    if (m_width == 0) return nullptr;
    const std::size_t maxRows = std::max(kMinBlockRows, kMaxBlockBytes / (m_width * sizeof(Value)));
    const std::size_t rows = std::clamp(m_count, kMinBlockRows, maxRows);
    const std::size_t bytes = rows * m_width * sizeof(Value);
    // A row wider than 4096 bytes gives maxRows 16 and a block over 64 KiB, so it is never pooled.
    // Pooled blocks can use slightly less than 64 KiB when the rows don't divide it evenly.
    const bool full = rows == maxRows && bytes <= kMaxBlockBytes;
    void* data = full ? ValuePool::instance().take() : ::operator new(bytes);
    // The new block starts with used = 1, because its first row of slots is the one returned to
    // the caller.
    m_blocks.push_back(Block{static_cast<Value*>(data), rows, 1, full});
    return m_blocks.back().data;
}

using ChunkPool = BlockPool<sizeof(Row) * RecordStore::kChunkRows, 1024>;
// release hands chunks back without running any Row destructor, which is valid only because Row is
// trivially destructible.
static_assert(std::is_trivially_destructible_v<Row>);

// Each chunk holds kChunkRows headers in raw pooled memory. Rows are never moved between chunks,
// so Row pointers stay valid until release.
void RecordStore::addChunk()
{
    m_chunks.push_back(static_cast<Row*>(ChunkPool::instance().take()));
}

// Destroys only the slots in use (`used` × width per block), returns full-size blocks to the pool
// and frees the rest. Once m_blocks is empty, the next addRow sets the width again.
void RecordStore::release()
{
    for (Block& b : m_blocks) {
        Value* end = b.data + b.used * m_width;
        for (Value* v = b.data; v != end; ++v) v->~Value();
        if (b.pooled) ValuePool::instance().give(b.data);
        else ::operator delete(static_cast<void*>(b.data));
    }
    m_blocks.clear();
    for (Row* c : m_chunks) ChunkPool::instance().give(c); // rows need no destructor
    m_chunks.clear();
    m_count = 0;
    m_hasPending = false;
}

// Returns a seq that sorts just before `next`: the midpoint between next's seq and the largest
// alive seq below it. For example, prev 10 and next 20 give 15. With no earlier row, prev starts
// at next − 2·kSeqStep, so the result is next − kSeqStep. When the gap is below 2, as with 14 and
// 15, renumber spreads the rows out and the search runs once more.
qint64 RecordStore::seqBefore(const Row* next)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        qint64 prev = next->seq - 2 * kSeqStep;
        bool hasPrev = false;
        for (const Row& r : *this) {
            if (r.alive && r.seq < next->seq && (!hasPrev || r.seq > prev)) {
                prev = r.seq;
                hasPrev = true;
            }
        }
        if (next->seq - prev >= 2) return prev + (next->seq - prev) / 2;
        renumber();
    }
    return next->seq - 1; // not reached: renumbering leaves kSeqStep between rows
}

// Keeps the relative order of alive rows but resets their seqs to kSeqStep, 2·kSeqStep, and so on.
// Dead rows keep their old seq, and lastSeq records the highest seq assigned.
void RecordStore::renumber()
{
    std::vector<Row*> order;
    order.reserve(aliveCount);
    for (Row& r : *this)
        if (r.alive) order.push_back(&r);
    std::sort(order.begin(), order.end(), [](const Row* a, const Row* b) { return a->seq < b->seq; });
    qint64 s = 0;
    for (Row* r : order) r->seq = (s += kSeqStep);
    lastSeq = s;
}

// --- DataLink ------------------------------------------------------------------------------------------
DataLink::~DataLink()
{
    // The list is copied because removeDataLink erases entries from m_linkedDataSets while the
    // loop runs.
    const std::vector<DataSet*> sets = m_linkedDataSets;
    for (DataSet* ds : sets) ds->removeDataLink(this);
}

// --- Impl: store ---------------------------------------------------------------------------------------
void DataSet::Impl::attachStore(std::shared_ptr<RecordStore> s)
{
    // Detaching first keeps this Impl in at most one store's users list. The shared_ptr lets
    // several datasets read the same rows.
    detachStore();
    store = std::move(s);
    store->users.push_back(this);
}

void DataSet::Impl::detachStore()
{
    // The view's and the sort's room go before the rows: freeing a large block makes malloc merge
    // every small block freed before it, and the rows' texts are many small blocks.
    std::vector<Row*>().swap(view);
    // The sort buffers and their recorded sizes are reset together, so no later sort finds a size
    // without its buffer.
    sortKeys.reset();
    sortEntries.reset();
    sortKeysSize = sortEntriesSize = 0;
    if (store) {
        auto& u = store->users;
        // The Impl leaves `users` before it drops its reference, so a store still held by others
        // no longer lists it.
        u.erase(std::remove(u.begin(), u.end(), this), u.end());
        store.reset();
    }
    cur = -1;
    // With viewReady false, activate calls finishLoading unless the loader built the view itself.
    viewReady = false;
    resetEditing();
}

void DataSet::Impl::ensureStore()
{
    if (!store) attachStore(std::make_shared<RecordStore>());
}

void DataSet::Impl::resetEditing()
{
    buffer.clear();
    editRow = nullptr;
    // phantom -1 means there is no placeholder row for an insert in progress.
    phantom = -1;
    savedRow = nullptr;
    appending = false;
}

// Every calculated field's slot is cleared to Null before onCalcFields runs, so the handler starts
// from empty values rather than earlier results. Slots past values.size are skipped. When no field
// is calculated, the handler is not called.
void DataSet::Impl::calcFields(RowValues values)
{
    if (!q.onCalcFields) return;
    bool any = false;
    for (const auto& f : q.m_fields)
        if (f->calculated()) {
            any = true;
            if (std::size_t(f->index()) < values.size) values[std::size_t(f->index())] = Value();
        }
    if (!any) return;
    // The scope gets the row's values, the state member and dsCalcFields for the length of the
    // handler's call. fieldValue and setFieldValue use d->peek whenever it is set.
    PeekScope scope(*this, values, &q.m_state, DataSetState::dsCalcFields);
    q.onCalcFields(q);
}

// --- DataSet: life cycle ---------------------------------------------------------------------------------
DataSet::DataSet() : d(std::make_unique<Impl>(*this)) {}

DataSet::~DataSet()
{
    // The links are copied and cleared first, so that a dataSetDestroyed callback calling
    // removeDataLink finds nothing left to erase. Each link forgets this set before it is told the
    // set is gone.
    const std::vector<DataLink*> links = d->links;
    d->links.clear();
    for (DataLink* l : links) {
        auto& v = l->m_linkedDataSets;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        l->dataSetDestroyed(*this);
    }
    d->detachStore();
}

void DataSet::notify(const std::function<void(DataLink*)>& f)
{
    // Nothing is sent while controls are disabled. The loop runs over a copy, and the find check
    // skips any link that an earlier callback in the same pass removed.
    if (m_disableCount > 0 || d->links.empty()) return;
    const std::vector<DataLink*> links = d->links;
    for (DataLink* l : links)
        if (std::find(d->links.begin(), d->links.end(), l) != d->links.end()) f(l);
}

void DataSet::checkActive() const
{
    if (!active())
        throw EDatabaseError(QStringLiteral("Operação não permitida: o conjunto de dados%1 está fechado")
                                 .arg(dataSetLabel(*this)));
}

void DataSet::checkCanModify() const
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Não é possível modificar o conjunto de dados%1: somente leitura")
                                 .arg(dataSetLabel(*this)));
}

void DataSet::open()
{
    setActive(true);
}
void DataSet::close()
{
    setActive(false);
}

// Runs beforeOpen, drops old rows, then runs the loader. If the loader only added rows,
// finishLoading builds the view. Any exception resets the set to closed and is rethrown, so links
// and afterOpen never see a half-open set. afterScroll fires only when there is a current row.
void DataSet::activate(const std::function<void()>& loader)
{
    if (beforeOpen) beforeOpen(*this);
    d->detachStore();
    try {
        loader();
        if (!d->store) d->ensureStore();
        if (!d->viewReady) finishLoading();
    } catch (...) {
        d->detachStore();
        m_state = DataSetState::dsInactive;
        m_eof = m_bof = true;
        throw;
    }
    m_state = DataSetState::dsBrowse;
    m_modified = false;
    notify([this](DataLink* l) { l->activeChanged(*this); });
    notify([this](DataLink* l) { l->dataSetChanged(*this); });
    if (afterOpen) afterOpen(*this);
    if (!d->view.empty() && afterScroll) afterScroll(*this);
}

void DataSet::setActive(bool value)
{
    // Setting the current value again does nothing, so no hooks or notifications fire.
    if (value == active()) return;
    if (value) {
        activate([this] { internalOpen(); });
        return;
    }
    if (beforeClose) beforeClose(*this);
    // internalClose runs while the rows are still attached, before detachStore frees them.
    internalClose();
    d->detachStore();
    m_state = DataSetState::dsInactive;
    m_modified = false;
    m_eof = m_bof = true;
    notify([this](DataLink* l) { l->activeChanged(*this); });
    if (afterClose) afterClose(*this);
}

void DataSet::internalOpen()
{
    // A set with neither field definitions nor fields cannot open. Otherwise fields are built, and
    // an empty store gets an empty view.
    if (m_fieldDefs.empty() && m_fields.empty())
        throw EDatabaseError(
            QStringLiteral("O conjunto de dados%1 não tem definições de campos").arg(dataSetLabel(*this)));
    createFieldsFromDefs();
    d->ensureStore();
    finishLoading();
}

void DataSet::internalClose() {}

std::unique_ptr<Field> DataSet::createField(const FieldDef& def)
{
    return std::make_unique<Field>(def);
}

// Fields added through addField are kept and only reindexed. Otherwise the existing Field objects
// are reused when they match the definitions in order by name (ignoring case), type, size and
// kind. In that case pointers to them survive a reopen and no layoutChanged is sent.
void DataSet::createFieldsFromDefs()
{
    if (m_persistentFields) {
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            m_fields[i]->m_index = int(i);
            m_fields[i]->m_dataSet = this;
        }
        return;
    }
    bool same = m_fields.size() == m_fieldDefs.size();
    for (std::size_t i = 0; same && i < m_fields.size(); ++i) {
        const Field& f = *m_fields[i];
        const FieldDef& def = m_fieldDefs[i];
        same = f.fieldName().compare(def.name, Qt::CaseInsensitive) == 0 && f.dataType() == def.dataType &&
               f.size() == def.size && f.fieldKind() == def.kind;
    }
    if (!same) {
        m_fields.clear();
        m_fields.reserve(m_fieldDefs.size());
        for (const FieldDef& def : m_fieldDefs) {
            std::unique_ptr<Field> f = createField(def);
            // createField may return null, and a plain Field is used then.
            if (!f) f = std::make_unique<Field>(def);
            m_fields.push_back(std::move(f));
        }
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        m_fields[i]->m_dataSet = this;
    }
    if (!same) notify([this](DataLink* l) { l->layoutChanged(*this); });
}

void DataSet::reserveRows(std::size_t n)
{
    d->ensureStore();
    d->view.reserve(n);
}

void DataSet::appendLoadedRow(std::vector<Value>&& values)
{
    takeLoadedRow(values);
}

void DataSet::takeLoadedRow(std::vector<Value>& values)
{
    d->ensureStore();
    // Loaded rows go only into the store. The view is built later by finishLoading.
    d->store->add(values.data(), values.size(), m_fields.size());
}

Value* DataSet::loadingRow()
{
    d->ensureStore();
    // The returned slots are filled in place. The row counts only after keepLoadedRow, and one
    // left uncommitted is dropped by finishLoading.
    return d->store->pendingValues(m_fields.size());
}

void DataSet::keepLoadedRow()
{
    // This assumes loadingRow already created the store; unlike the other loading calls, it does
    // not call ensureStore.
    d->store->addPending();
}

// Calculated fields are computed for every alive row before the filter is bound and the order
// resolved, so that the filter and the sort keys can use them. The cursor then goes to the first
// row, or to -1 when the view is empty.
void DataSet::finishLoading()
{
    d->ensureStore();
    d->store->dropPending();
    if (onCalcFields) {
        for (Row& r : *d->store)
            if (r.alive) d->calcFields(d->store->valuesOf(&r));
    }
    d->bindFilter();
    d->keys = d->resolveOrder();
    d->rebuildView(false);
    d->viewReady = true;
    d->cur = d->view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.empty();
}

// --- fields ----------------------------------------------------------------------------------------------
int DataSet::fieldIndex(const QString& name) const
{
    // Surrounding spaces in the requested name are ignored, and the first field whose name matches
    // without regard to case wins.
    const QString n = name.trimmed();
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->fieldName().compare(n, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

Field* DataSet::findField(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[std::size_t(i)].get();
}

Field* DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado no conjunto de dados%2")
                                 .arg(name, dataSetLabel(*this)));
    return f;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto& f : m_fields) out << f->fieldName();
    return out;
}

Field* DataSet::addField(const FieldDef& def, FieldKind kind)
{
    if (active())
        throw EDatabaseError(QStringLiteral("Não é possível adicionar campos ao conjunto de dados%1 aberto")
                                 .arg(dataSetLabel(*this)));
    // The first addField on a set whose fields came from definitions discards those fields. After
    // that the fields are persistent, and opening never rebuilds them from definitions.
    if (!m_persistentFields) m_fields.clear();
    if (findField(def.name))
        throw EDatabaseError(
            QStringLiteral("Campo '%1' duplicado no conjunto de dados%2").arg(def.name, dataSetLabel(*this)));
    FieldDef fd = def;
    fd.kind = kind;
    std::unique_ptr<Field> f = createField(fd);
    if (!f) f = std::make_unique<Field>(fd);
    f->setFieldKind(kind);
    f->m_index = int(m_fields.size());
    f->m_dataSet = this;
    m_fields.push_back(std::move(f));
    m_persistentFields = true;
    notify([this](DataLink* l) { l->layoutChanged(*this); });
    return m_fields.back().get();
}

void DataSet::clearFields()
{
    if (active())
        throw EDatabaseError(QStringLiteral("Não é possível remover campos do conjunto de dados%1 aberto")
                                 .arg(dataSetLabel(*this)));
    m_fields.clear();
    m_persistentFields = false;
    notify([this](DataLink* l) { l->layoutChanged(*this); });
}

// --- navigation ------------------------------------------------------------------------------------------
void DataSet::first()
{
    // checkBrowseMode posts or cancels a pending edit before the cursor moves. The delta sent to
    // links is measured from the old cursor, which can be -1.
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    const int old = d->cur;
    d->cur = d->view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.empty();
    notify([&](DataLink* l) { l->dataSetScrolled(*this, d->cur - old); });
    if (afterScroll) afterScroll(*this);
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    const int old = d->cur;
    d->cur = int(d->view.size()) - 1;
    m_eof = true;
    m_bof = d->view.empty();
    notify([&](DataLink* l) { l->dataSetScrolled(*this, d->cur - old); });
    if (afterScroll) afterScroll(*this);
}

void DataSet::next()
{
    moveBy(1);
}
void DataSet::prior()
{
    moveBy(-1);
}

// Returns the number of rows actually moved. For example, with 5 rows, cursor 3 and distance 4,
// the target 7 is clamped to 4, eof is set and the result is 1.
int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    // A distance of 0, a forward move at eof or a backward move at bof returns 0. beforeScroll has
    // already fired by then.
    if (!((distance > 0 && !m_eof) || (distance < 0 && !m_bof))) return 0;
    const int n = int(d->view.size());
    m_bof = m_eof = false;
    if (n == 0) {
        d->cur = -1;
        m_bof = m_eof = true;
        if (afterScroll) afterScroll(*this);
        return 0;
    }
    const int old = d->cur < 0 ? 0 : d->cur;
    // long long keeps old + distance from overflowing when the distance is near the int limits.
    long long target = (long long)old + distance;
    if (target >= n) {
        target = n - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = 0;
        m_bof = true;
    }
    d->cur = int(target);
    const int moved = d->cur - old;
    if (moved != 0) notify([&](DataLink* l) { l->dataSetScrolled(*this, moved); });
    if (afterScroll) afterScroll(*this);
    return moved;
}

int DataSet::recordCount() const
{
    return active() ? int(d->view.size()) : 0;
}

int DataSet::recNo() const
{
    // Numbers are 1-based. While inserting there is none, because the placeholder row is not in
    // the view.
    if (!active() || m_state == DataSetState::dsInsert || d->cur < 0) return -1;
    return d->cur + 1;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    // An out-of-range number, or the current one, is ignored silently, though checkBrowseMode may
    // already have posted an edit.
    if (recNo < 1 || recNo > int(d->view.size()) || recNo == d->cur + 1) return;
    if (beforeScroll) beforeScroll(*this);
    const int old = d->cur;
    d->cur = recNo - 1;
    m_bof = m_eof = false;
    notify([&](DataLink* l) { l->dataSetScrolled(*this, d->cur - old); });
    if (afterScroll) afterScroll(*this);
}

Bookmark DataSet::bookmark() const
{
    if (!active() || m_state == DataSetState::dsInsert || d->cur < 0) return 0;
    // A bookmark is the row's id, and 0 stands for no row.
    return d->view[std::size_t(d->cur)]->id;
}

bool DataSet::bookmarkValid(Bookmark b) const
{
    if (!active() || !d->store) return false;
    Row* r = d->store->find(b);
    // The row must still exist in the store and also be in this view, so a row that the filter
    // hides is not valid.
    return r && d->indexOf(r) >= 0;
}

void DataSet::gotoBookmark(Bookmark b)
{
    checkActive();
    checkBrowseMode();
    Row* r = d->store ? d->store->find(b) : nullptr;
    const int i = r ? d->indexOf(r) : -1;
    if (i < 0)
        throw EDatabaseError(
            QStringLiteral("Registro não encontrado no conjunto de dados%1").arg(dataSetLabel(*this)));
    if (beforeScroll) beforeScroll(*this);
    const int old = d->cur;
    d->cur = i;
    m_bof = m_eof = false;
    notify([&](DataLink* l) { l->dataSetScrolled(*this, i - old); });
    if (afterScroll) afterScroll(*this);
}

std::vector<Bookmark> DataSet::viewSnapshot() const
{
    std::vector<Bookmark> out;
    out.reserve(d->view.size());
    for (const Row* r : d->view) out.push_back(r->id);
    return out;
}

// --- editing ---------------------------------------------------------------------------------------------
void DataSet::append()
{
    beginInsert(true);
}
void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::beginInsert(bool appending)
{
    checkActive();
    checkBrowseMode();
    checkCanModify();
    if (beforeInsert) beforeInsert(*this);
    if (beforeScroll) beforeScroll(*this);
    d->buffer.assign(m_fields.size(), Value());
    // savedRow lets cancel, or a post whose row fails the filter, return the cursor to the row
    // that was current.
    d->savedRow = d->cur >= 0 ? d->view[std::size_t(d->cur)] : nullptr;
    d->appending = appending;
    // The placeholder row is shown at the end of the view for append, and at the current row (or
    // row 0) for insert.
    d->phantom = appending ? int(d->view.size()) : std::max(d->cur, 0);
    m_state = DataSetState::dsInsert;
    m_modified = false;
    m_bof = m_eof = false;
    const int row = d->phantom;
    notify([&](DataLink* l) { l->rowInserted(*this, row); });
    notify([this](DataLink* l) { l->editingChanged(*this); });
    notify([&](DataLink* l) { l->dataSetScrolled(*this, 0); });
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            // If onNewRecord throws, the placeholder is withdrawn from the links and the set goes
            // back to browse before the exception is rethrown.
            const int ph = d->phantom;
            d->resetEditing();
            m_state = DataSetState::dsBrowse;
            m_modified = false;
            notify([&](DataLink* l) { l->rowRemoved(*this, ph); });
            notify([this](DataLink* l) { l->editingChanged(*this); });
            throw;
        }
    }
    // Values that onNewRecord set are defaults, not user changes. An untouched insert is therefore
    // cancelled by checkBrowseMode rather than posted.
    m_modified = false;
    if (afterInsert) afterInsert(*this);
    if (afterScroll) afterScroll(*this);
}

void DataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) return;
    // Editing an empty set turns into an insert.
    if (d->view.empty()) {
        insert();
        return;
    }
    checkCanModify();
    if (beforeEdit) beforeEdit(*this);
    d->editRow = d->view[std::size_t(d->cur)];
    const RowValues stored = d->store->valuesOf(d->editRow);
    // The buffer holds a copy, so the stored row stays unchanged until post.
    d->buffer.assign(stored.data, stored.data + stored.size);
    m_state = DataSetState::dsEdit;
    m_modified = false;
    notify([this](DataLink* l) { l->editingChanged(*this); });
    if (afterEdit) afterEdit(*this);
}

void DataSet::post()
{
    checkActive();
    if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
    // updateRecord gives links a chance to push the values held in their controls into the buffer
    // before the required-field check.
    notify([this](DataLink* l) { l->updateRecord(*this); });
    if (beforePost) beforePost(*this);
    for (const auto& f : m_fields) {
        // Only data fields are checked. A failure throws and leaves the set in edit or insert mode
        // with its buffer intact.
        if (f->required() && f->fieldKind() == FieldKind::fkData &&
            d->buffer[std::size_t(f->index())].isNull())
            throw EDatabaseError(QStringLiteral("O campo '%1' deve ter um valor").arg(f->displayLabel()));
    }
    internalPost();
    d->resetEditing();
    m_state = DataSetState::dsBrowse;
    m_modified = false;
    notify([this](DataLink* l) { l->editingChanged(*this); });
    notify([&](DataLink* l) { l->dataSetScrolled(*this, 0); });
    if (afterPost) afterPost(*this);
}

void DataSet::internalPost()
{
    Impl& i = *d;
    if (m_state == DataSetState::dsInsert) {
        const bool unordered = i.keys.empty();
        Row* r = i.store->addCopy(i.buffer.data(), i.buffer.size(), m_fields.size());
        // In an unordered view, insert places the new row just before savedRow by giving it a
        // smaller seq. Append and ordered views leave the position to insertPosition.
        if (!i.appending && unordered && i.savedRow && i.savedRow->alive)
            r->seq = i.store->seqBefore(i.savedRow);
        i.calcFields(i.store->valuesOf(r));
        const int ph = i.phantom;
        i.phantom = -1;
        // The placeholder is withdrawn first. The real row then enters the view only if it passes
        // the filter; otherwise the cursor goes back to savedRow.
        notify([&](DataLink* l) { l->rowRemoved(*this, ph); });
        if (i.passes(r)) {
            const int pos = i.insertPosition(r);
            i.viewInsert(pos, r);
            i.cur = pos;
        } else if (i.savedRow) {
            const int k = i.indexOf(i.savedRow);
            if (k >= 0) i.cur = k;
        }
        if (i.cur >= int(i.view.size())) i.cur = int(i.view.size()) - 1;
        i.forOthers([r](Impl* u) { u->onRowInserted(r); });
        return;
    }
    Row* r = i.editRow;
    if (!r || !r->alive)
        throw EDatabaseError(QStringLiteral("O registro em edição foi excluído do conjunto de dados%1")
                                 .arg(dataSetLabel(*this)));
    i.editRow = nullptr; // the stored values are read from here on
    const RowValues stored = i.store->valuesOf(r);
    // The copy is limited to the smaller of the two sizes, in case the buffer and the row differ
    // in width.
    std::copy_n(i.buffer.begin(), std::min(stored.size, i.buffer.size()), stored.data);
    i.calcFields(stored);
    // Recalculated fields can change the row's sort key, so the row may move in the view.
    i.reposition(r);
    i.forOthers([r](Impl* u) { u->onRowChanged(r); });
}

void DataSet::cancel()
{
    checkActive();
    if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
    if (beforeCancel) beforeCancel(*this);
    const bool inserting = m_state == DataSetState::dsInsert;
    // phantom and savedRow are read before resetEditing clears them.
    const int ph = d->phantom;
    Row* saved = d->savedRow;
    d->resetEditing();
    m_state = DataSetState::dsBrowse;
    m_modified = false;
    if (inserting) {
        notify([&](DataLink* l) { l->rowRemoved(*this, ph); });
        // After a cancelled insert, the cursor returns to savedRow, or is clamped to the last row
        // when savedRow is no longer in the view.
        const int k = saved ? d->indexOf(saved) : -1;
        if (k >= 0) d->cur = k;
        if (d->cur >= int(d->view.size())) d->cur = int(d->view.size()) - 1;
        m_bof = m_eof = d->view.empty();
    } else if (d->cur >= 0) {
        // A cancelled edit only needs the current display row redrawn with its stored values.
        const int row = d->displayOf(d->cur);
        notify([&](DataLink* l) { l->rowChanged(*this, row); });
    }
    notify([this](DataLink* l) { l->editingChanged(*this); });
    notify([this](DataLink* l) { l->recordChanged(*this, nullptr); });
    notify([&](DataLink* l) { l->dataSetScrolled(*this, 0); });
    if (afterCancel) afterCancel(*this);
}

void DataSet::doBeforeDelete()
{
    if (beforeDelete) beforeDelete(*this);
}

void DataSet::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::dsInsert) {
        cancel();
        return;
    }
    if (d->view.empty() || d->cur < 0)
        throw EDatabaseError(QStringLiteral("Não é possível excluir: o conjunto de dados%1 está vazio")
                                 .arg(dataSetLabel(*this)));
    checkCanModify();
    if (m_state == DataSetState::dsEdit) {
        // The stored row is deleted: pending changes are dropped first, so that delete hooks
        // (a query's DELETE ... WHERE key) see the stored values, not edited ones.
        const int row = d->displayOf(d->cur);
        d->resetEditing();
        m_state = DataSetState::dsBrowse;
        m_modified = false;
        notify([&](DataLink* l) { l->rowChanged(*this, row); });
        notify([this](DataLink* l) { l->editingChanged(*this); });
    }
    doBeforeDelete();
    if (beforeScroll) beforeScroll(*this);
    const int pos = d->cur;
    internalDelete();
    m_bof = d->view.empty();
    // eof is set when the deleted row was the last one, because the cursor then points past the
    // end of the view.
    m_eof = d->view.empty() || pos >= int(d->view.size());
    notify([&](DataLink* l) { l->dataSetScrolled(*this, 0); });
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

void DataSet::internalDelete()
{
    Impl& i = *d;
    if (i.cur < 0) return;
    Row* r = i.view[std::size_t(i.cur)];
    // Other users hear of the delete while the row is still alive. After that, the store marks it
    // dead.
    i.viewRemove(i.cur);
    i.forOthers([r](Impl* u) { u->onRowDeleted(r); });
    i.store->kill(r);
}

void DataSet::appendRecord(const std::vector<Value>& values)
{
    append();
    try {
        // Values past the field count are ignored. On any failure the insert is cancelled, so the
        // set does not stay in insert mode.
        for (std::size_t k = 0; k < values.size() && k < m_fields.size(); ++k)
            m_fields[k]->setValue(values[k]);
        post();
    } catch (...) {
        if (m_state == DataSetState::dsInsert) cancel();
        throw;
    }
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
    notify([this](DataLink* l) { l->updateRecord(*this); });
    // Pending changes are posted. An edit with no changes is cancelled.
    if (m_modified) post();
    else cancel();
}

const std::vector<Value>& DataSet::editBuffer() const
{
    return d->buffer;
}

Value DataSet::fieldValue(int i) const
{
    if (i < 0 || i >= int(m_fields.size())) return Value();
    // While onValidate runs, the proposed value stands in for the field's value, unless a peek of
    // some other row is active. The order of lookup is the value being validated, then the peeked
    // row, then the edit buffer, then the current row of the view.
    if (d->validatingField == i && (!d->peek || d->peek->data == d->buffer.data())) return d->validatingValue;
    if (d->peek) return std::size_t(i) < d->peek->size ? (*d->peek)[std::size_t(i)] : Value();
    if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert)
        return std::size_t(i) < d->buffer.size() ? d->buffer[std::size_t(i)] : Value();
    if (active() && d->cur >= 0) return d->view[std::size_t(d->cur)]->values[std::size_t(i)];
    return Value();
}

void DataSet::setFieldValue(int i, const Value& v)
{
    if (i < 0 || i >= int(m_fields.size())) return;
    // During calculation or filtering, writes go to the peeked row without events, and an index
    // past its size is dropped.
    if (d->peek) {
        if (std::size_t(i) < d->peek->size) (*d->peek)[std::size_t(i)] = v;
        return;
    }
    if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("O conjunto de dados%1 não está em modo de edição ou inserção")
                                 .arg(dataSetLabel(*this)));
    d->buffer[std::size_t(i)] = v;
    Field* f = m_fields[std::size_t(i)].get();
    // Only data and internal-calc fields mark the record modified, so setting other field kinds
    // alone never makes checkBrowseMode post.
    if (f->fieldKind() == FieldKind::fkData || f->fieldKind() == FieldKind::fkInternalCalc) m_modified = true;
    notify([&](DataLink* l) { l->recordChanged(*this, f); });
    if (d->cur >= 0 || d->phantom >= 0) {
        const int row = displayCurrentRow();
        notify([&](DataLink* l) { l->rowChanged(*this, row); });
    }
}

Value DataSet::oldFieldValue(int i) const
{
    if (i < 0 || i >= int(m_fields.size())) return Value();
    // A new record has no old values. During an edit the stored row still holds the values from
    // before the edit.
    if (m_state == DataSetState::dsInsert) return Value();
    if (m_state == DataSetState::dsEdit && d->editRow) return d->editRow->values[std::size_t(i)];
    return fieldValue(i);
}

void DataSet::checkFieldWritable(const Field& f) const
{
    checkActive();
    // Writes made while calculating or filtering are allowed in any state, because setFieldValue
    // sends them to the peeked row.
    if (m_state == DataSetState::dsCalcFields || m_state == DataSetState::dsFilter) return;
    if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("O conjunto de dados%1 não está em modo de edição ou inserção")
                                 .arg(dataSetLabel(*this)));
    // readOnly is enforced only on data fields.
    if (f.readOnly() && f.fieldKind() == FieldKind::fkData)
        throw EDatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(f.displayLabel()));
}

void DataSet::writeField(Field& f, Value&& v)
{
    const int i = f.index();
    const bool events = m_state != DataSetState::dsCalcFields && m_state != DataSetState::dsFilter;
    // onValidate sees the new value through fieldValue. If it throws, the value is never written
    // and the marker is cleared before the exception is rethrown.
    if (events && f.onValidate) {
        d->validatingField = i;
        d->validatingValue = v;
        try {
            f.onValidate(f);
        } catch (...) {
            d->validatingField = -1;
            d->validatingValue = Value();
            throw;
        }
        d->validatingField = -1;
        d->validatingValue = Value();
    }
    setFieldValue(i, v);
    // No onValidate or onChange events run during calculation or filtering.
    if (events && f.onChange) f.onChange(f);
}

// --- controls ----------------------------------------------------------------------------------------------
void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // Unmatched enables are ignored. Notifications dropped while disabled are not replayed;
    // reaching zero sends one dataSetChanged instead.
    if (m_disableCount == 0) return;
    if (--m_disableCount > 0) return;
    notify([this](DataLink* l) { l->dataSetChanged(*this); });
    notify([this](DataLink* l) { l->controlsEnabled(*this); });
}

void DataSet::addDataLink(DataLink* link)
{
    // Null or already attached links are ignored, and both lists are updated together.
    if (!link || std::find(d->links.begin(), d->links.end(), link) != d->links.end()) return;
    d->links.push_back(link);
    link->m_linkedDataSets.push_back(this);
}

void DataSet::removeDataLink(DataLink* link)
{
    auto it = std::find(d->links.begin(), d->links.end(), link);
    if (it == d->links.end()) return;
    d->links.erase(it);
    auto& v = link->m_linkedDataSets;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// --- in-memory table operations -----------------------------------------------------------------------------
void DataSet::createDataSet()
{
    if (active()) close();
    if (m_fieldDefs.empty() && m_fields.empty())
        throw EDatabaseError(
            QStringLiteral("O conjunto de dados%1 não tem definições de campos").arg(dataSetLabel(*this)));
    // Gives an empty store with fields built from the definitions, through the same open sequence
    // and hooks.
    activate([this] {
        createFieldsFromDefs();
        d->ensureStore();
    });
}

void DataSet::emptyDataSet()
{
    checkActive();
    if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) cancel();
    // Other users are told before the shared store is cleared, since clearing it removes the rows
    // for every set that shares it.
    d->forOthers([](Impl* u) { u->onCleared(); });
    d->store->clear();
    d->view.clear();
    d->cur = -1;
    m_bof = m_eof = true;
    notify([this](DataLink* l) { l->dataSetChanged(*this); });
}

void DataSet::copyFrom(DataSet& source, bool withRows)
{
    if (&source == this) return;
    if (active()) close();
    // Snapshot of the source (fields and the rows of its view, pending edits excluded).
    std::vector<FieldDef> defs;
    for (const auto& f : source.m_fields) {
        FieldDef def = f->toDef();
        // Every kind becomes fkData, so calculated and other values are copied as plain data.
        def.kind = FieldKind::fkData;
        defs.push_back(def);
    }
    // Rows one after another, `width` values each.
    const std::size_t width = source.m_fields.size();
    std::vector<Value> rows;
    // Only the rows of the source's view are copied, in view order. The stored values are used, so
    // a pending edit in the source is left out.
    if (withRows && source.active()) {
        rows.reserve(source.d->view.size() * width);
        for (const Row* r : source.d->view) rows.insert(rows.end(), r->values, r->values + width);
    }
    m_fields.clear();
    m_persistentFields = false;
    m_fieldDefs = defs;
    // The loader copies field display settings from the source and adds each snapshot row `width`
    // values at a time. finishLoading then builds the view.
    activate([&] {
        createFieldsFromDefs();
        for (std::size_t k = 0; k < m_fields.size(); ++k) {
            const Field& sf = *source.m_fields[k];
            Field& f = *m_fields[k];
            if (sf.m_alignmentSet) f.setAlignment(sf.alignment());
            f.m_displayWidth = sf.m_displayWidth;
            f.setCurrency(sf.currency());
            f.setEditMask(sf.editMask());
            f.setProviderFlags(sf.providerFlags());
        }
        d->ensureStore();
        for (std::size_t k = 0; k < rows.size(); k += width) d->store->add(rows.data() + k, width, width);
    });
}

} // namespace vz::data
