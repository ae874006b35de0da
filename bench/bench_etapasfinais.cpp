// The last wizard steps on generated data (QT_QPA_PLATFORM=offscreen), on every ERP server set up
// here (scripts/test-servers.sh) against a Firebird embedded configuration database:
//   release  "Confirmar"'s sequence as one unit of work (products, item grid, item order, clients,
//            release dates) of a configuration with 2,000 products x 3 colours x 4 sizes, 20 price
//            tables and 5,000 clients x 2 contacts; the share of each operation and the longest
//            pause of the progress bar; beside the bare client libraries (BareDb.h) reading the
//            same ERP rows and making the same writes with prepared statements in one transaction
//   steps    the price step and the sold-out step shown for 5,000 products, beside the bare reads
//            of the same rows on the bare client libraries
// The release runs with the ERP on the Firebird server and on PostgreSQL, the steps with the ERP on
// Firebird embedded. Usage: bench_etapasfinais [rounds]
#include "BareDb.h"
#include "BenchCompare.h"

#include "app/Screens.h"
#include "app/UntMensagem.h"
#include "app/wizard/UntItEsgotados.h"
#include "app/wizard/UntTabPreco.h"
#include "datamodule/UntDMConfig.h"
#include "platform/sql/Driver.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vz;

namespace {

// kProdutos products (3 colours x 4 sizes, a price in each of the kTabelas regions) make up the
// load that configuration 1 releases; kProdutosPasso further products (one colour, two sizes, one
// price) belong to configuration 2 for the steps. encheErp generates all 7,000 products in a
// single loop.
constexpr int kProdutos = 2000, kTabelas = 20, kClientes = 5000, kProdutosPasso = 5000;
// Indexed by k and s in encheErp. The step products use only the first colour and the first two
// sizes.
const char* const kCores[] = {"001", "002", "003"};
const char* const kTams[] = {"P", "M", "G", "GG"};

// Placeholder for parameter n in the connection's own style: "$n" on DollarNumber connections
// (marca(c, 3) gives "$3") and "?" otherwise. This lets one INSERT text run on both Firebird and
// PostgreSQL.
QString marca(sql::Connection& c, int n)
{
    return c.placeholderStyle() == sql::PlaceholderStyle::DollarNumber ? QStringLiteral("$%1").arg(n)
                                                                       : QStringLiteral("?");
}
// Placeholders 1..n joined by commas: marcas(c, 2) gives "$1, $2" or "?, ?". With n of zero it
// gives an empty text.
QString marcas(sql::Connection& c, int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i) l << marca(c, i);
    return l.join(QStringLiteral(", "));
}
// Prepares the statement once, then executes it once per row, binding that row's values by
// zero-based position. It does not commit, so the caller's transaction holds the work. A single
// empty row ({{}}) runs a parameterless statement once; an empty vector runs nothing.
void executa(sql::Connection& c, const QString& sql, const std::vector<std::vector<Value>>& linhas)
{
    auto st = c.prepare(sql);
    for (const auto& l : linhas) {
        for (std::size_t i = 0; i < l.size(); ++i) st->setParam(int(i), l[i]);
        st->execute();
    }
}
// Prefix plus the number zero-padded to five digits: cod("X", 42) gives "X00042". Numbers above
// 99999 come out longer rather than cut.
QString cod(const char* p, int i)
{
    return QString::fromLatin1(p) + QString::number(i).rightJustified(5, u'0');
}
// One-based, two-digit region code: regiao(0) is "R01" and regiao(19) is "R20". The ERP's
// REGIAO_001 and TABPRECO_001 and the configuration's TABPRECO all use it, so their codes match.
QString regiao(int t)
{
    return QStringLiteral("R%1").arg(t + 1, 2, 10, QLatin1Char('0'));
}

