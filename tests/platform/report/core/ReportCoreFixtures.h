#pragma once
// Small fixtures of the report kit's core tests: a memo on a band, a data set of two clients.
#include "platform/data/MemTable.h"
#include "platform/report/core/PrObjects.h"

#include <memory>

namespace vztest::report {

inline vz::report::TprMemoObj* memo(vz::report::TprBand& b, const QRectF& r, const QString& text)
{
    auto* m = b.Add<vz::report::TprMemoObj>(r);
    m->Lines = text.split(u'\n');
    return m;
}

// QryRelatorio: NOME, VALOR, EMISSAO; Ana (1234,5, 09/03/2026) and Bia (nulls), on the first.
inline std::unique_ptr<vz::data::MemTable> clientes()
{
    using vz::Value;
    using vz::data::FieldType;
    auto t = std::make_unique<vz::data::MemTable>(QStringLiteral("QryRelatorio"));
    t->addFieldDef(QStringLiteral("NOME"), FieldType::ftString, 30);
    t->addFieldDef(QStringLiteral("VALOR"), FieldType::ftFloat);
    t->addFieldDef(QStringLiteral("EMISSAO"), FieldType::ftDate);
    t->createDataSet();
    t->appendRecord({Value(QStringLiteral("Ana")), Value(1234.5), Value(QDate(2026, 3, 9))});
    t->appendRecord({Value(QStringLiteral("Bia")), Value(), Value()});
    t->first();
    return t;
}

} // namespace vztest::report
