// DataSet: the view (filter and order), its upkeep while rows change, locate, clones and the
// display rows that models read.
#include "Collation.h"
#include "DataSetImpl.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace vz::data {

namespace {
// An empty index name or "DEFAULT_ORDER" in any case means no named index, so resolveOrder falls
// back to the index field names.
bool isDefaultOrder(const QString& name)
{
    return name.isEmpty() || name.compare(QLatin1String("DEFAULT_ORDER"), Qt::CaseInsensitive) == 0;
}

// Splits on ';', trims each part and drops empty ones, so "A; ;B;" gives ["A","B"] and an empty
// text gives an empty list.
QStringList splitNames(const QString& list)
{
    QStringList out;
    if (list.isEmpty()) return out;
    for (const QString& part : list.split(';')) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Case-insensitive membership test, used by resolveOrder to see whether a field is listed in an
// index's descFields or caseInsFields.
bool containsName(const QStringList& names, const QString& n)
{
    for (const QString& x : names)
        if (x.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}
} // namespace

// --- order and filter ------------------------------------------------------------------------------
namespace {
// Compares one sort key's field of two stored rows, reading the store's values and never an edit
// buffer. Two strings go through collateCompare, so texts sort alphabetically; any other pair goes
// through Value::compare. The key's direction is not applied here: callers flip the sign for desc.
inline int compareKey(const SortKey& k, const Row* a, const Row* b)
{
    const Value& x = a->values[std::size_t(k.field)];
    const Value& y = b->values[std::size_t(k.field)];
    return (x.type() == ValueType::String && y.type() == ValueType::String)
               ? collateCompare(x.stringRef(), y.stringRef(), k.ci)
               : Value::compare(x, y, k.ci);
}

// Sorting with abbreviated keys: per row and key a 64-bit value whose order agrees with the
// key's order (ties allowed), kept next to the row pointer so that most comparisons never touch
// the rows themselves. Where the abbreviation is exact the key comparison stops there.
constexpr int kAbbrevKeys = 3;

// Entry of the fallback sort. ab holds up to three abbreviated keys, already inverted for
// descending keys. Bit k of exact is set when ab[k] alone decides key k for this row. seq breaks
// the final tie in natural order.
struct SortEntry {
    quint64 ab[kAbbrevKeys];
    qint64 seq;
    unsigned exact;
    Row* row;
};

enum class AbbrevMode { None, Int, Double, Text };

// What the values of one key column are, gathered value by value: how the column can be
// abbreviated, and whether its values can be encoded without loss (so that byte keys give the
// same order as compareKey).
struct ColumnKinds {
    // Each flag starts true and is cleared by a value that rules it out; Null values clear
    // nothing. exactNums turns false on a decimal or on an integer of magnitude 2^53 or more,
    // which a double cannot hold exactly.
    bool ints = true, nums = true, texts = true, dates = true, exactNums = true, other = false;

    // For example, an Integer clears texts and dates but keeps ints and nums. A Float also clears
    // ints. A String clears everything but texts, and a type not listed here sets other.
    void add(const Value& v)
    {
        switch (v.type()) {
        case ValueType::Null: break;
        case ValueType::Integer:
            texts = dates = false;
            if (std::abs(v.toInt64()) >= (qint64(1) << 53)) exactNums = false;
            break;
        case ValueType::Boolean: texts = dates = false; break;
        case ValueType::Float: ints = texts = dates = false; break;
        case ValueType::Decimal: ints = texts = dates = exactNums = false; break;
        case ValueType::String: ints = nums = dates = false; break;
        case ValueType::Date:
        case ValueType::Time:
        case ValueType::DateTime: ints = nums = texts = false; break;
        default: other = true;
        }
    }

    // Picks the abbreviation. Strings only give Text; integers or booleans only give Int;
    // date-times only give Int through milliseconds. Numbers that include floats or decimals give
    // Double, exact when exactNums holds. A column of Nulls gives Int. Integers mixed with dates,
    // or strings mixed with numbers, clear every flag and give None. For example, Integer 5 with
    // Float 2.5 gives Double, exact.
    AbbrevMode mode(bool& exact) const
    {
        exact = false;
        if (other || (!ints && !nums && !texts && !dates)) return AbbrevMode::None;
        if (texts && !ints) {
            exact = true;
            return AbbrevMode::Text;
        }
        if (ints || dates) {
            exact = true;
            return AbbrevMode::Int; // integers, booleans or date-times
        }
        if (nums) {
            exact = exactNums;
            return AbbrevMode::Double;
        }
        return AbbrevMode::None;
    }
};

// Maps a double to an unsigned value whose unsigned order is the numeric order. Negative values
// have every bit flipped; the rest get the sign bit set. For example, 1.0 (0x3FF0…) becomes
// 0xBFF0…, while -1.0 (0xBFF0…) becomes 0x400F…F, which is smaller.
quint64 orderedBits(double d)
{
    // -0 compares equal to 0 but carries the sign bit; the assignment makes it +0, so both give
    // the same bits.
    if (d == 0) d = 0; // -0 and +0 are equal
    quint64 u;
    std::memcpy(&u, &d, sizeof u);
    constexpr quint64 kTop = quint64(1) << 63;
    return (u & kTop) ? ~u : (u | kTop);
}

// Writes the eight bytes most significant first, so memcmp of the output orders like the unsigned
// numbers. Returns the position after the last byte.
char* writeBigEndian(char* o, quint64 u)
{
    for (int shift = 56; shift >= 0; shift -= 8) *o++ = char((u >> shift) & 0xFF);
    return o;
}

// The first eight of `length` bytes as a big-endian number, zero-padded.
quint64 bigEndianHead(const char* p, std::size_t length)
{
    // A key shorter than eight bytes is padded with zeros on the right. For example, the bytes 01
    // 02 give 0x0102000000000000, so the head still compares like the bytes themselves.
    quint64 head = 0;
    if (length >= 8) {
        std::memcpy(&head, p, 8);
        return qFromBigEndian(head);
    }
    for (std::size_t b = 0; b < 8; ++b)
        head = (head << 8) | (b < length ? quint64(static_cast<unsigned char>(p[b])) : 0);
    return head;
}

// Upper bound of what writeKeyBytes writes for the value: 1 byte for Null, a tag plus 8 bytes for
// a number or date, and collationKeyBound of the length for a text.
std::size_t keyBytesBound(const Value& v, AbbrevMode mode)
{
    if (v.isNull()) return 1;
    return mode == AbbrevMode::Text ? collationKeyBound(v.stringRef().size()) : 9;
}

// Byte key of one value; memcmp order equals compareKey for an exact mode.
char* writeKeyBytes(char* out, const Value& v, AbbrevMode mode, const SortKey& key)
{
    // Null is the single byte 0, so it sorts first in ascending order. A number is tag 1 followed
    // by 8 big-endian bytes. Int mode flips the sign bit so that two's-complement order becomes
    // unsigned order: -1 gives 0x7FFF…F and 0 gives 0x8000…0. Date-like values use their
    // milliseconds.
    char* o = out;
    if (v.isNull()) {
        *o++ = 0;
    } else if (mode == AbbrevMode::Text) {
        o = writeCollationKey(v.stringRef(), key.ci, o); // never starts with the 0 of Null
    } else {
        *o++ = 1;
        switch (mode) {
        case AbbrevMode::Int: {
            const qint64 x = v.isDateLike() ? v.toMsecs() : v.toInt64();
            o = writeBigEndian(o, quint64(x) ^ (quint64(1) << 63));
            break;
        }
        case AbbrevMode::Double: o = writeBigEndian(o, orderedBits(v.toDouble())); break;
        case AbbrevMode::Text:
        case AbbrevMode::None: break;
        }
    }
    // For a descending key every byte written for this key is inverted, which reverses the memcmp
    // order of this key's bytes; Null then comes last.
    if (key.desc)
        for (char* c = out; c < o; ++c) *c = char(~*c);
    return o;
}

// A row's byte key (in a shared arena) with sixteen of its bytes beside it, from the depth
// its run of equal keys has been sorted to (zero-padded, big-endian).
struct KeyEntry {
    // head and head2 are the sixteen key bytes starting at the depth reached by the entry's run.
    // offset and length locate the whole key in the arena; offset is used rather than a pointer
    // because the arena can be reallocated while keys are written.
    quint64 head;
    quint64 head2;
    std::size_t offset;
    std::size_t length;
    qint64 seq;
    Row* row;

    // Reloads both heads at a new depth. For example, a key of length 20 at depth 16 puts its last
    // 4 bytes, zero-padded, in head, and head2 becomes 0.
    void loadHeads(const char* arena, std::size_t depth)
    {
        const char* p = arena + offset + depth;
        const std::size_t left = length > depth ? length - depth : 0;
        head = bigEndianHead(p, left);
        head2 = bigEndianHead(p + 8, left > 8 ? left - 8 : 0);
    }
};

// Sorts by the keys compared byte by byte, the shorter first where one begins the other, then by
// natural order. Sixteen bytes at a time: a run of entries whose heads are equal is sorted again
// on the next sixteen bytes, so that comparisons read the entries only and each key is read once
// per sixteen bytes it needs to be told apart. A key that ends within its heads is smaller than
// a longer one with the same heads (zero padding is the least possible continuation).
void sortKeyEntries(KeyEntry* begin, KeyEntry* end, const char* arena)
{
    // Runs of at most eight entries with equal heads are finished at once with memcmp instead of
    // being pushed as a deeper run.
    constexpr std::ptrdiff_t kSmallRun = 8;
    struct Run {
        KeyEntry* begin;
        KeyEntry* end;
        std::size_t depth;
    };
    // Explicit stack of runs instead of recursion; each run is sorted on the sixteen bytes at its
    // depth.
    std::vector<Run> todo{{begin, end, 0}};
    while (!todo.empty()) {
        const Run run = todo.back();
        todo.pop_back();
        // The bytes already told apart once both heads are compared.
        const std::size_t covered = run.depth + 16;
        std::sort(run.begin, run.end, [covered](const KeyEntry& a, const KeyEntry& b) {
            if (a.head != b.head) return a.head < b.head;
            if (a.head2 != b.head2) return a.head2 < b.head2;
            // Among equal heads, a key that ends within the covered bytes sorts before one that
            // goes on. Two keys that both end are ordered by length and then by seq, which keeps
            // duplicates in natural order. Two that both go on stay unordered here and are split
            // by a deeper pass.
            const bool endsA = a.length <= covered, endsB = b.length <= covered;
            if (endsA != endsB) return endsA;
            if (!endsA) return false; // told apart further on
            if (a.length != b.length) return a.length < b.length;
            return a.seq < b.seq;
        });
        // Walks the sorted run to find groups of equal heads that still need ordering. An entry
        // whose key has ended is already in place, so the loop steps past it alone.
        for (KeyEntry* x = run.begin; x != run.end;) {
            KeyEntry* y = x + 1;
            if (x->length > covered) {
                while (y != run.end && y->head == x->head && y->head2 == x->head2) ++y;
                // A large group reloads its heads sixteen bytes further on and is pushed for
                // another pass. A group of one is already in place.
                if (y - x > kSmallRun) {
                    for (KeyEntry* e = x; e != y; ++e) e->loadHeads(arena, covered);
                    todo.push_back({x, y, covered});
                } else if (y - x > 1) {
                    // Few entries (duplicates of a number, say): compared right away.
                    std::sort(x, y, [arena, covered](const KeyEntry& a, const KeyEntry& b) {
                        // Compares the bytes past the covered part over the common length. Where
                        // one key begins the other, the shorter comes first, and seq decides equal
                        // keys.
                        const std::size_t common = std::min(a.length, b.length);
                        if (common > covered) {
                            const int c = std::memcmp(arena + a.offset + covered, arena + b.offset + covered,
                                                      common - covered);
                            if (c != 0) return c < 0;
                        }
                        if (a.length != b.length) return a.length < b.length;
                        return a.seq < b.seq;
                    });
                }
            }
            x = y;
        }
    }
}

// Null is 0 (first); other values have the top bit set.
quint64 abbreviate(const Value& v, AbbrevMode mode, bool ci, bool& exact)
{
    // Null gives 0. Every other value gives at least 1 and, for text, has the top bit set, so Null
    // sorts first.
    constexpr quint64 kTop = quint64(1) << 63;
    exact = true;
    if (v.isNull()) return 0;
    switch (mode) {
    case AbbrevMode::Int: {
        // The flipped sign bit keeps signed order. INT64_MIN gives 0 and is clamped to 1, the same
        // value as INT64_MIN+1, so both are marked inexact and compareKey tells them apart.
        const qint64 x = v.isDateLike() ? v.toMsecs() : v.toInt64();
        const quint64 u = quint64(x) ^ kTop; // order-preserving
        if (u < 2) exact = false;
        return std::max<quint64>(u, 1);
    }
    case AbbrevMode::Double: {
        // Only floats, and integers below 2^53, convert to a double without loss. A decimal or a
        // larger integer is approximate, so equal abbreviations fall back to compareKey.
        exact = v.type() == ValueType::Float ||
                (v.type() == ValueType::Integer && std::abs(v.toInt64()) < (qint64(1) << 53));
        return std::max<quint64>(orderedBits(v.toDouble()), 1);
    }
    // collateAbbreviation sets exact itself, for instance when the whole text fits in the
    // abbreviation.
    case AbbrevMode::Text: return kTop | collateAbbreviation(v.stringRef(), ci, exact);
    case AbbrevMode::None: break;
    }
    // Mode None: every non-null value gets 1 and is inexact, so compareKey always decides between
    // them.
    exact = false;
    return 1;
}
} // namespace

// The full comparison, key by key with each key's direction, then natural order. Its order matches
// sortView's, which is why binary insertion and the neighbour checks can rely on it.
bool DataSet::Impl::less(const Row* a, const Row* b) const
{
    for (const SortKey& k : keys) {
        const int c = compareKey(k, a, b);
        if (c != 0) return k.desc ? c > 0 : c < 0;
    }
    return a->seq < b->seq;
}

// Sorts the view in one of two ways. When every key column can be encoded without loss, it sorts
// one byte key per row; otherwise it sorts abbreviated keys and compares the full values where
// they tie.
void DataSet::Impl::sortView()
{
    const std::size_t nkeys = keys.size();
    // First pass: the values of each key column decide how that column can be abbreviated.
    std::vector<ColumnKinds> kinds(nkeys);
    for (const Row* r : view)
        for (std::size_t k = 0; k < nkeys; ++k) kinds[k].add(r->values[std::size_t(keys[k].field)]);
    std::vector<AbbrevMode> modes(nkeys, AbbrevMode::None);
    bool allExact = true;
    for (std::size_t k = 0; k < nkeys; ++k) {
        bool exact = false;
        modes[k] = kinds[k].mode(exact);
        allExact = allExact && exact;
    }
    if (allExact) {
        // One byte key per row for all the index fields: a sort that never reads the rows. The
        // entries and the keys go into storage kept from the last sort (not cleared first).
        static_assert(std::is_trivially_copyable_v<KeyEntry> &&
                      alignof(KeyEntry) <= alignof(std::max_align_t));
        // The entry buffer is kept from one sort to the next and only grows, so it is reallocated
        // only when the view outgrows it.
        const std::size_t entryBytes = view.size() * sizeof(KeyEntry);
        if (sortEntriesSize < entryBytes) {
            sortEntries.reset(new char[entryBytes]);
            sortEntriesSize = entryBytes;
        }
        KeyEntry* const entries = reinterpret_cast<KeyEntry*>(sortEntries.get());
        std::size_t used = 0;
        for (std::size_t i = 0; i < view.size(); ++i) {
            Row* r = view[i];
            std::size_t bound = 0;
            for (std::size_t k = 0; k < nkeys; ++k)
                bound += keyBytesBound(r->values[std::size_t(keys[k].field)], modes[k]);
            // Grows the key arena to at least double its size, or enough for this row plus every
            // remaining row at this row's bound plus 8. The bytes already written are copied,
            // since earlier entries refer to them by offset.
            if (sortKeysSize - used < bound) {
                const std::size_t size =
                    std::max(2 * sortKeysSize, used + bound + (view.size() - i) * (bound + 8));
                std::unique_ptr<char[]> grown(new char[size]);
                if (used) std::memcpy(grown.get(), sortKeys.get(), used);
                sortKeys = std::move(grown);
                sortKeysSize = size;
            }
            char* const start = sortKeys.get() + used;
            char* o = start;
            for (std::size_t k = 0; k < nkeys; ++k)
                o = writeKeyBytes(o, r->values[std::size_t(keys[k].field)], modes[k], keys[k]);
            const std::size_t length = std::size_t(o - start);
            // Each entry keeps its seq, so equal keys end up in natural order.
            entries[i] = KeyEntry{0, 0, used, length, r->seq, r};
            entries[i].loadHeads(sortKeys.get(), 0);
            used += length;
        }
        sortKeyEntries(entries, entries + view.size(), sortKeys.get());
        // Writes the sorted rows back into the view.
        for (std::size_t i = 0; i < view.size(); ++i) view[i] = entries[i].row;
        return;
    }

    // Some key cannot be encoded exactly (decimals, mixed types): abbreviated keys, with the
    // full comparison where the abbreviation does not decide.
    const int nab = std::min<int>(int(nkeys), kAbbrevKeys);
    std::vector<SortEntry> entries(view.size());
    for (std::size_t i = 0; i < view.size(); ++i) {
        SortEntry& e = entries[i];
        e.row = view[i];
        e.seq = e.row->seq;
        e.exact = 0;
        for (int k = 0; k < kAbbrevKeys; ++k) {
            if (k >= nab) {
                e.ab[k] = 0;
                continue;
            }
            const SortKey& key = keys[std::size_t(k)];
            bool exact = false;
            quint64 ab =
                abbreviate(e.row->values[std::size_t(key.field)], modes[std::size_t(k)], key.ci, exact);
            // Inverting the bits reverses unsigned order, so descending keys need no special case
            // in the comparator.
            if (key.desc) ab = ~ab;
            e.ab[k] = ab;
            if (exact) e.exact |= 1u << k;
        }
    }
    // For an abbreviated key, different abbreviations decide. Equal ones that are exact for both
    // rows mean equal values, so the next key is tried. Otherwise the full values are compared.
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        for (int k = 0; k < int(nkeys); ++k) {
            if (k < nab) {
                if (a.ab[k] != b.ab[k]) return a.ab[k] < b.ab[k];
                if ((a.exact & b.exact) & (1u << k)) continue;
            }
            const SortKey& key = keys[std::size_t(k)];
            const int c = compareKey(key, a.row, b.row);
            if (c != 0) return key.desc ? c > 0 : c < 0;
        }
        return a.seq < b.seq;
    });
    for (std::size_t i = 0; i < view.size(); ++i) view[i] = entries[i].row;
}

