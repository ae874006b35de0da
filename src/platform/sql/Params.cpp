/*
 * Looks up statement parameters by name without regard to case. Lists of up to eight entries are
 * searched linearly; longer ones use a hash of upper-case names. A generation stamp is renewed on
 * every structural change.
 */
#include "Params.h"

#include <atomic>

namespace vz::sql {

namespace {

// Lists up to this long are searched from the start.
constexpr std::size_t kLinearSearch = 8;

bool isAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

quint64 Params::Generation::next()
{
    // One counter serves all lists and starts at 1, so each call returns a value not handed out
    // before.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

void Params::buildIndex()
{
    m_positions.clear();
    m_ascii = true;
    // Stops at the first non-ASCII name and drops the hash, leaving find on the linear search
    // until the list changes.
    for (std::size_t i = 0; i < m_items.size() && m_ascii; ++i) {
        const QString& name = m_items[i].name();
        m_ascii = isAscii(name);
        // The first of equal names wins, as in the search from the start.
        if (m_ascii) {
            const QString key = name.toUpper();
            if (!m_positions.contains(key)) m_positions.insert(key, int(i));
        }
    }
    if (!m_ascii) m_positions.clear();
    m_indexed = true;
}

Param* Params::find(const QString& name)
{
    // The hash is built lazily here and used only when both the list and the searched name are
    // ASCII.
    if (m_items.size() > kLinearSearch) {
        if (!m_indexed) buildIndex();
        if (m_ascii && isAscii(name)) {
            const auto it = m_positions.constFind(name.toUpper());
            return it == m_positions.constEnd() ? nullptr : &m_items[std::size_t(*it)];
        }
    }
    for (Param& p : m_items)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const Param* Params::find(const QString& name) const
{
    return const_cast<Params*>(this)->find(name);
}

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name)) return *p;
    throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

QStringList Params::names() const
{
    QStringList out;
    for (const Param& p : m_items) out << p.name();
    return out;
}

void Params::setArraySize(int n)
{
    m_arraySize = n;
    for (Param& p : m_items) p.setArraySize(n);
}

void Params::rebuild(const QStringList& names)
{
    ParamList next;
    next.reserve(std::size_t(names.size()));
    for (const QString& n : names) {
        // Looked up in the old list before it is replaced, so kept names carry their values, type
        // and array size; a name listed twice gets two copies.
        if (Param* old = find(n)) next.push_back(*old);
        else {
            next.emplace_back(n);
            next.back().setArraySize(m_arraySize);
        }
    }
    m_items = std::move(next);
    m_indexed = false;
    m_generation.renew();
}

Param& Params::add(const QString& name)
{
    // An existing name returns its parameter without renewing the generation.
    if (Param* p = find(name)) return *p;
    m_items.emplace_back(name);
    m_items.back().setArraySize(m_arraySize);
    m_indexed = false;
    m_generation.renew();
    return m_items.back();
}

} // namespace vz::sql