// Loads the fixture, then writes every generated ERP row through prepared statements in one
// transaction that is committed only at the end. If any insert throws, the commit is never
// reached.
void encheErp(const sql::ConnectionParams& p)
{
    vztest::loadErpFixture(p);
    auto c = sql::Connection::connect(p);
    c->startTransaction();
    std::vector<std::vector<Value>> l;
    for (int t = 0; t < kTabelas; ++t)
        l.push_back({Value(regiao(t)), Value(QStringLiteral("Tabela %1").arg(t))});
    // The regions are written with LIBERADO = 'S', which is the filter the bare price-step read
    // applies to REGIAO_001.
    executa(
        *c,
        QStringLiteral("INSERT INTO REGIAO_001 (REGIAO, DESCRICAO, PADRAO, LIBERADO) VALUES (%1, 'N', 'S')")
            .arg(marcas(*c, 2)),
        l);
    // B001 holds the release products and B002 the step products; encheConfig links B001 to
    // configuration 1 and B002 to configuration 2.
    executa(*c, QStringLiteral("INSERT INTO COLECAO_001 (CODIGO, DESCRICAO) VALUES (%1)").arg(marcas(*c, 2)),
            {{Value("B001"), Value("Coleção da carga")}, {Value("B002"), Value("Coleção dos passos")}});
    std::vector<std::vector<Value>> prod, precos, itens, ordem;
    // Indexes below kProdutos are the release load, the rest are step products: i = 1999 is load,
    // i = 2000 is a step product.
    for (int i = 0; i < kProdutos + kProdutosPasso; ++i) {
        const bool carga = i < kProdutos;
        const QString codigo = cod("X", i);
        prod.push_back({Value(codigo), Value(QStringLiteral("Produto de medição número %1").arg(i)),
                        Value(carga ? "B001" : "B002")});
        // Load products get a price in each of the 20 regions. Step products get one only in R01
        // (t = 0), the region the price step reads. The price is 10 + i % 50 + t: i = 51, t = 2
        // gives 13.
        for (int t = 0; t < (carga ? kTabelas : 1); ++t)
            precos.push_back({Value(codigo), Value(regiao(t)), Value(10.0 + i % 50 + t)});
        // A load product has 3 x 4 = 12 stock variants, each with an order row. A step product has
        // 1 x 2 = 2 variants and no order rows.
        const int cores = carga ? 3 : 1, tams = carga ? 4 : 2;
        for (int k = 0; k < cores; ++k)
            for (int s = 0; s < tams; ++s) {
                // Every seventh product (i % 7 == 0) gets quantity 0 in all its variants; the
                // others get 5.
                itens.push_back(
                    {Value(codigo), Value(kCores[k]), Value(kTams[s]), Value(i % 7 == 0 ? 0 : 5)});
                // The order value is the size's one-based position, so P is 1 and GG is 4.
                if (carga) ordem.push_back({Value(codigo), Value(kCores[k]), Value(kTams[s]), Value(s + 1)});
            }
    }
    executa(
        *c,
        QStringLiteral("INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, COLECAO, PESO, UNIDADE, LINHA, MARCA, "
                       "GRUPO, ATIVO, FAIXA) VALUES (%1, 0.25, 'PC', '00002', '0001', '001', 'S', '001')")
            .arg(marcas(*c, 3)),
        prod);
    executa(
        *c,
        QStringLiteral("INSERT INTO TABPRECO_001 (CODIGO, REGIAO, TIPO, FAIXA_PRECO, PRECO_00) VALUES (%1, "
                       "%2, 'P', 'NORM', %3)")
            .arg(marca(*c, 1), marca(*c, 2), marca(*c, 3)),
        precos);
    executa(
        *c,
        QStringLiteral("INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, QUANTIDADE, ATIVO) VALUES (%1, "
                       "%2, %3, '001', %4, 'S')")
            .arg(marca(*c, 1), marca(*c, 2), marca(*c, 3), marca(*c, 4)),
        itens);
    executa(
        *c,
        QStringLiteral("INSERT INTO PRODUTO_ORDEM_001 (CODIGO, COR, TAM, TIPO, ORDEM, ATIVO) VALUES (%1, %2, "
                       "%3, 'V', %4, 'S')")
            .arg(marca(*c, 1), marca(*c, 2), marca(*c, 3), marca(*c, 4)),
        ordem);
    std::vector<std::vector<Value>> cli, cont;
    // kClientes clients, each with two named contacts, so the release reads 10,000 contacts.
    for (int i = 0; i < kClientes; ++i) {
        const QString codigo = cod("B", i);
        cli.push_back({Value(codigo), Value(QStringLiteral("Cliente de Medição Ação %1").arg(i)),
                       Value(QStringLiteral("%1/0001-00").arg(i, 8, 10, QChar(u'0')))});
        for (int k = 1; k <= 2; ++k)
            cont.push_back({Value(codigo), Value(QStringLiteral("Contato %1-%2").arg(i).arg(k))});
    }
    // Every client carries representative B0001, the one encheConfig assigns to configuration 1.
    executa(
        *c,
        QStringLiteral("INSERT INTO ENTIDADE_001 (CODCLI, CODREP, NOME, FANTASIA, TIPO_ENTIDADE, TIPO, CNPJ, "
                       "ENDERECO, CEP, TELEFONE, EMAIL, DATA_CAD, DIAS, ATIVO, BLOQUEIO, CONDICAO) VALUES "
                       "(%1, 'B0001', %2, 'Fantasia', 'C', '2', %3, 'Rua da Medição', '90010150', "
                       "'(51) 3000-0000', 'loja@exemplo.com.br', '2024-01-02', 30, 'S', 'N', '030060')")
            .arg(marca(*c, 1), marca(*c, 2), marca(*c, 3)),
        cli);
    executa(
        *c,
        QStringLiteral("INSERT INTO CONTATO_001 (CODCLI, TIPO, NOME, FONE, EMAIL, DT_NASC) VALUES (%1, '1', "
                       "%2, '(51) 99999-0000', 'contato@exemplo.com.br', '1980-05-06')")
            .arg(marca(*c, 1), marca(*c, 2)),
        cont);
    // One commit for all ERP rows of this server.
    c->commit();
}

