// DataSet: the view (filter and order), its upkeep while rows change, locate, clones and the
// display rows that models read.
#include "Collation.h"
#include "DataSetImpl.h"

#include <algorithm>

namespace vz::data {

namespace {
bool isDefaultOrder(const QString& name)
{
    return name.isEmpty() || name.compare(QLatin1String("DEFAULT_ORDER"), Qt::CaseInsensitive) == 0;
}

QStringList splitNames(const QString& list)
{
    QStringList out;
    for (const QString& part : list.split(';')) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

bool containsName(const QStringList& names, const QString& n)
{
    for (const QString& x : names)
        if (x.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}
} // namespace

// --- order and filter ------------------------------------------------------------------------------
bool DataSet::Impl::less(const Row* a, const Row* b) const
{
    for (const SortKey& k : keys) {
        const Value& x = a->values[std::size_t(k.field)];
        const Value& y = b->values[std::size_t(k.field)];
        const int c = (x.type() == ValueType::String && y.type() == ValueType::String)
                          ? collateCompare(x.stringRef(), y.stringRef(), k.ci)
                          : Value::compare(x, y, k.ci);
        if (c != 0) return k.desc ? c > 0 : c < 0;
    }
    return a->seq < b->seq;
}

bool DataSet::Impl::passes(Row* r)
{
    if (!q.m_filtered) return true;
    if (boundFilter && !boundFilter->matches(r->values.data())) return false;
    if (q.onFilterRecord) {
        PeekScope scope(*this, &r->values, &q.m_state, DataSetState::dsFilter);
        return q.onFilterRecord(q);
    }
    return true;
}

int DataSet::Impl::insertPosition(const Row* r) const
{
    auto it = std::upper_bound(view.begin(), view.end(), r, [this](const Row* x, const Row* y) { return less(x, y); });
    return int(it - view.begin());
}

int DataSet::Impl::indexOf(const Row* r) const
{
    if (cur >= 0 && cur < int(view.size()) && view[std::size_t(cur)] == r) return cur;
    auto it = std::find(view.begin(), view.end(), r);
    return it == view.end() ? -1 : int(it - view.begin());
}

bool DataSet::Impl::inOrderAt(int i) const
{
    const Row* r = view[std::size_t(i)];
    if (i > 0 && less(r, view[std::size_t(i - 1)])) return false;
    if (i + 1 < int(view.size()) && less(view[std::size_t(i + 1)], r)) return false;
    return true;
}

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
    if (cur >= pos) ++cur;
    else if (cur < 0) cur = 0;
    if (wasEmpty) q.m_bof = q.m_eof = false;
    q.notify([&](DataLink* l) { l->rowInserted(q, disp); });
}

void DataSet::Impl::viewRemove(int pos)
{
    const int disp = displayOf(pos);
    view.erase(view.begin() + pos);
    if (phantom >= 0 && pos < phantom) --phantom;
    if (cur > pos) --cur;
    else if (cur == pos && cur >= int(view.size())) cur = int(view.size()) - 1;
    if (view.empty()) {
        cur = -1;
        q.m_bof = q.m_eof = true;
    }
    q.notify([&](DataLink* l) { l->rowRemoved(q, disp); });
}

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
    const bool wasCurrent = cur == i;
    viewRemove(i);
    const int pos = insertPosition(r);
    viewInsert(pos, r);
    if (wasCurrent) cur = pos;
}

void DataSet::Impl::rebuildView(bool keepCurrent)
{
    Row* keep = (keepCurrent && cur >= 0 && cur < int(view.size())) ? view[std::size_t(cur)] : nullptr;
    view.clear();
    if (store) {
        view.reserve(store->aliveCount);
        bool bySeq = true;
        qint64 last = std::numeric_limits<qint64>::min();
        for (Row& r : store->rows) {
            if (!r.alive || !passes(&r)) continue;
            if (r.seq < last) bySeq = false;
            last = r.seq;
            view.push_back(&r);
        }
        if (!keys.empty()) {
            std::sort(view.begin(), view.end(), [this](const Row* a, const Row* b) { return less(a, b); });
        } else if (!bySeq) {
            std::sort(view.begin(), view.end(), [](const Row* a, const Row* b) { return a->seq < b->seq; });
        }
    }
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

void DataSet::Impl::bindFilter()
{
    boundFilter.reset();
    if (!q.m_filtered || !filterExpr || filterExpr->isEmpty()) return;
    boundFilter = filterExpr->bind([this](const QString& n) -> const Field* { return q.findField(n); },
                                   (q.m_filterOptions & foCaseInsensitive) != 0,
                                   (q.m_filterOptions & foNoPartialCompare) == 0);
}

std::vector<SortKey> DataSet::Impl::resolveOrder() const
{
    std::vector<SortKey> out;
    auto fieldOf = [this](const QString& n) {
        const int i = q.fieldIndex(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Campo de índice '%1' não encontrado no conjunto de dados%2").arg(n, dataSetLabel(q)));
        return i;
    };
    if (!isDefaultOrder(q.m_indexName)) {
        const IndexDef* def = nullptr;
        for (const IndexDef& x : q.m_indexDefs)
            if (x.name.compare(q.m_indexName, Qt::CaseInsensitive) == 0) def = &x;
        if (!def)
            throw EDatabaseError(QStringLiteral("Índice '%1' não encontrado no conjunto de dados%2").arg(q.m_indexName, dataSetLabel(q)));
        const QStringList desc = splitNames(def->descFields);
        const QStringList ci = splitNames(def->caseInsFields);
        for (const QString& n : splitNames(def->fields)) {
            SortKey k;
            k.field = fieldOf(n);
            k.desc = containsName(desc, n) || (desc.isEmpty() && (def->options & ixDescending));
            k.ci = containsName(ci, n) || (ci.isEmpty() && (def->options & ixCaseInsensitive));
            out.push_back(k);
        }
        return out;
    }
    for (const QString& item : splitNames(q.m_indexFieldNames)) {
        SortKey k;
        QString n = item;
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
    if (savedRow == r) savedRow = nullptr;
    const int i = indexOf(r);
    if (i >= 0) viewRemove(i);
    q.notify([this](DataLink* l) { l->dataSetScrolled(q, 0); });
}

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
    std::shared_ptr<const FilterExpression> parsed = FilterExpression::parse(expression);
    if (!active() || !m_filtered) {
        m_filterText = expression;
        d->filterExpr = parsed;
        return;
    }
    checkBrowseMode();
    std::shared_ptr<const FilterExpression> previous = d->filterExpr;
    d->filterExpr = parsed;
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

void DataSet::setIndexFieldNames(const QString& names)
{
    const QString prevNames = m_indexFieldNames, prevIndex = m_indexName;
    m_indexFieldNames = names;
    m_indexName.clear();
    if (!active()) return;
    checkBrowseMode();
    try {
        d->keys = d->resolveOrder();
    } catch (...) {
        m_indexFieldNames = prevNames;
        m_indexName = prevIndex;
        throw;
    }
    d->rebuildView(true);
}

void DataSet::setIndexName(const QString& name)
{
    const QString prevNames = m_indexFieldNames, prevIndex = m_indexName;
    m_indexName = name;
    m_indexFieldNames.clear();
    if (!active()) return;
    checkBrowseMode();
    try {
        d->keys = d->resolveOrder();
    } catch (...) {
        m_indexFieldNames = prevNames;
        m_indexName = prevIndex;
        throw;
    }
    d->rebuildView(true);
}

void DataSet::addIndex(const QString& name, const QString& fields, unsigned options, const QString& descFields,
                       const QString& caseInsFields)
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
    const bool current = !m_indexName.isEmpty() && m_indexName.compare(name, Qt::CaseInsensitive) == 0;
    m_indexDefs.erase(std::remove_if(m_indexDefs.begin(), m_indexDefs.end(),
                                     [&](const IndexDef& x) { return x.name.compare(name, Qt::CaseInsensitive) == 0; }),
                      m_indexDefs.end());
    if (current) setIndexName(QString());
}

void DataSet::clearIndexDefs()
{
    if (!m_indexName.isEmpty()) setIndexName(QString());
    m_indexDefs.clear();
}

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
struct LocateKey {
    int field = -1;
    Value key;
    bool text = false;
};

// False when a key value cannot be a value of its field (nothing can match).
bool buildLocateKeys(const DataSet& ds, const QString& keyFields, const std::vector<Value>& keyValues,
                     std::vector<LocateKey>& out)
{
    const QStringList names = splitNames(keyFields);
    if (names.isEmpty() || std::size_t(names.size()) != keyValues.size())
        throw EDatabaseError(QStringLiteral("Número de valores diferente do número de campos da busca (%1)").arg(keyFields));
    for (int k = 0; k < names.size(); ++k) {
        const Field* f = ds.fieldByName(names[k]);
        LocateKey lk;
        lk.field = f->index();
        const Value& v = keyValues[std::size_t(k)];
        const FieldType t = f->dataType();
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
    return true;
}

bool rowMatches(const std::vector<Value>& values, const std::vector<LocateKey>& keys, unsigned options)
{
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const LocateKey& k : keys) {
        const Value& v = values[std::size_t(k.field)];
        if (k.key.isNull()) {
            if (!v.isNull()) return false;
            continue;
        }
        if (v.isNull()) return false;
        if (k.text) {
            const QString s = v.type() == ValueType::String ? v.stringRef() : v.toString();
            const bool ok = (options & loPartialKey) ? s.startsWith(k.key.stringRef(), cs)
                                                     : QString::compare(s, k.key.stringRef(), cs) == 0;
            if (!ok) return false;
        } else if (Value::compare(v, k.key) != 0) {
            return false;
        }
    }
    return true;
}
} // namespace

bool DataSet::locate(const QString& keyFields, const std::vector<Value>& keyValues, unsigned options)
{
    checkActive();
    checkBrowseMode();
    std::vector<LocateKey> keys;
    const bool possible = buildLocateKeys(*this, keyFields, keyValues, keys);
    if (beforeScroll) beforeScroll(*this);
    if (!possible) return false;
    int found = -1;
    for (std::size_t i = 0; i < d->view.size(); ++i)
        if (rowMatches(d->view[i]->values, keys, options)) {
            found = int(i);
            break;
        }
    if (found < 0) return false;
    const int old = d->cur;
    d->cur = found;
    m_bof = m_eof = false;
    notify([&](DataLink* l) { l->dataSetScrolled(*this, found - old); });
    if (afterScroll) afterScroll(*this);
    return true;
}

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
    for (Row* r : d->view) {
        const std::vector<Value>& values = *d->valuesOf(r);
        if (!rowMatches(values, keys, 0)) continue;
        for (std::size_t k = 0; k < resultIndex.size(); ++k) out[k] = values[std::size_t(resultIndex[k])];
        break;
    }
    return out;
}

// --- clones ------------------------------------------------------------------------------------------------------
void DataSet::cloneCursor(DataSet& source, bool reset, bool keepSettings)
{
    if (&source == this) return;
    source.checkActive();
    if (active()) close();
    if (m_persistentFields) {
        bool same = m_fields.size() == source.m_fields.size();
        for (std::size_t k = 0; same && k < m_fields.size(); ++k)
            same = m_fields[k]->fieldName().compare(source.m_fields[k]->fieldName(), Qt::CaseInsensitive) == 0;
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
    Row* sourceRow = (source.d->cur >= 0 && source.m_state != DataSetState::dsInsert)
                         ? source.d->view[std::size_t(source.d->cur)]
                         : nullptr;
    activate([&] {
        createFieldsFromDefs();
        if (!m_persistentFields) {
            for (std::size_t k = 0; k < m_fields.size(); ++k) {
                const Field& sf = *source.m_fields[k];
                Field& f = *m_fields[k];
                if (sf.m_alignmentSet) f.setAlignment(sf.alignment());
                f.m_displayWidth = sf.m_displayWidth;
                f.setCurrency(sf.currency());
                f.setEditMask(sf.editMask());
                f.setProviderFlags(sf.providerFlags());
            }
        }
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
    if (!active()) return 0;
    return int(d->view.size()) + (d->phantom >= 0 ? 1 : 0);
}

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
    if (d->phantom >= 0) return d->phantom;
    return d->cur < 0 ? -1 : d->displayOf(d->cur);
}

int DataSet::displayRowOf(Bookmark b) const
{
    if (!active() || b == 0) return -1;
    if (b == kPendingRecord) return d->phantom;
    Row* r = d->store ? d->store->find(b) : nullptr;
    const int i = r ? d->indexOf(r) : -1;
    return i < 0 ? -1 : d->displayOf(i);
}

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

Value DataSet::valueAt(Bookmark b, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size())) return Value();
    if (b == kPendingRecord) return d->phantom >= 0 ? d->buffer[std::size_t(fieldIndex)] : Value();
    Row* r = d->store ? d->store->find(b) : nullptr;
    if (!r) return Value();
    return (*d->valuesOf(r))[std::size_t(fieldIndex)];
}

QString DataSet::textAt(Bookmark b, int fieldIndex, bool displayText) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= int(m_fields.size())) return QString();
    std::vector<Value>* values = nullptr;
    if (b == kPendingRecord) {
        if (d->phantom < 0) return QString();
        values = &d->buffer;
    } else {
        Row* r = d->store ? d->store->find(b) : nullptr;
        if (!r) return QString();
        values = d->valuesOf(r);
    }
    PeekScope scope(*d, values);
    const Field* f = m_fields[std::size_t(fieldIndex)].get();
    return displayText ? f->displayText() : f->text();
}

} // namespace vz::data