// When the dataset is not filtered, every row passes. Otherwise the bound expression is tried
// first, as it is cheaper. onFilterRecord then sees the row as the current record in dsFilter
// state; PeekScope restores the record and the state when it ends, even when the handler throws.
bool DataSet::Impl::passes(Row* r)
{
    if (!q.m_filtered) return true;
    if (boundFilter && !boundFilter->matches(r->values)) return false;
    if (q.onFilterRecord) {
        // The row's stored values are used, not an edit buffer.
        PeekScope scope(*this, store->valuesOf(r), &q.m_state, DataSetState::dsFilter);
        try {
            return q.onFilterRecord(q);
        } catch (const Exception&) {
            return false; // a row the handler cannot judge is not shown
        }
    }
    return true;
}

// upper_bound with less: since less ends in seq, ties are impossible and the position is the one a
// full sort would give the row.
int DataSet::Impl::insertPosition(const Row* r) const
{
    auto it = std::upper_bound(view.begin(), view.end(), r,
                               [this](const Row* x, const Row* y) { return less(x, y); });
    return int(it - view.begin());
}

// The current row is checked first because changes usually concern it; any other row costs a
// linear search.
int DataSet::Impl::indexOf(const Row* r) const
{
    if (cur >= 0 && cur < int(view.size()) && view[std::size_t(cur)] == r) return cur;
    auto it = std::find(view.begin(), view.end(), r);
    return it == view.end() ? -1 : int(it - view.begin());
}

