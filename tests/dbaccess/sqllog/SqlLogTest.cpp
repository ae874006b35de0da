// The SQL error log: file per computer and day, one line per entry, Windows-1252.
#include "dbaccess/SqlLog.h"
#include "platform/text/Exceptions.h"
#include "platform/text/ProgramDir.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>

using namespace vz::dbaccess;

namespace {

// Points the program folder at a fresh temporary directory for each test and installs a fixed
// form-name hook, so the file paths and log lines that the tests expect do not depend on the
// machine or on open windows.
class SqlLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the value and whether the variable was set are saved, so TearDown can tell an unset
        // variable from an empty one and restore it exactly.
        m_saved = qgetenv("VZ_PROGRAM_DIR");
        m_hadSaved = qEnvironmentVariableIsSet("VZ_PROGRAM_DIR");
        ASSERT_TRUE(m_dir.isValid());
        qputenv("VZ_PROGRAM_DIR", m_dir.path().toLocal8Bit());
        SqlLog::setActiveFormNameHook([] { return QStringLiteral("FmConfigInicial"); });
    }
    void TearDown() override
    {
        // Clears the hook so that no test's lambda leaks into the next.
        SqlLog::setActiveFormNameHook({});
        if (m_hadSaved) qputenv("VZ_PROGRAM_DIR", m_saved);
        else qunsetenv("VZ_PROGRAM_DIR");
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    QString logDir() const { return m_dir.path() + "/Log/SQL"; }

    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_hadSaved = false;
    // Single-digit day, month, hour, minute and second exercise the zero padding: 2024-03-05
    // 08:05:09 is written as "05/03/24 08:05:09" and gives the file suffix "20240305".
    const QDateTime m_when{QDate(2024, 3, 5), QTime(8, 5, 9)};
};

} // namespace

TEST_F(SqlLogTest, FirstFailureCreatesTheDaysFileAndTheSecondAppends)
{
    // The Log/SQL folder does not exist beforehand, so the first write must create it.
    EXPECT_FALSE(QDir(m_dir.path() + "/Log").exists());
    ASSERT_TRUE(SqlLog::write("PC01", "10.0.0.5", "ana", "ExecSQL (tabela inexistente): SELECT * FROM X\r\n",
                              m_when));
    const QString file = logDir() + "/PC01-20240305.log";
    EXPECT_EQ(read(file), QByteArray("|10.0.0.5|FmConfigInicial|ana|05/03/24 08:05:09|"
                                     "ExecSQL (tabela inexistente): SELECT * FROM X|\r\n"));

    // Fourteen hours later is 22:05:09 on the same day, so the entry goes to the same file; the
    // empty user leaves an empty field between the bars.
    ASSERT_TRUE(SqlLog::write("PC01", "10.0.0.5", "", "TryExecSQL (Tentativa: 4) (Timeout expired): UPDATE T",
                              m_when.addSecs(3600 * 14)));
    EXPECT_EQ(read(file), QByteArray("|10.0.0.5|FmConfigInicial|ana|05/03/24 08:05:09|"
                                     "ExecSQL (tabela inexistente): SELECT * FROM X|\r\n"
                                     "|10.0.0.5|FmConfigInicial||05/03/24 22:05:09|"
                                     "TryExecSQL (Tentativa: 4) (Timeout expired): UPDATE T|\r\n"));
    // Another day, another file.
    ASSERT_TRUE(SqlLog::write("PC01", "10.0.0.5", "", "x", m_when.addDays(1)));
    EXPECT_TRUE(QFile::exists(logDir() + "/PC01-20240306.log"));
}

TEST_F(SqlLogTest, LineBreaksAndBarsNeverSplitAnEntry)
{
    // The text mixes CRLF, a lone LF, a lone CR, a bar and non-ASCII letters, which together cover
    // every character that cleaning must neutralise.
    const QString text = QString::fromUtf8("ExecSQL (linha 1\r\nlinha 2\nlinha 3\rfim | código): "
                                           "UPDATE T SET A = 'ação'\r\n WHERE B = 1\r\n");
    ASSERT_TRUE(SqlLog::write("PC01", "10.0.0.5", "", text, m_when));
    const QByteArray bytes = read(logDir() + "/PC01-20240305.log");
    // Only the terminating CRLF may remain: each break inside the text becomes one space, so
    // "'ação'\r\n WHERE" keeps two spaces, and the trailing CRLF is trimmed.
    EXPECT_EQ(bytes.count('\n'), 1);
    EXPECT_EQ(bytes.count('\r'), 1);
    EXPECT_TRUE(bytes.endsWith("|\r\n"));
    // Windows-1252: "ß" is 0xDF, "ç" 0xE7, "ã" 0xE3.
    EXPECT_EQ(bytes,
              QByteArray("|10.0.0.5|FmConfigInicial||05/03/24 08:05:09|ExecSQL (linha 1 linha 2 linha 3 fim "
                         "\xDF c\xF3"
                         "digo): UPDATE T SET A = 'a\xE7\xE3o'  WHERE B = 1|\r\n"));
    // Every field is kept on the line, whatever the hook returns.
    EXPECT_EQ(SqlLog::formatLine("1.2.3.4", "Fm|A\nB", "u", m_when, "t"),
              QString::fromUtf8("|1.2.3.4|FmßA B|u|05/03/24 08:05:09|t|"));
}

