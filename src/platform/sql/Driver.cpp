/*
 * Base behaviour shared by drivers. Connection::connect picks the driver factory from the server
 * traits of the driver id. It then sets, from the character set, whether text crosses as
 * Windows-1252 bytes. executeImmediate prepares, runs and closes a statement, the default
 * beginReadOnly refuses, and dataTypeName gives the dt* name of each DataType.
 */
#include "Driver.h"

#include "ServerTraits.h"

namespace vz::sql {

Statement::~Statement() = default;
Connection::~Connection() = default;

void Connection::beginReadOnly()
{
    throw SqlError(
        QStringLiteral("O servidor %1 não tem transação somente leitura separada.").arg(driverId()),
        SqlError::Kind::Unsupported);
}

void Connection::executeImmediate(const QString& sql)
{
    // The statement is destroyed on return, after its cursor is closed.
    auto st = prepare(sql);
    st->execute();
    st->closeCursor();
}

std::unique_ptr<Connection> Connection::connect(const ConnectionParams& params)
{
    std::unique_ptr<Connection> c;
    switch (serverTraits(params.driverId).id) {
    case DriverId::FB: c = firebird::connect(params); break;
    case DriverId::PG: c = postgres::connect(params); break;
    case DriverId::Ora:
        throw SqlError(
            QStringLiteral(
                "O acesso a bancos Oracle (driver \"Ora\") não está disponível nesta versão do programa."),
            SqlError::Kind::Unsupported);
    case DriverId::SQLite:
    // SQLite and unknown ids leave `c` null and fall through to the unknown-driver error.
    case DriverId::Unknown: break;
    }
    if (c) {
        // The drivers send text as UTF-8 for these character sets, as Windows-1252 bytes otherwise.
        const QString cs = params.characterSet.trimmed().toUpper();
        // Example: "utf8" becomes "UTF8", which starts with "UTF", so the flag is false; "WIN1252"
        // and "ISO8859_1" set it true.
        c->m_win1252Only = !(cs.startsWith(QLatin1String("UTF")) || cs == QLatin1String("UNICODE_FSS"));
        return c;
    }
    throw SqlError(QStringLiteral("Driver de banco de dados desconhecido: \"%1\".").arg(params.driverId),
                   SqlError::Kind::Unsupported);
}

QString dataTypeName(DataType t)
{
    switch (t) {
    case DataType::Unknown: return "dtUnknown";
    case DataType::Boolean: return "dtBoolean";
    case DataType::Int16: return "dtInt16";
    case DataType::Int32: return "dtInt32";
    case DataType::Int64: return "dtInt64";
    case DataType::Single: return "dtSingle";
    case DataType::Double: return "dtDouble";
    case DataType::BCD: return "dtBCD";
    case DataType::FmtBCD: return "dtFmtBCD";
    case DataType::Currency: return "dtCurrency";
    case DataType::Date: return "dtDate";
    case DataType::Time: return "dtTime";
    case DataType::DateTime: return "dtDateTime";
    case DataType::DateTimeStamp: return "dtDateTimeStamp";
    case DataType::AnsiString: return "dtAnsiString";
    case DataType::WideString: return "dtWideString";
    case DataType::Memo: return "dtMemo";
    case DataType::WideMemo: return "dtWideMemo";
    case DataType::HMemo: return "dtHMemo";
    case DataType::WideHMemo: return "dtWideHMemo";
    case DataType::Blob: return "dtBlob";
    case DataType::ByteString: return "dtByteString";
    case DataType::Guid: return "dtGUID";
    }
    // Reached only for a value outside the listed enumerators.
    return "dtUnknown";
}

} // namespace vz::sql
