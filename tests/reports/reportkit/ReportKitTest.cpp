// Report kit: preparation of every band kind over a query of a Firebird embedded configuration
// database, the text template format, expressions and the unknown-field marker.
#include "platform/data/MemTable.h"
#include "platform/report/core/PrRender.h"
#include "platform/report/core/PrReport.h"
#include "platform/report/core/PrTemplateFile.h"
#include "platform/text/ProgramDir.h"
#include "support/TestDatabases.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::report;

namespace {

TprMemoObj* memo(TprBand& b, const QRectF& r, const QString& text)
{
    auto* m = b.Add<TprMemoObj>(r);
    m->Lines = text.split(u'\n');
    return m;
}

// Texts of the page's text primitives, in drawing order, lines joined with "\n".
QStringList texts(const TprPreparedPage& p)
{
    QStringList out;
    for (const TprPrimitive& t : p.primitives)
        if (t.kind == TprPrimitive::Kind::Text) out << t.lines.join(u'\n');
    return out;
}

const TprPrimitive* textPrimitive(const TprPreparedPage& p, const QString& startsWith)
{
    for (const TprPrimitive& t : p.primitives)
        if (t.kind == TprPrimitive::Kind::Text && t.lines.join(u'\n').startsWith(startsWith)) return &t;
    return nullptr;
}

// A configuration database (base schema) with `rows` clients.
class ClientesDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = vztest::newEmbeddedDatabase(QStringLiteral("relkit"));
        vztest::runScripts(vztest::embeddedParams(file), {QStringLiteral("config/config_base_firebird.sql")});
        db = std::make_unique<TVZDatabase>();
        vztest::configure(*db, vztest::embeddedParams(file));
        db->open();
        for (int i = 1; i <= 200; ++i)
            vztest::run(
                *db, "INSERT INTO CLIENTE (CLI_CODI, CLI_NOME, CLI_CNPJ) VALUES (:C, :N, :J)",
                {{"C", Value(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')))},
                 {"N", Value(QStringLiteral("Cliente Ação %1").arg(i))},
                 {"J", Value(QStringLiteral("12.345.678/0001-%1").arg(i % 100, 2, 10, QLatin1Char('0')))}});
        db->commitRetaining();
        q = std::make_unique<TVZQuery>();
        q->setName(QStringLiteral("QryRelatorio"));
        q->setDatabase(db.get());
        q->sql().add("SELECT CLI_CODI, CLI_NOME, CLI_CNPJ FROM CLIENTE ORDER BY CLI_CODI");
        q->Open();
    }
    void TearDown() override
    {
        q.reset();
        if (db) db->close();
        db.reset();
        vztest::dropDatabase(vztest::embeddedParams(file));
    }
    QString file;
    std::unique_ptr<TVZDatabase> db;
    std::unique_ptr<TVZQuery> q;
};

} // namespace

