#pragma once
// Data modules on the test databases: both connections of a TDMConfig pointed at given databases,
// a configuration database brought up to date by the program's own upgrade, the ERP connected
// through an INI file.
#include "datamodule/DMServices.h"
#include "datamodule/UntDMConfig.h"

#include "support/TestDatabases.h"

#include <memory>

namespace vztest {

// A data module whose VZDtERP reaches `erp` and VZDtConfig reaches `config`, both connected (ERP
// first); raises when a connection fails.
std::unique_ptr<vz::TDMConfig> newDataModule(const ConnectionParams& erp, const ConnectionParams& config);

// Runs the program's start-up upgrade on the configuration database; the ERP is read for sizes.
// Raises vz::Exception("atualização: <messages>") when it showed any message.
void upgradeConfig(const ConnectionParams& config, const ConnectionParams& erp);

// Creates the configuration database `config` with the old base schema
// (tests/fixtures/config/config_base_firebird.sql) and brings it up to date (upgradeConfig).
void createConfigDatabase(const ConnectionParams& config, const ConnectionParams& erp);

// A configuration database on Firebird embedded made once per process under `key`: created as above
// against the embedded ERP fixture, then `seed` (a script) run on it; `what` names it in errors.
const SharedDatabase&
seededConfigDatabase(const QString& key, const QString& seed,
                     const QString& what = QStringLiteral("Base de configuração de teste"));

// Connects VZDtERP of `dm` through a "VZ.ini" that reaches `erp`; raises std::runtime_error when it fails.
void connectErpIni(vz::TDMConfig& dm, const ConnectionParams& erp);

// Benchmarks: on every server set up here, a data module whose VZDtERP is connected to a fresh
// database that `fill` (when given) filled first; `f` gets the server's title and the module.
void forEachServerErp(const QString& tag, const DatabaseMaker& fill,
                      const std::function<void(const char* title, vz::TDMConfig& dm)>& f);

// Fills the table catalogue (CDSArquivo, one column ARQUIVO) with the entries.
void fillCatalogue(vz::TDMConfig& dm, const QStringList& entries);

} // namespace vztest
