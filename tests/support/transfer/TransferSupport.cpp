/*
 * Builds the data of the order-transfer tests and carries a workstation's work between processes.
 * The configuration base is filled from the seed text either through the shared fixtures or on a
 * database the caller supplies, and orders and clients are written into it under numbers drawn
 * from one atomic counter shared by the process. A job goes into a "key=value" file
 * (gravaTrabalho), the workstation program reads it (leTrabalho), sends through enviaComoEstacao
 * and writes its results the same way (gravaResultados) for the test to read back (leResultados).
 * derrubaERP cuts a module off its ERP in the way each server allows.
 */
#include "TransferSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QThread>

#include <atomic>

namespace transfer {

namespace {

// Configurations, products, conditions, clients and representatives of the configuration base.
const char* kConfigSeed = R"(
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00001', 'joao', 'x', 'João Carlos Pereira', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00002', 'maria', 'x', 'Maria da Conceição Araújo', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00003', 'antonio', 'x', 'Antônio Gonçalves Filho', 'S');
INSERT INTO REPRESEN (CODREP, NMUSUARIO, DSSENHA, NMREPRESENTANTE, IDATIVO) VALUES ('00005', 'sergio', 'x', 'Sérgio Müller', 'S');

INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (901, 'Verão 2025 - produtos', '_001', 'P', 'N', '2000-01-01', '2050-12-31');
INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (902, 'Materiais por peso', '_001', 'M', 'S', '2000-01-01', '2050-12-31');
INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, CONF_DTDEENTREGA, CONF_DTATEENTREGA)
  VALUES (903, 'Produtos por peso', '_001', 'P', 'S', '2000-01-01', '2050-12-31');

INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (901, '0001', 'Verão 2025');
INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (901, '0002', '   ');

INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1001', 'Camiseta Básica', 0.18, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1002', 'Camiseta Gola V', 0.17, '0001', '00002', '0001', '001');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '1003', 'Vestido Midi', 0.35, '0001', '00001', '0001', '003');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (901, '2001', 'Blusão Moletom', 0.6, '0002', '00002', '0001', '004');
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (902, 'M0004', 'Malha Piquet', 2.5, '0102', NULL, NULL, NULL);
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (902, 'M0002', 'Botão', 0, '0101', NULL, NULL, NULL);
INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_PESO, PROD_COLECAO, PROD_LINHA, PROD_MARCA, PROD_GRUPO) VALUES (903, '1001', 'Camiseta Básica', 2.5, '0001', '00002', '0001', '001');

INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 1, 'À VISTA', 1, 0, 0);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 2, '30/60/90', 3, 30, 30);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 3, '28 DIAS', 1, 14, 28);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (901, 4, '28 DIAS (sem parcelas)', 0, 14, 28);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (902, 2, '30/60/90', 3, 30, 30);
INSERT INTO CONDICAO (COND_CONF, COND_CODCOND, COND_DESCRICAO, COND_NRPAR, COND_NRDIA, COND_PRAZOINI) VALUES (903, 2, '30/60/90', 3, 30, 30);

INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00001', 'Confecções Ação & Cia Ltda', '12.345.678/0001-95', '00001', '00001');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00002', 'Boutique D''Ávila', '23.456.789/0001-95', '00001', '00002');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00003', 'José Antônio da Silva', '123.456.789-09', '00001', '00003');
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00004', 'Ação com espaço', '12.345.678/0001 95', '00001', NULL);
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00005', 'Sem ERP', '99.888.777/0001-66', '00001', NULL);
INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP, CLI_CODCLIERP) VALUES ('00006', 'Fantasma', '55.444.333/0001-22', '00001', '00099');
COMMIT;
)";

// Pre-incremented by novoNumero, so the first number is 20001; being atomic, threads of one
// process never get the same number. Each process starts its own counter at this value.
std::atomic<int> gNumero{20000};

} // namespace

const vztest::SharedDatabase& configBase()
{
    // The seed is decoded as UTF-8 so the accented names, and the quote doubled in "D''Ávila",
    // reach the database as written.
    return vztest::seededConfigDatabase(QStringLiteral("transfer-config"), QString::fromUtf8(kConfigSeed));
}

void semeiaConfigBase(const vztest::ConnectionParams& p, const vztest::ConnectionParams& erp)
{
    // Order matters: the base schema must exist before the upgrade reads the ERP and changes it,
    // and the seed runs last, once every table and column it inserts into is there.
    vztest::runScripts(p, {QStringLiteral("config/config_base_firebird.sql")});
    vztest::upgradeConfig(p, erp);
    vztest::runScripts(p, {}, QString::fromUtf8(kConfigSeed));
}