// Checks only the two neighbours, which is enough as long as every other row of the view is in
// order.
bool DataSet::Impl::inOrderAt(int i) const
{
    const Row* r = view[std::size_t(i)];
    if (i > 0 && less(r, view[std::size_t(i - 1)])) return false;
    if (i + 1 < int(view.size()) && less(view[std::size_t(i + 1)], r)) return false;
    return true;
}

// Keeps the current row, the pending insert row and the display numbers in step. For example, with
// phantom 2, an insert at 1 shows as display row 1 and moves the phantom to 3. An insert at 2
// shows as display row 3, and cur 3 becomes 4.
void DataSet::Impl::viewInsert(int pos, Row* r)
{
    const bool wasEmpty = view.empty();
    view.insert(view.begin() + pos, r);
    int disp;
    if (phantom >= 0 && pos < phantom) {
        disp = pos;
        ++phantom;
    } else {
        disp = displayOf(pos);
    }
    // A cursor on or after the new row moves with it. A view that had no current row gets row 0.
    if (cur >= pos) ++cur;
    else if (cur < 0) cur = 0;
    if (wasEmpty) q.m_bof = q.m_eof = false;
    q.notify([&](DataLink* l) { l->rowInserted(q, disp); });
}

// The display row is taken before the erase, so links are told the row's number before the change.
void DataSet::Impl::viewRemove(int pos)
{
    const int disp = displayOf(pos);
    view.erase(view.begin() + pos);
    if (phantom >= 0 && pos < phantom) --phantom;
    // If the current row itself is removed, the cursor stays at the same index, which is now the
    // next row, or the new last row when the last was removed.
    if (cur > pos) --cur;
    else if (cur == pos && cur >= int(view.size())) cur = int(view.size()) - 1;
    if (view.empty()) {
        cur = -1;
        q.m_bof = q.m_eof = true;
    }
    q.notify([&](DataLink* l) { l->rowRemoved(q, disp); });
}

