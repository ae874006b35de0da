#pragma once
// The configuration wizard on a real configuration database (Firebird embedded, a fresh copy per
// test) and the ERP fixture: the bare main form, the scripted dialog service, and helpers that
// open the wizard, read committed rows and make configurations.
#include "app/AppServices.h"
#include "app/DMConfigTelas.h"
#include "app/FormRegistry.h"
#include "app/Screens.h"
#include "app/UntMensagem.h"
#include "app/wizard/UntConfigInicial.h"
#include "app/wizard/UntPrincipal.h"
#include "datamodule/UntDMConfig.h"
#include "platform/ui/Dialogs.h"

#include "support/TestDataModule.h"
#include "support/TestDatabases.h"
#include "support/TestEnv.h"
#include "support/shell/ShellTestUtil.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace wizardtest {

using vz::Value;
using vztest::Server;

class WizardBase {
public:
    // A fresh configuration database (base schema brought up to date, `script` run on it) and a
    // data module on it and on `erp`.
    void abreBases(const vztest::ConnectionParams& erp, const QString& script = {})
    {
        const vztest::SharedDatabase& erpFb = vztest::erpFixture(Server::FirebirdEmbedded);
        cfg = vztest::embeddedParams(vztest::scratchFile(QStringLiteral(".fdb")));
        vztest::copyOfTemplate(cfg.database, QStringLiteral("wizard-config"),
                               [&](const vztest::ConnectionParams& p) {
                                   vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
                                   vztest::upgradeConfig(p, erpFb.params);
                               });
        if (!script.isEmpty()) vztest::runScripts(cfg, {}, script);
        dm = vztest::newDataModule(erp, cfg);
        vz::DMConfig = dm.get();
        outra = std::make_unique<vz::TVZDatabase>();
        vztest::configure(*outra, cfg);
        outra->setConnected(true);
        main = std::make_unique<shelltest::BareMainForm>();
        if (!vz::app::FmMensagem) vz::app::FmMensagem = new vz::app::TFmMensagem;
    }

    void fechaBases()
    {
        fechaWizard();
        delete wizard.data();
        main.reset();
        shelltest::settle();
        vz::DMConfig = nullptr;
        outra.reset();
        dm.reset();
    }

    // Closes the wizard giving up the step shown when asked ("Não"; on the last step, "Sim" to
    // closing without the release).
    void fechaWizard()
    {
        if (!wizard) return;
        dialogs.buttons = {wizard->NrPasso >= 9 ? QMessageBox::Yes : QMessageBox::No};
        wizard->Close();
        dialogs.buttons.clear();
    }

    vz::app::TFmPrincipal* abreWizard()
    {
        vz::app::AbreTela(QStringLiteral("TFmPrincipal"));
        wizard = qobject_cast<vz::app::TFmPrincipal*>(shelltest::frontForm(main->area));
        return wizard.data();
    }

    vz::app::TFmConfigInicial* passo1() const
    {
        return qobject_cast<vz::app::TFmConfigInicial*>(wizard ? wizard->PassoAtual() : nullptr);
    }

    // Committed rows as another workstation sees them.
    QStringList linhas(const QString& sql, std::initializer_list<vztest::Bind> binds = {})
    {
        return vztest::rows(*outra, sql, binds);
    }
    void exec(const QString& sql, std::initializer_list<vztest::Bind> binds = {})
    {
        vztest::exec(*outra, sql, binds);
    }

    // Active representatives of the configuration database.
    void representantes(std::initializer_list<const char*> codigos, const char* ativo = "S")
    {
        for (const char* c : codigos)
            exec("INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES (:C, "
                 ":C, 'x', "
                 ":C, :A)",
                 {{"C", Value(QString::fromLatin1(c))}, {"A", Value(QString::fromLatin1(ativo))}});
    }

    // A configuration header; its code.
    int configuracao(const char* descricao, const char* empresa = "_001", const char* tipo = "P",
                     const char* converte = "N")
    {
        exec("INSERT INTO CONFIG (CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, "
             "CONF_DTDEENTREGA, "
             "CONF_DTATEENTREGA) VALUES (:D, :E, :T, :C, '2026-01-01', '2026-12-31')",
             {{"D", Value(QString::fromUtf8(descricao))},
              {"E", Value(QString::fromLatin1(empresa))},
              {"T", Value(QString::fromLatin1(tipo))},
              {"C", Value(QString::fromLatin1(converte))}});
        const Value v = vztest::scalar(*outra, "SELECT MAX(CONF_CODIGO) FROM CONFIG");
        return int(v.toInt64());
    }

    // Every row of the configuration tables the wizard writes (a snapshot to compare).
    QStringList retrato()
    {
        QStringList out;
        for (const char* sql :
             {"SELECT CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_DTLIBERACAO FROM CONFIG "
              "ORDER BY 1",
              "SELECT CONF_CODIGO, CODREP, DTSINCRONIZACAO FROM CONFIG_REPRES ORDER BY 1, 2",
              "SELECT COL_CONFIG, COL_COLECAO, COL_DESCRICAO FROM COLECAO ORDER BY 1, 2",
              "SELECT COND_CONF, COND_CODCOND, COND_TAXA FROM CONDICAO ORDER BY 1, 2",
              "SELECT TABP_CONFIG, TABP_REGIAO FROM TABPRECO ORDER BY 1, 2",
              "SELECT PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_GRUPO_COR, PREC_FAIXA, "
              "PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI FROM TABPRE_PRODUTO ORDER BY 1, 2, "
              "3, 4, 5, 6",
              "SELECT TABP_CONFIG, TABP_PRAZO FROM TABPRZ ORDER BY 1, 2",
              "SELECT COTAS_CONFIG, COTAS_CODREP, COTAS_PRODUTO, COTAS_QTDCOTA FROM COTAS ORDER BY 1, 2, 3",
              "SELECT PROD_CONF, PROD_CODI, PROD_DESC FROM PRODUTO ORDER BY 1, 2",
              "SELECT CLI_CODI, CLI_CODREP, CLI_CNPJ, CLI_NOME, CLI_IDSTATUS, CLI_IDENVIADO FROM CLIENTE "
              "ORDER BY 1",
              "SELECT CONT_CCLI, CONT_ITEM, CONT_NOME FROM CONTATO_CLI ORDER BY 1, 2"})
            out << QString::fromLatin1(sql).section(u' ', 3, 3) + QStringLiteral(": ") +
                       linhas(QString::fromLatin1(sql)).join(QStringLiteral(" / "));
        return out;
    }

    vztest::ConnectionParams cfg;
    std::unique_ptr<vz::TDMConfig> dm;
    std::unique_ptr<vz::TVZDatabase> outra;
    std::unique_ptr<shelltest::BareMainForm> main;
    QPointer<vz::app::TFmPrincipal> wizard;
    vz::ui::ScriptedDialogs dialogs;
};

} // namespace wizardtest
