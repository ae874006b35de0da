/*
 * Builds TDMConfig data modules pointed at test databases and prepares configuration databases for
 * them. A configuration database is created from the base script and then brought up to date by
 * the module's own AtualizaBaseConfig, which needs a connected ERP. seededConfigDatabase chains
 * this after the shared embedded ERP fixture and a seed script, once per process.
 */
#include "TestDataModule.h"

#include <stdexcept>

namespace vztest {

std::unique_ptr<vz::TDMConfig> newDataModule(const ConnectionParams& erp, const ConnectionParams& config)
{
    auto dm = std::make_unique<vz::TDMConfig>();
    // Both components are configured before either connects, and the ERP connects first.
    configure(dm->VZDtERP, erp);
    configure(dm->VZDtConfig, config);
    dm->VZDtERP.setConnected(true);
    dm->VZDtConfig.setConnected(true);
    return dm;
}

void upgradeConfig(const ConnectionParams& config, const ConnectionParams& erp)
{
    vz::RecordingUserInterface ui;
    // The recording interface collects what the upgrade would show. It lives on this stack frame,
    // so it is detached on both the failure path and the success path.
    vz::SetDMUserInterface(&ui);
    try {
        // The data module is a temporary, destroyed as soon as the upgrade returns.
        newDataModule(erp, config)->AtualizaBaseConfig();
    } catch (...) {
        vz::SetDMUserInterface(nullptr);
        throw;
    }
    vz::SetDMUserInterface(nullptr);
    if (!ui.messages.isEmpty()) throw vz::Exception("atualização: " + ui.messages.join(" | "));
}

void createConfigDatabase(const ConnectionParams& config, const ConnectionParams& erp)
{
    createDatabase(config);
    runScripts(config, {QStringLiteral("config/config_base_firebird.sql")});
    upgradeConfig(config, erp);
}

const SharedDatabase& seededConfigDatabase(const QString& key, const QString& seed, const QString& what)
{
    return sharedDatabase(
        key, Server::FirebirdEmbedded, what,
        [seed](const ConnectionParams& p) {
            // The program's upgrade brings the base schema up to date (it reads the ERP's sizes).
            const SharedDatabase& erp = erpFixture(Server::FirebirdEmbedded);
            // An ERP fixture failure is rethrown so that it also lands in this database's error.
            if (!erp.error.isEmpty()) throw vz::Exception(erp.error);
            createConfigDatabase(p, erp.params);
            runScripts(p, {}, seed);
        },
        true);
}

void connectErpIni(vz::TDMConfig& dm, const ConnectionParams& erp)
{
    QString erro;
    if (!dm.ConectaBaseINI(newIniFile(QStringLiteral("VZ.ini"), iniBanco(erp)), "E", erro))
        throw std::runtime_error("ERP connection failed: " + erp.database.toStdString());
}

void forEachServerErp(const QString& tag, const DatabaseMaker& fill,
                      const std::function<void(const char* title, vz::TDMConfig& dm)>& f)
{
    forEachServer(tag, [&](const char* title, const ConnectionParams& p) {
        if (fill) fill(p);
        // The module is destroyed when this lambda returns, before forEachServer drops the
        // database.
        vz::TDMConfig dm;
        configure(dm.VZDtERP, p);
        dm.VZDtERP.setConnected(true);
        f(title, dm);
    });
}

void fillCatalogue(vz::TDMConfig& dm, const QStringList& entries)
{
    // The data set is closed before its field definitions change, then rebuilt by createDataSet.
    dm.CDSArquivo.close();
    dm.CDSArquivo.fieldDefs().clear();
    vz::data::FieldDef d;
    d.name = QStringLiteral("ARQUIVO");
    d.dataType = vz::data::FieldType::ftString;
    d.size = 31;
    dm.CDSArquivo.fieldDefs().push_back(d);
    dm.CDSArquivo.createDataSet();
    for (const QString& e : entries) dm.CDSArquivo.appendRecord({vz::Value(e)});
}

} // namespace vztest
