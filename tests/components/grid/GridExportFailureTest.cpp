// Every file export of the grid on a disk that fills up part-way, in a read-only folder, into a
// folder that does not exist and under a name too long: the earlier file stays, nothing is left
// beside it, and the message names the file and the cause (never a success).
#include "GridTestUtil.h"

#include "support/exports/SmallDisks.h"

#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace exporttest;
using namespace gridtest;

namespace {

// Each failing export must leave this earlier content byte for byte. Comparing against it shows
// that the old file was neither truncated nor replaced.
const QByteArray kAnterior = "arquivo anterior";

// One export under test: a name used in failure messages, the grid method that runs it, and the
// file name it writes. Both PDF entries write grade.pdf, and each is checked separately.
struct Exportacao {
    const char* nome;
    void (TVZDBGrid::*exporta)(QObject*);
    const char* arquivo;
};

const Exportacao kExportacoes[] = {
    {"Word", &TVZDBGrid::ExpDOC, "grade.doc"},
    {"HTML", &TVZDBGrid::ExpHTML, "grade.htm"},
    {"Texto", &TVZDBGrid::ExpTXT, "grade.txt"},
    {"XML", &TVZDBGrid::ExpXML, "grade.xml"},
    {"Excel", &TVZDBGrid::ExpXLS, "grade.xlsx"},
    {"PDF", &TVZDBGrid::ExpPDFRetrato, "grade.pdf"},
    {"PDF paisagem", &TVZDBGrid::ExpPDFPaisagem, "grade.pdf"},
};

// 3,000 rows of texts that do not compress away: every file is far larger than 48 KB.
std::unique_ptr<MemTable> tresMil()
{
    auto t = std::make_unique<MemTable>("CDSGrande");
    t->addFieldDef("ID", FieldType::ftInteger);
    t->addFieldDef("NOME", FieldType::ftString, 60);
    t->addFieldDef("VALOR", FieldType::ftFloat);
    t->createDataSet();
    // A fixed seed makes every run produce the same names. The numbers, written in base 36, give
    // text that compresses poorly, so each export stays large.
    quint32 x = 12345;
    for (int i = 0; i < 3000; ++i) {
        QString nome = QStringLiteral("Cliente ");
        for (int k = 0; k < 4; ++k) {
            x = x * 1664525u + 1013904223u;
            nome += QString::number(x, 36) + QLatin1Char(' ');
        }
        // Names are cut to 60 characters to fit the NOME field.
        t->appendRecord({Value(i + 1), Value(nome.left(60)), Value(i * 1.25)});
    }
    t->first();
    return t;
}

struct Grade {
    std::unique_ptr<MemTable> table = tresMil();
    TVZDBGrid grid;
    ui::ScriptedDialogs dialogs;
    QStringList impressos;

    Grade()
    {
        grid.AddColumn("ID", "Id");
        grid.AddColumn("NOME", "Nome")->setWidth(400);
        grid.AddColumn("VALOR", "Valor");
        grid.setDataSet(table.get());
        // PdfPrinter() is shared by all grids, so the hook records each file sent to print and the
        // destructor clears it, keeping later tests from calling into a destroyed Grade.
        TVZDBGrid::PdfPrinter() = [this](const QString& f) { impressos << f; };
    }
    ~Grade() { TVZDBGrid::PdfPrinter() = nullptr; }

