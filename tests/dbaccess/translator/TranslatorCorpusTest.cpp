// The translator on a fixed corpus of random statements made from the vocabulary of the other
// translator tests (quoted literals and names, comments, nested pseudo-functions, dates), with the
// translations for every server as they were when the corpus was made (bench/translator_corpus
// dump writes it). Guards the rewrites' exact output while their implementation changes.
#include "dbaccess/SqlTranslator.h"
#include "platform/text/Exceptions.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace vz::dbaccess;

namespace {

QStringList corpusColumns(const QString& table)
{
    if (table == QLatin1String("VAZIA")) return {};
    return {"CODIGO", "NOME", "CGC"};
}

QString outcome(const QString& sql, const QString& driver)
{
    try {
        return TranslateSQL(sql, driver, corpusColumns);
    } catch (const vz::EConvertError& e) {
        return QStringLiteral("!EConvertError: ") + QString::fromUtf8(e.what());
    } catch (const vz::Exception& e) {
        return QStringLiteral("!Exception: ") + QString::fromUtf8(e.what());
    }
}

QString unescape(QStringView s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\') || i + 1 >= s.size()) {
            r += s[i];
            continue;
        }
        const QChar c = s[++i];
        r += c == QLatin1Char('r') ? QLatin1Char('\r') : c == QLatin1Char('n') ? QLatin1Char('\n') : c;
    }
    return r;
}

TEST(TranslatorCorpus, EveryStatementTranslatesAsRecorded)
{
    QFile f(QStringLiteral(VZ_SOURCE_DIR "/tests/dbaccess/translator/corpus.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size() % 4, 0);
    int statements = 0, changed = 0, refused = 0;
    for (qsizetype i = 0; i + 3 < lines.size(); i += 4) {
        ASSERT_TRUE(lines[i].startsWith(QLatin1String("SQL "))) << i;
        const QString sql = unescape(QStringView(lines[i]).mid(4));
        ++statements;
        for (qsizetype k = 1; k <= 3; ++k) {
            const QString& line = lines[i + k];
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            ASSERT_GT(blank, 0);
            const QString driver = line.left(blank);
            const QString expected = unescape(QStringView(line).mid(blank + 1));
            EXPECT_EQ(outcome(sql, driver).toStdString(), expected.toStdString())
                << "statement " << statements << " on " << driver.toStdString() << ":\n"
                << sql.toStdString();
            refused += expected.startsWith(QLatin1Char('!'));
            changed += !expected.startsWith(QLatin1Char('!')) && expected != sql;
        }
    }
    // The corpus reaches the rewrites and the refusals on every server.
    EXPECT_EQ(statements, 100);
    EXPECT_GT(changed, 100);
    EXPECT_GT(refused, 20);
}

} // namespace