TEST_F(ClientesDb, EveryBandKindPreparesPagesWithHeadersFootersAndPageNumbers)
{
    data::MemTable extra(QStringLiteral("QryRelatorio2"));
    extra.addFieldDef(QStringLiteral("OBS"), data::FieldType::ftString, 20);
    extra.createDataSet();
    extra.appendRecord({Value(QStringLiteral("detalhe"))});

    TprReport r;
    r.AddDataSet(q.get());
    r.AddDataSet(&extra);
    // Body of a page: 297 - 2 x 10 margins - header 10 - footer 10 = 257 mm; the first page also
    // holds the 17 mm title: 240 mm. A record is 7 + 5 mm: 20 records on the first page, 21 on the
    // next ones (a 22nd master band would end at 259 mm), 12 on the tenth with the summary.
    TprTemplate& t = r.Template;
    memo(t.AddBand(TprBandType::Title, 17), QRectF(0, 0, 150, 8), QStringLiteral("Relação de clientes"));
    memo(t.AddBand(TprBandType::PageHeader, 10), QRectF(0, 0, 150, 6), QStringLiteral("Cabeçalho"));
    memo(t.AddBand(TprBandType::MasterData, 7, QStringLiteral("QryRelatorio")), QRectF(0, 0, 190, 6),
         QStringLiteral("[QryRelatorio.CLI_CODI] - [QryRelatorio.CLI_NOME]"));
    memo(t.AddBand(TprBandType::DetailData, 5, QStringLiteral("QryRelatorio2")), QRectF(10, 0, 100, 5),
         QStringLiteral("[QryRelatorio2.OBS]"));
    memo(t.AddBand(TprBandType::Summary, 10), QRectF(0, 0, 150, 6),
         QStringLiteral("Total: [QryRelatorio.RecordCount]"));
    memo(t.AddBand(TprBandType::PageFooter, 10), QRectF(0, 2, 150, 6),
         QStringLiteral("Página [Page] de [PagesCount]"));

    int progressCalls = 0;
    r.ShowProgress = true;
    r.OnProgress = [&](int, int total) {
        ++progressCalls;
        EXPECT_EQ(total, 201);
    };
    ASSERT_TRUE(r.PrepareReport());
    const TprPreparedPages& pages = r.PreparedPages();
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_GT(progressCalls, 0);

    int record = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList tx = texts(pages[i]);
        EXPECT_EQ(tx.contains(QStringLiteral("Relação de clientes")), i == 0);
        EXPECT_EQ(tx.count(QStringLiteral("Cabeçalho")), 1);
        EXPECT_EQ(tx.count(QStringLiteral("Página %1 de 10").arg(i + 1)), 1);
        EXPECT_EQ(tx.contains(QStringLiteral("Total: 200")), i == 9);
        const TprPrimitive* header = textPrimitive(pages[i], QStringLiteral("Cabeçalho"));
        ASSERT_TRUE(header);
        EXPECT_DOUBLE_EQ(header->rect.top(), i == 0 ? 27.0 : 10.0);
        const TprPrimitive* footer = textPrimitive(pages[i], QStringLiteral("Página"));
        ASSERT_TRUE(footer);
        EXPECT_DOUBLE_EQ(footer->rect.top(), 279.0); // 297 - 10 - 10 + 2
        int masters = 0;
        for (const QString& s : tx)
            if (s.contains(QStringLiteral(" - Cliente Ação "))) {
                ++record;
                ++masters;
                EXPECT_EQ(
                    s,
                    QStringLiteral("%1 - Cliente Ação %2").arg(record, 5, 10, QLatin1Char('0')).arg(record));
            }
        EXPECT_EQ(masters, i == 0 ? 20 : i == 9 ? 12 : 21);
        EXPECT_EQ(tx.count(QStringLiteral("detalhe")), masters);
    }
    EXPECT_EQ(record, 200);
    // The query's cursor is back where it was.
    EXPECT_EQ(q->recNo(), 1);
}

TEST_F(ClientesDb, AutoHeightMemoGrowsItsBandAndAMissingDataSetStopsThePreparation)
{
    TprReport r;
    r.AddDataSet(q.get());
    TprBand& b = r.Template.AddBand(TprBandType::MasterData, 5, QStringLiteral("QryRelatorio"));
    auto* m = memo(b, QRectF(0, 0, 30, 5),
                   QStringLiteral("[QryRelatorio.CLI_NOME] com um texto longo que quebra em várias linhas"));
    m->AutoHeight = true;
    ASSERT_TRUE(r.PrepareReport());
    const TprPrimitive* first = textPrimitive(r.PreparedPages()[0], QStringLiteral("Cliente"));
    ASSERT_TRUE(first);
    EXPECT_GT(first->lines.size(), 2);
    EXPECT_GT(first->rect.height(), 5.0);
    const TprPrimitive* second = nullptr;
    for (const TprPrimitive& t : r.PreparedPages()[0].primitives)
        if (t.lines.join(u' ').startsWith(QStringLiteral("Cliente Ação 2 "))) second = &t;
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->rect.top(), first->rect.bottom());

    b.DataSetName = QStringLiteral("QryOutra");
    EXPECT_THROW(r.PrepareReport(), Exception);
    EXPECT_TRUE(r.PreparedPages().empty());
}

// ---- template text ------------------------------------------------------------------------------------

