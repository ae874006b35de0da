// The text template format: saving, loading, older texts and damaged ones.
#include "ReportCoreFixtures.h"
#include "platform/report/core/PrReport.h"
#include "platform/report/core/PrTemplateFile.h"
#include "support/exports/SmallDisks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;
using namespace vztest::report;

namespace {

// A template that touches most of what the text format writes. The title holds quotes and a
// backslash, the page is landscape, and margins and positions have fractions. It has a two-line
// bold, coloured, right-aligned, filled and framed memo, a line, a filled shape, a QR code image
// bound to a field, and an image with an embedded picture.
TprTemplate fullTemplate()
{
    TprTemplate t;
    // The quote and backslash must be escaped when saved and restored when loaded, as checked by
    // the Title comparison below.
    t.Title = QStringLiteral("Clientes \"ativos\"\\ e inativos");
    t.Page.Landscape = true;
    t.Page.MarginLeft = 12.5;
    TprBand& h = t.AddBand(TprBandType::PageHeader, 12);
    h.Name = QStringLiteral("Cabecalho");
    auto* m = memo(h, QRectF(1.25, 2, 100, 6), QStringLiteral("Linha 1\nLinha 2 [Page]"));
    m->Font.Bold = true;
    m->Font.Color = QColor(0x12, 0x34, 0x56);
    m->HAlign = TprHAlign::Right;
    m->FillColor = QColor(Qt::yellow);
    m->Frame.Left = m->Frame.Bottom = true;
    h.Add<TprLineObj>(QRectF(0, 11, 190, 0))->Width = 0.5;
    h.Add<TprShapeObj>(QRectF(150, 0, 40, 10))->FillColor = QColor(Qt::lightGray);
    TprBand& d = t.AddBand(TprBandType::MasterData, 20, QStringLiteral("QryRelatorio"));
    auto* qr = d.Add<TprImageObj>(QRectF(0, 0, 20, 20));
    qr->DefVersion().ImageSource = TprImageSource::isDBFieldName;
    qr->DefVersion().DBFieldName = QStringLiteral("QryRelatorio.CLI_CNPJ");
    qr->DefVersion().DrawMode = TprImageDrawMode::prdmStretchProp;
    qr->DefVersion().Bar2D = isQrCode;
    auto* pic = d.Add<TprImageObj>(QRectF(30, 0, 20, 20));
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    pic->DefVersion().Picture = img;
    pic->DefVersion().FillColor = QColor(Qt::cyan);
    return t;
}

} // namespace

// Save → load → save giving the same text shows every written property is read back. Bar2D appears
// once because only the QR image's non-default kind is written, while the picture's isNormal is
// left out.
TEST(TemplateText, SaveLoadSaveGivesTheSameTextAndBar2DIsWrittenOnlyWhenNotNormal)
{
    const QString first = SaveTemplateText(fullTemplate());
    const TprTemplate loaded = LoadTemplateText(first, QStringLiteral("t.prt"));
    EXPECT_EQ(SaveTemplateText(loaded), first);
    EXPECT_EQ(first.count(QLatin1String("Bar2D")), 1);
    EXPECT_TRUE(first.contains(QLatin1String("Bar2D = isQrCode")));
    ASSERT_EQ(loaded.Bands.size(), 2u);
    // The second object of the data band is the embedded-picture image. Its pixels survive the
    // text round trip.
    const auto* pic = static_cast<const TprImageObj*>(loaded.Bands[1].Objects[1].get());
    EXPECT_EQ(pic->DefVersion().Picture.pixelColor(2, 1), QColor(10, 200, 30));
    EXPECT_EQ(loaded.Title, fullTemplate().Title);

    // An older text without Bar2D, with a key this version does not know.
    QString old = first;
    // Swapping the Bar2D line for an unknown key gives a text without Bar2D. Loading must not
    // fail: Bar2D falls back to isNormal and the other keys still apply.
    old.replace(QLatin1String("Bar2D = isQrCode"), QLatin1String("Rotation = 90"));
    const TprTemplate t2 = LoadTemplateText(old);
    const auto* qr = static_cast<const TprImageObj*>(t2.Bands[1].Objects[0].get());
    EXPECT_EQ(qr->DefVersion().Bar2D, isNormal);
    EXPECT_EQ(qr->DefVersion().ImageSource, TprImageSource::isDBFieldName);
}