// Brings one changed row up to date. A row newly passing the filter is inserted; a row that no
// longer passes is removed. A row still in order is reported as changed in place; otherwise it is
// moved.
void DataSet::Impl::reposition(Row* r)
{
    const int i = indexOf(r);
    const bool pass = passes(r);
    if (i < 0) {
        if (pass) viewInsert(insertPosition(r), r);
        return;
    }
    if (!pass) {
        viewRemove(i);
        return;
    }
    if (inOrderAt(i)) {
        const int disp = displayOf(i);
        q.notify([&](DataLink* l) { l->rowChanged(q, disp); });
        return;
    }
    // viewRemove and viewInsert each shift cur. wasCurrent makes the cursor follow the moved row,
    // and links see rowRemoved followed by rowInserted.
    const bool wasCurrent = cur == i;
    viewRemove(i);
    const int pos = insertPosition(r);
    viewInsert(pos, r);
    if (wasCurrent) cur = pos;
}

// Collects the live rows that pass the filter in store order. They are sorted by the keys; without
// keys they are re-sorted by seq only when store order and natural order disagree.
void DataSet::Impl::rebuildView(bool keepCurrent)
{
    Row* keep = (keepCurrent && cur >= 0 && cur < int(view.size())) ? view[std::size_t(cur)] : nullptr;
    view.clear();
    if (store) {
        view.reserve(store->aliveCount);
        bool bySeq = true;
        // Detects whether store order is still natural order, so the sort can be skipped when it
        // is.
        qint64 last = std::numeric_limits<qint64>::min();
        for (Row& r : *store) {
            if (!r.alive || !passes(&r)) continue;
            if (r.seq < last) bySeq = false;
            last = r.seq;
            view.push_back(&r);
        }
        if (!keys.empty()) {
            sortView();
        } else if (!bySeq) {
            std::sort(view.begin(), view.end(), [](const Row* a, const Row* b) { return a->seq < b->seq; });
        }
    }
    // With keepCurrent the cursor stays on the same row if it is still in the view. Otherwise it
    // goes to the first row with bof set, or to none with bof and eof set.
    cur = keep ? indexOf(keep) : -1;
    if (cur < 0) {
        cur = view.empty() ? -1 : 0;
        q.m_bof = true;
        q.m_eof = view.empty();
    } else {
        q.m_bof = q.m_eof = false;
    }
    q.notify([this](DataLink* l) { l->dataSetChanged(q); });
}

// Rebinds from scratch. There is no bound filter when the dataset is unfiltered or the expression
// is empty. foCaseInsensitive makes comparisons ignore case, and foNoPartialCompare turns partial
// comparison off. A failure to bind is thrown to the caller.
void DataSet::Impl::bindFilter()
{
    boundFilter.reset();
    if (!q.m_filtered || !filterExpr || filterExpr->isEmpty()) return;
    boundFilter = filterExpr->bind([this](const QString& n) -> const Field* { return q.findField(n); },
                                   (q.m_filterOptions & foCaseInsensitive) != 0,
                                   (q.m_filterOptions & foNoPartialCompare) == 0);
}

// A named index takes precedence over the index field names. An unknown index, or a field that
// cannot be found, raises EDatabaseError before anything has been changed.
std::vector<SortKey> DataSet::Impl::resolveOrder() const
{
    std::vector<SortKey> out;
    auto fieldOf = [this](const QString& n) {
        const int i = q.fieldIndex(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Campo de índice '%1' não encontrado no conjunto de dados%2")
                                     .arg(n, dataSetLabel(q)));
        return i;
    };
    if (!isDefaultOrder(q.m_indexName)) {
        const IndexDef* def = nullptr;
        // The loop keeps the last definition whose name matches.
        for (const IndexDef& x : q.m_indexDefs)
            if (x.name.compare(q.m_indexName, Qt::CaseInsensitive) == 0) def = &x;
        if (!def)
            throw EDatabaseError(QStringLiteral("Índice '%1' não encontrado no conjunto de dados%2")
                                     .arg(q.m_indexName, dataSetLabel(q)));
        const QStringList desc = splitNames(def->descFields);
        const QStringList ci = splitNames(def->caseInsFields);
        for (const QString& n : splitNames(def->fields)) {
            SortKey k;
            k.field = fieldOf(n);
            // The listed fields decide direction and case. Only when a list is empty does the
            // index option apply to every field. For example, fields "A;B" with descFields "B"
            // sort only B descending, even with ixDescending set.
            k.desc = containsName(desc, n) || (desc.isEmpty() && (def->options & ixDescending));
            k.ci = containsName(ci, n) || (ci.isEmpty() && (def->options & ixCaseInsensitive));
            out.push_back(k);
        }
        return out;
    }
    for (const QString& item : splitNames(q.m_indexFieldNames)) {
        SortKey k;
        QString n = item;
        // Parses "Name:flags". The flags are upper-cased, so "City:nd" sorts City descending and
        // ignoring case. Any other letters are ignored.
        const int colon = int(item.indexOf(':'));
        if (colon >= 0) {
            n = item.left(colon).trimmed();
            const QString flags = item.mid(colon + 1).trimmed().toUpper();
            k.desc = flags.contains('D');
            k.ci = flags.contains('N');
        }
        k.field = fieldOf(n);
        out.push_back(k);
    }
    return out;
}