// Two configurations in one transaction. Configuration 1 gets collection B001, the representative
// and all 20 price tables. Configuration 2 gets collection B002 and only table R01. A single
// quantity band is added for both.
void encheConfig(sql::Connection& c)
{
    c.startTransaction();
    // Each fixed statement goes through executa with one empty row, so it runs exactly once with
    // no parameters.
    for (const char* s :
         {"INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, "
          "CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES (1, 'Carga', '_001', 'P', 'N', '2000-01-01', "
          "'2050-12-31')",
          "INSERT INTO CONFIG (CONF_CODIGO, CONF_DESCRICAO, CONF_EMPPAT, CONF_IDTPITEM, CONF_IDCONVERTE, "
          "CONF_DTDEENTREGA, CONF_DTATEENTREGA) VALUES (2, 'Passos', '_001', 'P', 'N', '2000-01-01', "
          "'2050-12-31')",
          "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (1, 'B001', 'B1')",
          "INSERT INTO COLECAO (COL_CONFIG, COL_COLECAO, COL_DESCRICAO) VALUES (2, 'B002', 'B2')",
          "INSERT INTO CONFIG_REPRES (CONF_CODIGO, CODREP) VALUES (1, 'B0001')",
          "INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (2, 'R01', 'T')",
          "INSERT INTO FAIXAS (FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA) VALUES (1, 0, 999999)"})
        executa(c, QString::fromLatin1(s), {{}});
    std::vector<std::vector<Value>> t;
    for (int i = 0; i < kTabelas; ++i) t.push_back({Value(regiao(i))});
    // A literal "?" works here because main always builds the configuration connection from
    // embeddedParams, that is, Firebird embedded.
    executa(
        c,
        QStringLiteral("INSERT INTO TABPRECO (TABP_CONFIG, TABP_REGIAO, TABP_DESCRICAO) VALUES (1, ?, 'T')"),
        t);
    c.commit();
}

// Times every caption of the progress and the longest pause between two of its calls.
class Relogio : public IProgressSink {
public:
    // marca runs first, so the gap leading up to a new caption is charged as a pause of the
    // previous caption. fecha then closes the previous caption's time before the new one starts.
    void SetCaption(const QString& text) override
    {
        marca();
        fecha();
        atual = text;
        inicio.start();
    }
    // These calls only check for a pause; they leave the per-caption timing untouched.
    void SetMax(int) override { marca(); }
    void SetPosition(int) override { marca(); }
    void Pulse() override { marca(); }
    // Adds the current caption's elapsed milliseconds to its total. Totals are keyed by the
    // caption text, so the same caption accumulates across every release. Does nothing when no
    // caption is open.
    void fecha()
    {
        if (!atual.isEmpty()) tempos[atual] += double(inicio.nsecsElapsed()) / 1e6;
        atual.clear();
    }
    // The pause is measured from the previous sink call. When ultimo is invalid (first call, or
    // after main invalidates it between rounds), the call only restarts the timer. pausaEm records
    // the caption open when the longest gap ended.
    void marca()
    {
        if (ultimo.isValid() && double(ultimo.nsecsElapsed()) / 1e6 > pausa) {
            pausa = double(ultimo.nsecsElapsed()) / 1e6;
            pausaEm = atual;
        }
        ultimo.start();
    }
    // Milliseconds per caption, summed over every release run; main divides them by its call
    // count.
    QMap<QString, double> tempos;
    QString atual;
    QElapsedTimer inicio, ultimo;
    // Longest gap in milliseconds seen so far; it is never reset.
    double pausa = 0;
    QString pausaEm; // the caption it was under
};