    // Runs `e` into `arquivo`; the one message shown.
    QString exporta(const Exportacao& e, const QString& arquivo)
    {
        // Clearing the earlier requests makes the count below see only this export's messages.
        dialogs.clear();
        dialogs.files = {QStringList{arquivo}};
        (grid.*e.exporta)(nullptr);
        const auto pedidos = dialogs.messageRequests();
        EXPECT_EQ(pedidos.size(), 1) << e.nome;
        // On a wrong count it returns an empty text, so the caller's message checks fail instead
        // of indexing past the list.
        if (pedidos.size() != 1) return QString();
        EXPECT_EQ(pedidos[0].icon, ui::DlgIcon::Error) << e.nome;
        return pedidos[0].text;
    }
};

QByteArray ler(const QString& f)
{
    QFile file(f);
    // A missing file reads as a marker text, so a deleted file can never compare equal to
    // kAnterior.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(sem arquivo)");
}

void grava(const QString& f, const QByteArray& bytes)
{
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An ASSERT in a void helper leaves only this helper; the test goes on and reports the
    // failure.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The message names the file and the cause, and is no success nor a missing office package.
void confereMensagem(const QString& msg, const QString& arquivo, const QString& causa, const char* nome)
{
    EXPECT_TRUE(msg.contains(QString::fromUtf8("Não foi possível gravar o arquivo \"%1\"").arg(arquivo)))
        << nome << ": " << msg.toStdString();
    EXPECT_TRUE(msg.contains(causa)) << nome << ": " << msg.toStdString();
    EXPECT_FALSE(msg.contains("sucesso")) << nome;
    EXPECT_FALSE(msg.contains("Office")) << nome;
}

} // namespace

TEST(GridExportFailure, FullDiskKeepsTheEarlierFileAndSaysSo)
{
    // The exports below are all over 48 KB, as the second loop checks, so none fits on this small
    // disk. Where the platform cannot make such a disk, the test is skipped with the reason given.
    SmallDisk disco(48);
    if (!disco.skipReason().isEmpty()) GTEST_SKIP() << disco.skipReason().toStdString();
    Grade g;
    for (const Exportacao& e : kExportacoes) {
        const QString arquivo = disco.filePath(e.arquivo);
        grava(arquivo, kAnterior);
        confereMensagem(g.exporta(e, arquivo), arquivo,
                        QString::fromUtf8("não há espaço livre suficiente no disco"), e.nome);
        EXPECT_EQ(ler(arquivo), kAnterior) << e.nome;
        // Only the earlier file is left in the folder, hidden files included, so no temporary or
        // partial file stays behind.
        EXPECT_EQ(QDir(disco.path()).entryList(QDir::Files | QDir::Hidden), QStringList{e.arquivo}) << e.nome;
        // Removing the file frees the small disk before the next export. The two PDF exports use
        // the same name.
        QFile::remove(arquivo);
    }
    EXPECT_TRUE(g.impressos.isEmpty()); // no broken PDF goes to the printer
    // A failed export still enables the table's controls again.
    EXPECT_FALSE(g.table->controlsDisabled());

    // With room, the same exports replace the earlier file.
    QTemporaryDir dir;
    for (const Exportacao& e : kExportacoes) {
        const QString arquivo = dir.filePath(e.arquivo);
        grava(arquivo, kAnterior);
        g.dialogs.clear();
        g.dialogs.files = {QStringList{arquivo}};
        (g.grid.*e.exporta)(nullptr);
        EXPECT_EQ(g.dialogs.messageRequests().size(), 1);
        EXPECT_EQ(g.dialogs.messageRequests().value(0).icon, ui::DlgIcon::Information) << e.nome;
        // The new file replaced the 16-byte earlier one and is larger than 48 KB, which is why it
        // could not fit on the small disk.
        EXPECT_GT(ler(arquivo).size(), 48 * 1024) << e.nome;
        // A single file in the folder shows that the export left no work file beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << e.nome;
        QFile::remove(arquivo);
    }
}

TEST(GridExportFailure, ReadOnlyFolderKeepsTheEarlierFileAndSaysSo)
{
    QList<std::pair<QString, QByteArray>> anteriores;
    for (const Exportacao& e : kExportacoes) anteriores.append({QString::fromLatin1(e.arquivo), kAnterior});
    // The read-only folder is created already holding an earlier file for each export name.
    ReadOnlyFolder pasta(anteriores);
    if (!pasta.skipReason().isEmpty()) GTEST_SKIP() << pasta.skipReason().toStdString();
    Grade g;
    for (const Exportacao& e : kExportacoes) {
        const QString arquivo = pasta.filePath(e.arquivo);
        confereMensagem(g.exporta(e, arquivo), arquivo,
                        QString::fromUtf8("a pasta \"%1\" está num disco somente leitura").arg(pasta.path()),
                        e.nome);
        EXPECT_EQ(ler(arquivo), kAnterior) << e.nome;
    }
    EXPECT_TRUE(g.impressos.isEmpty());
}

TEST(GridExportFailure, MissingFolderAndLongNameAreNamed)
{
    QTemporaryDir dir;
    Grade g;
    for (const Exportacao& e : kExportacoes) {
        // Two folder levels are missing. The message names the direct parent folder,
        // dir/nao/existe.
        const QString semPasta = dir.filePath(QStringLiteral("nao/existe/") + e.arquivo);
        confereMensagem(g.exporta(e, semPasta), semPasta,
                        QString::fromUtf8("a pasta \"%1\" não existe").arg(dir.filePath("nao/existe")),
                        e.nome);

        // A 300-character name is longer than the usual 255-byte limit of common file systems, so
        // creating the file fails.
        const QString longo = dir.filePath(QString(300, QLatin1Char('n')) + e.arquivo);
        confereMensagem(g.exporta(e, longo), longo, QString::fromUtf8("o nome é longo demais"), e.nome);
    }
    // Neither kind of failure creates any file in the temporary folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(g.impressos.isEmpty());
}