const vztest::SharedDatabase& configBaseNoServidor()
{
    return vztest::sharedDatabase(
        QStringLiteral("transfer-config"), Server::FirebirdServer,
        QStringLiteral("Base de configuração de teste no servidor"),
        [](const vztest::ConnectionParams& p) {
            // The configuration database is created from the ERP's parameters, so the ERP fixture
            // must exist first; its error is thrown so the builder fails with that message.
            const vztest::SharedDatabase& erp = vztest::erpFixture(Server::FirebirdServer);
            if (!erp.error.isEmpty()) throw vz::Exception(erp.error);
            vztest::createConfigDatabase(p, erp.params);
            vztest::runScripts(p, {}, QString::fromUtf8(kConfigSeed));
        },
        true);
}

QString gravaClienteNovo(vz::TVZDatabase& cfg, const QString& cnpj, const QString& nome)
{
    // CLI_CODCLIERP is left out of the insert and stays null, which is what marks the client as
    // new to the ERP.
    const QString cod = novoNumero();
    exec(cfg,
         "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ, CLI_CODREP) VALUES (:C, :N, :CNPJ, '00001')",
         {{"C", vz::Value(cod)}, {"N", vz::Value(nome)}, {"CNPJ", vz::Value(cnpj)}});
    return cod;
}

QList<ResultadoEstacao> enviaComoEstacao(const TrabalhoEstacao& t, const std::function<void()>& pronto)
{
    // The module connects before `pronto` runs, so connection time is not part of the synchronized
    // start of two workstations.
    const auto dm = vztest::newDataModule(t.erp, t.config);
    if (pronto) pronto();
    vz::TEnvioPedidosERP envio(*dm);
    // Answers yes to every question about an order already imported, so the batch never stops on a
    // prompt.
    envio.OnJaImportado = [](const vz::TPedidoEnvio&) { return true; };
    const vz::TResultadoEnvio res = envio.Envia(t.pedidos, t.lote);
    QList<ResultadoEstacao> out;
    // One result per entry of res.Pedidos, in the order the send returns them.
    for (const vz::TResultadoPedido& r : res.Pedidos)
        out << ResultadoEstacao{r.Pedido.NumPedido, r.Situacao, r.NumeroERP, r.Motivo};
    return out;
}

namespace {

// One value per line, "key=value"; a value's line ends and backslashes written escaped.
QString escapa(QString v)
{
    return v.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
}

QString desescapa(const QString& v)
{
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept as is.
        if (v[i] != u'\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        // "\n" gives a newline, "\r" a carriage return, any other escaped character stands for
        // itself, so "\\" gives one backslash. Example: the text a\\b reads back as a\b.
        const QChar c = v[++i];
        out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
    }
    return out;
}

void gravaLinhas(const QString& arquivo, const QStringList& linhas)
{
    // Written under a temporary name first, so the target appears only once fully written.
    QFile f(arquivo + QStringLiteral(".tmp"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vz::Exception(QStringLiteral("não foi possível gravar ") + arquivo);
    f.write(linhas.join(u'\n').toUtf8());
    f.close();
    // QFile::rename does not replace an existing file, so an older target is removed before the
    // rename.
    QFile::remove(arquivo);
    // Whole or not at all for a reader polling for it.
    if (!QFile::rename(arquivo + QStringLiteral(".tmp"), arquivo))
        throw vz::Exception(QStringLiteral("não foi possível gravar ") + arquivo);
}

QList<QPair<QString, QString>> leLinhas(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) throw vz::Exception(QStringLiteral("não foi possível ler ") + arquivo);
    QList<QPair<QString, QString>> out;
    // Empty lines are skipped. Values were escaped on writing, so splitting on newlines never cuts
    // a value.
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // A line without '=' gives -1; left(-1) and mid(0) then both yield the whole line, used as
        // key and as value.
        const qsizetype eq = l.indexOf(u'=');
        out << qMakePair(l.left(eq), desescapa(l.mid(eq + 1)));
    }
    return out;
}

QStringList parametros(const QString& prefixo, const vz::sql::ConnectionParams& p)
{
    // Port and the embedded flag are written as numbers, the flag as 0 or 1; the prefix ("erp." or
    // "config.") tells the two connections apart.
    return {prefixo + "driver=" + escapa(p.driverId),
            prefixo + "host=" + escapa(p.host),
            prefixo + "port=" + QString::number(p.port),
            prefixo + "database=" + escapa(p.database),
            prefixo + "user=" + escapa(p.user),
            prefixo + "password=" + escapa(p.password),
            prefixo + "embedded=" + QString::number(int(p.forceEmbedded))};
}

void parametro(vz::sql::ConnectionParams& p, const QString& chave, const QString& valor)
{
    // Unknown keys are ignored; a port that is not a number becomes 0, and embedded is true only
    // for "1".
    if (chave == "driver") p.driverId = valor;
    else if (chave == "host") p.host = valor;
    else if (chave == "port") p.port = valor.toInt();
    else if (chave == "database") p.database = valor;
    else if (chave == "user") p.user = valor;
    else if (chave == "password") p.password = valor;
    else if (chave == "embedded") p.forceEmbedded = valor == "1";
}

} // namespace

