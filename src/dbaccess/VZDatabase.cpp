/*
 * Builds the per-driver data-type map rules and runs the connection's setup: the stored host,
 * database, user, password and port become the platform's parameter list and map rules again at
 * each real connect. setDatabaseName fills host and database from one text, GetDatabase copies
 * another connection's settings and reconnects, and SetGravaLog keeps the machine name and IP the
 * statement log writes. Disconnecting turns the log flag off. The two field classes narrow what
 * the query component's currency and memo columns accept.
 */
#include "VZDatabase.h"

#include "SqlLog.h"

namespace vz {

using sql::DataType;
using sql::MapRule;

// --- map rules ---------------------------------------------------------------------------------
static MapRule rule(DataType src, int sMin, int sMax, int pMin, int pMax, int zMin, int zMax, DataType dst)
{
    // The argument order is source type, scale range, precision range, size range, target type.
    MapRule r;
    r.source = src;
    r.scaleMin = sMin;
    r.scaleMax = sMax;
    r.precisionMin = pMin;
    r.precisionMax = pMax;
    r.sizeMin = zMin;
    r.sizeMax = zMax;
    r.target = dst;
    return r;
}

const std::vector<MapRule>& firebirdMapRules()
{
    // Built on the first call as a function-local static and returned by reference, so each
    // installMapRules call copies the same list.
    static const std::vector<MapRule> rules = {
        rule(DataType::BCD, 2, 15, 2, 21, -1, -1, DataType::Double),
        rule(DataType::FmtBCD, 2, 15, 2, 21, -1, -1, DataType::Double),
        rule(DataType::DateTimeStamp, -1, -1, -1, -1, -1, -1, DataType::Time),
    };
    return rules;
}

const std::vector<MapRule>& oracleMapRules()
{
    // The two BCD rules differ by range: scale 2..4 maps to Currency, while scale 0 with precision
    // up to 9 and size 0 maps to Int32.
    static const std::vector<MapRule> rules = {
        rule(DataType::BCD, 2, 4, 0, 18, 2, 8, DataType::Currency),
        rule(DataType::FmtBCD, 0, 38, 0, 38, 2, 8, DataType::Double),
        rule(DataType::BCD, 0, 0, 0, 9, 0, 0, DataType::Int32),
        rule(DataType::DateTime, -1, -1, -1, -1, -1, -1, DataType::Date),
        rule(DataType::DateTimeStamp, -1, -1, -1, -1, -1, -1, DataType::Time),
        rule(DataType::WideHMemo, -1, -1, -1, -1, -1, -1, DataType::HMemo),
    };
    return rules;
}

const std::vector<MapRule>& postgresMapRules()
{
    static const std::vector<MapRule> rules = {
        rule(DataType::BCD, -1, -1, -1, -1, -1, -1, DataType::Currency),
        rule(DataType::FmtBCD, -1, -1, -1, -1, -1, -1, DataType::Double),
        rule(DataType::DateTime, -1, -1, -1, -1, -1, -1, DataType::Date),
        rule(DataType::DateTimeStamp, -1, -1, -1, -1, -1, -1, DataType::Time),
        rule(DataType::WideMemo, -1, -1, -1, -1, -1, -1, DataType::Memo),
        rule(DataType::WideHMemo, -1, -1, -1, -1, -1, -1, DataType::HMemo),
        rule(DataType::WideString, -1, -1, -1, -1, -1, -1, DataType::AnsiString),
    };
    return rules;
}

// --- connection --------------------------------------------------------------------------------
TVZCustomDatabase::TVZCustomDatabase()
{
    // Transactions start by themselves but never commit by themselves, and a disconnect rolls back
    // what is still open.
    FGravaLog = false;
    FPort = 0;
    txOptions().disconnectAction = sql::DisconnectAction::Rollback;
    txOptions().autoStart = true;
    txOptions().autoStop = false;
    txOptions().autoCommit = false;
}

TVZCustomDatabase::~TVZCustomDatabase() = default;

void TVZCustomDatabase::setDatabaseName(const QString& value)
{
    FDatabaseName = value;
    // A blank name is stored but keeps the previous host and database.
    if (value.trimmed().isEmpty()) return;
    // Split at the first colon only when the server's traits put the host in the name:
    // "srv:/data/x.fdb" gives host "srv" and database "/data/x.fdb". Otherwise the whole text is
    // the database and the host is cleared.
    const int colon = int(value.indexOf(':'));
    if (colon >= 0 && server().hostInDatabaseName) {
        FHostName = value.left(colon);
        FDatabase = value.mid(colon + 1).trimmed();
        return;
    }
    FDatabase = value;
    FHostName.clear();
}

void TVZCustomDatabase::installMapRules(const std::vector<MapRule>& rules)
{
    mapRules() = rules;
    setOwnMapRules(true);
}

void TVZCustomDatabase::rebuildParams()
{
    // Rules are cleared first so a SQLite or Unknown driver, which installs none, does not keep
    // the previous driver's rules.
    mapRules().clear();
    setOwnMapRules(false);

    // clearParams also wipes the driver name, so it is saved and set back.
    const QString driver = driverName();
    clearParams();
    setDriverName(driver);

    QStringList& p = params();
    const QString host = FHostName.trimmed();
    // Blank values and port 0 add no parameter; values are trimmed here, not in the stored fields.
    if (!host.isEmpty()) p << "Server=" + host;
    p << "Database=" + FDatabase.trimmed();
    if (!FUser.trimmed().isEmpty()) p << "User_name=" + FUser.trimmed();
    if (!FPassword.trimmed().isEmpty()) p << "Password=" + FPassword.trimmed();
    if (FPort != 0) p << "Port=" + QString::number(FPort);

    switch (server().id) {
    case sql::DriverId::Ora:
        p << QStringLiteral("AuthMode=NORMAL");
        installMapRules(oracleMapRules());
        break;
    case sql::DriverId::PG: installMapRules(postgresMapRules()); break;
    case sql::DriverId::FB:
        // Without a host the Firebird connection is local, so TCPIP is only asked for with one.
        if (!host.isEmpty()) p << QStringLiteral("Protocol=TCPIP");
        p << QStringLiteral("PageSize=4096");
        installMapRules(firebirdMapRules());
        break;
    case sql::DriverId::SQLite:
    case sql::DriverId::Unknown: break;
    }
}

void TVZCustomDatabase::setConnected(bool value)
{
    // A connect while connected returns early, so parameters are rebuilt only on a real connect.
    if (value) {
        if (connected()) return;
        rebuildParams();
        sql::Database::setConnected(true);
    } else {
        FGravaLog = false;
        sql::Database::setConnected(false);
    }
}

void TVZCustomDatabase::GetDatabase(TVZCustomDatabase* ADatabase)
{
    if (!ADatabase) throw EDatabaseError(QStringLiteral("Conexão pai não existe."));
    // Settings only take effect in rebuildParams, so the connection is closed first.
    if (connected()) setConnected(false);
    setDriverName(ADatabase->driverName());
    setDatabaseName(ADatabase->DatabaseName());
    // The source's parsed fields overwrite what setDatabaseName derived, so a host set on its own
    // survives the copy.
    FDatabase = ADatabase->FDatabase;
    FHostName = ADatabase->FHostName;
    FPort = ADatabase->FPort;
    FUser = ADatabase->FUser;
    FPassword = ADatabase->FPassword;
    try {
        setConnected(true);
    } catch (const EDatabaseError& e) {
        throw sql::SqlError::from(e, QStringLiteral("Erro ao abrir a base \r") + e.message());
    }
}

void TVZCustomDatabase::SetGravaLog(bool Value)
{
    FGravaLog = Value;
    if (!Value) {
        FDadosGravaLog.reset();
        return;
    }
    // The identity is made once from machine name and local IP; when it exists with a non-blank
    // machine name both are read again. Turning the log off discards it.
    if (!FDadosGravaLog) {
        FDadosGravaLog = std::make_unique<TVZGravaLog>();
        FDadosGravaLog->NmMaquina = dbaccess::GetMachineName();
        FDadosGravaLog->NrIP = dbaccess::GetLocalIP();
    } else if (!FDadosGravaLog->NmMaquina.trimmed().isEmpty()) {
        FDadosGravaLog->NmMaquina = dbaccess::GetMachineName();
        FDadosGravaLog->NrIP = dbaccess::GetLocalIP();
    }
}

// --- fields --------------------------------------------------------------------------------------
TVZFloatField::TVZFloatField(const data::FieldDef& def) : data::Field(def)
{
    setCurrency(false);
}

void TVZFloatField::setSize(int size)
{
    // Sizes above 32 are refused before the base class sees them.
    if (size > 32) throw EDatabaseError(QStringLiteral("Invalid field size"));
    data::Field::setSize(size);
}

TVZBlobField::TVZBlobField(const data::FieldDef& def) : data::Field(def)
{
    // A definition with unknown type becomes a memo.
    SetFieldType(def.dataType == data::FieldType::ftUnknown ? data::FieldType::ftMemo : def.dataType);
}

void TVZBlobField::SetFieldType(data::FieldType value)
{
    // An Oracle CLOB is stored as a plain memo type.
    setDataType(value == data::FieldType::ftOraClob ? data::FieldType::ftMemo : value);
}

} // namespace vz
