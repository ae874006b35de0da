#pragma once
// The suite's fixture: a data module on the ERP test database of one server (value parameter) and
// on a small configuration database (Firebird embedded) with the payment conditions table, with
// helpers that write test rows without committing; every test ends with a rollback.
#include "support/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <initializer_list>

namespace fincom {

using vztest::Bind;
using vztest::Server;

// The configuration test database (CONDICAO only), made once per process.
inline const vztest::SharedDatabase& configBase()
{
    return vztest::sharedDatabase(QStringLiteral("fincom-config"), Server::FirebirdEmbedded,
                                  QStringLiteral("Base de configuração de teste"),
                                  [](const vztest::ConnectionParams& p) {
                                      vztest::runScripts(p, {},
                                                         "CREATE TABLE CONDICAO (\n"
                                                         "  COND_CONF INTEGER NOT NULL,\n"
                                                         "  COND_CODCOND INTEGER NOT NULL,\n"
                                                         "  COND_DESCRICAO VARCHAR(60),\n"
                                                         "  COND_NRPAR INTEGER,\n"
                                                         "  COND_DIAVE INTEGER,\n"
                                                         "  COND_NRDIA INTEGER,\n"
                                                         "  COND_ENTRADA INTEGER,\n"
                                                         "  COND_DESCMAX NUMERIC(15,2),\n"
                                                         "  COND_PRAZOINI INTEGER,\n"
                                                         "  COND_TAXA NUMERIC(15,4),\n"
                                                         "  COND_TABELA VARCHAR(5),\n"
                                                         "  PRIMARY KEY (COND_CONF, COND_CODCOND));\n");
                                  });
}

class FincomTest : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
        ASSERT_TRUE(configBase().error.isEmpty()) << configBase().error.toStdString();
        dm = vztest::newDataModule(vztest::erpFixture(GetParam()).params, configBase().params);
    }

    void TearDown() override
    {
        if (!dm) return;
        desfaz();
        dm.reset();
    }

    vz::TVZDatabase& erp() { return dm->VZDtERP; }
    vz::TVZDatabase& cfg() { return dm->VZDtConfig; }

    // Throws away every row the test wrote (both databases) and goes back to company _001.
    void desfaz()
    {
        for (vz::TVZDatabase* db : {&dm->VZDtERP, &dm->VZDtConfig}) {
            try {
                if (db->Connected() && db->inTransaction()) db->rollbackRetaining();
            } catch (...) {
            }
        }
        if (dm->CDSArquivo.active()) dm->CDSArquivo.close();
        dm->setEmpresaPat("_001");
    }

    // A company parameter of EMP_PARAM (company "001" unless given).
    void parametro(const QString& tipo, int codigo, const QString& valor, const QString& empresa = "001")
    {
        vztest::run(erp(), "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = :T AND CODIGO = :C AND EMPRESA = :E",
                    {{"V", vz::Value(valor)},
                     {"T", vz::Value(tipo)},
                     {"C", vz::Value(codigo)},
                     {"E", vz::Value(empresa)}});
    }

    // An ERP client with the columns the financial rules read.
    void cliente(const QString& cod, const vz::Value& cnpj, const vz::Value& dtAnalise = {},
                 const vz::Value& credito = {}, const QString& suf = "_001")
    {
        vztest::run(erp(),
                    "INSERT INTO ENTIDADE" + suf +
                        " (CODCLI, NOME, CNPJ, DT_ANALISE, CREDITO, ATIVO, TIPO_ENTIDADE) VALUES (:C, :N, "
                        ":CNPJ, :DT, :CR, 'S', 'C')",
                    {{"C", vz::Value(cod)},
                     {"N", vz::Value("Cliente " + cod)},
                     {"CNPJ", cnpj},
                     {"DT", dtAnalise},
                     {"CR", credito}});
    }

    // A receivable; `pago` of the value is paid (SITUACAO "P" when all of it).
    void receber(const QString& numero, const QString& cli, const QDate& emissao, const QDate& vencto,
                 double valor, double pago = 0, const QString& status = "N", const QString& suf = "_001")
    {
        vztest::run(erp(),
                    "INSERT INTO RECEBER" + suf +
                        " (NUMERO, CODCLI, DT_EMISSAO, DT_VENCTO, VALOR2, JUROS, DESCONTO, VAL_DEV, "
                        "VALOR_PAGO, STATUS, SITUACAO)"
                        " VALUES (:NUM, :C, :EM, :VE, :V, 0, 0, 0, :P, :S, :SIT)",
                    {{"NUM", vz::Value(numero)},
                     {"C", vz::Value(cli)},
                     {"EM", vz::Value(emissao)},
                     {"VE", vz::Value(vencto)},
                     {"V", vz::Value(valor)},
                     {"P", vz::Value(pago)},
                     {"S", vz::Value(status)},
                     {"SIT", vz::Value(pago >= valor ? "P" : "A")}});
    }

    struct Item {
        double qtde;
        double preco;
        double ipi;
    };
    // An ERP order with its items.
    void pedido(const QString& numero, const QString& cli, double perDesc, std::initializer_list<Item> itens,
                const QString& suf = "_001")
    {
        vztest::run(erp(),
                    "INSERT INTO PEDIDO" + suf +
                        " (NUMERO, CODCLI, CODREP, PER_DESC) VALUES (:N, :C, '00001', :D)",
                    {{"N", vz::Value(numero)}, {"C", vz::Value(cli)}, {"D", vz::Value(perDesc)}});
        int ordem = 0;
        for (const Item& i : itens)
            vztest::run(
                erp(),
                "INSERT INTO PED_ITEN" + suf +
                    " (NUMERO, ORDEM, CODIGO, QTDE, PRECO, IPI, TIPO) VALUES (:N, :O, 'X', :Q, :P, :I, 'P')",
                {{"N", vz::Value(numero)},
                 {"O", vz::Value(++ordem)},
                 {"Q", vz::Value(i.qtde)},
                 {"P", vz::Value(i.preco)},
                 {"I", vz::Value(i.ipi)}});
    }

    // Rows of a select as "a|b|c" texts, numbers with up to four decimals.
    QStringList linhas(vz::TVZDatabase& db, const QString& sql, std::initializer_list<Bind> binds = {})
    {
        return vztest::rows(db, sql, binds, {.trimText = true});
    }

    std::unique_ptr<vz::TDMConfig> dm;
};

} // namespace fincom