namespace {

TprTemplate fullTemplate()
{
    TprTemplate t;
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

TEST(TemplateText, SaveLoadSaveGivesTheSameTextAndBar2DIsWrittenOnlyWhenNotNormal)
{
    const QString first = SaveTemplateText(fullTemplate());
    const TprTemplate loaded = LoadTemplateText(first, QStringLiteral("t.prt"));
    EXPECT_EQ(SaveTemplateText(loaded), first);
    EXPECT_EQ(first.count(QLatin1String("Bar2D")), 1);
    EXPECT_TRUE(first.contains(QLatin1String("Bar2D = isQrCode")));
    ASSERT_EQ(loaded.Bands.size(), 2u);
    const auto* pic = static_cast<const TprImageObj*>(loaded.Bands[1].Objects[1].get());
    EXPECT_EQ(pic->DefVersion().Picture.pixelColor(2, 1), QColor(10, 200, 30));
    EXPECT_EQ(loaded.Title, fullTemplate().Title);

    // An older text without Bar2D, with keys and blocks this version does not know.
    QString old = first;
    old.replace(QLatin1String("Bar2D = isQrCode"), QLatin1String("Rotation = 90"));
    old.replace(QLatin1String("Begin Page"), QLatin1String("Begin Novidade\n  X = 1\nEnd\nBegin Page"));
    const TprTemplate t2 = LoadTemplateText(old);
    const auto* qr = static_cast<const TprImageObj*>(t2.Bands[1].Objects[0].get());
    EXPECT_EQ(qr->DefVersion().Bar2D, isNormal);
    EXPECT_EQ(qr->DefVersion().ImageSource, TprImageSource::isDBFieldName);
}

TEST(TemplateText, DamagedTextNamesTheLine)
{
    const QString good = SaveTemplateText(fullTemplate());
    const QStringList lines = good.split(u'\n');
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

// ---- expressions and the unknown-field marker ------------------------------------------------------------

namespace {

std::unique_ptr<data::MemTable> clientes()
{
    auto t = std::make_unique<data::MemTable>(QStringLiteral("QryRelatorio"));
    t->addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 30);
    t->addFieldDef(QStringLiteral("VALOR"), data::FieldType::ftFloat);
    t->addFieldDef(QStringLiteral("EMISSAO"), data::FieldType::ftDate);
    t->createDataSet();
    t->appendRecord({Value(QStringLiteral("Ana")), Value(1234.5), Value(QDate(2026, 3, 9))});
    t->appendRecord({Value(QStringLiteral("Bia")), Value(), Value()});
    t->first();
    return t;
}

} // namespace

TEST(Expressions, ValuesNamesAndFormatting)
{
    auto t = clientes();
    TprReport r;
    r.AddDataSet(t.get());
    const struct {
        const char* expr;
        QString text;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"3 / 2", "1,5"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        {"'Nº ' + 10", "Nº 10"},
        {"QryRelatorio.NOME + ' / ' + QryRelatorio.VALOR", "Ana / 1234,5"},
        {"qryrelatorio.nome", "Ana"},
        {"QryRelatorio.EMISSAO", "09/03/2026"},
        {"FormatFloat('#,##0.00', QryRelatorio.VALOR)", "1.234,50"},
        {"FormatDateTime('dd/mm/yyyy', QryRelatorio.EMISSAO)", "09/03/2026"},
        {"qryrelatorio.recordcount", "2"},
        {"QryRelatorio.RecNo", "1"},
        {"UpperCase('ação')", "AÇÃO"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"IIF(QryRelatorio.VALOR > 1000, 'alto', 'baixo')", "alto"},
        {"QryRelatorio.CLIENTE", "Unknown property [CLIENTE] class [MemTable] [ZORur]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(ValueText(r.Calc(QString::fromUtf8(c.expr))), c.text);
    }
    t->next();
    EXPECT_EQ(ValueText(r.Calc(QStringLiteral("QryRelatorio.VALOR"))), QString());
    for (const char* bad : {"1 +", "'sem fim", "Pagina", "QryOutra.NOME", "Soma(1)", "1 / 0"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(r.Calc(QString::fromUtf8(bad)), EprExpressionError);
    }
}

namespace {

// Pixels of the memo's rectangle on the page drawn at 150 dpi: red ones and dark ones that are not red.
struct Ink {
    int red = 0;
    int dark = 0;
};
Ink inkOf(const TprPreparedPage& page, const TprPrimitive& t)
{
    const QImage img = RenderPageImage(page, 150);
    const double s = 150 / 25.4;
    const QRect r(int(t.rect.left() * s), int(t.rect.top() * s), int(t.rect.width() * s),
                  int(t.rect.height() * s));
    Ink ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++ink.red;
            else if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++ink.dark;
        }
    return ink;
}

} // namespace

TEST(UnknownFieldMarker, MarkedMemosAreDrawnInRedAndTheRestOfTheReportIsProduced)
{
    auto t = clientes();
    TprReport r;
    r.AddDataSet(t.get());
    TprBand& b = r.Template.AddBand(TprBandType::Title, 60);
    const struct {
        const char* text;
        QString expanded;
        bool red;
    } cases[] = {
        {"[QryRelatorio.CLIENTE]", "Unknown property [CLIENTE] class [MemTable] [ZORur]", true},
        {"Cliente: [QryRelatorio.CLIENTE] de [QryRelatorio.NOME]",
         "Cliente: Unknown property [CLIENTE] class [MemTable] [ZORur] de Ana", true},
        {"Texto com [[ZORur] escrito", "Texto com [ZORur] escrito", true},
        {"Total [qryrelatorio.recordcount]", "Total 2", false},
        {"Marca [[zorur] em minúsculas", "Marca [zorur] em minúsculas", false},
    };
    double y = 0;
    for (const auto& c : cases) {
        auto* m = memo(b, QRectF(0, y, 180, 10), QString::fromUtf8(c.text));
        m->Font.Size = 12;
        y += 11;
    }
    ASSERT_TRUE(r.PrepareReport());
    const TprPreparedPage& page = r.PreparedPages()[0];
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TprPrimitive& p = page.primitives[size_t(i++)];
        EXPECT_EQ(p.lines.join(u' '), c.expanded);
        const Ink ink = inkOf(page, p);
        if (c.red) {
            EXPECT_GT(ink.red, 50);
            EXPECT_EQ(ink.dark, 0);
        } else {
            EXPECT_EQ(ink.red, 0);
            EXPECT_GT(ink.dark, 50);
        }
    }
}

TEST(ImageObjects, FileNameIsEvaluatedOnThePreparedCopyOnly)
{
    QTemporaryDir dir;
    qputenv("VZ_PROGRAM_DIR", dir.path().toUtf8());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("foto_1.png"))));

    TprReport r;
    TprBand& b = r.Template.AddBand(TprBandType::Title, 30);
    auto* im = b.Add<TprImageObj>(QRectF(0, 0, 20, 20));
    im->DefVersion().ImageSource = TprImageSource::isFileName;
    im->DefVersion().FileName = QStringLiteral("'foto_' + IntToStr(Page) + '.png'");
    im->DefVersion().DrawMode = TprImageDrawMode::prdmStretch;
    auto* missing = b.Add<TprImageObj>(QRectF(30, 0, 20, 20));
    missing->DefVersion().ImageSource = TprImageSource::isFileName;
    missing->DefVersion().FileName = QStringLiteral("nao_existe.png");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(r.PrepareReport());
        const auto& prims = r.PreparedPages()[0].primitives;
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_EQ(prims[0].image.pixelColor(1, 1), QColor(Qt::blue));
        EXPECT_TRUE(prims[1].image.isNull()); // drawn as the red-crossed box
        EXPECT_EQ(im->DefVersion().FileName, QStringLiteral("'foto_' + IntToStr(Page) + '.png'"));
    }
    // The red-crossed box: red outline and diagonals on white.
    const QImage page = RenderPageImage(r.PreparedPages()[0], 100);
    const double s = 100 / 25.4;
    const QPointF centre((10 + 30 + 10) * s, (10 + 10) * s); // margins 10 mm
    EXPECT_EQ(page.pixelColor(centre.toPoint()).red(), 255);
    EXPECT_LT(page.pixelColor(centre.toPoint()).green(), 80);
    EXPECT_EQ(page.pixelColor((centre + QPointF(3 * s, 0)).toPoint()), QColor(Qt::white));
    qunsetenv("VZ_PROGRAM_DIR");
}

