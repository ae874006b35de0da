#include "Params.h"

namespace vz::sql {

namespace {

// Lists up to this long are searched from the start.
constexpr std::size_t kBuscaLinear = 8;

bool soAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

void Params::indexa()
{
    m_posicoes.clear();
    m_ascii = true;
    for (std::size_t i = 0; i < m_items.size() && m_ascii; ++i) {
        const QString& nome = m_items[i].name();
        m_ascii = soAscii(nome);
        // The first of equal names wins, as in the search from the start.
        if (m_ascii) {
            const QString chave = nome.toUpper();
            if (!m_posicoes.contains(chave)) m_posicoes.insert(chave, int(i));
        }
    }
    if (!m_ascii) m_posicoes.clear();
    m_indexado = true;
}

Param* Params::find(const QString& name)
{
    if (m_items.size() > kBuscaLinear) {
        if (!m_indexado) indexa();
        if (m_ascii && soAscii(name)) {
            const auto it = m_posicoes.constFind(name.toUpper());
            return it == m_posicoes.constEnd() ? nullptr : &m_items[std::size_t(*it)];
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
    std::deque<Param> next;
    for (const QString& n : names) {
        if (Param* old = find(n)) next.push_back(*old);
        else {
            next.emplace_back(n);
            next.back().setArraySize(m_arraySize);
        }
    }
    m_items = std::move(next);
    m_indexado = false;
}

Param& Params::add(const QString& name)
{
    if (Param* p = find(name)) return *p;
    m_items.emplace_back(name);
    m_items.back().setArraySize(m_arraySize);
    m_indexado = false;
    return m_items.back();
}

} // namespace vz::sql
