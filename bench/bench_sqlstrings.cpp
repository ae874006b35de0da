// A statement built line by line (TVZQuery::sql().add per line, as the data module builds its
// statements) and its parameters read, beside a bare side doing the same work: the lines kept in a
// QStringList, joined once and their parameter names read once. Sizes grow by four: a cost
// linear in the lines keeps its per-line time and its ratio.
//   bench_sqlstrings [rounds (default 9)] [lines ... (default 1000 4000)]
#include "BenchCompare.h"
#include "dbaccess/VZQuery.h"
#include "platform/sql/NamedParams.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Line i of the statement: a column list, then conditions with a parameter every tenth line.
QStringList linhasDe(int n)
{
    QStringList l{QStringLiteral("SELECT CLI.CODCLI, CLI.NOME, CLI.CNPJ")};
    l << QStringLiteral("FROM ENTIDADE_001 CLI") << QStringLiteral("WHERE (CLI.TIPO_ENTIDADE IN ('C','CF'))");
    for (int i = int(l.size()); i < n; ++i)
        l << (i % 10 == 0 ? QStringLiteral("OR (CLI.CODCLI = :C%1 AND CLI.NOME <> 'a:b')").arg(i)
                          : QStringLiteral("OR (CLI.CODREP = 'R%1' /* representante :x */)").arg(i));
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<int> tamanhos;
    for (int a = 2; a < argc; ++a) tamanhos.push_back(std::atoi(argv[a]));
    if (tamanhos.empty()) tamanhos = {1000, 4000};
    std::printf("A statement built line by line and its parameters read, %d alternating rounds\n", rodadas);
    for (const int n : tamanhos) {
        const QStringList linhas = linhasDe(n);
        int doProjeto = 0, daNua = 0;
        QString textoProjeto, textoNu;
        const vzbench::Comparison c =
            vzbench::compare(QByteArray::number(n) + " lines: TVZQuery::sql().add / bare",
                             {nullptr,
                              [&] {
                                  vz::TVZQuery q;
                                  for (const QString& l : linhas) q.sql().add(l);
                                  doProjeto = q.params().count();
                                  textoProjeto = q.sqlText();
                              }},
                             {nullptr,
                              [&] {
                                  QStringList l;
                                  for (const QString& t : linhas) l << t;
                                  QString texto = l.join(QStringLiteral("\r\n"));
                                  texto += QStringLiteral("\r\n");
                                  vz::sql::ParseOptions o;
                                  o.macros = true;
                                  o.nativeSql = false;
                                  daNua = int(vz::sql::parseSql(texto, o).names.size());
                                  textoNu = texto;
                              }},
                             rodadas);
        std::printf("  %-54s project %7.3f us  bare %7.3f us per line; parameters %d (bare %d); text %s\n",
                    "", c.project * 1000 / n, c.bare * 1000 / n, doProjeto, daNua,
                    textoProjeto == textoNu ? "the same" : "DIFFERENT");
    }
    return 0;
}
