// Program start on the demo databases (scripts/demo-setup.sh; the folder in VZ_PROGRAM_DIR or the
// first argument): the real program started off-screen, from the process start to the main window's
// first paint, as a user sees it (VZ_START_TIMING makes it print its phase marks and stop there).
//   later start  on a configuration database the program has already upgraded
//   first start  on a fresh copy of a base configuration database (the tables an installation
//                starts from, tests/fixtures/config/config_base_firebird.sql): the program's
//                upgrade runs in full, as at a real first start
// Baseline: the bare start of a process doing the same outside work with the bare libraries —
// a QApplication, the Firebird engine attaching both demo files through the OO API with a read of
// one catalogue row each, and an empty widget of the main window's size shown, to its first paint.
// Prints the side-by-side ratio, then the median share of each phase of the program's start.
//   bench_start [demo folder] [rounds (default 9)]
#include "BenchCompare.h"
#include "support/TestDatabases.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Quits the application once the first paint of `w` is done.
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
        return false;
    }
};

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// --- the bare side, run as a child process of this program ------------------------------------

int bareStart(int argc, char** argv)
{
    using namespace Firebird;
    QApplication app(argc, argv);
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    CheckStatusWrapper st(raw);
    IProvider* prov = master->getDispatcher();
    std::vector<IAttachment*> atts;
    for (int i = 2; i < 4; ++i) {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        IAttachment* att = prov->attachDatabase(&st, argv[i], dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        if (st.getState() & IStatus::STATE_ERRORS) return 1;
        ITransaction* tra = att->startTransaction(&st, 0, nullptr);
        IResultSet* rs = att->openCursor(&st, tra, 0, "SELECT FIRST 1 RDB$RELATION_NAME FROM RDB$RELATIONS",
                                         3, nullptr, nullptr, nullptr, nullptr, 0);
        IMessageMetadata* meta = rs->getMetadata(&st);
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        rs->fetchNext(&st, buf.data());
        rs->close(&st);
        meta->release();
        tra->commit(&st);
        atts.push_back(att);
    }
    QWidget w;
    w.resize(949, 498);
    new QuitAfterFirstPaint(&w);
    w.show();
    const int rc = app.exec();
    for (IAttachment* a : atts) a->detach(&st);
    prov->release();
    raw->dispose();
    return rc;
}

// --- the program's side --------------------------------------------------------------------------

struct Folder {
    QString dir;
    QString config;
};

void writeIni(const QString& file, const QString& base)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(QStringLiteral(
                "[Banco]\nBanco=FIREBIRD\nversao=3.0\nServidor=\nBase=%1\nusuario=SYSDBA\nsenha=masterkey\n")
                .arg(base)
                .toUtf8());
}

// Phase marks of one start, as ms after the process start.
using Marks = std::map<std::string, double>;