void gravaTrabalho(const QString& arquivo, const TrabalhoEstacao& t)
{
    QStringList l = parametros("erp.", t.erp) + parametros("config.", t.config);
    l << "lote=" + QString::number(t.lote);
    for (const vz::TPedidoEnvio& p : t.pedidos)
        l << "pedido=" +
                 QStringList{p.CodRep, p.NumPedido, p.CliConfig, p.CodCli, p.Bloqueio, p.CNPJ}.join(u'|');
    gravaLinhas(arquivo, l);
}

TrabalhoEstacao leTrabalho(const QString& arquivo)
{
    TrabalhoEstacao t;
    for (const auto& [chave, valor] : leLinhas(arquivo)) {
        // mid(4) and mid(7) drop the "erp." and "config." prefixes, leaving the key parametro
        // expects.
        if (chave.startsWith("erp.")) parametro(t.erp, chave.mid(4), valor);
        else if (chave.startsWith("config.")) parametro(t.config, chave.mid(7), valor);
        else if (chave == "lote") t.lote = valor.toInt();
        else if (chave == "pedido") {
            const QStringList c = valor.split(u'|');
            // value() returns an empty string for a missing field, so a short line still yields an
            // order.
            t.pedidos << vz::TPedidoEnvio{c.value(0), c.value(1), c.value(2),
                                          c.value(3), c.value(4), c.value(5)};
        }
    }
    return t;
}

void gravaResultados(const QString& arquivo, const QList<ResultadoEstacao>& resultados)
{
    QStringList l;
    for (const ResultadoEstacao& r : resultados)
        l << "resultado=" +
                 escapa(
                     QStringList{r.numPedido, QString::number(int(r.situacao)), r.numeroERP, r.motivo}.join(
                         u'\x1f'));
    gravaLinhas(arquivo, l);
}

QList<ResultadoEstacao> leResultados(const QString& arquivo)
{
    QList<ResultadoEstacao> out;
    // The key is not looked at: every line of the file becomes a result.
    for (const auto& [chave, valor] : leLinhas(arquivo)) {
        const QStringList c = valor.split(u'\x1f');
        out << ResultadoEstacao{c.value(0), vz::TSituacaoEnvio(c.value(1).toInt()), c.value(2), c.value(3)};
    }
    return out;
}

QString gfix(const vz::sql::ConnectionParams& p, const QStringList& args)
{
    // With no port the connection string is host:database; with one it is host/port:database, e.g.
    // "localhost/3050:/dados/erp.fdb".
    const QString porta = p.port ? "/" + QString::number(p.port) : QString();
    QProcess g;
    // Error output is merged so the text returned on failure holds gfix's messages.
    g.setProcessChannelMode(QProcess::MergedChannels);
    g.start(QStringLiteral("gfix"), QStringList(args) << "-user" << p.user << "-password" << p.password
                                                      << p.host + porta + ":" + p.database);
    // Two minutes at most; a gfix still running is reported as not finished.
    if (!g.waitForFinished(120000)) return QStringLiteral("gfix não terminou");
    if (g.exitStatus() != QProcess::NormalExit || g.exitCode() != 0)
        return QString::fromLocal8Bit(g.readAll()) + QStringLiteral(" (gfix saiu com %1)").arg(g.exitCode());
    return QString();
}