// --- changes made through another dataset on the same rows -----------------------------------------------
void DataSet::Impl::onRowInserted(Row* r)
{
    // Views not yet built ignore changes. dataSetScrolled(0) makes links re-read the current
    // record afterwards.
    if (!viewReady) return;
    if (passes(r)) viewInsert(insertPosition(r), r);
    q.notify([this](DataLink* l) { l->dataSetScrolled(q, 0); });
}

void DataSet::Impl::onRowChanged(Row* r)
{
    if (!viewReady) return;
    reposition(r);
    q.notify([this](DataLink* l) { l->dataSetScrolled(q, 0); });
}

void DataSet::Impl::onRowDeleted(Row* r)
{
    if (!viewReady) return;
    // savedRow is cleared so that it no longer points at the deleted row.
    if (savedRow == r) savedRow = nullptr;
    const int i = indexOf(r);
    if (i >= 0) viewRemove(i);
    q.notify([this](DataLink* l) { l->dataSetScrolled(q, 0); });
}

// Another dataset emptied the shared rows. A pending edit or insert here is dropped without its
// cancel events, and links are told that editing ended and all rows changed.
void DataSet::Impl::onCleared()
{
    if (q.m_state == DataSetState::dsEdit || q.m_state == DataSetState::dsInsert) {
        resetEditing();
        q.m_state = DataSetState::dsBrowse;
        q.m_modified = false;
        q.notify([this](DataLink* l) { l->editingChanged(q); });
    }
    view.clear();
    cur = -1;
    q.m_bof = q.m_eof = true;
    q.notify([this](DataLink* l) { l->dataSetChanged(q); });
}

// --- filter and order (public) -----------------------------------------------------------------------------
void DataSet::setFilter(const QString& expression)
{
    // Parsing comes first, so a syntax error throws before anything has changed. While the dataset
    // is inactive or unfiltered, the expression is only stored; it is bound when the view is next
    // built.
    std::shared_ptr<const FilterExpression> parsed = FilterExpression::parse(expression);
    if (!active() || !m_filtered) {
        m_filterText = expression;
        d->filterExpr = parsed;
        return;
    }
    // A pending edit is posted before the view changes under it.
    checkBrowseMode();
    std::shared_ptr<const FilterExpression> previous = d->filterExpr;
    d->filterExpr = parsed;
    // Binding can fail, for instance on an unknown field name. The previous expression is restored
    // and rebound, and m_filterText changes only after a successful bind.
    try {
        d->bindFilter();
    } catch (...) {
        d->filterExpr = previous;
        d->bindFilter();
        throw;
    }
    m_filterText = expression;
    d->rebuildView(false);
    first();
}

// Same pattern as setFilter: the flag is flipped back if binding fails, and a change moves to the
// first row.
void DataSet::setFiltered(bool b)
{
    if (b == m_filtered) return;
    if (!active()) {
        m_filtered = b;
        return;
    }
    checkBrowseMode();
    m_filtered = b;
    try {
        d->bindFilter();
    } catch (...) {
        m_filtered = !b;
        d->bindFilter();
        throw;
    }
    d->rebuildView(false);
    first();
}

void DataSet::setFilterOptions(unsigned o)
{
    if (o == m_filterOptions) return;
    // The new options are stored even when inactive or unfiltered; they are bound only while an
    // active dataset is filtered.
    const unsigned previous = m_filterOptions;
    m_filterOptions = o;
    if (!active() || !m_filtered) return;
    checkBrowseMode();
    try {
        d->bindFilter();
    } catch (...) {
        m_filterOptions = previous;
        d->bindFilter();
        throw;
    }
    d->rebuildView(false);
    first();
}

// While inactive, the names are only stored. Otherwise the order is resolved before the keys are
// replaced, so a refused order keeps both the names and the current keys.
void DataSet::setOrder(const QString& indexFieldNames, const QString& indexName)
{
    const QString prevNames = m_indexFieldNames, prevIndex = m_indexName;
    m_indexFieldNames = indexFieldNames;
    m_indexName = indexName;
    if (!active()) return;
    checkBrowseMode();
    try {
        d->keys = d->resolveOrder();
    } catch (...) {
        m_indexFieldNames = prevNames;
        m_indexName = prevIndex;
        throw;
    }
    // Unlike a filter change, a new order keeps the current row.
    d->rebuildView(true);
}

void DataSet::setIndexFieldNames(const QString& names)
{
    setOrder(names, QString());
}

void DataSet::setIndexName(const QString& name)
{
    setOrder(QString(), name);
}

// A definition with the same name, in any case, is replaced. Only replacing the index currently in
// use rebuilds the view.
void DataSet::addIndex(const QString& name, const QString& fields, unsigned options,
                       const QString& descFields, const QString& caseInsFields)
{
    IndexDef def{name, fields, descFields, caseInsFields, options};
    bool replaced = false;
    for (IndexDef& x : m_indexDefs)
        if (x.name.compare(name, Qt::CaseInsensitive) == 0) {
            x = def;
            replaced = true;
        }
    if (!replaced) m_indexDefs.push_back(def);
    if (replaced && active() && m_indexName.compare(name, Qt::CaseInsensitive) == 0) refreshView();
}

void DataSet::deleteIndex(const QString& name)
{
    // Whether the deleted index is the current one is decided before the erase; if it is, the
    // order falls back to the default.
    const bool current = !m_indexName.isEmpty() && m_indexName.compare(name, Qt::CaseInsensitive) == 0;
    m_indexDefs.erase(
        std::remove_if(m_indexDefs.begin(), m_indexDefs.end(),
                       [&](const IndexDef& x) { return x.name.compare(name, Qt::CaseInsensitive) == 0; }),
        m_indexDefs.end());
    if (current) setIndexName(QString());
}

void DataSet::clearIndexDefs()
{
    // The order is reset while the definitions still exist, then they are dropped.
    if (!m_indexName.isEmpty()) setIndexName(QString());
    m_indexDefs.clear();
}

// Rebinding and re-resolving pick up changes to fields or index definitions. No pending edit is
// posted first. If resolveOrder throws, the old keys are kept, although the filter has already
// been rebound.
void DataSet::refreshView()
{
    if (!active()) return;
    d->bindFilter();
    d->keys = d->resolveOrder();
    d->rebuildView(true);
    notify([this](DataLink* l) { l->dataSetScrolled(*this, 0); });
}

