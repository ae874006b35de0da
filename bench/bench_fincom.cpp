// Financial block and commission rules of the order transfer on the ERP demo database grown with a
// busy client (3000 receivables, 300 orders of 5 items) and 1000 further commission rules:
// BloqueioPedidoFinanceiroERP with every rule on (one company and all companies),
// BuscaComissaoGrupoERP found at the first level and missed at all eleven, GravaComissoesPedCOM.
// Firebird embedded always; the loopback Firebird server and PostgreSQL when their settings are in
// the environment (scripts/test-servers.sh).
// Each is timed side by side with the bare work with the same result: the statements the calls
// send (recorded in an untimed run) replayed on bare connections, each prepared once, rows read and
// kept, the same commits and rollbacks (alternating after a warm-up; median ratio and spread).
#include "BareReplay.h"
#include "BenchCompare.h"
#include "datamodule/UntDMConfig.h"
#include "support/TestDataModule.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using vz::TDMConfig;
using vz::Value;
using vztest::run;

namespace {

// The ERP demo database (loaded before) grown with a busy client and further commission rules.
void carrega(vz::TVZDatabase& db)
{
    const QDate hoje = QDate::currentDate();
    for (int i = 0; i < 3000; ++i) {
        const bool pago = i % 3 != 0;
        run(db,
            "INSERT INTO RECEBER_001 (NUMERO, CODCLI, DT_EMISSAO, DT_VENCTO, VALOR2, VALOR_PAGO, STATUS, "
            "SITUACAO) "
            "VALUES (:N, '00001', :E, :V, 100, :P, 'N', :S)",
            {{"N", Value(QString("B%1").arg(i))},
             {"E", Value(hoje.addDays(-(i % 400)))},
             {"V", Value(hoje.addDays(30 - (i % 400)))},
             {"P", Value(pago ? 100.0 : 0.0)},
             {"S", Value(pago ? "P" : "A")}});
    }
    for (int i = 0; i < 300; ++i) {
        const QString num = QString("B%1").arg(i, 5, 10, QChar('0'));
        run(db,
            "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, CODREP, PER_DESC) VALUES (:N, '00001', '00001', 2.5)",
            {{"N", Value(num)}});
        for (int k = 1; k <= 5; ++k)
            run(db,
                "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, QTDE, PRECO, IPI) VALUES (:N, :O, '1001', "
                "3, 39.9, 5)",
                {{"N", Value(num)}, {"O", Value(k)}});
    }
    for (int i = 0; i < 1000; ++i)
        run(db,
            "INSERT INTO GRUPO_COMISSAO_001 (CODREP, REGIAO, PRODUTO, GRUPO, LINHA, MARCA, DESC_DE, "
            "DESC_ATE, PRAZO_DE, "
            "PRAZO_ATE, COMISSAO) VALUES ('*', :R, :P, NULL, NULL, NULL, 0, 100, 0, 0, 2)",
            {{"R", Value(QString("Z%1").arg(i % 50, 2, 10, QChar('0')))},
             {"P", Value(QString("P%1").arg(i))}});
    db.commitRetaining();
}

// Times `calls` calls of `f` against the bare replay of the statements they send.
void compara(const char* rotulo, const char* oque, TDMConfig& dm, int calls, const std::function<void()>& f)
{
    auto todas = [&] {
        for (int i = 0; i < calls; ++i) f();
    };
    const auto passos = vzbench::record(todas);
    vzbench::BareDb erp(vzbench::paramsOf(dm.VZDtERP));
    std::map<const vz::sql::Connection*, vzbench::BareDb*> bare{{&dm.VZDtERP.connection(), &erp}};
    for (const auto& p : passos)
        if (p.connection != &dm.VZDtERP.connection()) throw vz::Exception("statements outside the ERP");
    vzbench::Rows linhas;
    vzbench::compare(QByteArray(rotulo) + " " + oque + ", " + QByteArray::number(calls) + " calls, " +
                         QByteArray::number(vzbench::executions(passos)) + " statements",
                     vzbench::Side{nullptr, todas},
                     vzbench::Side{nullptr, [&] { linhas = vzbench::replay(passos, bare); }});
}

void mede(const char* rotulo, TDMConfig& dm)
{
    carrega(dm.VZDtERP);
    for (int cod : {30, 40, 50})
        run(dm.VZDtERP,
            "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'VEN' AND CODIGO = :C AND EMPRESA = '001'",
            {{"C", Value(cod)}});
    run(dm.VZDtERP,
        "UPDATE EMP_PARAM SET VALOR = '30' WHERE TIPO = 'VEN' AND CODIGO = 240 AND EMPRESA = '001'");
    dm.VZDtERP.commitRetaining(); // the bare connections see the same rules
    QString motivo;
    compara(rotulo, "Bloqueio (5 regras)", dm, 20,
            [&] { dm.BloqueioPedidoFinanceiroERP("1", "00001", 100, motivo); });
    run(dm.VZDtERP,
        "UPDATE EMP_PARAM SET VALOR = 'S' WHERE TIPO = 'FIN' AND CODIGO = 90 AND EMPRESA = '001'");
    dm.VZDtERP.commitRetaining();
    compara(rotulo, "Bloqueio, todas as empresas", dm, 20,
            [&] { dm.BloqueioPedidoFinanceiroERP("1", "00001", 100, motivo); });
    compara(rotulo, "ComissaoGrupo nivel 1", dm, 200,
            [&] { dm.BuscaComissaoGrupoERP("00001", "001", "1001", "001", "00001", "0001", 5, 30); });
    compara(rotulo, "ComissaoGrupo 11 niveis", dm, 100,
            [&] { dm.BuscaComissaoGrupoERP("00001", "X9", "X9", "X9", "X9", "X9", 5, 30); });
    // The same 200 order numbers every round, rolled back at the end of each side's run.
    int n = 0;
    compara(rotulo, "GravaComissoesPedCOM + rollback", dm, 1, [&] {
        for (n = 1; n <= 200; ++n)
            dm.GravaComissoesPedCOM(false, QString("C%1").arg(n), "00001", "00001", 5, 0);
        dm.VZDtERP.rollbackRetaining();
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vztest::forEachServerErp("bench-fincom", vztest::loadErpFixture, mede);
    return 0;
}