TEST_F(SqlLogTest, EmptyComputerNameAndFormHook)
{
    SqlLog::setActiveFormNameHook([]() -> QString { throw std::runtime_error("sem janela"); });
    // An empty computer name falls back to "MaqDesconhecida" in the file name.
    ASSERT_TRUE(SqlLog::write("", "10.0.0.5", "", "x", m_when));
    EXPECT_EQ(read(logDir() + "/MaqDesconhecida-20240305.log"),
              QByteArray("|10.0.0.5|||05/03/24 08:05:09|x|\r\n"));
    SqlLog::setActiveFormNameHook({});
    ASSERT_TRUE(SqlLog::write("", "10.0.0.5", "", "y", m_when));
    EXPECT_TRUE(
        read(logDir() + "/MaqDesconhecida-20240305.log").endsWith("|10.0.0.5|||05/03/24 08:05:09|y|\r\n"));
}

TEST_F(SqlLogTest, ProgramFolderWhenLogFolderCannotBeCreated)
{
    // A plain file named Log blocks creation of the folder, so folder() falls back to the program
    // directory itself and the day's file is written there.
    QFile blocker(m_dir.path() + "/Log"); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(SqlLog::folder(), m_dir.path());
    ASSERT_TRUE(SqlLog::write("PC01", "10.0.0.5", "", "x", m_when));
    EXPECT_EQ(read(m_dir.path() + "/PC01-20240305.log"),
              QByteArray("|10.0.0.5|FmConfigInicial||05/03/24 08:05:09|x|\r\n"));
}

TEST_F(SqlLogTest, UnwritableFolderLeavesTheCallersErrorAlone)
{
    QFile plain(m_dir.path() + "/arquivo");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Nothing can be created below a plain file, not even as root.
    qputenv("VZ_PROGRAM_DIR", (m_dir.path() + "/arquivo/programa").toLocal8Bit());

    // Both the class method and the free function report failure with false rather than throwing.
    EXPECT_FALSE(SqlLog::write("PC01", "10.0.0.5", "", "x", m_when));
    EXPECT_FALSE(WriteSQLLog("PC01", "10.0.0.5", "", "x"));

    // What the query component does: log, then raise the database error itself.
    try {
        try {
            throw vz::EDatabaseError("violação de chave primária");
        } catch (const vz::EDatabaseError& e) {
            // The return value of append is ignored, and the rethrow must carry the original
            // message unchanged, even though the log write fails.
            SqlLog::append("ExecSQL (" + e.message() + "): INSERT INTO T VALUES (1)", "");
            throw;
        }
    } catch (const vz::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("violação de chave primária"));
    }
}

TEST_F(SqlLogTest, AppendUsesThisComputersNameAndTheDay)
{
    const QString machine = GetMachineName();
    EXPECT_FALSE(machine.isEmpty());
    // A name of at most 15 characters with no dot rules out a fully qualified host name.
    EXPECT_LE(machine.size(), 15);
    EXPECT_FALSE(machine.contains('.'));
    const QString ip = GetLocalIP();
    QHostAddress addr;
    ASSERT_TRUE(addr.setAddress(ip)) << ip.toStdString();
    EXPECT_EQ(addr.protocol(), QAbstractSocket::IPv4Protocol);

    // Dates are read before and after the call, so a run that crosses midnight still finds the
    // file under one of the two dates.
    const QDate before = QDate::currentDate();
    ASSERT_TRUE(SqlLog::append("ExecSQL (erro): SELECT 1", "ana"));
    const QDate after = QDate::currentDate();
    QByteArray bytes = read(logDir() + "/" + SqlLog::fileName(machine, before));
    if (bytes.isEmpty()) bytes = read(logDir() + "/" + SqlLog::fileName(machine, after));
    const QString line = QString::fromLatin1(bytes);
    EXPECT_TRUE(line.startsWith("|" + ip + "|FmConfigInicial|ana|")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("|ExecSQL (erro): SELECT 1|\r\n")) << line.toStdString();
}

TEST(SqlLogHelpers, ZeroPadAndFileName)
{
    // ZeroPad pads up to the width but never truncates, and a width of zero still yields the
    // digit.
    EXPECT_EQ(ZeroPad(5, 2), "05");
    EXPECT_EQ(ZeroPad(2024, 2), "2024");
    EXPECT_EQ(ZeroPad(7, 4), "0007");
    EXPECT_EQ(ZeroPad(0, 0), "0");
    EXPECT_EQ(SqlLog::fileName("PC01", QDate(2024, 12, 1)), "PC01-20241201.log");
    // Bars become ß and each line break becomes a space, so "\r\n\r\n" yields two spaces; leading
    // and trailing spaces and tabs are trimmed.
    EXPECT_EQ(SqlLog::cleanText("  a\r\n\r\nb|c \t"), QString::fromUtf8("a  bßc"));
}

TEST(ProgramDirTest, EnvironmentVariableWinsOverTheExecutablesFolder)
{
    const QByteArray saved = qgetenv("VZ_PROGRAM_DIR");
    const bool had = qEnvironmentVariableIsSet("VZ_PROGRAM_DIR");
    qunsetenv("VZ_PROGRAM_DIR");
    EXPECT_EQ(vz::text::programDir(), QCoreApplication::applicationDirPath());
    QTemporaryDir dir;
    // The trailing slash is added to check that programDir strips it.
    qputenv("VZ_PROGRAM_DIR", (dir.path() + "/").toLocal8Bit());
    EXPECT_EQ(vz::text::programDir(), dir.path());
    if (had) qputenv("VZ_PROGRAM_DIR", saved);
    else qunsetenv("VZ_PROGRAM_DIR");
}