// --- locate and lookup ---------------------------------------------------------------------------------------
namespace {

// False when a key value cannot be a value of its field (nothing can match).
bool buildLocateKeys(const DataSet& ds, const QString& keyFields, const std::vector<Value>& keyValues,
                     std::vector<LocateKey>& out)
{
    // Raises when there are no field names or their count differs from the number of values.
    // Unknown fields raise through fieldByName.
    const QStringList names = splitNames(keyFields);
    if (names.isEmpty() || std::size_t(names.size()) != keyValues.size())
        throw EDatabaseError(
            QStringLiteral("Número de valores diferente do número de campos da busca (%1)").arg(keyFields));
    for (int k = 0; k < names.size(); ++k) {
        const Field* f = ds.fieldByName(names[k]);
        LocateKey lk;
        lk.field = f->index();
        const Value& v = keyValues[std::size_t(k)];
        const FieldType t = f->dataType();
        // A text field takes its key as text. Any other field converts the key to its own type; a
        // value it cannot convert means no row can match, so false is returned. A Null key stays
        // Null and matches only Null.
        lk.text = isStringType(t) || isMemoType(t) || t == FieldType::ftUnknown;
        if (v.isNull()) lk.key = v;
        else if (lk.text) lk.key = Value(v.toString());
        else {
            try {
                lk.key = f->convert(v);
            } catch (const EConvertError&) {
                return false;
            }
        }
        out.push_back(std::move(lk));
    }
    // Cheap comparisons first (the result does not depend on the order).
    std::stable_sort(out.begin(), out.end(),
                     [](const LocateKey& a, const LocateKey& b) { return !a.text && b.text; });
    return true;
}

// Whether two texts of the same size are equal ignoring case, `lower` being `key` with its ASCII
// letters in lower case. Character by character as Qt compares them: ASCII pairs here, other
// characters by their case folding (Qt's own table); a surrogate pair leaves the whole texts to Qt.
bool equalIgnoringCase(const QString& s, const QString& key, const std::u16string& lower)
{
    // Precondition: s, key and lower have the same size. Only x needs folding in the ASCII branch,
    // because lower is already lower case.
    const char16_t* a = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* b = lower.data();
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        char16_t x = a[i];
        const char16_t y = b[i];
        if (x < 0x80 && y < 0x80) {
            if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
            if (x != y) return false;
            continue;
        }
        // Case folding of a surrogate pair needs both units, so such texts are compared whole by
        // Qt.
        if (QChar::isSurrogate(x) || QChar::isSurrogate(y))
            return QString::compare(s, key, Qt::CaseInsensitive) == 0;
        if (QChar::toCaseFolded(x) != QChar::toCaseFolded(y)) return false;
    }
    return true;
}
} // namespace

// Whether a row's values equal the located values; a text equals its key as a whole, or starts
// with it (loPartialKey), case-insensitively with loCaseInsensitive. What can be prepared is
// prepared once: the kind of each comparison, the lower case of text keys.
class RowMatcher {
public:
    // m_lower gets one entry per key (empty for non-text keys), so its indices match m_keys. It is
    // filled only when whole texts are compared ignoring case.
    RowMatcher(const std::vector<LocateKey>& keys, unsigned options)
        : m_keys(keys), m_partial((options & loPartialKey) != 0),
          m_cs((options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive)
    {
        if (!keys.empty()) m_first = keys.front().field;
        const bool folds = m_cs == Qt::CaseInsensitive && !m_partial;
        for (const LocateKey& k : keys) {
            if (k.text && !k.key.isNull() && m_text < 0) m_text = k.field;
            if (!folds) continue;
            std::u16string lower;
            if (k.text && !k.key.isNull()) {
                const QString& key = k.key.stringRef();
                lower.assign(reinterpret_cast<const char16_t*>(key.constData()), std::size_t(key.size()));
                for (char16_t& c : lower)
                    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
            }
            m_lower.push_back(std::move(lower));
        }
    }

    // A Null key matches only Null values, and a Null value fails a non-null key. Two integers are
    // compared by their unscaled values. Other pairs are compared with Value::compare, which here
    // always respects case.
    bool operator()(const Value* values) const
    {
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            const LocateKey& k = m_keys[i];
            const Value& v = values[std::size_t(k.field)];
            if (k.key.isNull()) {
                if (!v.isNull()) return false;
                continue;
            }
            if (v.isNull()) return false;
            if (k.text) {
                if (!textMatches(v, k.key.stringRef(), i)) return false;
            } else if (v.type() == ValueType::Integer && k.key.type() == ValueType::Integer) {
                if (v.decimalUnscaled() != k.key.decimalUnscaled()) return false;
            } else if (Value::compare(v, k.key) != 0) {
                return false;
            }
        }
        return true;
    }

    // The field of the only key when it is a text compared whole, else -1; textEquals() then
    // compares a stored text of the key's size with it.
    int singleTextField() const
    {
        // These single-key queries let firstInView use a dedicated loop.
        return m_keys.size() == 1 && m_keys[0].text && !m_keys[0].key.isNull() && !m_partial ? m_keys[0].field
                                                                                             : -1;
    }
    qsizetype singleTextSize() const { return m_keys[0].key.stringRef().size(); }
    // The field of the only key when it is an integer, else -1.
    int singleIntegerField() const
    {
        return m_keys.size() == 1 && !m_keys[0].text && m_keys[0].key.type() == ValueType::Integer
                   ? m_keys[0].field
                   : -1;
    }
    qint64 singleInteger() const { return m_keys[0].key.decimalUnscaled(); }
    bool textEquals(const QString& s) const
    {
        const QString& key = m_keys[0].key.stringRef();
        return m_cs == Qt::CaseSensitive ? s == key : equalIgnoringCase(s, key, m_lower[0]);
    }

    // Asks for a row's first compared value, or for the characters of its first compared text,
    // a few rows before the scan reaches it.
    void prefetchValues(const Value* values) const { __builtin_prefetch(values + m_first); }
    void prefetchText(const Value* values) const
    {
        if (m_text < 0) return;
        const Value& v = values[std::size_t(m_text)];
        if (v.type() == ValueType::String) __builtin_prefetch(v.stringRef().constData());
    }

private:
    // Non-string values are compared through their text form, which needs a conversion on every
    // call.
    bool textMatches(const Value& v, const QString& key, std::size_t i) const
    {
        if (v.type() != ValueType::String) {
            const QString s = v.toString();
            return m_partial ? s.startsWith(key, m_cs) : QString::compare(s, key, m_cs) == 0;
        }
        const QString& s = v.stringRef();
        if (m_partial) return s.startsWith(key, m_cs);
        // Case folding keeps the length: a whole-key match needs equal sizes.
        if (s.size() != key.size()) return false;
        return m_cs == Qt::CaseSensitive ? s == key : equalIgnoringCase(s, key, m_lower[i]);
    }

    const std::vector<LocateKey>& m_keys;
    std::vector<std::u16string> m_lower; // per key, when whole texts are compared ignoring case
    bool m_partial;
    Qt::CaseSensitivity m_cs;
    int m_first = 0; // the field compared first
    int m_text = -1; // the field of the first text compared
};

