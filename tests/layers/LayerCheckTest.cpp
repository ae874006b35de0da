// The layers of src/ as the build declares them: the real tree and targets follow the table, and the
// check finds each kind of wrong include and link.
#include "LayerCheck.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vztest::layers;

namespace {

// widgetHeaderNames reads the module folders under this path.
QString qtHeaders()
{
    return QLibraryInfo::path(QLibraryInfo::HeadersPath);
}

LayerMap buildMap()
{
    LayerMap map;
    QString error;
    // EXPECT rather than ASSERT because this helper returns a value. A failed read leaves the map
    // empty, so the later checks fail too.
    EXPECT_TRUE(readLayerMap(QStringLiteral(VZ_LAYER_MAP), map, error)) << error.toStdString();
    return map;
}

std::string joined(const QStringList& faults)
{
    // One fault per line in the failure message.
    return faults.join(u'\n').toStdString();
}

TEST(LayerTable, SourcesIncludeOnlyTheirLayersAndTheOnesTheyUse)
{
    const LayerMap map = buildMap();
    const QSet<QString> widgets = widgetHeaderNames(qtHeaders());
    // Without real Qt headers the name set would be empty and bare widget names would pass
    // unnoticed.
    ASSERT_TRUE(widgets.contains(QStringLiteral("QWidget")) && widgets.contains(QStringLiteral("QPrinter")))
        << "no Widgets/PrintSupport headers under " << qtHeaders().toStdString();
    const QStringList faults = checkSources(map, vztest::sourceDir() + QStringLiteral("/src"), widgets);
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
}

TEST(LayerTable, TargetsLinkOnlyTheLayersTheyUse)
{
    const LayerMap map = buildMap();
    // The table the build uses; the data module and everything under it link no widgets, nor does
    // the report kit's core.
    for (const char* dir : {"platform/text", "platform/data", "platform/sql", "platform/mail",
                            "platform/report/core", "dbaccess", "datamodule"}) {
        const Layer* l = map.find(QString::fromLatin1(dir));
        ASSERT_NE(l, nullptr) << dir;
        EXPECT_FALSE(l->widgets) << dir;
    }
    // The map must list vz_datamodule and at least one test target of the datamodule layer, so
    // checkLinks below covers them.
    bool dataModule = false, dataModuleTests = false;
    for (const TargetLinks& t : map.targets) {
        if (t.name == QLatin1String("vz_datamodule")) dataModule = true;
        if (t.layer == QLatin1String("datamodule") && t.test) dataModuleTests = true;
    }
    EXPECT_TRUE(dataModule && dataModuleTests) << "the map lists no data-module targets";
    const QStringList faults = checkLinks(map);
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
}

// ---- the check itself, on a small tree ------------------------------------------------------------

const char* const kTable = R"(layer platform/text - -
layer platform/ui widgets platform/text
layer platform/report/core - platform/text
layer platform/report widgets platform/text,platform/ui,platform/report/core
layer dbaccess - platform/text
layer datamodule - platform/text,dbaccess
layer app widgets platform/text,platform/ui,dbaccess,datamodule
)";

// A file to write under src, the single line appended to it, and whether exactly one fault is
// expected.
struct IncludeCase {
    const char* file; // relative to src/
    const char* line;
    bool fault;
};