TEST(PdfExport, WritesEveryPreparedPage)
{
    auto t = clientes();
    TprReport r;
    r.AddDataSet(t.get());
    memo(r.Template.AddBand(TprBandType::MasterData, 150, QStringLiteral("QryRelatorio")),
         QRectF(0, 0, 100, 8), QStringLiteral("Cliente [QryRelatorio.NOME]"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages().size(), 2u);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ExportToPdf(r.PreparedPages(), pdf, QStringLiteral("Clientes"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    EXPECT_THROW(ExportToPdf(r.PreparedPages(), dir.filePath(QStringLiteral("nao/existe/r.pdf"))), Exception);
}

TEST(PdfExport, LandscapePagesKeepTheirShape)
{
    TprReport r;
    r.Template.Page.Landscape = true;
    memo(r.Template.AddBand(TprBandType::Title, 20), QRectF(0, 0, 250, 8), QStringLiteral("Paisagem"));
    ASSERT_TRUE(r.PrepareReport());
    ASSERT_EQ(r.PreparedPages()[0].width, 297.0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    ExportToPdf(r.PreparedPages(), pdf);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) GTEST_SKIP() << "pdfinfo indisponível";
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 297 x 210 mm in points.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595"))))
        << out.toStdString();
}

TEST(ImageObjects, AssignCopiesEveryPropertyAndBinaryFieldsGivePictures)
{
    TprImageObjRecVersion a;
    a.ImageSource = TprImageSource::isDBFieldName;
    a.Picture = QImage(3, 2, QImage::Format_RGB32);
    a.FileName = QStringLiteral("f.png");
    a.DBFieldName = QStringLiteral("QryRelatorio.FOTO");
    a.DrawMode = TprImageDrawMode::prdmStretchProp;
    a.FillColor = QColor(Qt::red);
    a.Bar2D = isDataMatrix;
    a.Frame.Top = true;
    TprImageObjRecVersion b;
    b.Assign(a);
    EXPECT_EQ(b.ImageSource, a.ImageSource);
    EXPECT_EQ(b.Picture.size(), QSize(3, 2));
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.DBFieldName, a.DBFieldName);
    EXPECT_EQ(b.DrawMode, a.DrawMode);
    EXPECT_EQ(b.FillColor, a.FillColor);
    EXPECT_EQ(b.Bar2D, isDataMatrix);
    EXPECT_EQ(b.Frame, a.Frame);

    // A picture from a binary field; a text field or bytes that are no picture give none.
    data::MemTable t(QStringLiteral("QryRelatorio"));
    t.addFieldDef(QStringLiteral("FOTO"), data::FieldType::ftBlob);
    t.addFieldDef(QStringLiteral("NOME"), data::FieldType::ftString, 10);
    t.createDataSet();
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    t.appendRecord({Value::bytes(png), Value(QStringLiteral("x"))});
    t.appendRecord({Value::bytes(QByteArray("nada")), Value(QStringLiteral("y"))});
    t.first();
    TprReport r;
    r.AddDataSet(&t);
    TprImageObjRecVersion v;
    v.ImageSource = TprImageSource::isDBFieldName;
    v.DBFieldName = QStringLiteral("QryRelatorio.FOTO");
    std::optional<QImage> pic = TprReport::DefaultBuildImagePicture(v, r);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->size(), QSize(6, 4));
    v.DBFieldName = QStringLiteral("QryRelatorio.NOME");
    EXPECT_FALSE(TprReport::DefaultBuildImagePicture(v, r));
    t.next();
    v.DBFieldName = QStringLiteral("QryRelatorio.FOTO");
    EXPECT_FALSE(TprReport::DefaultBuildImagePicture(v, r));
}
