// INI files read with the Windows profile rules.
#include "platform/text/IniFile.h"
#include "support/TestDataModule.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using vz::text::IniFile;

namespace {

struct IniCase {
    const char* name;
    // Raw file content, so encodings, byte-order marks and line endings are tested as read from
    // disk.
    QByteArray bytes;
    const char* section;
    const char* key;
    QString expected; // "<absent>" when the key must not be found
};

// Sentinel that tells the test to expect a missing key instead of a value.
const QString kAbsent = "<absent>";

class IniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsLikeWindows)
{
    const IniCase& c = GetParam();
    const IniFile ini = IniFile::fromBytes(c.bytes);
    // A missing key is checked both through hasKey and through the default "def", which separates
    // it from the EmptyValue case that must read "".
    if (c.expected == kAbsent) {
        EXPECT_FALSE(ini.hasKey(c.section, c.key));
        EXPECT_EQ(ini.readString(c.section, c.key, "def"), "def");
    } else {
        EXPECT_EQ(ini.readString(c.section, c.key), c.expected);
    }
}

// The name lambda turns each case's name into the test name, so names must be unique identifiers;
// e.g. FirstKeyWins expects "a" because Base and base are the same key.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRules,
    ::testing::Values(
        IniCase{"SectionAndKeyIgnoreCase", "[banco]\r\nBASE=erp.fdb\r\n", "Banco", "base", "erp.fdb"},
        IniCase{"NamesAndValuesTrimmed", "  [ Banco ]  \r\n  Servidor  =   srv:3050   \r\n", "Banco",
                "Servidor", "srv:3050"},
        IniCase{"BackslashesAndCommasAreText", "[Banco]\r\nBase=C:\\dados\\erp,1.fdb\r\n", "Banco", "Base",
                "C:\\dados\\erp,1.fdb"},
        IniCase{"SemicolonInsideValueIsText", "[Banco]\r\nsenha=a;b=c\r\n", "Banco", "senha", "a;b=c"},
        IniCase{"CommentLineIgnored", "[Banco]\r\n;senha=velha\r\nsenha=nova\r\n", "Banco", "senha", "nova"},
        IniCase{"CommentedKeyIsAbsent", "[Banco]\r\n; Base=x\r\n", "Banco", "Base", kAbsent},
        IniCase{"FirstKeyWins", "[Banco]\r\nBase=a\r\nbase=b\r\n", "Banco", "Base", "a"},
        IniCase{"FirstSectionWins", "[Banco]\r\nBase=a\r\n[BANCO]\r\nBase=b\r\n", "Banco", "Base", "a"},
        IniCase{"KeyOfAnotherSection", "[Outro]\r\nBase=a\r\n[Banco]\r\nUsuario=u\r\n", "Banco", "Base",
                kAbsent},
        IniCase{"KeyBeforeAnySection", "Base=a\r\n[Banco]\r\n", "Banco", "Base", kAbsent},
        IniCase{"MatchingQuotesRemoved", "[Banco]\r\nsenha=\"s e\"\r\n", "Banco", "senha", "s e"},
        IniCase{"UnmatchedQuoteKept", "[Banco]\r\nsenha=\"abc\r\n", "Banco", "senha", "\"abc"},
        IniCase{"EmptyValue", "[Banco]\r\nServidor=\r\n", "Banco", "Servidor", ""},
        IniCase{"Windows1252Bytes", "[Banco]\r\nusuario=Jo\xe3o \x80\r\n", "Banco", "usuario",
                QString::fromUtf8("João €")},
        IniCase{"Utf8WithBom", "\xEF\xBB\xBF[Banco]\r\nusuario=Jo\xc3\xa3o\r\n", "Banco", "usuario",
                QString::fromUtf8("João")},
        IniCase{"LoneLineFeedsAndCarriageReturns", "[Banco]\nBase=a\rusuario=b\n", "Banco", "usuario", "b"}),
    [](const ::testing::TestParamInfo<IniCase>& i) { return std::string(i.param.name); });

// A missing file reports exists() false and reads every key as the empty default.
TEST(IniFile, MissingFileReadsEmpty)
{
    const IniFile ini(vztest::scratchFile("-missing.ini"));
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString("Banco", "Base"), "");
}

TEST(IniFile, FileNameMatchedIgnoringCaseAndBackslashes)
{
    const QString dir = vztest::scratchFile("-dir");
    ASSERT_TRUE(QDir().mkpath(dir + "/sub"));
    QFile f(dir + "/sub/vz.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Banco]\r\nBase=x\r\n");
    f.close();

    // A Windows-style path with another case resolves to the real file, e.g. "\sub\VZ.ini" becomes
    // "/sub/vz.INI"; a path that matches no file comes back unchanged.
    const QString resolved = vz::text::resolveFileIgnoringCase(dir + "\\sub\\VZ.ini");
    EXPECT_EQ(resolved, dir + "/sub/vz.INI");
    EXPECT_EQ(IniFile(resolved).readString("banco", "base"), "x");
    EXPECT_EQ(vz::text::resolveFileIgnoringCase(dir + "/sub/Config.ini"), dir + "/sub/Config.ini");
}

} // namespace
