#pragma once
// Small helpers shared by the data layer tests.
#include "platform/data/MemTable.h"

#include <QStringList>

#include <memory>
#include <ostream>

// Readable QString output in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(", ").toStdString() << ']';
}

namespace vz::data::test {

inline FieldDef fieldDef(const QString& name, FieldType type, int size = 0)
{
    FieldDef d;
    d.name = name;
    d.dataType = type;
    d.size = size;
    return d;
}

// CODIGO (integer), NOME (text 20), VALOR (float), DATA (date), IDSELECIONADO (text 1).
inline std::unique_ptr<MemTable> makePeople(const QString& name = QStringLiteral("CDSPessoas"))
{
    auto t = std::make_unique<MemTable>(name);
    t->addFieldDef("CODIGO", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 20);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    t->addFieldDef("DATA", FieldType::ftDate);
    t->addFieldDef("IDSELECIONADO", FieldType::ftString, 1);
    t->createDataSet();
    return t;
}

inline void addPerson(DataSet& t, int code, const QString& name, const Value& valor, const Value& date,
                      const QString& sel = QStringLiteral("N"))
{
    t.appendRecord({Value(code), name.isNull() ? Value() : Value(name), valor, date, Value(sel)});
}

// Values of one field along the view, from the first row (cursor left at the end).
inline QStringList column(DataSet& t, const QString& field)
{
    QStringList out;
    Field* f = t.fieldByName(field);
    for (t.first(); !t.eof(); t.next()) out << f->asString();
    return out;
}

} // namespace vz::data::test
