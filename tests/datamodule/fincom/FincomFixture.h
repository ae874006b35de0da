#pragma once
// The suite's fixture: a data module on the ERP test database of one server (value parameter)
// and on the configuration test database, with helpers that write test rows without committing.
#include "FincomSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace fincom {

class FincomTest : public ::testing::TestWithParam<Server> {
public:
    void SetUp() override
    {
        FINCOM_REQUIRE(erpBase(GetParam()));
        ASSERT_TRUE(configBase().error.isEmpty()) << configBase().error.toStdString();
        dm = newDataModule(GetParam());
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
        run(erp(), "UPDATE EMP_PARAM SET VALOR = :V WHERE TIPO = :T AND CODIGO = :C AND EMPRESA = :E",
            {{"V", vz::Value(valor)}, {"T", vz::Value(tipo)}, {"C", vz::Value(codigo)}, {"E", vz::Value(empresa)}});
    }

    // An ERP client with the columns the financial rules read.
    void cliente(const QString& cod, const vz::Value& cnpj, const vz::Value& dtAnalise = {},
                 const vz::Value& credito = {}, const QString& suf = "_001")
    {
        run(erp(),
            "INSERT INTO ENTIDADE" + suf +
                " (CODCLI, NOME, CNPJ, DT_ANALISE, CREDITO, ATIVO, TIPO_ENTIDADE) VALUES (:C, :N, :CNPJ, :DT, :CR, 'S', 'C')",
            {{"C", vz::Value(cod)}, {"N", vz::Value("Cliente " + cod)}, {"CNPJ", cnpj}, {"DT", dtAnalise}, {"CR", credito}});
    }

    // A receivable; `pago` of the value is paid (SITUACAO "P" when all of it).
    void receber(const QString& numero, const QString& cli, const QDate& emissao, const QDate& vencto, double valor,
                 double pago = 0, const QString& status = "N", const QString& suf = "_001")
    {
        run(erp(),
            "INSERT INTO RECEBER" + suf +
                " (NUMERO, CODCLI, DT_EMISSAO, DT_VENCTO, VALOR2, JUROS, DESCONTO, VAL_DEV, VALOR_PAGO, STATUS, SITUACAO)"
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
        run(erp(), "INSERT INTO PEDIDO" + suf + " (NUMERO, CODCLI, CODREP, PER_DESC) VALUES (:N, :C, '00001', :D)",
            {{"N", vz::Value(numero)}, {"C", vz::Value(cli)}, {"D", vz::Value(perDesc)}});
        int ordem = 0;
        for (const Item& i : itens)
            run(erp(),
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
        vz::TVZQuery q;
        q.setDatabase(&db);
        q.sql().add(sql);
        for (const auto& [name, v] : binds) q.paramByName(QString::fromLatin1(name)).setAsString(v.toString());
        q.Open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i) {
                const vz::Value v = q.field(i)->value();
                if (v.isNull()) cells << "<null>";
                else if (v.isNumeric()) {
                    QString n = QString::number(v.toDouble(), 'f', 4);
                    while (n.endsWith('0')) n.chop(1);
                    if (n.endsWith('.')) n.chop(1);
                    cells << n;
                } else cells << v.toString().trimmed();
            }
            out << cells.join('|');
        }
        return out;
    }

    std::unique_ptr<vz::TDMConfig> dm;
};

inline std::string nomeServidor(const ::testing::TestParamInfo<Server>& info) { return serverName(info.param); }

} // namespace fincom

#define FINCOM_INSTANTIATE(Suite)                                                                               \
    INSTANTIATE_TEST_SUITE_P(Servidores, Suite,                                                                 \
                             ::testing::Values(fincom::Server::FirebirdEmbedded, fincom::Server::FirebirdServer, \
                                               fincom::Server::Postgres),                                       \
                             fincom::nomeServidor)