// Every refusal is an EprTemplateError naming the file and the 1-based "linha N:" where reading
// stopped.
TEST(TemplateText, DamagedTextNamesTheLine)
{
    const QString good = SaveTemplateText(fullTemplate());
    const QStringList lines = good.split(u'\n');
    // indexOf is 0-based, so + 1 makes it a line number. A missing line gives −1 + 1 = 0, which
    // the assertion rejects.
    const int heightLine = int(lines.indexOf(QStringLiteral("  Height = 12"))) + 1;
    ASSERT_GT(heightLine, 0);
    struct Case {
        const char* what;
        QString text;
        int line;
    } cases[] = {
        {"no header", QStringLiteral("Title = \"x\"\n"), 1},
        {"bad number", QString(good).replace(QLatin1String("Height = 12"), QLatin1String("Height = doze")),
         heightLine},
        {"bad enum",
         QString(good).replace(QLatin1String("Type = PageHeader"), QLatin1String("Type = Rodape")),
         heightLine - 2},
        {"no End", good.left(good.lastIndexOf(QLatin1String("End"))), int(lines.size()) - 2},
        {"newer version", QString(good).replace(QLatin1String("VZReport 1"), QLatin1String("VZReport 9")), 1},
        {"empty", QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            LoadTemplateText(c.text, QStringLiteral("clientes.prt"));
            ADD_FAILURE() << "no error";
        } catch (const EprTemplateError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("clientes.prt"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("linha %1:").arg(c.line))) << e.what();
        }
    }
    // A damaged file leaves the report's template as it was.
    TprReport r;
    r.Template = fullTemplate();
    EXPECT_THROW(r.LoadTemplate(QStringLiteral("VZReport 1\nBegin Band\n")), EprTemplateError);
    EXPECT_EQ(r.Template.Bands.size(), 2u);
}

