#pragma once
// Databases of the configuration tests: the shared ERP test database of each server, and one
// configuration database (Firebird embedded, base schema brought up to date by the program's own
// upgrade) with representatives and triggers that refuse marked rows, made once per process.
// Each test writes its own configurations under codes no other test uses.
#include "support/TestDataModule.h"

#include "platform/data/MemTable.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace configuracao {

using vztest::Bind;
using vztest::exec;
using vztest::scalar;
using vztest::Server;

// The configuration base. Rows refused by its triggers (the exception's text holds "recusada"):
// COLECAO 'ERRO', CONFIG_REPRES 'ERRO', CONDICAO 999, TABPRZ 'ERRO', COTAS item 'ERRO', TABPRE_PRODUTO item 'ERRO', an
// update of a CONFIG row described "RECUSA" and the delete of one described "NAO APAGAR". A
// CONFIG row inserted with the description "CONCORRENTE" makes the database insert another one
// right after it (as another workstation would), taking the next generator value.
const vztest::SharedDatabase& configBase();

inline std::unique_ptr<vz::TDMConfig> newDataModule(Server s)
{
    return vztest::newDataModule(vztest::erpFixture(s).params, configBase().params);
}

// A second attachment to the configuration base: sees committed rows only.
std::unique_ptr<vz::TVZDatabase> outraConexao();

// Rows as "a|b|c" (Null as <null>, numbers without trailing zeros, dates DD/MM/YYYY, texts trimmed).
QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});
// The rows of an open dataset (fields given by name) the same way, in dataset order.
QStringList rows(vz::data::DataSet& ds, const QStringList& campos);

// A configuration code no other test of the process uses.
int novoCodigo();

struct ConfigCfg {
    QString descricao = QStringLiteral("Configuração de teste");
    QString tipo = QStringLiteral("P");
    QDate liberacao; // null: not released
    QDate validade = QDate(2099, 12, 31);
    QStringList colecoes; // COLECAO rows (code = description)
    QStringList regioes;  // TABPRECO rows
};
// Writes a configuration header and its collections and price tables (committed); its code.
int gravaConfig(vz::TVZDatabase& cfg, const ConfigCfg& c);

// A screen dataset: fields "NAME:type[:size]" (type s text, i integer, f float, d date) and rows.
std::unique_ptr<vz::data::MemTable> tabela(const QStringList& campos,
                                           const std::vector<std::vector<vz::Value>>& linhas);

// Tests on Firebird embedded: a data module on the ERP and the configuration base, its messages recorded.
class ConfiguracaoTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    vz::RecordingUserInterface ui;
    std::unique_ptr<vz::TDMConfig> dm;
};

// Tests once per server: a data module on the server's ERP and the configuration base.
class CandidatosERP : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        ASSERT_TRUE(configBase().error.isEmpty()) << configBase().error.toStdString();
        vz::SetDMUserInterface(&ui);
        dm = newDataModule(GetParam());
    }
    void TearDown() override
    {
        dm.reset();
        vz::SetDMUserInterface(nullptr);
    }
    void abre(const ConfigCfg& c) { ASSERT_TRUE(dm->SelectVZQCadConfig(gravaConfig(dm->VZDtConfig, c))); }

    vz::RecordingUserInterface ui;
    std::unique_ptr<vz::TDMConfig> dm;
};

} // namespace configuracao
