// Timing of the in-memory dataset on 100,000 rows of 8 fields: loading, filtering by an
// expression, sorting by two fields, locate, and a full scan through the Qt model. Sorts and locates
// are measured against floors: the rows in one array, sorts by a plain byte compare of keys built
// beforehand; the scanning locates also against the same rows in the dataset store's layout.
#include "BenchCompare.h"
#include "platform/data/Collation.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace vz;
using namespace vz::data;

namespace {

constexpr int kRows = 100000;

// Loads rows through the same hooks a query uses.
class BenchTable : public MemTable {
public:
    void load(const std::vector<std::vector<Value>>& rows)
    {
        fieldDefs().clear();
        auto def = [this](const char* n, FieldType t, int size) {
            FieldDef d;
            d.name = n;
            d.dataType = t;
            d.size = size;
            fieldDefs().push_back(d);
        };
        def("CODIGO", FieldType::ftInteger, 0);
        def("NOME", FieldType::ftString, 40);
        def("CIDADE", FieldType::ftString, 30);
        def("UF", FieldType::ftString, 2);
        def("VALOR", FieldType::ftFloat, 0);
        def("DATA", FieldType::ftDate, 0);
        def("IDSELECIONADO", FieldType::ftString, 1);
        def("QTD", FieldType::ftInteger, 0);
        m_rows = &rows;
        open();
    }

protected:
    void internalOpen() override
    {
        createFieldsFromDefs();
        reserveRows(m_rows->size());
        for (const auto& r : *m_rows) appendLoadedRow(std::vector<Value>(r));
        finishLoading();
    }

private:
    const std::vector<std::vector<Value>>* m_rows = nullptr;
};

std::vector<std::vector<Value>> makeRows(int count = kRows)
{
    std::mt19937 rng(42);
    const char* first[] = {"Ana",  "Bruno", "Carla",   "Daniel", "Élida", "Fábio",  "Gisele", "Hugo",
                           "Íris", "João",  "Mariana", "Otávio", "Paula", "Renata", "Sérgio", "Tânia"};
    const char* last[] = {"Silva", "Santos", "Oliveira", "Souza", "Lima", "Pereira", "Costa", "Almeida"};
    const char* cities[] = {"São Paulo", "Curitiba", "Belo Horizonte", "Porto Alegre", "Recife", "Goiânia"};
    const char* ufs[] = {"SP", "PR", "MG", "RS", "PE", "GO"};
    std::vector<std::vector<Value>> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int c = int(rng() % 6);
        const QString name = QString::fromUtf8(first[rng() % 16]) + ' ' + QString::fromUtf8(last[rng() % 8]) +
                             ' ' + QString::number(i);
        rows.push_back({Value(i + 1), Value(name), Value(QString::fromUtf8(cities[c])), Value(ufs[c]),
                        Value(double(rng() % 100000) / 100.0),
                        Value(QDate(2020, 1, 1).addDays(int(rng() % 1500))),
                        Value(rng() % 3 == 0 ? "S" : "N"), Value(int(rng() % 50))});
    }
    return rows;
}

// ---- floors ---------------------------------------------------------------------------------------

// One row of the floors: every field in place, the rows in one array.
struct FloorRow {
    qint64 codigo = 0;
    QString nome, cidade, uf;
    double valor = 0;
    qint64 data = 0;
    QString sel;
    qint64 qtd = 0;
};

std::vector<FloorRow> floorRowsOf(const std::vector<std::vector<Value>>& rows)
{
    std::vector<FloorRow> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back({r[0].toInt64(), r[1].stringRef(), r[2].stringRef(), r[3].stringRef(), r[4].toDouble(),
                       r[5].toMsecs(), r[6].stringRef(), r[7].toInt64()});
    return out;
}

void appendBigEndian(std::string& out, quint64 u)
{
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char((u >> shift) & 0xFF));
}