// Returns the view index of the first matching row, or -1 when none matches.
int DataSet::Impl::firstInView(const RowMatcher& match)
{
    // A view in natural order is read in order and stops at the first match. Each row costs a
    // read from memory (and one more for a text compared): rows further on are asked for ahead,
    // so that those reads overlap instead of following one another.
    if (keys.empty()) {
        constexpr std::size_t kValuesAhead = 16, kTextAhead = 8;
        const std::size_t n = view.size();
        std::size_t i = 0;
        // The whole-text loop. String values whose size differs are skipped without a comparison;
        // other value types go through the full matcher.
        if (const int field = match.singleTextField(); field >= 0) {
            // One text compared whole: most rows are told apart by their size alone.
            const qsizetype size = match.singleTextSize();
            for (; i < n; ++i) {
                if (i + kValuesAhead < n) match.prefetchValues(view[i + kValuesAhead]->values);
                if (i + kTextAhead < n) match.prefetchText(view[i + kTextAhead]->values);
                const Value& v = view[i]->values[std::size_t(field)];
                if (v.type() == ValueType::String) {
                    if (v.stringRef().size() == size && match.textEquals(v.stringRef())) return int(i);
                } else if (match(view[i]->values)) {
                    return int(i);
                }
            }
            return -1;
        }
        // The integer loop. Integer values are compared directly; any other type goes through the
        // full matcher.
        if (const int field = match.singleIntegerField(); field >= 0) {
            const qint64 wanted = match.singleInteger();
            for (; i < n; ++i) {
                if (i + kValuesAhead < n) match.prefetchValues(view[i + kValuesAhead]->values);
                const Value& v = view[i]->values[std::size_t(field)];
                if (v.type() == ValueType::Integer ? v.decimalUnscaled() == wanted : match(view[i]->values))
                    return int(i);
            }
            return -1;
        }
        // This loop stops sixteen rows before the end, so both prefetch indices stay in range. The
        // tail loop then finishes without prefetching.
        for (; i + kValuesAhead < n; ++i) {
            match.prefetchValues(view[i + kValuesAhead]->values);
            match.prefetchText(view[i + kTextAhead]->values);
            if (match(view[i]->values)) return int(i);
        }
        for (; i < n; ++i)
            if (match(view[i]->values)) return int(i);
        return -1;
    }
    // An ordered view is scattered in memory: scan the store in memory order and keep the
    // matching row that comes first in the view's order.
    Row* best = nullptr;
    if (!store) return -1;
    for (Row& r : *store) {
        if (!r.alive || !match(r.values)) continue;
        if (best && !less(&r, best)) continue;
        if (!passes(&r)) continue;
        best = &r;
    }
    return best ? indexOf(best) : -1;
}

// Binary search of a view ordered by the located fields: the first sort keys are exactly the
// key fields. Gives false when the order cannot serve the search (the caller scans instead).
bool DataSet::Impl::locateInOrder(const std::vector<LocateKey>& lk, unsigned options, int& found) const
{
    // Binary search is used only when no options are given and the first lk.size() sort keys are
    // exactly the located fields, in any order, with matching text kinds. For example, order
    // "Name;City" serves locate "City;Name", but not locate "City" alone.
    found = -1;
    if (options != 0 || keys.size() < lk.size() || !viewReady) return false;
    std::vector<const LocateKey*> byKey(lk.size(), nullptr);
    for (std::size_t k = 0; k < lk.size(); ++k) {
        const SortKey& sk = keys[k];
        for (const LocateKey& x : lk)
            if (x.field == sk.field) byKey[k] = &x;
        if (!byKey[k]) return false;
        const FieldType t = q.field(sk.field)->dataType();
        if (t == FieldType::ftUnknown || byKey[k]->text != (isStringType(t) || isMemoType(t))) return false;
    }
    // Row against the key, in the view's own order (compareKey with the located value).
    auto cmp = [&](const Row* r) {
        for (std::size_t k = 0; k < byKey.size(); ++k) {
            const SortKey& sk = keys[k];
            const Value& x = r->values[std::size_t(sk.field)];
            const Value& y = byKey[k]->key;
            const int c = (x.type() == ValueType::String && y.type() == ValueType::String)
                              ? collateCompare(x.stringRef(), y.stringRef(), sk.ci)
                              : Value::compare(x, y, sk.ci);
            if (c != 0) return sk.desc ? -c : c;
        }
        return 0;
    };
    // partition_point finds the first row not before the key. If that row does not compare equal,
    // nothing matches and true is returned with found -1, so no scan follows.
    auto it = std::partition_point(view.begin(), view.end(), [&](const Row* r) { return cmp(r) < 0; });
    if (it == view.end() || cmp(*it) != 0) return true;
    const RowMatcher match(lk, options); // only for rows that compare equal
    // Rows equal in sort order can still differ under RowMatcher's comparison (a case-insensitive
    // key, for instance), so each row of the equal run is checked.
    for (; it != view.end() && cmp(*it) == 0; ++it)
        if (match((*it)->values)) {
            found = int(it - view.begin());
            break;
        }
    return true;
}

// A pending edit is posted first. beforeScroll fires even when nothing can match or nothing is
// found, but afterScroll fires only when the cursor moves. When no row is found, the cursor stays
// where it is.
bool DataSet::locate(const QString& keyFields, const std::vector<Value>& keyValues, unsigned options)
{
    checkActive();
    checkBrowseMode();
    std::vector<LocateKey> keys;
    const bool possible = buildLocateKeys(*this, keyFields, keyValues, keys);
    if (beforeScroll) beforeScroll(*this);
    if (!possible) return false;
    int found = -1;
    if (!d->locateInOrder(keys, options, found)) found = d->firstInView(RowMatcher(keys, options));
    if (found < 0) return false;
    const int old = d->cur;
    d->cur = found;
    m_bof = m_eof = false;
    // Links get the signed distance between the old and the new position.
    notify([&](DataLink* l) { l->dataSetScrolled(*this, found - old); });
    if (afterScroll) afterScroll(*this);
    return true;
}

// Result names are checked before the search, so an unknown name raises even when no row would
// match. Nothing is posted, no scroll events fire and the cursor stays put. Values are read from
// the stored row, not the edit buffer, and an empty resultFields gives an empty vector.
std::vector<Value> DataSet::lookup(const QString& keyFields, const std::vector<Value>& keyValues,
                                   const QString& resultFields)
{
    checkActive();
    const QStringList results = splitNames(resultFields);
    std::vector<int> resultIndex;
    for (const QString& n : results) resultIndex.push_back(fieldByName(n)->index());
    std::vector<Value> out(resultIndex.size());
    std::vector<LocateKey> keys;
    if (!buildLocateKeys(*this, keyFields, keyValues, keys)) return out;
    Row* row = nullptr;
    int at = -1;
    if (!d->locateInOrder(keys, 0, at)) at = d->firstInView(RowMatcher(keys, 0));
    if (at >= 0) row = d->view[std::size_t(at)];
    if (row)
        for (std::size_t k = 0; k < resultIndex.size(); ++k)
            out[k] = row->values[std::size_t(resultIndex[k])];
    return out;
}

