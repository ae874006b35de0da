#pragma once
// Databases of the release tests: the ERP fixture of each server and, per server, a configuration
// database on Firebird embedded (base schema brought up to date by the program's own upgrade) with
// triggers that refuse the rows named in its table TESTE_RECUSA. Tests of one server run one
// after another on its configuration database.
#include "support/TestDataModule.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <thread>

namespace liberacao {

using vztest::Bind;
using vztest::exec;
using vztest::scalar;
using vztest::Server;

// The configuration database of the tests against server `s`'s ERP. TESTE_RECUSA (TABELA, CHAVE)
// makes its triggers refuse (text holds "recusada"):
//   CLIENTE       insert or update, CHAVE = CLI_CODREP || '/' || CLI_CODCLIERP
//   PRODUTO       insert, CHAVE = PROD_CONF || '/' || PROD_CODI
//   PA_ITEN       insert, CHAVE = PAIT_CONFIG || '/' || PAIT_CODI || '/' || PAIT_COR || '/' || PAIT_TAM
//   PRODUTO_ORDEM insert, CHAVE = COD_CONFIG || '/' || COD_PAITEM
const vztest::SharedDatabase& configBase(Server s);

// Rows as "a|b|c" (Null as <null>, numbers without trailing zeros, dates DD/MM/YYYY, texts trimmed).
QStringList rows(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {});

struct ConfigCfg {
    QString tipo = QStringLiteral("P");
    QStringList colecoes; // COLECAO rows
    QStringList regioes;  // TABPRECO rows
    QStringList repres;   // CONFIG_REPRES rows
};
// Writes a configuration header with its collections, price tables and representatives
// (committed); its code (unique in the process).
int gravaConfig(vz::TVZDatabase& cfg, const ConfigCfg& c);

// Label and bar that record what they were given, and whether any call came from a thread other
// than the one that made them.
struct ProgressoGravado : vz::IProgressSink {
    QStringList legendas;
    int maximo = -1;
    int posicao = -1;
    int passos = 0;
    int pulsos = 0;
    bool outraThread = false;
    std::thread::id thread = std::this_thread::get_id();
    void SetCaption(const QString& t) override
    {
        confere();
        legendas << t;
    }
    void SetMax(int m) override
    {
        confere();
        maximo = m;
    }
    void SetPosition(int p) override
    {
        confere();
        posicao = p;
        ++passos;
    }
    void Pulse() override
    {
        confere();
        ++pulsos;
    }
    void confere() { outraThread = outraThread || std::this_thread::get_id() != thread; }
};

// Tests once per server: a data module on the server's ERP fixture and its configuration database.
class LiberacaoTest : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override;
    void TearDown() override;
    vz::TVZDatabase& cfg() { return dm->VZDtConfig; }
    vz::TVZDatabase& erp() { return dm->VZDtERP; }
    // Opens VZQCadConfig on a new configuration.
    int abre(const ConfigCfg& c);
    // A refusal of the configuration database's triggers (see configBase); removed in TearDown.
    void recusa(const QString& tabela, const QString& chave);

    vz::RecordingUserInterface ui;
    std::unique_ptr<vz::TDMConfig> dm;
};

} // namespace liberacao