// Bytes whose order is the index's on `keys` (field, descending): texts as collation keys, numbers
// and dates as 1 and eight big-endian bytes that order as the values; each field's bytes inverted
// when it is descending. The encodings are prefix-free, so the fields' bytes are concatenated.
void appendKey(std::string& out, const std::vector<Value>& row, const std::vector<std::pair<int, bool>>& keys)
{
    for (const auto& [field, desc] : keys) {
        const std::size_t start = out.size();
        const Value& v = row[std::size_t(field)];
        if (v.type() == ValueType::String) {
            appendCollationKey(v.stringRef(), false, out);
        } else if (v.type() == ValueType::Float) {
            double d = v.toDouble();
            if (d == 0) d = 0;
            quint64 u;
            std::memcpy(&u, &d, sizeof u);
            out.push_back(1);
            appendBigEndian(out, (u >> 63) ? ~u : (u | (quint64(1) << 63)));
        } else {
            out.push_back(1);
            appendBigEndian(out, quint64(v.isDateLike() ? v.toMsecs() : v.toInt64()) ^ (quint64(1) << 63));
        }
        if (desc)
            for (std::size_t i = start; i < out.size(); ++i) out[i] = char(~out[i]);
    }
}

// Every row's key, built before the timed part, in one buffer.
struct PrebuiltKeys {
    std::string bytes;
    std::vector<std::uint32_t> offset, length;

    std::string_view key(std::uint32_t row) const
    {
        return std::string_view(bytes).substr(offset[row], length[row]);
    }
    // Key, then row number.
    bool less(std::uint32_t a, std::uint32_t b) const
    {
        const int c = key(a).compare(key(b));
        return c != 0 ? c < 0 : a < b;
    }
    void sort(std::vector<std::uint32_t>& order) const
    {
        order.resize(offset.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return less(a, b); });
    }
    // The place in `order` of the first row whose key is the one of `values`, or -1.
    std::ptrdiff_t find(const std::vector<std::uint32_t>& order, const std::vector<Value>& values,
                        const std::vector<std::pair<int, bool>>& keys) const
    {
        std::vector<Value> row(8);
        for (std::size_t k = 0; k < keys.size(); ++k) row[std::size_t(keys[k].first)] = values[k];
        std::string wanted;
        appendKey(wanted, row, keys);
        const auto it = std::partition_point(
            order.begin(), order.end(), [&](std::uint32_t r) { return key(r) < std::string_view(wanted); });
        return it != order.end() && key(*it) == std::string_view(wanted) ? it - order.begin() : -1;
    }
    // The row at `pos` of `order` takes the key of `values` and moves to its place.
    void move(std::vector<std::uint32_t>& order, std::size_t pos, const std::vector<Value>& values,
              const std::vector<std::pair<int, bool>>& keys)
    {
        const std::uint32_t r = order[pos];
        offset[r] = std::uint32_t(bytes.size());
        appendKey(bytes, values, keys);
        length[r] = std::uint32_t(bytes.size() - offset[r]);
        order.erase(order.begin() + std::ptrdiff_t(pos));
        order.insert(
            std::partition_point(order.begin(), order.end(), [&](std::uint32_t x) { return less(x, r); }), r);
    }
};

PrebuiltKeys prebuiltKeys(const std::vector<std::vector<Value>>& rows,
                          const std::vector<std::pair<int, bool>>& keys)
{
    PrebuiltKeys pk;
    pk.offset.reserve(rows.size());
    pk.length.reserve(rows.size());
    for (const auto& r : rows) {
        pk.offset.push_back(std::uint32_t(pk.bytes.size()));
        appendKey(pk.bytes, r, keys);
        pk.length.push_back(std::uint32_t(pk.bytes.size() - pk.offset.back()));
    }
    return pk;
}

// Whether the table's rows come in the floor's order (CODIGO is unique).
bool sameOrder(MemTable& table, const std::vector<std::vector<Value>>& rows,
               const std::vector<std::uint32_t>& order)
{
    Field* codigo = table.fieldByName("CODIGO");
    std::size_t i = 0;
    for (table.first(); !table.eof(); table.next(), ++i)
        if (i >= order.size() || codigo->asInteger() != rows[order[i]][0].toInt64()) return false;
    return i == order.size();
}