// Milliseconds per bare part, summed over every liberaBare run; main divides them by rodadas + 1
// and clears them per server.
QMap<QString, double> temposBare;
QElapsedTimer relogioBare;
// Closes the previous part (kept in the static atual) by adding its elapsed time, then starts
// timing the named part. parte("") leaves no part open, so the time between two bare releases is
// charged to nothing.
void parte(const char* nome)
{
    static QString atual;
    if (!atual.isEmpty()) temposBare[atual] += double(relogioBare.nsecsElapsed()) / 1e6;
    atual = QString::fromLatin1(nome);
    relogioBare.start();
}

// A value read by a bare connection as the text parameter that writes it; Null reads as an empty
// text, as the release reads its text fields.
QByteArray texto(const QVariant& v)
{
    // Date-times become "yyyy-MM-dd HH:mm:ss"; every other value becomes its text in Windows-1252.
    // A null result is replaced by an empty but non-null array, since data() uses the null array
    // to mean Null.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    QByteArray t = text::toWin1252(v.toString());
    if (t.isNull()) t = QByteArray("");
    return t;
}
// A date column's value (Null stays Null).
QByteArray data(const QVariant& v)
{
    // Keeps the first ten characters, the "yyyy-MM-dd" part of a date-time.
    return v.isNull() ? QByteArray() : texto(v).left(10);
}
QByteArray numero(qint64 n)
{
    return QByteArray::number(n);
}

// Runs a parameterless query with its rows fetched and returns them all.
vzbench::Rows le(vzbench::BareDb& db, const QByteArray& sql)
{
    vzbench::Rows out;
    db.run(sql, {}, true, out);
    return out;
}
// Executes the statement once per parameter row without fetching results. {{}} runs it once with
// no parameters.
void escreve(vzbench::BareDb& db, const QByteArray& sql, const std::vector<std::vector<QByteArray>>& linhas)
{
    vzbench::Rows nada;
    for (const auto& l : linhas) db.run(sql, l, false, nada);
}

// The release's own ERP statements (its services build them), as the release opens them.
struct ComandosLiberacao {
    // Full SQL text of the release's item-grid, item-order and client reads.
    QString itens, ordem, clientes;
};
// Builds the release's own product and client services on dm and joins each statement's lines with
// SqlStrings, so the bare side runs the very SQL the release uses. main calls it once, untimed,
// after selecting configuration 1.
ComandosLiberacao comandosLiberacao(TDMConfig& dm)
{
    const auto texto = [](const QStringList& linhas) {
        sql::SqlStrings s;
        for (const QString& l : linhas) s.add(l);
        return s.text();
    };
    TLiberacaoProdutos produtos(dm);
    TLiberacaoClientes clientes(dm);
    return {texto(produtos.SQLItens()), texto(produtos.SQLOrdem()), texto(clientes.SQLClientes())};
}

