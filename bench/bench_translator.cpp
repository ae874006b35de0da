// SQL dialect translator: a typical 30-line report statement, per server.
//   hit   the query's one-entry cache already holds the statement
//   miss  full translation (two statements alternate, so every call misses)
// Prints the median time per statement of several runs.
#include "dbaccess/SqlTranslator.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vz::dbaccess;

namespace {

using Clock = std::chrono::steady_clock;

const char* kReport =
    "SELECT DISTINCT P.NUMERO, P.DATA, P.DT_ENTREGA, C.CODIGO, C.NOME AS CLIENTE,\r\n"
    "       UDF_LEN(C.NOME) AS TAM_NOME, UDF_YEAR(P.DATA) AS ANO, UDF_MONTH(P.DATA) AS MES,\r\n"
    "       SUBSTRING(C.CGC FROM 1 FOR 8) AS RAIZ, POSITION('-' IN C.FONE) AS POS_TRACO,\r\n"
    "       UDF_DAYSBETWEEN(P.DT_ENTREGA, P.DATA) AS PRAZO, UDF_WEEKDAY(P.DATA) AS DIA_SEMANA,\r\n"
    "       COALESCE(R.NOME, '') AS REPRESENTANTE, SUM(I.QTDE * I.PRECO) AS TOTAL,\r\n"
    "       SUM(I.QTDE) AS PECAS, COUNT(I.CODIGO) AS ITENS, VZ_BLOB(P.OBS) AS OBS\r\n"
    "FROM PEDIDO P\r\n"
    "INNER JOIN CLIENTE C ON (C.CODIGO = P.CLIENTE)\r\n"
    "INNER JOIN PED_ITEN I ON (I.NUMERO = P.NUMERO)\r\n"
    "LEFT JOIN REPRESENTANTE R ON (R.CODIGO = P.REPRES)\r\n"
    "LEFT JOIN (SELECT X.CODIGO, MAX(X.DATA) AS ULTIMA FROM HISTORICO X GROUP BY X.CODIGO) AS H\r\n"
    "       ON (H.CODIGO = C.CODIGO)\r\n"
    "WHERE P.DATA BETWEEN '01/01/2024' AND '12/31/2024 23:59:59'\r\n"
    "  AND P.SITUACAO <> 'C'\r\n"
    "  AND P.EMPRESA = :EMPRESA\r\n"
    "  AND C.ESTADO IN ('SP', 'RJ', 'MG', 'PR', 'SC', 'RS')\r\n"
    "  AND (P.OBS_INTERNA IS NULL OR P.OBS_INTERNA = '')\r\n"
    "  AND I.TIPO IN ('P', 'M')\r\n"
    "  AND P.DT_ENTREGA >= '03/01/2024'\r\n"
    "  AND NOT EXISTS (SELECT 1 FROM PEDIDO_CANC PC\r\n"
    "                  WHERE PC.NUMERO = P.NUMERO\r\n"
    "                    AND PC.DATA < '06/30/2024')\r\n"
    "GROUP BY P.NUMERO, P.DATA, P.DT_ENTREGA, C.CODIGO, C.NOME,\r\n"
    "         C.CGC, C.FONE, R.NOME, P.OBS\r\n"
    "HAVING SUM(I.QTDE) > 0\r\n"
    "   AND COUNT(I.CODIGO) >= 1\r\n"
    "ORDER BY P.DATA DESCENDING,\r\n"
    "         C.NOME,\r\n"
    "         P.NUMERO\r\n"
    "\r\n";

QStringList columns(const QString&)
{
    return {"CODIGO", "NOME", "CGC", "FONE", "ESTADO"};
}

template <typename F>
double nsPerCall(int n, F f)
{
    std::vector<double> runs;
    for (int r = 0; r < 7; ++r) {
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) f(i);
        const auto t1 = Clock::now();
        runs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / n);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString a = QString::fromLatin1(kReport);
    QString b = a;
    b.replace("P.EMPRESA = :EMPRESA", "P.EMPRESA = :EMPRESB");
    std::printf("statement: %d lines, %lld characters\n", int(a.count('\n')), qlonglong(a.size()));

    qsizetype sink = 0;
    for (const char* driver : {"FB", "PG", "Ora"}) {
        const QString d = QString::fromLatin1(driver);
        // The query's text is its own copy: the compare reads every character.
        const QString same(a.constData(), a.size());
        SqlTranslationCache hitCache;
        hitCache.translate(a, d, columns);
        const double hit =
            nsPerCall(200000, [&](int) { sink += hitCache.translate(same, d, columns).size(); });

        SqlTranslationCache missCache;
        const double miss =
            nsPerCall(5000, [&](int i) { sink += missCache.translate(i % 2 ? a : b, d, columns).size(); });

        std::printf("%-3s  cache hit %8.3f us   full translation %8.2f us\n", driver, hit / 1000.0,
                    miss / 1000.0);
    }
    std::printf("(sink %lld)\n", qlonglong(sink));
    return 0;
}
