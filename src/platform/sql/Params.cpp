#include "Params.h"

namespace vz::sql {

Param* Params::find(const QString& name)
{
    // A long list (a multi-row statement) is searched through an index of its folded names.
    if (m_items.size() > kIndexFrom) {
        if (m_index.isEmpty())
            for (int i = 0; i < int(m_items.size()); ++i)
                m_index.insert(m_items[std::size_t(i)].name().toCaseFolded(), i); // the first wins
        const auto it = m_index.constFind(name.toCaseFolded());
        return it == m_index.constEnd() ? nullptr : &m_items[std::size_t(*it)];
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
    std::deque<Param> next;
    for (const QString& n : names) {
        if (Param* old = find(n)) next.push_back(*old);
        else {
            next.emplace_back(n);
            next.back().setArraySize(m_arraySize);
        }
    }
    m_items = std::move(next);
    m_index.clear();
}

Param& Params::add(const QString& name)
{
    if (Param* p = find(name)) return *p;
    m_items.emplace_back(name);
    m_index.clear();
    m_items.back().setArraySize(m_arraySize);
    return m_items.back();
}

} // namespace vz::sql
