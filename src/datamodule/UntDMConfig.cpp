/*
 * Sets up the data module and its two database connections. The constructor names every
 * connection, transaction and query, binds each query to the ERP or configuration connection, and
 * builds the order services on top of them before DataModuleCreate sets the defaults.
 * ConectaBaseINI reads a [Banco] section, picks the driver (DriverBanco), fills in the connection
 * and opens it through TestaConexao, which shows failures with the password masked. ReconectaBases
 * reopens the ERP unconditionally, but reopens the configuration database only when a probe query
 * fails for a lost connection; it records the outcome in FReconexaoPendente.
 */
#include "UntDMConfig.h"

#include "RegrasComissao.h"
#include "RegrasFinanceiras.h"
#include "TransferenciaPedidos.h"

#include "platform/sql/Driver.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/IniFile.h"
#include "platform/text/StartTiming.h"

namespace vz {

// Null until the program creates the module; DM() raises instead of dereferencing it.
TDMConfig* DMConfig = nullptr;

TDMConfig& DM()
{
    if (!DMConfig) throw Exception(QStringLiteral("O módulo de dados não foi criado."));
    return *DMConfig;
}

// Each transaction is tied to its connection before any query exists, so every query created below
// already has a transaction to run on.
TDMConfig::TDMConfig()
{
    VZDtERP.setName("VZDtERP");
    VZDtConfig.setName("VZDtConfig");
    VZTransactionERP.setConnection(&VZDtERP);
    VZTransactionConfig.setConnection(&VZDtConfig);

    // databaseSet true gives the query its Database now; false gives only the connection, so the
    // Database is assigned when the query is first activated.
    struct Q {
        TVZQuery* q;
        const char* name;
        TVZDatabase* db;
        bool databaseSet;
    };
    const Q queries[] = {
        {&VZQConfigs, "VZQConfigs", &VZDtConfig, false},
        {&VZQCadConfig, "VZQCadConfig", &VZDtConfig, true},
        {&VZQCfgRepres, "VZQCfgRepres", &VZDtConfig, false},
        {&VZQCfgColecao, "VZQCfgColecao", &VZDtConfig, false},
        {&VZQColecao, "VZQColecao", &VZDtERP, false},
        {&VZQCondicao, "VZQCondicao", &VZDtERP, false},
        {&VZQCfgCondicao, "VZQCfgCondicao", &VZDtConfig, false},
        {&VZQRegiao, "VZQRegiao", &VZDtERP, false},
        {&VZQTabPreco, "VZQTabPreco", &VZDtERP, false},
        {&VZQFaixas, "VZQFaixas", &VZDtConfig, false},
        {&VZQCfgPreco, "VZQCfgPreco", &VZDtConfig, false},
        {&VZQCotas, "VZQCotas", &VZDtERP, false},
        {&VZQCfgCotas, "VZQCfgCotas", &VZDtConfig, false},
        {&VZQCfgTabPreco, "VZQCfgTabPreco", &VZDtConfig, false},
        {&VZQProdutos, "VZQProdutos", &VZDtERP, false},
        {&VZQArquivo, "VZQArquivo", &VZDtERP, false},
        {&VZQEmpresas, "VZQEmpresas", &VZDtERP, false},
        {&VZQCfgPedAbertos, "VZQCfgPedAbertos", &VZDtConfig, false},
        {&VZQCfgItensEsgotados, "VZQCfgItensEsgotados", &VZDtConfig, false},
        {&VZQPAITENSPROD, "VZQPAITENSPROD", &VZDtERP, false},
        {&VZCfgParametros, "VZCfgParametros", &VZDtConfig, false},
        {&VZQCfgImagem, "VZQCfgImagem", &VZDtConfig, true},
        {&VZQRepres, "VZQRepres", &VZDtERP, false},
        {&VZQPrazos, "VZQPrazos", &VZDtERP, false},
        {&VZQCfgContato, "VZQCfgContato", &VZDtConfig, false},
        {&VZQCfgItensBloqEst, "VZQCfgItensBloqEst", &VZDtConfig, true},
        {&VZQEntregaProd, "VZQEntregaProd", &VZDtConfig, true},
        {&VZQCfgPrazos, "VZQCfgPrazos", &VZDtConfig, true},
    };
    // Queries whose form declares only the platform connection get their Database at the first
    // activation (TVZCustomQuery::setActive); the ones declared with Database have it now.
    for (const Q& q : queries) {
        q.q->setName(q.name);
        if (q.databaseSet) q.q->setDatabase(q.db);
        else q.q->setConnection(q.db);
    }
    CDSArquivo.setName("CDSArquivo");
    CDSCfgPreco.setName("CDSCfgPreco");
    // Creation order matters: the transfer takes references to both rule services, so they must
    // exist first. All three share the module's connections and FCacheEnvio.
    FRegrasFinanceiras = std::make_unique<TRegrasFinanceiras>(*this, VZDtERP, VZDtConfig, FCacheEnvio);
    FRegrasComissao = std::make_unique<TRegrasComissao>(*this, VZDtERP, FCacheEnvio);
    FTransferencia = std::make_unique<TTransferenciaPedidos>(
        TTransferenciaPedidos::TBases{*this, VZDtERP, VZTransactionERP, VZDtConfig, VZTransactionConfig,
                                      FCacheEnvio, VZQCfgPedAbertos},
        *FRegrasFinanceiras, *FRegrasComissao);
    // Runs after every component is set up, so the defaults are in place before any screen uses
    // the module.
    DataModuleCreate();
}

TDMConfig::~TDMConfig()
{
    DataModuleDestroy();
}

QList<TVZQuery*> TDMConfig::Queries()
{
    // Same order as the constructor's table. The two client datasets are not queries and are left
    // out.
    return {&VZQConfigs,
            &VZQCadConfig,
            &VZQCfgRepres,
            &VZQCfgColecao,
            &VZQColecao,
            &VZQCondicao,
            &VZQCfgCondicao,
            &VZQRegiao,
            &VZQTabPreco,
            &VZQFaixas,
            &VZQCfgPreco,
            &VZQCotas,
            &VZQCfgCotas,
            &VZQCfgTabPreco,
            &VZQProdutos,
            &VZQArquivo,
            &VZQEmpresas,
            &VZQCfgPedAbertos,
            &VZQCfgItensEsgotados,
            &VZQPAITENSPROD,
            &VZCfgParametros,
            &VZQCfgImagem,
            &VZQRepres,
            &VZQPrazos,
            &VZQCfgContato,
            &VZQCfgItensBloqEst,
            &VZQEntregaProd,
            &VZQCfgPrazos};
}

void TDMConfig::DataModuleCreate()
{
    // Default company suffix that DBLocal appends to base table names, e.g. "PRODUTO" becomes
    // "PRODUTO_001".
    FEmpresaPat = QStringLiteral("_001");
    FCdTabRegiao = QStringLiteral("-1");
}

void TDMConfig::DataModuleDestroy()
{
    DesconectaBases();
}

void TDMConfig::DesconectaBases()
{
    // Each connection gets its own try, so a failing disconnect of the ERP still lets the
    // configuration connection close.
    for (TVZDatabase* db : {&VZDtERP, &VZDtConfig}) {
        try {
            if (db->Connected()) db->setConnected(false);
        } catch (...) {
            // Shutting down: nothing to report to.
        }
    }
}

// ---- connections from the INI files ---------------------------------------------------------------

QString TDMConfig::DriverBanco(const QString& pBanco, const QString& /*pVersao*/)
{
    // Matching trims and ignores case, so " oracle " selects Oracle. Any other name, including an
    // empty one, falls back to Firebird. pVersao plays no part.
    const QString banco = pBanco.trimmed();
    if (banco.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0)
        return sql::driverIdText(sql::DriverId::Ora);
    if (banco.compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0)
        return sql::driverIdText(sql::DriverId::PG);
    return sql::driverIdText(sql::DriverId::FB);
}

namespace {

// The text of a connection error without the password, should a server ever echo it.
QString semSenha(QString text, const QString& senha)
{
    const QString s = senha.trimmed();
    // Only a trimmed password of four or more characters is masked; a shorter or empty one leaves
    // the text unchanged.
    if (s.size() >= 4) text.replace(s, QStringLiteral("****"));
    return text;
}

// Server texts of a failed connection (Firebird's are in English) get a Portuguese lead-in that
// names the database; texts that already have one are kept.
QString textoFalhaConexao(const Exception& e, const TVZDatabase& db)
{
    const auto* se = dynamic_cast<const sql::SqlError*>(&e);
    const QString texto = e.message().trimmed();
    // Only connection-kind SQL errors whose text lacks the Portuguese lead-in are rewritten. E.g.
    // database "cfg.fdb", host "srv", user "u1" gives: Não foi possível conectar ao banco de dados
    // "cfg.fdb" em srv (usuário "u1"):\r followed by the server text.
    if (!se || se->kind() != sql::SqlError::Kind::Connection ||
        texto.startsWith(QStringLiteral("Não foi possível")))
        return texto;
    QString onde = QStringLiteral("\"%1\"").arg(db.Database().trimmed());
    if (!db.HostName().trimmed().isEmpty()) onde += QStringLiteral(" em ") + db.HostName().trimmed();
    if (!db.User().trimmed().isEmpty()) onde += QStringLiteral(" (usuário \"%1\")").arg(db.User().trimmed());
    return QStringLiteral("Não foi possível conectar ao banco de dados %1:\r%2").arg(onde, texto);
}

} // namespace

bool TDMConfig::ReconectaBases()
{
    bool todas = true;
    // The ERP is connected anew, as after every send batch: nothing is asked of a connection
    // that may be lost (a request on it can wait for ever for a server that went away).
    try {
        // Closed first even when it looks open, so the next open is a fresh connection.
        VZDtERP.setConnected(false);
        VZDtERP.setConnected(true);
    } catch (...) {
        todas = false;
    }
    // The configuration database keeps its connection, and the screens their open lists, when
    // it answers.
    try {
        if (VZDtConfig.Connected()) {
            TVZQuery q;
            q.setDatabase(&VZDtConfig);
            // The FROM clause is added only when the server's traits name a one-row table;
            // otherwise the probe is a bare "SELECT 1 AS N".
            const QString umaLinha = QLatin1String(VZDtConfig.server().oneRowTable);
            q.sql().add(QStringLiteral("SELECT 1 AS N") +
                        (umaLinha.isEmpty() ? QString() : QStringLiteral(" FROM ") + umaLinha));
            try {
                q.Open();
                q.close();
                // The probe succeeded, so the configuration connection is kept. The result
                // reflects only the ERP reconnect.
                FReconexaoPendente = !todas;
                return todas;
            } catch (const Exception& e) {
                // Any error other than a lost connection means the server answered, so the
                // connection and the screens' open lists are kept.
                if (ErrorKind(e) != sql::SqlError::Kind::Connection) {
                    FReconexaoPendente = !todas;
                    return todas;
                }
            }
            // Reached only when the probe failed for a lost connection.
            VZDtConfig.setConnected(false);
        }
        // Also reached when the configuration connection was not open at all.
        VZDtConfig.setConnected(true);
    } catch (...) {
        todas = false;
    }
    FReconexaoPendente = !todas;
    return todas;
}

bool TDMConfig::ConexaoPerdida(const Exception& e) const
{
    return ErrorKind(e) == sql::SqlError::Kind::Connection || !VZDtERP.Connected() || !VZDtConfig.Connected();
}

bool TDMConfig::TestaConexao(TVZDatabase& db)
{
    // The connection is closed and reopened even when already open, so new settings take effect.
    // Both exception kinds are reported.
    try {
        db.setConnected(false);
        db.setConnected(true);
    } catch (const Exception& e) {
        DMUI().ShowMessage(semSenha(textoFalhaConexao(e, db), db.Password()));
    } catch (const std::exception& e) {
        DMUI().ShowMessage(semSenha(QString::fromLocal8Bit(e.what()), db.Password()));
    }
    // The result is the connection's actual state, not whether an exception was caught.
    return db.Connected();
}

bool TDMConfig::ConectaBaseINI(const QString& pNmAplicacao, const QString& pBase, QString& pErro)
{
    // Only exactly "E" selects the ERP; "e" or any other value selects the configuration database.
    const bool erp = pBase == QLatin1String("E");
    TVZDatabase& db = erp ? VZDtERP : VZDtConfig;

    const QString arquivo = text::resolveFileIgnoringCase(pNmAplicacao);
    const text::IniFile ini(arquivo);
    // Checked after resolving the file name. An empty name or a missing file sets pErro and
    // returns without showing anything.
    if (pNmAplicacao.trimmed().isEmpty() || !ini.exists()) {
        pErro = erp ? QStringLiteral("base do ERP") : QStringLiteral("base do Vevezuzozuze");
        return false;
    }
    pErro.clear();

    const QString secao = QStringLiteral("Banco");
    const QString versao = ini.readString(secao, QStringLiteral("versao"));
    const QString banco = ini.readString(secao, QStringLiteral("Banco"));
    const QString servidor = ini.readString(secao, QStringLiteral("Servidor"));
    const QString base = ini.readString(secao, QStringLiteral("Base"));
    const QString usuario = ini.readString(secao, QStringLiteral("usuario"));
    const QString senha = ini.readString(secao, QStringLiteral("senha"));

    // Without a database there is nothing to try: say which file lacks it.
    if (base.trimmed().isEmpty()) {
        try {
            // The connection is closed quietly, so it does not stay open on the earlier settings.
            if (db.Connected()) db.setConnected(false);
        } catch (...) {
        }
        DMUI().ShowMessage(
            ini.hasSection(secao)
                ? QStringLiteral("O arquivo de configuração \"%1\" não informa o banco de dados (chave "
                                 "\"Base\" da seção [Banco]).")
                      .arg(arquivo)
                : QStringLiteral("O arquivo de configuração \"%1\" não tem a seção [Banco].").arg(arquivo));
        return false;
    }

    const QString driver = DriverBanco(banco, versao);
    // Split at the first colon: "srv:3050" gives host "srv" and port "3050". Without a colon the
    // whole text is the host and the port is empty.
    const int colon = int(servidor.indexOf(u':'));
    const QString host = colon >= 0 ? servidor.left(colon) : servidor;
    const QString porta = colon >= 0 ? servidor.mid(colon + 1) : QString();

    if (db.Connected()) db.setConnected(false);
    db.setDriverID(driver);
    db.setDatabase(base);
    // Default form "host:base", used as it stands for Firebird; Oracle and PostgreSQL replace it
    // with the bare base.
    db.setDatabaseName(host + QLatin1Char(':') + base);
    db.setUser(usuario);
    db.setPassword(senha);
    // The port is reset for every driver. Oracle and PostgreSQL then read it from the text, using
    // the server's default port when it is empty or not a number.
    db.setPort(0);
    const sql::ServerTraits& servidorBanco = db.server();
    if (servidorBanco.id == sql::DriverId::Ora) {
        db.setDatabaseName(base);
        db.setHostName(servidor);
        db.setPort(text::strToIntDef(porta, servidorBanco.defaultPort));
    } else if (servidorBanco.id == sql::DriverId::PG) {
        db.setDatabaseName(base);
        db.setDatabase(base);
        db.setPort(text::strToIntDef(porta, servidorBanco.defaultPort));
    }
    // Applied last for every driver, so the host without the port is what stays.
    db.setHostName(host);

    const bool ok = TestaConexao(db);
    // The timing mark is set whether or not the connection opened.
    text::startMark(erp ? "erp-connected" : "config-connected");
    if (ok && !erp) {
        try {
            // The schema upgrade runs only for a configuration connection that opened. Its error
            // is shown but leaves the result true.
            AtualizaBaseConfig();
            text::startMark("upgrade-checked");
        } catch (const Exception& e) {
            DMUI().ShowMessage(e.message());
        }
    }
    return ok;
}

} // namespace vz
