// The 30-line report statement the translator benchmark and its equivalence corpus translate.
#pragma once

namespace vzbench {

// Every line ends in CRLF, and the text closes with an empty line. Its input includes one named
// parameter (:EMPRESA), date literals written month first ('12/31/2024'), some with a time, and a
// derived table aliased with AS. It also uses the SUBSTRING … FROM … FOR and POSITION … IN forms,
// several UDF_ calls, a NOT EXISTS subquery, and the DESCENDING keyword in ORDER BY.
inline constexpr const char* kTranslatorReport =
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

} // namespace vzbench