// The bare release on the bare client libraries: the ERP statements of the release read in full,
// the same rows written with prepared statements, one transaction.
void liberaBare(TDMConfig& dm, const ComandosLiberacao& comandos, vzbench::BareDb& erp, vzbench::BareDb& cfg)
{
    // Bare connections take statements as Windows-1252 bytes.
    const auto sql = [](const QString& t) { return text::toWin1252(t); };
    const QByteArray um("1");
    // Each part begins with parte, so its time covers the delete, the ERP read and the inserts.
    parte("products");
    // Deleting configuration 1's rows first keeps repeated rounds from piling up duplicates.
    escreve(cfg, "DELETE FROM PRODUTO WHERE PROD_CONF = 1", {{}});
    {
        std::vector<std::vector<QByteArray>> ins;
        // Reads with the product query text currently held by VZQProdutos. Its column order
        // differs from the insert's: r[4] is written as the unit, r[3] as a number to PROD_PESO,
        // r[2] as the collection. PROD_DT_ENTREGA gets the null array.
        for (const auto& r : le(erp, sql(dm.VZQProdutos.sql().text())))
            ins.push_back({um, texto(r[0]), texto(r[1]), texto(r[4]), QByteArray::number(r[3].toDouble()),
                           texto(r[2]), texto(r[5]), texto(r[6]), QByteArray(), texto(r[7]), texto(r[8]),
                           texto(r[9]), texto(r[10])});
        escreve(cfg,
                "INSERT INTO PRODUTO (PROD_CONF, PROD_CODI, PROD_DESC, PROD_UNID, PROD_PESO, PROD_COLECAO, "
                "PROD_LINHA, PROD_DESCLINHA, PROD_DT_ENTREGA, PROD_MARCA, PROD_DESCMARCA, PROD_GRUPO, "
                "PROD_DESCGRUPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                ins);
    }
    parte("item grid");
    escreve(cfg, "DELETE FROM PA_ITEN WHERE PAIT_CONFIG = 1", {{}});
    {
        std::vector<std::vector<QByteArray>> ins;
        // Colour description from r[3]; the flags "N", "N" and the groups "UU" are fixed; the size
        // position is r[4] as an integer.
        for (const auto& r : le(erp, sql(comandos.itens)))
            ins.push_back({um, texto(r[0]), texto(r[1]), texto(r[2]), texto(r[3]), "N", "N", "UU",
                           numero(r[4].toLongLong()), "UU"});
        escreve(
            cfg,
            "INSERT INTO PA_ITEN (PAIT_CONFIG, PAIT_CODI, PAIT_COR, PAIT_TAM, PAIT_DSCOR, PAIT_IDESGOTADO, "
            "PAIT_BLOQUEIA_EST, PAIT_FAIXA_TAM, PAIT_POS_TAM, PAIT_GRUPO_COR) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)",
            ins);
    }
    parte("item order");
    escreve(cfg, "DELETE FROM PRODUTO_ORDEM WHERE COD_CONFIG = 1", {{}});
    {
        std::vector<std::vector<QByteArray>> ins;
        // Each order row is configuration 1 plus the read's first four columns, in order.
        for (const auto& r : le(erp, sql(comandos.ordem)))
            ins.push_back({um, texto(r[0]), texto(r[1]), texto(r[2]), texto(r[3])});
        escreve(cfg,
                "INSERT INTO PRODUTO_ORDEM (COD_CONFIG, COD_PAITEM, COR, TAM, ORDEM) VALUES (?, ?, ?, ?, ?)",
                ins);
    }
    {
        // Clients: each looked up in the configuration, each new one's contacts written.
        parte("clients");
        const auto linhas = le(erp, sql(comandos.clientes));
        // The stored clients and the ERP's named contacts, each read once.
        QHash<QString, QString> guardados;
        // Key is "representative|CNPJ" mapped to the stored status. Only membership is tested
        // below.
        for (const auto& r : le(cfg, "SELECT CLI_CODREP, CLI_CNPJ, CLI_IDSTATUS FROM CLIENTE"))
            guardados.insert(r[0].toString() + u'|' + r[1].toString(), r[2].toString());
        QHash<QString, std::vector<std::vector<QVariant>>> contatosDe;
        // Contacts grouped by client code, each row moved into its group, so each client's
        // contacts are found without another query.
        for (auto& k : le(erp, "SELECT CT.CODCLI, CT.NOME, CT.FONE, CT.EMAIL, CT.DT_NASC, CT.TIPO, CT.OBS, "
                               "CT.TEXTO FROM CONTATO_001 CT WHERE CT.NOME IS NOT NULL"))
            contatosDe[k[0].toString()].push_back(std::move(k));
        const QByteArray insContato =
            "INSERT INTO CONTATO_CLI (CONT_CCLI, CONT_ITEM, CONT_NOME, CONT_FONE, "
            "CONT_MAIL, CONT_NASC, CONT_TIPO, CONT_TEXT, CONT_OBS) VALUES (?, ?, ?, "
            "?, ?, ?, ?, ?, ?)";
        std::vector<std::vector<QByteArray>> ins;
        // New client codes count from 1 on every release, zero-padded: the first is "00001".
        // limpaClientes empties CLIENTE before each round, so the codes never collide.
        int proximo = 1;
        vzbench::Rows nada;
        for (const auto& r : linhas) {
            // Skips a client already stored under the same representative (r[1]) and CNPJ (r[4]).
            // With the tables emptied before each round, all 5,000 are inserted.
            if (guardados.contains(r[1].toString() + u'|' + r[4].toString())) continue;
            const QByteArray codigo = QByteArray::number(proximo++).rightJustified(5, '0');
            // Contacts are written right away, one statement each, numbered 1, 2, ... per client;
            // the client rows themselves wait until after the loop.
            int item = 0;
            for (const auto& k : contatosDe.value(r[0].toString()))
                cfg.run(insContato,
                        {codigo, numero(++item), texto(k[1]), texto(k[2]), texto(k[3]), data(k[4]),
                         texto(k[5]), texto(k[7]), texto(k[6])},
                        false, nada);
            // Values follow the insert's column list. CLI_CODCLIREP is empty text and
            // CLI_IDENVIADO is "N". The status comes from StatusCliente on r[19] and r[20], and
            // the average term from CalculaPrzMedioCliente on r[21].
            ins.push_back({codigo,
                           texto(r[2]),
                           texto(r[7]),
                           texto(r[4]),
                           texto(r[3]),
                           texto(r[8]),
                           texto(r[9]),
                           texto(r[5]),
                           texto(r[10]),
                           texto(r[11]),
                           texto(r[6]),
                           texto(r[12]),
                           texto(r[13]),
                           texto(r[14]),
                           data(r[15]),
                           QByteArray(""),
                           texto(r[1]),
                           "N",
                           texto(r[0]),
                           texto(r[16]),
                           texto(r[17]),
                           numero(r[18].toLongLong()),
                           TDMConfig::StatusCliente(r[19].toString(), r[20].toString()).toLatin1(),
                           numero(TDMConfig::CalculaPrzMedioCliente(r[21].toString()))});
        }
        escreve(
            cfg,
            "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_FANT, CLI_CNPJ, CLI_IEST, CLI_TELE, CLI_MAIL, "
            "CLI_ENDE, CLI_NEND, CLI_COMP, CLI_BAIR, CLI_TIPO, CLI_CEP, CLI_UF, CLI_DTCA, CLI_CODCLIREP, "
            "CLI_CODREP, CLI_IDENVIADO, CLI_CODCLIERP, CLI_NOMCID, CLI_OBSERVACAO, CLI_NRDIAS, "
            "CLI_IDSTATUS, CLI_PRZMEDIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?)",
            ins);
    }
    // The last part covers the date update and the commit.
    parte("dates and commit");
    escreve(cfg,
            "UPDATE CONFIG SET CONF_DTLIBERACAO = ?, CONF_DTVALIDADE = ?, CONF_DTDEENTREGA = ?, "
            "CONF_DTATEENTREGA = ? WHERE CONF_CODIGO = 1",
            {{"2026-12-14", "2027-12-31", "2000-01-01", "2050-12-31"}});
    // All of the release's configuration writes end in this single commit; the ERP side is only
    // read.
    cfg.end("COMMIT");
    // Closes "dates and commit" so the commit time is counted in it.
    parte("");
}

// Untimed setup before every round on both sides. It deletes contacts before clients and commits,
// so each release inserts every client again.
void limpaClientes(vzbench::BareDb& cfg)
{
    escreve(cfg, "DELETE FROM CONTATO_CLI", {{}});
    escreve(cfg, "DELETE FROM CLIENTE", {{}});
    cfg.end("COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Rounds default to 5; a non-numeric argument makes atoi return 0.
    const int rodadas = argc > 1 ? std::atoi(argv[1]) : 5;
    RecordingUserInterface ui;
    SetDMUserInterface(&ui);
    app::RegisterScreens();
    // A fresh temporary directory per run, so configuration files from earlier runs never get
    // reused.
    const QString tmp = QDir::tempPath() + QStringLiteral("/bench-etapasfinais");
    QDir(tmp).removeRecursively();
    QDir().mkpath(tmp);
    // Numbers the configuration files, one per server.
    int n = 0;
    try {
        // The Firebird embedded ERP fixture serves as the template for each configuration
        // database; a non-empty error aborts the whole run.
        const vztest::SharedDatabase& modelo = vztest::erpFixture(vztest::Server::FirebirdEmbedded);
        if (!modelo.error.isEmpty()) throw Exception(modelo.error);
        vztest::forEachServer(QStringLiteral("betf"), [&](const char* titulo,
                                                          const sql::ConnectionParams& erp) {
            // Each server's ERP is reloaded and refilled before its configuration database is
            // created.
            encheErp(erp);
            const sql::ConnectionParams cfg =
                vztest::embeddedParams(tmp + QStringLiteral("/config%1.fdb").arg(++n));
            vztest::createConfigDatabase(cfg, modelo.params);
            encheConfig(*sql::Connection::connect(cfg));
            vzbench::BareDb cfgBare(cfg);
            vzbench::BareDb erpBare(erp);
            // DMConfig points at this server's data module while the forms below run, and is
            // cleared once the steps finish.
            const auto modulo = vztest::newDataModule(erp, cfg);
            TDMConfig& dm = *modulo;
            DMConfig = modulo.get();
            dm.setOpcaoSel(coAltera);
            // Servers whose title lacks "embedded" run only the release; the embedded one runs
            // only the steps. VZ_BENCH_SO_PASSOS skips the release.
            if (!QByteArray(titulo).contains("embedded")) {
                if (qEnvironmentVariableIsSet("VZ_BENCH_SO_PASSOS")) return;
                std::printf(
                    "== ERP on %s: release of %d products x 3 colours x 4 sizes, %d price tables, %d clients "
                    "x 2 contacts\n",
                    titulo, kProdutos, kTabelas, kClientes);
                // Configuration 1 must be selected before comandosLiberacao, whose services build
                // their SQL from it.
                dm.SelectVZQCadConfig(1);
                const ComandosLiberacao comandos = comandosLiberacao(dm);
                Relogio relogio;
                // Counts every libera call, so per-release averages divide the caption totals by
                // the true number of runs.
                int vezes = 0;
                const auto libera = [&] {
                    ++vezes;
                    // The && chain short-circuits: a failed write skips the remaining ones and ok
                    // comes back false. The comma expression sets the dates caption first, so
                    // GravaDtLiberacao's time is charged to it.
                    const bool ok = dm.ExecutaUnidadeConfig(
                        [&] {
                            return dm.GravaCfgProdutos(&relogio) && dm.GravaCfgPAITEN(&relogio) &&
                                   dm.GravaCfgOrdemProdutos(&relogio) &&
                                   dm.GravaCfgClientes(false, &relogio, true) &&
                                   (relogio.SetCaption(QStringLiteral("Datas da liberação")),
                                    dm.GravaDtLiberacao(QDateTime(QDate(2026, 12, 14), QTime()),
                                                        QDateTime(QDate(2027, 12, 31), QTime()),
                                                        QDateTime(QDate(2000, 1, 1), QTime()),
                                                        QDateTime(QDate(2050, 12, 31), QTime())));
                        },
                        &relogio);
                    relogio.marca(); // the stretch up to the end of the commit counts as a pause
                    // Closes the last caption only after the unit of work, commit included, has
                    // finished.
                    relogio.fecha();
                    // The UI's recorded messages are joined into the error so the cause of the
                    // failure is shown.
                    if (!ok) throw Exception(QStringLiteral("liberação falhou: ") + ui.messages.join(" / "));
                };
                // Each side is {setup, work}. On the release side the setup also invalidates
                // ultimo, so the cleanup and the gap between rounds never count as a pause.
                const vzbench::Comparison c = vzbench::compare(
                    "release (one unit of work)",
                    {[&] {
                         limpaClientes(cfgBare);
                         relogio.ultimo.invalidate();
                     },
                     libera},
                    {[&] { limpaClientes(cfgBare); }, [&] { liberaBare(dm, comandos, erpBare, cfgBare); }},
                    rodadas);
                // Shares are taken of the sum of all caption times; the per-release figure divides
                // each total by vezes.
                double total = 0;
                for (double t : relogio.tempos) total += t;
                for (auto it = relogio.tempos.cbegin(); it != relogio.tempos.cend(); ++it)
                    std::printf("    %-48s %5.1f%%  (%.0f ms per release)\n", it.key().toUtf8().constData(),
                                100.0 * it.value() / total, it.value() / vezes);
                std::printf("    longest pause of the progress: %.0f ms (under \"%s\")\n", relogio.pausa,
                            relogio.pausaEm.toUtf8().constData());
                // The empty key is skipped: after parte("") its entry holds no bare work.
                for (auto it = temposBare.cbegin(); it != temposBare.cend(); ++it)
                    if (!it.key().isEmpty())
                        std::printf("    bare %-43s %.0f ms per release\n", it.key().toUtf8().constData(),
                                    it.value() / (rodadas + 1));
                // Clears the totals so the next server's bare parts start from zero.
                temposBare.clear();
                std::fflush(stdout);
                (void)c;
                return;
            }
            // The steps, with the ERP on Firebird embedded: configuration 2 with 5,000 products.
            std::printf("== ERP on %s: the steps\n", titulo);
            // Configuration 2 (5,000 step products) is put in edit mode for the forms; cancel at
            // the end discards the edit.
            dm.SelectVZQArqLocal();
            dm.SelectVZQCadConfig(2);
            dm.VZQCadConfig.edit();
            {
                app::TFmTabPreco preco;
                QString textoPreco;
                vzbench::compare(
                    "price step shown, 5,000 products", {{}, [&] { preco.FormShow(&preco); }},
                    {{},
                     [&] {
                         // On the first bare run only, the data module builds the R01 price query.
                         // :REGIAO is then swapped for the server's positional placeholder and the
                         // text is cached, so later rounds replay only the reads. The first run
                         // therefore also includes this preparation.
                         if (textoPreco.isEmpty()) {
                             dm.SelectVZQTabPreco(QStringLiteral("R01"));
                             textoPreco = dm.VZQTabPreco.sql().text().replace(
                                 QStringLiteral(":REGIAO"),
                                 erpBare.postgres() ? QStringLiteral("$1") : QStringLiteral("?"));
                             dm.VZQTabPreco.close();
                         }
                         // The bare side reads the bands, the released regions and configuration
                         // 2's product prices, then runs the price query with "R01".
                         le(cfgBare, "SELECT FAIX_NRFAIXA, FAIX_QTDMINIMA, FAIX_QTDMAXIMA FROM FAIXAS");
                         le(erpBare, "SELECT REGIAO, DESCRICAO, PADRAO FROM REGIAO_001 WHERE LIBERADO = 'S'");
                         le(cfgBare, "SELECT * FROM TABPRE_PRODUTO WHERE PREC_CONFIG = 2");
                         vzbench::Rows linhas;
                         erpBare.run(text::toWin1252(textoPreco), {"R01"}, true, linhas);
                     }},
                    rodadas);
                // The filter on CDSValores is switched off before counting, so the count covers
                // every value and not just the filtered subset.
                std::printf("    tables loaded %d, %d products, %d values\n",
                            int(preco.TabelasCarregadas().size()), preco.CDSTABPRODUTOS.recordCount(), [&] {
                                preco.CDSValores.setFiltered(false);
                                return preco.CDSValores.recordCount();
                            }());
            }
            {
                app::TFmItensEsgotados esgotados;
                QString texto;
                vzbench::compare("sold-out step shown, 5,000 products x 2 sizes",
                                 {{}, [&] { esgotados.FormShow(&esgotados); }},
                                 {{},
                                  [&] {
                                      // As with the price step, the sold-out query text is taken
                                      // from the data module once and cached; it runs with no
                                      // parameters.
                                      if (texto.isEmpty()) {
                                          dm.SelectVZQProdutosEsgotar();
                                          texto = dm.VZQProdutos.sql().text();
                                          dm.VZQProdutos.close();
                                      }
                                      // The ERP variants, then configuration 2's sold-out,
                                      // blocked-stock and delivery rows from the configuration
                                      // database.
                                      le(erpBare, text::toWin1252(texto));
                                      le(cfgBare,
                                         "SELECT * FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = 2");
                                      le(cfgBare, "SELECT * FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = 2");
                                      le(cfgBare, "SELECT * FROM ENTREGA_PROD WHERE ENPR_CONFIG = 2");
                                  }},
                                 rodadas);
                std::printf("    %d variants listed\n", esgotados.CDSPRODUTOS.recordCount());
            }
            // Discards the edit and clears DMConfig before this server's data module goes out of
            // scope.
            dm.VZQCadConfig.cancel();
            DMConfig = nullptr;
        });
    } catch (const Exception& e) {
        // The module's own Exception is reported through its message in the local 8-bit encoding,
        // other standard exceptions through what(); both exit with 1.
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