// Lines this version does not read (a misspelt key, a key of a newer version, a comment) are kept
// with their block: saved again, each is there as it was, in its block, and the text reads the same.
TEST(TemplateText, LinesThisVersionDoesNotReadAreWrittenBackAsTheyWere)
{
    const QString good = SaveTemplateText(fullTemplate());
    struct Place {
        const char* after; // a line of the saved text, its indentation included
        const char* added; // the same indentation
    } places[] = {
        {"Title = ", "Autor = \"Ana\""},
        {"# antes do cabeçalho", nullptr},
        {"  MarginBottom = 10", "  Gutter = 5"},
        {"  Type = PageHeader", "  Repeat = True"},
        {"    FontName = \"Arial\"", "    Fnot.Size = 12"},
        {"    FontColor = #123456", "    # cor da marca"},
        {"    LineWidth = 0.5", "    Style = Dash"},
        {"    FillColor = #C0C0C0", "    Rounded = 3"},
        {"  Begin Image", "    Rotation = 90"},
        {"      DrawMode = prdmStretchProp", "      Bar3D = isHologram"},
    };
    QStringList lines = good.split(u'\n');
    QStringList added;
    for (const Place& p : places) {
        if (!p.added) {
            lines.prepend(QString::fromUtf8(p.after));
            added << QString::fromUtf8(p.after);
            continue;
        }
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QString::fromUtf8(p.after));
        });
        ASSERT_NE(at, lines.end()) << p.after;
        lines.insert(at + 1, QString::fromUtf8(p.added));
        added << QString::fromUtf8(p.added);
    }
    // The text with all insertions must load without error.
    const TprTemplate t = LoadTemplateText(lines.join(u'\n'), QStringLiteral("novo.prt"));
    // What this version reads is read as before.
    EXPECT_EQ(SaveTemplateText(LoadTemplateText(good)), good);
    EXPECT_EQ(t.Bands[0].Objects.size(), 3u);
    // The misspelt "Fnot.Size = 12" must not be taken as the font size, which stays 10.
    EXPECT_DOUBLE_EQ(static_cast<const TprMemoObj&>(*t.Bands[0].Objects[0]).Font.Size, 10);

    const QString saved = SaveTemplateText(t);
    const QStringList savedLines = saved.split(u'\n');
    for (const QString& a : added) {
        SCOPED_TRACE(a.toStdString());
        // Exactly once: kept lines are written back, not duplicated on save.
        EXPECT_EQ(savedLines.count(a), 1) << saved.toStdString();
    }
    // Each in its block: between the block's Begin and its End.
    const auto inBlock = [&](const char* begin, const char* line) {
        const qsizetype b = savedLines.indexOf(QString::fromUtf8(begin));
        const qsizetype l = savedLines.indexOf(QString::fromUtf8(line));
        const QString end = QString(savedLines.value(b).indexOf(u'B'), u' ') + QStringLiteral("End");
        return b >= 0 && l > b && l < savedLines.indexOf(end, b);
    };
    EXPECT_TRUE(inBlock("Begin Page", "  Gutter = 5"));
    EXPECT_TRUE(inBlock("Begin Band", "  Repeat = True"));
    EXPECT_TRUE(inBlock("  Begin Memo", "    Fnot.Size = 12"));
    EXPECT_TRUE(inBlock("  Begin Line", "    Style = Dash"));
    EXPECT_TRUE(inBlock("  Begin Rectangle", "    Rounded = 3"));
    EXPECT_TRUE(inBlock("  Begin Image", "    Rotation = 90"));
    EXPECT_TRUE(inBlock("    Begin Version", "      Bar3D = isHologram"));
    // Re-saving the saved text changes nothing, so the kept lines stay stable across saves.
    EXPECT_EQ(SaveTemplateText(LoadTemplateText(saved)), saved);
}

// A block this version cannot read is refused, naming its line and its kind: read without it, the
// next save would write the file without it.
TEST(TemplateText, BlocksOfUnknownKindAreRefusedNamingLineAndKind)
{
    const QString good = SaveTemplateText(fullTemplate());
    const QStringList lines = good.split(u'\n');
    // 1-based line of an exact line of the saved text, or 0 if it is absent, which the asserts
    // below reject.
    auto lineOf = [&](const char* s) { return int(lines.indexOf(QLatin1String(s))) + 1; };
    const int memoLine = lineOf("  Begin Memo");
    const int pageLine = lineOf("Begin Page");
    const int fontLine = lineOf("    FontName = \"Arial\"");
    const int versionLine = lineOf("    Begin Version");
    ASSERT_GT(memoLine, 0);
    ASSERT_GT(pageLine, 0);
    ASSERT_GT(fontLine, 0);
    ASSERT_GT(versionLine, 0);
    auto replaced = [&](const char* from, const char* to) {
        return QString(good).replace(QLatin1String(from), QLatin1String(to));
    };
    struct Case {
        const char* what;
        QString text;
        int line;
        const char* kind;
    } cases[] = {
        {"misspelt object", replaced("Begin Memo", "Begin Memmo"), memoLine, "Memmo"},
        {"top-level block", replaced("Begin Page", "Begin Novidade\n  X = 1\nEnd\nBegin Page"), pageLine,
         "Novidade"},
        {"block inside the page", replaced("  Width = 210", "  Begin Grade\n  End\n  Width = 210"),
         pageLine + 1, "Grade"},
        {"block inside a memo",
         replaced("    FontName = \"Arial\"", "    Begin Fonte\n    End\n    FontName = \"Arial\""), fontLine,
         "Fonte"},
        {"block inside an image version",
         replaced("      ImageSource =", "      Begin Version\n      End\n      ImageSource ="),
         versionLine + 1, "Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            LoadTemplateText(c.text, QStringLiteral("clientes.prt"));
            ADD_FAILURE() << "no error";
        } catch (const EprTemplateError& e) {
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("clientes.prt danificado na linha %1:").arg(c.line)))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.kind))))
                << e.what();
        }
    }
}