Marks runProgram(const QString& program, const QString& dir, bool* ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VZ_PROGRAM_DIR"), dir);
    env.insert(QStringLiteral("VZ_START_TIMING"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const qint64 t0 = monotonicNs();
    p.start(program, {});
    p.waitForFinished(60000);
    const qint64 t1 = monotonicNs();
    Marks m;
    for (const QByteArray& line : p.readAllStandardError().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 3 && w[0] == "VZ_START") m[w[1].toStdString()] = double(w[2].toLongLong() - t0) / 1e6;
    }
    m["exit"] = double(t1 - t0) / 1e6;
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && m.count("painted");
    return m;
}

void printPhases(const char* title, const std::vector<Marks>& runs)
{
    // Phase name, the mark that ends it.
    const std::vector<std::pair<const char*, const char*>> phases = {
        {"process start, libraries (to main)", "main"},
        {"QApplication, icon, screens", "application"},
        {"data module", "datamodule"},
        {"engine + ERP connection", "erp-connected"},
        {"configuration connection", "config-connected"},
        {"upgrade check / upgrade", "upgrade-checked"},
        {"main form's rest (INI, status bar)", "connections"},
        {"ERP parameter reads, configuration check", "parameters"},
        {"main form's remainder", "main-form"},
        {"other forms (message, delivery periods)", "forms-created"},
        {"window shown", "shown"},
        {"first paint", "painted"},
    };
    std::vector<double> total;
    for (const Marks& m : runs)
        if (m.count("painted")) total.push_back(m.at("painted"));
    const double t = vzbench::median(total);
    std::printf("%s: median %.1f ms to the main window's first paint\n", title, t);
    const char* prev = nullptr;
    for (const auto& [name, mark] : phases) {
        std::vector<double> d;
        for (const Marks& m : runs) {
            if (!m.count(mark)) continue;
            const double start = prev && m.count(prev) ? m.at(prev) : 0;
            d.push_back(m.at(mark) - start);
        }
        if (d.empty()) continue;
        const double med = vzbench::median(d);
        std::printf("  %-44s %7.1f ms  %5.1f%%\n", name, med, t > 0 ? 100 * med / t : 0);
        prev = mark;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0) return bareStart(argc, argv);
    QCoreApplication app(argc, argv);
    const QString demo = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("VZ_PROGRAM_DIR");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    if (demo.isEmpty() || !QFile::exists(demo + "/erp.fdb") || !QFile::exists(demo + "/config.fdb")) {
        std::fprintf(stderr, "bench_start: the demo folder (scripts/demo-setup.sh) as argument or in "
                             "VZ_PROGRAM_DIR\n");
        return 1;
    }
    QString program = QCoreApplication::applicationDirPath() + "/../src/main/vzconfig";
    if (!QFile::exists(program)) program = QCoreApplication::applicationDirPath() + "/../src/app/vzconfig";
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir tmp;
    // Two folders: "later" keeps an upgraded configuration database, "first" gets a fresh copy of
    // a base one (not upgraded) before every start.
    const QString later = tmp.path() + "/later", first = tmp.path() + "/first";
    const QString base = tmp.path() + "/config-base.fdb";
    try {
        const QString criada = vztest::newEmbeddedDatabase(QStringLiteral("config-base"));
        vztest::runScripts(vztest::embeddedParams(criada),
                           {QStringLiteral("config/config_base_firebird.sql")});
        if (!QFile::rename(criada, base) && !QFile::copy(criada, base)) throw vz::Exception("cópia");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_start: the base configuration database could not be made: %s\n",
                     e.what());
        return 1;
    }
    for (const QString& d : {later, first}) {
        QDir().mkpath(d);
        QFile::copy(demo + "/erp.fdb", d + "/erp.fdb");
        QFile::copy(demo + "/config.fdb", d + "/config.fdb");
        writeIni(d + "/VZ.ini", d + "/erp.fdb");
        writeIni(d + "/Config.ini", d + "/config.fdb");
    }
    bool ok = true;
    runProgram(program, later, &ok); // upgrades "later" once
    if (!ok) {
        std::fprintf(stderr, "bench_start: the program did not reach its main window (%s)\n",
                     qPrintable(program));
        return 1;
    }
    auto bare = [&](const QString& d) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(self, {QStringLiteral("--bare"), d + "/erp.fdb", d + "/config.fdb"});
        p.waitForFinished(60000);
        if (p.exitCode() != 0) std::fprintf(stderr, "bench_start: the bare start failed\n");
    };

    std::vector<Marks> laterRuns, firstRuns;
    vzbench::compare("later start: program vs bare process, engine, attachments, widget",
                     vzbench::Side{nullptr,
                                   [&] {
                                       bool good = true;
                                       laterRuns.push_back(runProgram(program, later, &good));
                                   }},
                     vzbench::Side{nullptr, [&] { bare(later); }}, rounds);
    vzbench::compare("first start (upgrade of a base database): program vs the same bare start",
                     vzbench::Side{[&] {
                                       QFile::remove(first + "/config.fdb");
                                       QFile::copy(base, first + "/config.fdb");
                                   },
                                   [&] {
                                       bool good = true;
                                       firstRuns.push_back(runProgram(program, first, &good));
                                   }},
                     vzbench::Side{nullptr, [&] { bare(first); }}, rounds);
    laterRuns.erase(laterRuns.begin()); // the warm-up
    firstRuns.erase(firstRuns.begin());
    printPhases("later start", laterRuns);
    printPhases("first start", firstRuns);
    return 0;
}