// --- clones ------------------------------------------------------------------------------------------------------
void DataSet::cloneCursor(DataSet& source, bool reset, bool keepSettings)
{
    if (&source == this) return;
    source.checkActive();
    // This dataset is closed before it takes the source's rows.
    if (active()) close();
    // Persistent fields must match the source's fields in count, order and name (in any case), or
    // EDatabaseError is raised. Otherwise field definitions are rebuilt from the source's fields.
    if (m_persistentFields) {
        bool same = m_fields.size() == source.m_fields.size();
        for (std::size_t k = 0; same && k < m_fields.size(); ++k)
            same =
                m_fields[k]->fieldName().compare(source.m_fields[k]->fieldName(), Qt::CaseInsensitive) == 0;
        if (!same)
            throw EDatabaseError(QStringLiteral("Os campos do conjunto de dados%1 não correspondem aos de%2")
                                     .arg(dataSetLabel(*this), dataSetLabel(source)));
    } else {
        m_fields.clear();
        m_fieldDefs.clear();
        for (const auto& f : source.m_fields) m_fieldDefs.push_back(f->toDef());
    }
    if (reset) {
        m_filterText.clear();
        d->filterExpr.reset();
        m_filtered = false;
        m_filterOptions = 0;
        m_indexFieldNames.clear();
        m_indexName.clear();
        m_indexDefs.clear();
    } else if (keepSettings) {
        m_filterText = source.m_filterText;
        d->filterExpr = source.d->filterExpr;
        m_filtered = source.m_filtered;
        m_filterOptions = source.m_filterOptions;
        m_indexFieldNames = source.m_indexFieldNames;
        m_indexName = source.m_indexName;
        m_indexDefs = source.m_indexDefs;
    }
    // The source row is taken before activation. During an insert, the source's pending row is not
    // in its view, so the clone starts on the first row.
    Row* sourceRow = (source.d->cur >= 0 && source.m_state != DataSetState::dsInsert)
                         ? source.d->view[std::size_t(source.d->cur)]
                         : nullptr;
    activate([&] {
        createFieldsFromDefs();
        if (!m_persistentFields) {
            for (std::size_t k = 0; k < m_fields.size(); ++k) {
                const Field& sf = *source.m_fields[k];
                Field& f = *m_fields[k];
                // Fields rebuilt from definitions also take the source fields' display settings,
                // which the definitions do not carry.
                if (sf.m_alignmentSet) f.setAlignment(sf.alignment());
                f.m_displayWidth = sf.m_displayWidth;
                f.setCurrency(sf.currency());
                f.setEditMask(sf.editMask());
                f.setProviderFlags(sf.providerFlags());
            }
        }
        // The store is shared, not copied. finishLoading builds this dataset's own view with the
        // cursor on the first row; the cursor then moves to the source's row if that row is in the
        // view.
        d->attachStore(source.d->store);
        finishLoading();
        const int k = sourceRow ? d->indexOf(sourceRow) : -1;
        if (k >= 0) {
            d->cur = k;
            m_bof = m_eof = false;
        }
    });
}

// --- display rows -------------------------------------------------------------------------------------------------
int DataSet::displayRowCount() const
{
    // While inserting, the pending row adds one display row.
    if (!active()) return 0;
    return int(d->view.size()) + (d->phantom >= 0 ? 1 : 0);
}

// For example, with phantom 2, display rows 0 and 1 are view rows 0 and 1, row 2 is
// kPendingRecord, and row 3 is view row 2.
Bookmark DataSet::displayBookmark(int row) const
{
    if (!active() || row < 0 || row >= displayRowCount()) return 0;
    if (d->phantom >= 0) {
        if (row == d->phantom) return kPendingRecord;
        if (row > d->phantom) --row;
    }
    return d->view[std::size_t(row)]->id;
}

int DataSet::displayCurrentRow() const
{
    if (!active()) return -1;
    // During an insert, the pending row is the current display row.
    if (d->phantom >= 0) return d->phantom;
    return d->cur < 0 ? -1 : d->displayOf(d->cur);
}

int DataSet::displayRowOf(Bookmark b) const
{
    if (!active() || b == 0) return -1;
    // While no insert is pending this returns phantom's -1, meaning not shown.
    if (b == kPendingRecord) return d->phantom;
    Row* r = d->store ? d->store->find(b) : nullptr;
    const int i = r ? d->indexOf(r) : -1;
    return i < 0 ? -1 : d->displayOf(i);
}

// Does nothing on the current row, the pending row or a row out of range. checkBrowseMode may post
// and move rows, so the bookmark is resolved again afterwards. If the row left the view or became
// current, links only get dataSetScrolled(0).
void DataSet::gotoDisplayRow(int row)
{
    checkActive();
    if (row == displayCurrentRow()) return;
    const Bookmark b = displayBookmark(row);
    if (b == 0 || b == kPendingRecord) return;
    checkBrowseMode();
    Row* r = d->store ? d->store->find(b) : nullptr;
    const int i = r ? d->indexOf(r) : -1;
    if (i < 0 || i == d->cur) {
        notify([this](DataLink* l) { l->dataSetScrolled(*this, 0); });
        return;
    }
    if (beforeScroll) beforeScroll(*this);
    const int old = d->cur;
    d->cur = i;
    m_bof = m_eof = false;
    notify([&](DataLink* l) { l->dataSetScrolled(*this, i - old); });
    if (afterScroll) afterScroll(*this);
}

// valuesOf gives the edit buffer for the row being edited, so links see unposted values. An
// unknown or deleted bookmark gives Null.
Value DataSet::valueAt(Bookmark b, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size())) return Value();
    if (b == kPendingRecord) return d->phantom >= 0 ? d->buffer[std::size_t(fieldIndex)] : Value();
    Row* r = d->store ? d->store->find(b) : nullptr;
    if (!r) return Value();
    return d->valuesOf(r)[std::size_t(fieldIndex)];
}

QString DataSet::textAt(Bookmark b, int fieldIndex, bool displayText) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size())) return QString();
    RowValues values;
    if (b == kPendingRecord) {
        if (d->phantom < 0) return QString();
        values = d->bufferValues();
    } else {
        Row* r = d->store ? d->store->find(b) : nullptr;
        if (!r) return QString();
        values = d->valuesOf(r);
    }
    // PeekScope makes these values the current record, so the field's text formatting and
    // onGetText read this row. The state is not changed and the cursor does not move.
    PeekScope scope(*d, values);
    const Field* f = m_fields[std::size_t(fieldIndex)].get();
    return displayText ? f->displayText() : f->text();
}

} // namespace vz::data