// Reading recurses once per nested block: a deep nest is refused, not a crash.
TEST(TemplateText, DeeplyNestedBlocksAreRefused)
{
    for (const int depth : {50000, 100000}) {
        SCOPED_TRACE(depth);
        QString text = QStringLiteral("VZReport 1\n");
        for (int i = 0; i < depth; ++i) text += QStringLiteral("Begin Band\n");
        for (int i = 0; i < depth; ++i) text += QStringLiteral("End\n");
        try {
            LoadTemplateText(text, QStringLiteral("fundo.prt"));
            ADD_FAILURE() << "no error";
        } catch (const EprTemplateError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("fundo.prt danificado na linha 3:"))) << e.what();
        }
    }
}

// A layout saved over an earlier one on a full disk, into a read-only folder or a missing one: the
// earlier layout stays whole and the error names the file and the cause.
TEST(TemplateFile, SaveThatCannotBeWrittenKeepsTheEarlierLayout)
{
    TprReport r;
    TprBand& banda = r.Template.AddBand(TprBandType::MasterData, 5, QStringLiteral("QryRelatorio"));
    for (int i = 0; i < 300; ++i)
        memo(banda, QRectF(0, i, 100, 5), QStringLiteral("Texto número %1 [QryRelatorio.NOME]").arg(i));
    // More than 16 KiB of layout text, so the save cannot fit on the 8-unit small disk below.
    ASSERT_GT(r.TemplateText().toUtf8().size(), 16 * 1024);
    const QByteArray anterior = "layout anterior";
    auto confere = [&](const QString& arquivo, const QString& causa) {
        try {
            r.SaveTemplateToFile(arquivo);
            ADD_FAILURE() << "no error for " << arquivo.toStdString();
        } catch (const Exception& e) {
            // The message must hold the path as given and the cause of the failure.
            EXPECT_TRUE(e.message().contains(arquivo)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(causa)) << e.message().toStdString();
        }
    };
    {
        exporttest::SmallDisk disco(8);
        if (!disco.skipReason().isEmpty()) GTEST_SKIP() << disco.skipReason().toStdString();
        const QString arquivo = disco.filePath(QStringLiteral("rel.vzr"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(anterior);
        f.close();
        confere(arquivo, QStringLiteral("não há espaço livre suficiente no disco"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), anterior);
        // The earlier bytes stay, and the folder, hidden files included, holds only rel.vzr, so no
        // partial or temporary file was left.
        EXPECT_EQ(QDir(disco.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("rel.vzr")});
    }
    {
        exporttest::ReadOnlyFolder pasta({{QStringLiteral("rel.vzr"), anterior}});
        if (!pasta.skipReason().isEmpty()) GTEST_SKIP() << pasta.skipReason().toStdString();
        // A read-only folder whose rel.vzr holds earlier bytes. The save into it must fail with
        // the read-only cause.
        confere(pasta.filePath(QStringLiteral("rel.vzr")), QStringLiteral("somente leitura"));
    }
    QTemporaryDir dir;
    // Neither "nao" nor "existe" exists in the fresh folder, so the target's folder is missing.
    confere(dir.filePath(QStringLiteral("nao/existe/rel.vzr")), QStringLiteral("não existe"));
    // With room the layout is written whole.
    r.SaveTemplateToFile(dir.filePath(QStringLiteral("rel.vzr")));
    QFile f(dir.filePath(QStringLiteral("rel.vzr")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With room, the file's bytes equal the layout text encoded as UTF-8.
    EXPECT_EQ(f.readAll(), r.TemplateText().toUtf8());
}