// `s` equals the upper-case `key` of the same size ignoring case, character by character as Qt
// compares them (ASCII in place, other characters by their case folding).
bool equalsIgnoringCase(const QString& s, const std::u16string& key)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char16_t c = p[i], k = key[i];
        if (c < 0x80 && k < 0x80) {
            if ((c >= 'a' && c <= 'z' ? char16_t(c - 32) : c) != k) return false;
        } else if (QChar::isSurrogate(c) || QChar::isSurrogate(k)) {
            return QString::compare(s, QString::fromUtf16(key.data(), qsizetype(key.size())),
                                    Qt::CaseInsensitive) == 0;
        } else if (QChar::toCaseFolded(c) != QChar::toCaseFolded(k)) {
            return false;
        }
    }
    return true;
}

// The first row whose NOME equals `key` ignoring case, texts asked for eight rows ahead.
std::ptrdiff_t floorFindIgnoringCase(const std::vector<FloorRow>& rows, const std::u16string& key)
{
    const std::size_t n = rows.size();
    const qsizetype len = qsizetype(key.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 8 < n) __builtin_prefetch(rows[i + 8].nome.constData());
        const QString& s = rows[i].nome;
        if (s.size() == len && equalsIgnoringCase(s, key)) return std::ptrdiff_t(i);
    }
    return -1;
}

// The rows as the dataset's store lays them out: row headers in chunks of 256, each row's values
// in 64 KB blocks, and a view of row pointers.
class StoreLayout {
public:
    explicit StoreLayout(const std::vector<std::vector<Value>>& rows)
    {
        const std::size_t perBlock = kBlockBytes / (kWidth * sizeof(Value));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i % kChunkRows == 0) m_chunks.push_back(std::make_unique<Header[]>(kChunkRows));
            if (i % perBlock == 0) m_blocks.push_back(static_cast<Value*>(::operator new(kBlockBytes)));
            Value* v = m_blocks.back() + (i % perBlock) * kWidth;
            for (std::size_t f = 0; f < kWidth; ++f) new (v + f) Value(rows[i][f]);
            Header& h = m_chunks.back()[i % kChunkRows];
            h = Header{qint64(i + 1), qint64(i + 1) << 20, v, true};
            m_view.push_back(&h);
        }
        m_count = rows.size();
    }
    ~StoreLayout()
    {
        for (const Header* h : m_view)
            for (std::size_t f = 0; f < kWidth; ++f) h->values[f].~Value();
        for (Value* b : m_blocks) ::operator delete(static_cast<void*>(b));
    }
    StoreLayout(const StoreLayout&) = delete;
    StoreLayout& operator=(const StoreLayout&) = delete;

    std::ptrdiff_t findIgnoringCase(std::size_t field, const std::u16string& key) const
    {
        const qsizetype len = qsizetype(key.size());
        return scan(field, true, [&](const Value& v) {
            return v.type() == ValueType::String && v.stringRef().size() == len &&
                   equalsIgnoringCase(v.stringRef(), key);
        });
    }
    std::ptrdiff_t findInteger(std::size_t field, qint64 x) const
    {
        return scan(field, false, [&](const Value& v) {
            return v.type() == ValueType::Integer && v.decimalUnscaled() == x;
        });
    }