class WrongIncludes : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(WrongIncludes, AreFoundHoweverSpelled)
{
    const IncludeCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    auto write = [&](const QString& rel, const QByteArray& content) {
        const QString path = QDir(src).filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // One header per layer, plus Perto.h beside datamodule, so quoted includes resolve to real
    // files.
    for (const char* h :
         {"platform/text/Texto.h", "platform/ui/Form.h", "platform/report/core/K.h", "platform/report/D.h",
          "dbaccess/Query.h", "datamodule/DM.h", "datamodule/Perto.h", "app/Tela.h"})
        write(QString::fromLatin1(h), "#pragma once\n");
    // The <QString> include is never a widget header, so any fault comes from c.line alone.
    write(QString::fromLatin1(c.file), QByteArray("// fixture\n#include <QString>\n") + c.line + '\n');

    QString error;
    const LayerMap map = parseLayerMap(QString::fromLatin1(kTable), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList faults = checkSources(map, src, widgetHeaderNames(qtHeaders()));
    if (c.fault) {
        ASSERT_EQ(faults.size(), 1) << c.line << "\n" << joined(faults);
        // Faults start with the source path, which ties the single fault to the case file.
        EXPECT_TRUE(faults.first().startsWith(QString::fromLatin1(c.file))) << joined(faults);
    } else {
        EXPECT_TRUE(faults.isEmpty()) << c.line << "\n" << joined(faults);
    }
}

// The quoted "QDialog" case finds no such file in the tree, so resolve returns "" and the
// bare-name widget test catches it. "../D.h" from platform/report/core lands in platform/report,
// which core does not use.
INSTANTIATE_TEST_SUITE_P(LayerCheck, WrongIncludes,
                         ::testing::Values(
                             // a higher layer, in every spelling
                             IncludeCase{"datamodule/Op.cpp", "#include \"app/Tela.h\"", true},
                             IncludeCase{"datamodule/Op.cpp", "#include \"../app/Tela.h\"", true},
                             IncludeCase{"datamodule/Op.cpp", "#include <app/Tela.h>", true},
                             IncludeCase{"datamodule/Op.cpp", "  #  include   \"app/Tela.h\"", true},
                             IncludeCase{"dbaccess/Q.h", "#include \"datamodule/DM.h\"", true},
                             // a lower layer the layer does not use (widgets come with it)
                             IncludeCase{"datamodule/Op.cpp", "#include \"platform/ui/Form.h\"", true},
                             // widget headers below the widget layers
                             IncludeCase{"datamodule/Op.h", "#include <QWidget>", true},
                             IncludeCase{"datamodule/Op.h", "#include <QtWidgets/QWidget>", true},
                             IncludeCase{"datamodule/Op.h", "#include <QtWidgets>", true},
                             IncludeCase{"datamodule/Op.h", "#include <qwidget.h>", true},
                             IncludeCase{"datamodule/Op.h", "#include <QtWidgets/qdialog.h>", true},
                             IncludeCase{"datamodule/Op.h", "#include <qt6/QtWidgets/QDialog>", true},
                             IncludeCase{"datamodule/Op.h", "#include \"QDialog\"", true},
                             IncludeCase{"dbaccess/Q.cpp", "#include <QPrinter>", true},
                             IncludeCase{"dbaccess/Q.cpp", "#include <QtPrintSupport/QPrintDialog>", true},
                             IncludeCase{"platform/text/T.cpp", "#include <QMessageBox>", true},
                             IncludeCase{"platform/text/T.cpp", "#if __has_include(<QApplication>)", true},
                             // a layer inside another one's folder is a layer of its own
                             IncludeCase{"platform/report/core/K.cpp", "#include <QWidget>", true},
                             IncludeCase{"platform/report/core/K.cpp", "#include \"../D.h\"", true},
                             IncludeCase{"platform/report/core/K.cpp", "#include \"K.h\"", false},
                             IncludeCase{"platform/report/D.cpp", "#include \"core/K.h\"", false},
                             IncludeCase{"platform/report/D.cpp", "#include <QWidget>", false},
                             // a source outside every layer
                             IncludeCase{"extra/Solto.cpp", "#include \"platform/text/Texto.h\"", true},
                             // allowed
                             IncludeCase{"datamodule/Op.cpp", "#include \"Perto.h\"", false},
                             IncludeCase{"datamodule/Op.cpp", "#include \"dbaccess/Query.h\"", false},
                             IncludeCase{"datamodule/Op.cpp", "#include \"platform/text/Texto.h\"", false},
                             IncludeCase{"datamodule/Op.cpp", "#include <QImage>", false},
                             IncludeCase{"datamodule/Op.cpp", "#include <QAction>", false},
                             IncludeCase{"datamodule/Op.cpp", "#include <qaction.h>", false},
                             IncludeCase{"datamodule/Op.cpp", "// #include <QWidget> is not a directive",
                                         false},
                             IncludeCase{"platform/ui/Form.cpp", "#include <QWidget>", false},
                             IncludeCase{"app/Tela.cpp", "#include <QtWidgets/QDialog>", false},
                             IncludeCase{"app/Tela.cpp", "#include \"datamodule/DM.h\"", false}));

TEST(LayerCheck, FindsWrongLinks)
{
    QString error;
    // Datamodule reaches only platform/text and dbaccess, so platform/ui and app are out of reach,
    // and neither layer may link a widget module. vz_app passes because app allows widgets.
    const LayerMap map = parseLayerMap(QString::fromLatin1(kTable) + QStringLiteral(R"(
target vz_datamodule src datamodule dbaccess,platform/text
target vz_app src app datamodule,dbaccess,platform/ui,platform/text,Qt6::Widgets
target vz_dbaccess src dbaccess Qt6::Widgets
target vz_datamodule_bad src datamodule app
target test_op test datamodule platform/ui,Qt6::PrintSupport
)"),
                                       error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList faults = checkLinks(map);
    // Faults follow target order, then link order within each target.
    ASSERT_EQ(faults.size(), 4) << joined(faults);
    EXPECT_TRUE(faults.at(0).startsWith(QLatin1String("vz_dbaccess (layer dbaccess) links Qt6::Widgets")));
    EXPECT_TRUE(faults.at(1).startsWith(QLatin1String("vz_datamodule_bad (layer datamodule) links app")));
    EXPECT_TRUE(faults.at(2).startsWith(QLatin1String("test test_op (layer datamodule) links platform/ui")));
    EXPECT_TRUE(
        faults.at(3).startsWith(QLatin1String("test test_op (layer datamodule) links Qt6::PrintSupport")));
}

TEST(LayerCheck, RefusesAMalformedMap)
{
    QString error;
    // Two words, neither a layer line nor a target line.
    parseLayerMap(QStringLiteral("layer datamodule\n"), error);
    EXPECT_FALSE(error.isEmpty());
    // Only a comment, so no layers are declared.
    parseLayerMap(QStringLiteral("# nothing\n"), error);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