QString derrubaERP(vztest::Server s, const vz::sql::ConnectionParams& p, const vz::Value& sessao)
{
    switch (s) {
    // Full shutdown forced after zero seconds, which throws every attachment out at once.
    case vztest::Server::FirebirdServer: return gfix(p, {"-shut", "full", "-force", "0"});
    case vztest::Server::Postgres: {
        auto c = vz::sql::Connection::connect(p);
        // Ends the backend whose process id is `sessao`.
        vztest::fetchAll(*c, "SELECT pg_terminate_backend(" + sessao.toString() + ")");
        // Gone before the module's next statement.
        QElapsedTimer t;
        t.start();
        // pg_terminate_backend only signals the backend, so pg_stat_activity is polled every 5 ms,
        // for at most 10 seconds, until the pid is gone.
        while (!vztest::fetchAll(*c, "SELECT 1 FROM pg_stat_activity WHERE pid = " + sessao.toString())
                    .empty() &&
               t.elapsed() < 10000)
            QThread::msleep(5);
        // Ends the checking connection's transaction.
        c->commit();
        return QString();
    }
    case vztest::Server::FirebirdEmbedded: {
        auto c = vz::sql::Connection::connect(p);
        // Deleting a row of the Firebird monitoring table MON$ATTACHMENTS ends that attachment;
        // the commit makes it take effect.
        c->executeImmediate("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + sessao.toString());
        c->commit();
        return QString();
    }
    }
    // Reached only when `s` matches none of the cases above.
    return QStringLiteral("servidor desconhecido");
}

QString novoNumero()
{
    return QString::number(++gNumero);
}

QString gravaPedido(vz::TVZDatabase& cfg, PedidoCfg p)
{
    // `p` is a copy, so filling in the number here does not touch the caller's order.
    if (p.numero.isEmpty()) p.numero = novoNumero();
    exec(cfg,
         "INSERT INTO PEDIDO (PED_CODREP, PED_NUME, PED_CCLI, PED_CONFIG, PED_DTCA, PED_DTEM, PED_DTEN, "
         "PED_DTFAT, "
         "PED_CONP, PED_CIF, PED_OBSE, PED_TABPRE, PED_TABPRZ, PED_PDESC) VALUES (:REP, :NUM, :CLI, :CONF, "
         ":DTCA, :DTEM, "
         ":DTEN, :DTFAT, :CONP, :CIF, :OBS, :TABPRE, :TABPRZ, :PDESC)",
         {{"REP", vz::Value(p.codRep)},
          {"NUM", vz::Value(p.numero)},
          {"CLI", vz::Value(p.cliente)},
          {"CONF", vz::Value(p.config)},
          {"DTCA", vz::Value(p.cadastro)},
          {"DTEM", vz::Value(p.emissao)},
          {"DTEN", vz::Value(p.entrega)},
          {"DTFAT", vz::Value(p.faturamento)},
          {"CONP", vz::Value(p.condicao)},
          {"CIF", p.cif},
          {"OBS", p.obs.isEmpty() ? vz::Value() : vz::Value(p.obs)},
          {"TABPRE", vz::Value(p.tabPre)},
          {"TABPRZ", p.tabPrz.isNull() ? vz::Value() : vz::Value(p.tabPrz)},
          {"PDESC", vz::Value(p.pdesc)}});
    // Items are numbered from 1 in the order of the vector.
    int n = 0;
    for (const ItemCfg& it : p.itens) {
        // A negative precoOri stands for the item's own price; a null delivery date is written as
        // SQL NULL, as are an empty note and a null tabPrz in the order above.
        exec(cfg,
             "INSERT INTO PED_ITEN (PEDIT_CODREP, PEDIT_NUME, PEDIT_ITEM, PEDIT_CODI, PEDIT_COR, PEDIT_TAM, "
             "PEDIT_TIPO, "
             "PEDIT_QTDE, PEDIT_PREC, PEDIT_PREC_ORI, PEDIT_DT_ENTREGA) VALUES (:REP, :NUM, :ITEM, :COD, "
             ":COR, :TAM, :TIPO, "
             ":QTDE, :PREC, :ORI, :ENT)",
             {{"REP", vz::Value(p.codRep)},
              {"NUM", vz::Value(p.numero)},
              {"ITEM", vz::Value(++n)},
              {"COD", vz::Value(it.codigo)},
              {"COR", vz::Value(it.cor)},
              {"TAM", vz::Value(it.tam)},
              {"TIPO", vz::Value(it.tipo)},
              {"QTDE", vz::Value(it.qtde)},
              {"PREC", vz::Value(it.preco)},
              {"ORI", vz::Value(it.precoOri < 0 ? it.preco : it.precoOri)},
              {"ENT", it.entrega.isNull() ? vz::Value() : vz::Value(it.entrega)}});
    }
    // Returned so a caller that left the number empty learns the one drawn.
    return p.numero;
}

} // namespace transfer