private:
    static constexpr std::size_t kWidth = 8, kChunkRows = 256, kBlockBytes = 64 * 1024;
    struct Header {
        qint64 id;
        qint64 seq;
        Value* values;
        bool alive;
    };

    // Values asked for 16 rows ahead and texts 8 rows ahead, as the dataset's scan does.
    template <class F>
    std::ptrdiff_t scan(std::size_t field, bool text, F&& matches) const
    {
        const std::size_t n = m_view.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 16 < n) __builtin_prefetch(m_view[i + 16]->values + field);
            if (text && i + 8 < n) {
                const Value& ahead = m_view[i + 8]->values[field];
                if (ahead.type() == ValueType::String) __builtin_prefetch(ahead.stringRef().constData());
            }
            if (matches(m_view[i]->values[field])) return std::ptrdiff_t(i);
        }
        return -1;
    }

    std::vector<std::unique_ptr<Header[]>> m_chunks;
    std::vector<Value*> m_blocks;
    std::vector<Header*> m_view;
    std::size_t m_count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::printf("MemTable benchmark: %d rows x 8 fields; bare = the same work on a std::vector of rows\n",
                kRows);
    const auto rows = makeRows();
    using vzbench::compare;
    using vzbench::Side;

    BenchTable t;
    std::vector<std::vector<Value>> copy;
    compare("load through the query hooks", Side{[&] { t.close(); }, [&] { t.load(rows); }},
            Side{[&] { copy.clear(); },
                 [&] {
                     copy.reserve(rows.size());
                     for (const auto& r : rows) copy.push_back(std::vector<Value>(r));
                 }},
            5);
    t.close();
    t.load(rows);

    std::vector<const std::vector<Value>*> sel;
    compare("filter: IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ANA%'",
            Side{[&] { t.setFiltered(false); },
                 [&] {
                     t.setFilter("IDSELECIONADO = 'S' AND UPPER(NOME) LIKE '%ANA%'");
                     t.setFiltered(true);
                 }},
            Side{[&] { sel.clear(); },
                 [&] {
                     for (const auto& r : rows)
                         if (r[6].stringRef() == QLatin1String("S") &&
                             r[1].stringRef().toUpper().contains(QLatin1String("ANA")))
                             sel.push_back(&r);
                 }});
    std::printf("  (%d rows pass, bare %zu)\n", t.recordCount(), sel.size());
    const QDate limit(2022, 1, 1);
    compare("filter: VALOR >= '500,5' AND DATA < '01/01/2022'",
            Side{[&] { t.setFiltered(false); },
                 [&] {
                     t.setFilter("VALOR >= '500,5' AND DATA < '01/01/2022'");
                     t.setFiltered(true);
                 }},
            Side{[&] { sel.clear(); },
                 [&] {
                     for (const auto& r : rows)
                         if (r[4].toDouble() >= 500.5 && r[5].toDate() < limit) sel.push_back(&r);
                 }});
    std::printf("  (%d rows pass, bare %zu)\n", t.recordCount(), sel.size());
    t.setFiltered(false);

    // The floors the sorts and locates are measured against: the rows in one array (no allocation
    // of their own), and for a sort each row's key built beforehand (untimed) as bytes whose order
    // is the index's, sorted by a plain byte compare (ties in row order, as the index keeps them).
    const std::vector<FloorRow> floorRows = floorRowsOf(rows);
    std::vector<std::uint32_t> order;
    auto sortCase = [&](const QByteArray& what, const char* fields,
                        const std::vector<std::pair<int, bool>>& keys, BenchTable& table,
                        const std::vector<std::vector<Value>>& from) {
        const PrebuiltKeys pk = prebuiltKeys(from, keys);
        const auto c = compare(
            what, Side{[&] { table.setIndexFieldNames(""); }, [&] { table.setIndexFieldNames(fields); }},
            Side{nullptr, [&] { pk.sort(order); }}, 5);
        std::printf("  (same order as the floor: %s)\n", sameOrder(table, from, order) ? "yes" : "NO");
        return c;
    };
    sortCase("sort: NOME (unique texts) / floor", "NOME", {{1, false}}, t, rows);
    sortCase("sort: UF (6 short texts) / floor", "UF", {{3, false}}, t, rows);
    sortCase("sort: CIDADE (6 long texts) / floor", "CIDADE", {{2, false}}, t, rows);
    sortCase("sort: UF;NOME (text, text) / floor", "UF;NOME", {{3, false}, {1, false}}, t, rows);
    sortCase("sort: VALOR:D;CODIGO (float desc, integer) / floor", "VALOR:D;CODIGO", {{4, true}, {0, false}},
             t, rows);
    sortCase("sort: CIDADE;DATA (text, date) / floor", "CIDADE;DATA", {{2, false}, {5, false}}, t, rows);

    // Growth: the text sorts on 100,000, 200,000 and 400,000 rows (n log n: x2.1 and x4.5 of the
    // first).
    if (qEnvironmentVariableIsEmpty("VZ_BENCH_NO_GROWTH")) {
        std::printf("growth of the text sorts with the number of rows\n");
        struct Grow {
            const char* what;
            const char* fields;
            std::vector<std::pair<int, bool>> keys;
            double first = 0;
        } grows[] = {{"NOME", "NOME", {{1, false}}},
                     {"UF;NOME", "UF;NOME", {{3, false}, {1, false}}},
                     {"CIDADE;DATA", "CIDADE;DATA", {{2, false}, {5, false}}}};
        for (const int n : {kRows, 2 * kRows, 4 * kRows}) {
            const auto many = n == kRows ? rows : makeRows(n);
            BenchTable big;
            big.load(many);
            for (Grow& g : grows) {
                const auto c = sortCase(QByteArray("  sort ") + g.what + " on " + QByteArray::number(n) +
                                            " rows / floor",
                                        g.fields, g.keys, big, many);
                if (n == kRows) g.first = c.project;
                if (g.first > 0) std::printf("    x%.2f of the 100,000-row time\n", c.project / g.first);
            }
        }
    }

    // Locate without a matching order: a scan that stops at the first match, near the end. Two
    // floors: the rows in one array, and the same rows laid out as the dataset's store lays them
    // out (row headers in chunks, values in 64 KB blocks, a view of row pointers). Both read rows
    // ahead as the dataset does and compare as little as they can (the length of a text first).
    t.setIndexFieldNames("");
    const StoreLayout layout(rows);
    const QString target = rows[kRows - 10][1].toString();
    const QString upper = target.toUpper();
    bool found = false;
    std::ptrdiff_t at = -1;
    const auto checkFloor = [&](const char* what, std::ptrdiff_t expected) {
        std::printf("  (%s: found at record %d of %d; floor at %td)\n", what, found ? t.recNo() : 0,
                    t.recordCount(), at < 0 ? at : at + 1);
        if (at != expected) std::printf("  FLOOR MISSED: %td, expected %td\n", at, expected);
    };
    const std::u16string upperKey(reinterpret_cast<const char16_t*>(upper.constData()),
                                  std::size_t(upper.size()));
    compare("locate NOME (case-insensitive), 10th row from the end / floor, rows in one array",
            Side{[&] { t.first(); }, [&] { found = t.locate("NOME", Value(upper), loCaseInsensitive); }},
            Side{nullptr, [&] { at = floorFindIgnoringCase(floorRows, upperKey); }});
    checkFloor("NOME", kRows - 10);
    compare("locate NOME (case-insensitive), 10th row from the end / floor, the store's layout",
            Side{[&] { t.first(); }, [&] { found = t.locate("NOME", Value(upper), loCaseInsensitive); }},
            Side{nullptr, [&] { at = layout.findIgnoringCase(1, upperKey); }});
    checkFloor("NOME", kRows - 10);
    compare("locate CODIGO (integer, no order), 5th row from the end / floor, rows in one array",
            Side{[&] { t.first(); }, [&] { found = t.locate("CODIGO", Value(kRows - 5)); }},
            Side{nullptr, [&] {
                     at = -1;
                     for (std::size_t i = 0; i < floorRows.size(); ++i)
                         if (floorRows[i].codigo == kRows - 5) {
                             at = std::ptrdiff_t(i);
                             break;
                         }
                 }});
    checkFloor("CODIGO", kRows - 6);
    compare("locate CODIGO (integer, no order), 5th row from the end / floor, the store's layout",
            Side{[&] { t.first(); }, [&] { found = t.locate("CODIGO", Value(kRows - 5)); }},
            Side{nullptr, [&] { at = layout.findInteger(0, kRows - 5); }});
    checkFloor("CODIGO", kRows - 6);
    std::ptrdiff_t threeKeys = -1;
    for (std::size_t i = 0; i < floorRows.size() && threeKeys < 0; ++i)
        if (floorRows[i].sel == QLatin1String("S") && floorRows[i].uf == QLatin1String("SP") &&
            floorRows[i].qtd == 49)
            threeKeys = std::ptrdiff_t(i);
    compare("locate IDSELECIONADO;UF;QTD (three keys, no order) / floor, rows in one array",
            Side{[&] { t.first(); },
                 [&] {
                     found = t.locate("IDSELECIONADO;UF;QTD", {Value("S"), Value("SP"), Value(49)});
                 }},
            Side{nullptr, [&] {
                     at = -1;
                     for (std::size_t i = 0; i < floorRows.size(); ++i) {
                         const FloorRow& r = floorRows[i];
                         if (r.qtd == 49 && r.sel == QLatin1String("S") && r.uf == QLatin1String("SP")) {
                             at = std::ptrdiff_t(i);
                             break;
                         }
                     }
                 }});
    checkFloor("IDSELECIONADO;UF;QTD", threeKeys);

    // Locate on the fields of the current order: a search by halves. Floor: std::lower_bound over
    // the rows' prebuilt keys in that order, the key looked for built in the timed part.
    for (int missing : {kRows + 7, kRows - 3}) {
        t.setIndexFieldNames("CODIGO");
        const PrebuiltKeys pk = prebuiltKeys(rows, {{0, false}});
        pk.sort(order);
        const Value key(missing);
        compare(missing > kRows ? "locate CODIGO ordered by CODIGO, value no row holds / floor"
                                : "locate CODIGO ordered by CODIGO, 3rd row from the end / floor",
                Side{[&] { t.first(); }, [&] { found = t.locate("CODIGO", key); }},
                Side{nullptr,
                     [&] {
                         at = pk.find(order, {key}, {{0, false}});
                     }},
                15);
        std::printf("  (found: %s; floor %s)\n", found ? "yes" : "no", at >= 0 ? "yes" : "no");
    }
    t.setIndexFieldNames("UF;NOME");
    const std::vector<std::pair<int, bool>> ufNome{{3, false}, {1, false}};
    PrebuiltKeys byUfNome = prebuiltKeys(rows, ufNome);
    byUfNome.sort(order);
    const Value uf = rows[kRows - 10][3], nome = rows[kRows - 10][1];
    compare("locate UF;NOME ordered by UF;NOME (two texts) / floor",
            Side{[&] { t.first(); },
                 [&] {
                     found = t.locate("UF;NOME", {uf, nome});
                 }},
            Side{nullptr,
                 [&] {
                     at = byUfNome.find(order, {uf, nome}, ufNome);
                 }},
            15);
    std::printf("  (found: %s; floor %s)\n", found ? "yes" : "no", at >= 0 ? "yes" : "no");

    // Edits keep the order: one post moves a row inside the sorted view. Floor: the row's new key
    // built, then its index erased and inserted at its new place in the ordered index.
    int edits = 0, floorEdits = 0;
    std::vector<std::vector<Value>> edited = rows;
    compare("edit + post of a sort key (row moves in the view) / floor",
            Side{nullptr,
                 [&] {
                     t.setRecNo(kRows / 2);
                     t.edit();
                     t.fieldByName("NOME")->setAsString(QStringLiteral("Aaa %1").arg(++edits));
                     t.post();
                 }},
            Side{nullptr, [&] {
                     const std::uint32_t r = order[std::size_t(kRows / 2 - 1)];
                     edited[r][1] = Value(QStringLiteral("Aaa %1").arg(++floorEdits));
                     byUfNome.move(order, std::size_t(kRows / 2 - 1), edited[r], ufNome);
                 }});

    // Model scan: every cell's display text; bare reads each value's text.
    std::vector<const std::vector<Value>*> byView;
    for (std::uint32_t i : order) byView.push_back(&edited[i]);
    vz::ui::DataSetModel model(&t);
    const int cols = model.columnCount();
    long long chars = 0;
    compare("model: display text of every cell (100,000 x 8)",
            Side{nullptr,
                 [&] {
                     for (int r = 0; r < model.rowCount(); ++r)
                         for (int c = 0; c < cols; ++c)
                             chars += model.data(model.index(r, c)).toString().size();
                 }},
            Side{nullptr,
                 [&] {
                     for (const auto* r : byView)
                         for (const Value& v : *r) chars += v.toString().size();
                 }},
            3);
    // The same scan over 1,000 rows at the start, the middle and the end: the cost per row stays flat.
    for (const int from : {0, kRows / 2 - 1000, kRows - 1000})
        compare("model: 1,000 rows from row " + QByteArray::number(from),
                Side{nullptr,
                     [&] {
                         for (int r = from; r < from + 1000; ++r)
                             for (int c = 0; c < cols; ++c)
                                 chars += model.data(model.index(r, c)).toString().size();
                     }},
                Side{nullptr,
                     [&] {
                         for (int r = from; r < from + 1000; ++r)
                             for (const Value& v : *byView[std::size_t(r)]) chars += v.toString().size();
                     }},
                9);
    std::printf("(%lld characters read)\n", chars);
    return 0;
}
