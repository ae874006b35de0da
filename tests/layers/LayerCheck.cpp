/*
 * Checks the sources under a src folder and the build's targets against a plain-text layer table.
 * parseLayerMap turns "layer" and "target" lines into a LayerMap, which is kept in table order.
 * checkSources walks every source file and takes its includes with includesOf. It resolves each
 * include to a project file with resolve, maps it to a layer by the longest folder prefix, and
 * reports includes of layers outside the file's direct uses. It also reports widget headers in
 * layers without widgets, which needs the name set from widgetHeaderNames. checkLinks compares
 * each target's links against everything its layer reaches through uses. Each fault is one text
 * line, and an empty list means the check passed.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vztest::layers {

namespace {

// Matched case-insensitively as folder names in isWidgetInclude, and read as header folders in
// widgetHeaderNames.
const QStringList kWidgetModules = {QStringLiteral("QtWidgets"), QStringLiteral("QtPrintSupport")};
// Modules whose forwarding headers the widget modules repeat.
const QStringList kBaseModules = {QStringLiteral("QtCore"), QStringLiteral("QtGui")};
// Compared after lowercasing the suffix, so "Op.H" and "Op.CPP" are scanned too.
const QStringList kSourceSuffixes = {QStringLiteral("h"),   QStringLiteral("hpp"), QStringLiteral("cpp"),
                                     QStringLiteral("cc"),  QStringLiteral("cxx"), QStringLiteral("c"),
                                     QStringLiteral("inl"), QStringLiteral("ipp")};

// The table writes "-" for an empty list, so "layer platform/text - -" has no uses. Empty parts
// are dropped, so "a,,b" gives two names.
QStringList splitList(const QString& s)
{
    if (s == QLatin1String("-")) return {};
    return s.split(u',', Qt::SkipEmptyParts);
}

bool isWidgetLink(const QString& linked)
{
    // Any linked name with this prefix counts as a widget module; every other name is taken for a
    // layer folder.
    return linked.startsWith(QLatin1String("Qt6::"));
}

// The project file an include names, relative to srcRoot: a quoted name is looked up beside the
// including file first, as the compiler does; "" when it is no project file. outside is set for a
// quoted name that leaves src/.
QString resolve(const QString& srcRoot, const QString& fromDir, const Include& inc, bool& outside)
{
    // Reset on every call, since checkSources passes the same flag for each include.
    outside = false;
    const QDir root(srcRoot);
    if (!inc.angled) {
        // cleanPath folds "..". From src/datamodule, "../app/Tela.h" becomes src/app/Tela.h, which
        // is relative "app/Tela.h".
        const QString beside = QDir::cleanPath(QDir(fromDir).filePath(inc.name));
        if (QFileInfo(beside).isFile()) {
            const QString rel = root.relativeFilePath(beside);
            // The file exists but lies above srcRoot. It is still returned, so the caller can
            // print it, but outside makes the caller report it instead of mapping it to a layer.
            if (rel.startsWith(QLatin1String("../"))) {
                outside = true;
                return rel;
            }
            return rel;
        }
    }
    // Angled names, and quoted names with no file beside the includer, are looked up from srcRoot.
    // A hit that escapes srcRoot is dropped silently here, unlike the quoted case above.
    const QString fromRoot = QDir::cleanPath(root.filePath(inc.name));
    if (QFileInfo(fromRoot).isFile()) {
        const QString rel = root.relativeFilePath(fromRoot);
        if (!rel.startsWith(QLatin1String("../"))) return rel;
    }
    // An empty result sends the caller to the widget-header test instead of the layer test.
    return QString();
}

} // namespace

const Layer* LayerMap::find(const QString& dir) const
{
    // Linear scan for the first exact match, so a later duplicate dir is never returned.
    for (const Layer& l : layers)
        if (l.dir == dir) return &l;
    return nullptr;
}

const Layer* LayerMap::layerOf(const QString& relativePath) const
{
    const Layer* best = nullptr;
    for (const Layer& l : layers)
        if (relativePath.startsWith(l.dir + u'/') && (!best || l.dir.size() > best->dir.size())) best = &l;
    return best;
}

QSet<QString> LayerMap::reach(const QString& dir) const
{
    QSet<QString> seen;
    QStringList todo{dir};
    // Breadth-first closure over uses. With the test table, "app" reaches platform/text,
    // platform/ui, dbaccess and datamodule. dir itself is in the result only when a cycle leads
    // back to it. Names without a layer of their own are kept but not expanded.
    while (!todo.isEmpty()) {
        const Layer* l = find(todo.takeFirst());
        if (!l) continue;
        for (const QString& u : l->uses)
            if (!seen.contains(u)) {
                seen.insert(u);
                todo << u;
            }
    }
    return seen;
}

LayerMap parseLayerMap(const QString& text, QString& error)
{
    LayerMap map;
    error.clear();
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        // Runs of spaces collapse, but a tab does not split words.
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (w.size() == 4 && w.at(0) == QLatin1String("layer")) {
            // Exactly four words: keyword, dir, a flag that means widgets only when it reads
            // "widgets", and the uses list.
            map.layers << Layer{w.at(1), w.at(2) == QLatin1String("widgets"), splitList(w.at(3))};
        } else if (w.size() == 5 && w.at(0) == QLatin1String("target")) {
            // Exactly five words: keyword, name, a kind where "test" marks a test target, the
            // owning layer, and the linked list.
            map.targets << TargetLinks{w.at(1), w.at(2) == QLatin1String("test"), w.at(3),
                                       splitList(w.at(4))};
        } else {
            // Parsing stops at the first bad line (numbered from 1), and the layers and targets
            // read so far are still returned.
            error = QStringLiteral("line %1 malformed: %2").arg(i + 1).arg(line);
            return map;
        }
    }
    // A text with only blank or comment lines is rejected too.
    if (map.layers.isEmpty()) error = QStringLiteral("no layers");
    return map;
}

bool readLayerMap(const QString& file, LayerMap& map, QString& error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = file + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // map is replaced even when parsing fails, so only the returned flag says whether it is
    // usable.
    map = parseLayerMap(QString::fromUtf8(f.readAll()), error);
    return error.isEmpty();
}

QSet<QString> widgetHeaderNames(const QString& qtHeaders)
{
    QSet<QString> base;
    for (const QString& m : kBaseModules)
        for (const QString& n : QDir(QDir(qtHeaders).filePath(m)).entryList(QDir::Files)) base.insert(n);
    QSet<QString> names;
    for (const QString& m : kWidgetModules)
        for (const QString& n : QDir(QDir(qtHeaders).filePath(m)).entryList(QDir::Files))
            if (!base.contains(n)) names.insert(n);
    return names;
}

bool isWidgetInclude(const QString& include, const QSet<QString>& widgetNames)
{
    // cleanPath removes "./" and doubled slashes before splitting.
    const QStringList parts = QDir::cleanPath(include).split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    // <QtWidgets/QWidget>, <qt6/QtPrintSupport/qprinter.h>, ...
    for (int i = 0; i + 1 < parts.size(); ++i)
        for (const QString& m : kWidgetModules)
            if (parts.at(i).compare(m, Qt::CaseInsensitive) == 0) return true;
    // Every part but the last is a folder. "qt6/QtPrintSupport/qprinter.h" matches at its second
    // part, while a lone "QtWidgets" is the last part and is matched through the name set.
    return parts.size() == 1 && widgetNames.contains(parts.first());
}

QList<Include> includesOf(const QString& text)
{
    // Anchored at line start, so "// #include <QWidget>" is not taken. Spaces around '#' and the
    // _next form are accepted.
    static const QRegularExpression directive(
        QStringLiteral(R"(^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"])"));
    // Not anchored, and matched globally, so each __has_include test anywhere on a line counts as
    // an include.
    static const QRegularExpression hasInclude(
        QStringLiteral(R"(__has_include(?:_next)?\s*\(\s*([<"])([^>"]+)[>"])"));
    QList<Include> out;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        if (const auto m = directive.match(l); m.hasMatch())
            out << Include{i + 1, m.captured(2).trimmed(), m.captured(1) == QLatin1String("<")};
        for (auto it = hasInclude.globalMatch(l); it.hasNext();) {
            const auto m = it.next();
            out << Include{i + 1, m.captured(2).trimmed(), m.captured(1) == QLatin1String("<")};
        }
    }
    return out;
}

QStringList checkSources(const LayerMap& map, const QString& srcRoot, const QSet<QString>& widgetNames)
{
    QStringList faults;
    const QDir root(srcRoot);
    QStringList files;
    for (QDirIterator it(srcRoot, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (kSourceSuffixes.contains(QFileInfo(path).suffix().toLower()))
            files << root.relativeFilePath(path);
    }
    // Sorted so the fault order does not depend on directory iteration order.
    files.sort();
    for (const QString& rel : files) {
        const Layer* layer = map.layerOf(rel);
        if (!layer) {
            faults << rel + QStringLiteral(": not inside any layer folder of src/CMakeLists.txt");
            continue;
        }
        // Only the layer's direct uses are allowed here, not its transitive reach as in
        // checkLinks.
        const QSet<QString> allowed(layer->uses.begin(), layer->uses.end());
        // Index in the table, lowest first, used below to word the fault.
        int own = -1;
        for (int i = 0; i < map.layers.size(); ++i)
            if (map.layers.at(i).dir == layer->dir) own = i;
        QFile f(root.filePath(rel));
        if (!f.open(QIODevice::ReadOnly)) {
            faults << rel + QStringLiteral(": cannot be read");
            continue;
        }
        const QString fromDir = QFileInfo(root.filePath(rel)).absolutePath();
        for (const Include& inc : includesOf(QString::fromUtf8(f.readAll()))) {
            // For example: datamodule/Op.cpp:3: "app/Tela.h"
            const QString where = QStringLiteral("%1:%2: %3 ")
                                      .arg(rel)
                                      .arg(inc.line)
                                      .arg(inc.angled ? u'<' + inc.name + u'>' : u'"' + inc.name + u'"');
            bool outside = false;
            const QString target = resolve(srcRoot, fromDir, inc, outside);
            // Reported before any layer lookup, since the file lies under no layer.
            if (outside) {
                faults << where + QStringLiteral("is outside src/");
                continue;
            }
            if (target.isEmpty()) {
                // Non-project includes face only the widget test, and layers with widgets skip
                // even that.
                if (!layer->widgets && isWidgetInclude(inc.name, widgetNames))
                    faults << where + QStringLiteral("is a widget header; layer %1 may not use widgets")
                                          .arg(layer->dir);
                continue;
            }
            const Layer* other = map.layerOf(target);
            if (!other) {
                faults << where + QStringLiteral("is not inside any layer");
                continue;
            }
            // Comparing pointers works because layerOf returns addresses into the same list.
            if (other == layer || allowed.contains(other->dir)) continue;
            int theirs = -1;
            for (int i = 0; i < map.layers.size(); ++i)
                if (map.layers.at(i).dir == other->dir) theirs = i;
            faults << where +
                          QStringLiteral("belongs to %1, %2; layer %3 uses only: %4")
                              .arg(other->dir,
                                   theirs > own ? QStringLiteral("a higher layer")
                                                : QStringLiteral("a layer it does not use"),
                                   layer->dir,
                                   layer->uses.isEmpty() ? QStringLiteral("none") : layer->uses.join(u' '));
        }
    }
    return faults;
}

QStringList checkLinks(const LayerMap& map)
{
    QStringList faults;
    for (const TargetLinks& t : map.targets) {
        const Layer* layer = map.find(t.layer);
        if (!layer) {
            faults << t.name + QStringLiteral(": unknown layer ") + t.layer;
            continue;
        }
        // Links may reach any layer reachable through uses, and linking the target's own layer
        // passes too.
        const QSet<QString> reach = map.reach(layer->dir);
        // For example: "test test_op (layer datamodule) links ".
        const QString what = (t.test ? QStringLiteral("test ") : QString()) + t.name +
                             QStringLiteral(" (layer %1) links ").arg(layer->dir);
        for (const QString& l : t.linked) {
            if (isWidgetLink(l)) {
                if (!layer->widgets) faults << what + l + QStringLiteral(", a widget module");
            } else if (l != layer->dir && !reach.contains(l)) {
                faults << what + l + QStringLiteral(", a layer it does not use");
            }
        }
    }
    return faults;
}

} // namespace vztest::layers
