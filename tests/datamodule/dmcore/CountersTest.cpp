// ERP key counters: ProximoERP on each server, alone and with two workstations drawing at once.
#include "support/TestDataModule.h"

#include "datamodule/UntDMConfig.h"

#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

using vz::TDMConfig;
using vztest::Server;

namespace {

// The counters of the test table VZ_CHAVE_001 (column COD) start from nothing in every case.
class Counters : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        // The recording interface is installed before any early return, so TearDown's reset to
        // nullptr always has something to undo.
        vz::SetDMUserInterface(&ui);
        // Returns without touching the database when the server is not configured or its ERP
        // database failed to load.
        if (!vztest::configured(GetParam()) || !vztest::erpFixture(GetParam()).error.isEmpty()) return;
        // Function-local static shared by every test of this suite in the process:
        // insert(...).second is true only on a server's first SetUp, so the table is created once
        // per server and only emptied afterwards.
        static std::set<Server> created;
        if (created.insert(GetParam()).second)
            vztest::execute(vztest::erpFixture(GetParam()),
                            "CREATE TABLE VZ_CHAVE_001 (COD VARCHAR(10) NOT NULL PRIMARY KEY)");
        // Both the taken codes and the VZ_CHAVE counter row are removed, so every case starts with
        // no counter and no used key.
        vztest::execute(vztest::erpFixture(GetParam()), "DELETE FROM VZ_CHAVE_001");
        vztest::execute(vztest::erpFixture(GetParam()), "DELETE FROM CODIGOS_001 WHERE TABELA = 'VZ_CHAVE'");
    }
    void TearDown() override { vz::SetDMUserInterface(nullptr); }

    // Creates the single counter row for VZ_CHAVE/COD with the given next number and width.
    void counter(int proximo, int tamanho)
    {
        vztest::execute(vztest::erpFixture(GetParam()),
                        QString("INSERT INTO CODIGOS_001 (TABELA, CAMPO, PROXIMO, TAMANHO) "
                                "VALUES ('VZ_CHAVE', 'COD', %1, %2)")
                            .arg(proximo)
                            .arg(tamanho));
    }
    // Marks codes as already taken by inserting them as SQL literals; an empty list inserts
    // nothing.
    void used(const QStringList& codes)
    {
        for (const QString& c : codes)
            vztest::execute(vztest::erpFixture(GetParam()),
                            "INSERT INTO VZ_CHAVE_001 (COD) VALUES ('" + c + "')");
    }
    // Moves the counter as another workstation would, through the direct connection and outside
    // the module's transaction.
    void setProximo(int proximo)
    {
        vztest::execute(
            vztest::erpFixture(GetParam()),
            QString("UPDATE CODIGOS_001 SET PROXIMO = %1 WHERE TABELA = 'VZ_CHAVE'").arg(proximo));
    }
    // Changes the stored width behind the module's back; the next draw pads to this width, e.g. 7
    // gives "0000002".
    void setTamanho(int tamanho)
    {
        vztest::execute(
            vztest::erpFixture(GetParam()),
            QString("UPDATE CODIGOS_001 SET TAMANHO = %1 WHERE TABELA = 'VZ_CHAVE'").arg(tamanho));
    }
    // Reads one column of the VZ_CHAVE/COD counter row through the direct connection; the column
    // name is pasted into the SQL, so only fixed names are passed.
    vz::Value stored(const char* column)
    {
        return vztest::scalar(
            vztest::erpFixture(GetParam()),
            QString("SELECT %1 FROM CODIGOS_001 WHERE TABELA = 'VZ_CHAVE' AND CAMPO = 'COD'").arg(column));
    }
    // Collects the message boxes the module would show; tests assert it stays empty when nothing
    // should be reported.
    vz::RecordingUserInterface ui;
};

// Each case runs twice, outside and inside a send batch, on freshly reset tables; e.g. "used codes
// skipped" starts at 7 width 5 with 00007 and 00008 taken, draws 00009 and leaves PROXIMO at 10.
TEST_P(Counters, CasesOfOneWorkstation)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    struct Case {
        const char* name;
        int proximo; // 0: no counter row
        int tamanho;
        QStringList usedCodes;
        // Width requested by the caller; "stored width wins" shows a stored TAMANHO of 6
        // overriding an asked 5, giving "000003".
        int asked;
        const char* key;
        int proximoAfter;
        // With no counter row, the created row keeps the asked width, e.g. 5 in "missing counter"
        // and 3 in the last case.
        int tamanhoAfter;
    };
    const Case cases[] = {
        {"missing counter", 0, 0, {}, 5, "00001", 2, 5},
        {"used codes skipped", 7, 5, {"00007", "00008"}, 5, "00009", 10, 5},
        {"stored width wins", 3, 6, {}, 5, "000003", 4, 6},
        {"wider than the width", 100000, 5, {}, 5, "100000", 100001, 5},
        {"missing counter, first code used", 0, 0, {"001"}, 3, "002", 3, 3},
    };
    // Alone and inside a send batch (statements kept prepared).
    for (const bool lote : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lote ? " (batch)" : ""));
            // SetUp is called again by hand because the cases share one test body; it wipes what
            // the previous case drew.
            SetUp();
            if (c.proximo) counter(c.proximo, c.tamanho);
            used(c.usedCodes);
            TDMConfig dm;
            vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
            // IniciaCacheEnvio opens a send batch, so the same draws are checked with the
            // statements kept prepared between calls.
            if (lote) dm.IniciaCacheEnvio();
            // "wider than the width" expects "100000" from width 5: a number longer than the width
            // is not cut.
            EXPECT_EQ(dm.ProximoERP("VZ_CHAVE", "COD", c.asked), c.key);
            // Committed: another connection sees the advanced counter.
            EXPECT_EQ(stored("PROXIMO").toInt(), c.proximoAfter);
            EXPECT_EQ(stored("TAMANHO").toInt(), c.tamanhoAfter);
        }
    // Checked once after all ten runs: no case may report anything to the user.
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Inside a send batch a draw expects the key after its previous one: keys used and counters moved
// by others in between still count.
TEST_P(Counters, BatchDrawsSeeWhatOthersDidInBetween)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    struct Case {
        const char* name;
        // Runs on the direct connection, so the module's batch only learns of these changes by
        // reading the database on its next draw.
        std::function<void()> between; // after the first draw (00001)
        const char* key;
        int proximoAfter;
    };
    const Case cases[] = {
        {"nothing", [] {}, "00002", 3},
        {"expected key used",
         [this] {
             // The key the batch expects next (00002) and the one after are taken, so the draw
             // skips to 00004 and the counter to 5.
             used({"00002", "00003"});
         },
         "00004", 5},
        {"counter moved", [this] { setProximo(40); }, "00040", 41},
        {"counter moved onto a used key",
         [this] {
             // The counter jumps to 40 and 00040 is taken, so the draw continues from 40 past used
             // keys: 00041, counter 42.
             setProximo(40);
             used({"00040"});
         },
         "00041", 42},
        {"counter moved back onto the expected key, used",
         [this] {
             // The counter goes back to 2, the expected key, which is taken; the draw yields 00003
             // rather than reusing 00002.
             setProximo(2);
             used({"00002"});
         },
         "00003", 4},
        {"width changed", [this] { setTamanho(7); }, "0000002", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Counter at 1 with width 5, so the first draw of every case is "00001" and PROXIMO
        // becomes 2.
        counter(1, 5);
        TDMConfig dm;
        vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
        dm.IniciaCacheEnvio();
        EXPECT_EQ(dm.ProximoERP("VZ_CHAVE", "COD", 5), "00001");
        c.between();
        EXPECT_EQ(dm.ProximoERP("VZ_CHAVE", "COD", 5), c.key);
        EXPECT_EQ(stored("PROXIMO").toInt(), c.proximoAfter);
        // Closes the batch before the next case's SetUp deletes the rows this batch has been
        // reading.
        dm.EncerraCacheEnvio();
    }
}

// Works on the demo company's PEDIDO counter, which persists in the shared database; setting it to
// 5 makes the test independent of earlier runs.
TEST_P(Counters, OrderNumbersOfTheDemoCompany)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    vztest::execute(vztest::erpFixture(GetParam()),
                    "UPDATE CODIGOS_001 SET PROXIMO = 5 WHERE TABELA = 'PEDIDO' AND CAMPO = 'NUMERO'");
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
    // Orders 00005 and 00006 exist in the demo data.
    EXPECT_EQ(dm.ProximoERP("PEDIDO", "NUMERO", 5), "00007");
    // Existing orders 00005 and 00006 are skipped, so the two draws give 00007 and 00008 and leave
    // PROXIMO at 9.
    EXPECT_EQ(dm.ProximoERP("PEDIDO", "NUMERO", 5), "00008");
    EXPECT_EQ(vztest::scalar(vztest::erpFixture(GetParam()),
                             "SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = 'PEDIDO' AND CAMPO = 'NUMERO'")
                  .toInt(),
              9);
}

TEST_P(Counters, RefusesNamesAndReleasesTheLockOnFailure)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    TDMConfig dm;
    vztest::connectErpIni(dm, vztest::erpFixture(GetParam()).params);
    // Table and field names containing quotes, spaces or extra SQL are refused with
    // EDatabaseError.
    EXPECT_THROW(dm.ProximoERP("VZ_CHAVE' OR '1'='1", "COD", 5), vz::EDatabaseError);
    EXPECT_THROW(dm.ProximoERP("VZ_CHAVE", "COD FROM X", 5), vz::EDatabaseError);
    // A counter whose target table does not exist: the draw fails and leaves nothing pending.
    EXPECT_THROW(dm.ProximoERP("SEM_TABELA", "COD", 5), vz::EDatabaseError);
    // Commits whatever the module's transaction still holds, so a counter row left by the failed
    // SEM_TABELA draw would become visible to the direct count below.
    dm.VZTransactionERP.CommitRetaining();
    EXPECT_EQ(vztest::scalar(vztest::erpFixture(GetParam()),
                             "SELECT COUNT(*) FROM CODIGOS_001 WHERE TABELA = 'SEM_TABELA'")
                  .toInt(),
              0);
    // The connection and the counters stay usable.
    EXPECT_EQ(dm.ProximoERP("VZ_CHAVE", "COD", 5), "00001");
}

// Two threads each draw 40 keys and insert them; together they must yield exactly 00001 to 00080
// with no repeat and leave the counter at 81.
TEST_P(Counters, TwoWorkstationsNeverDrawTheSameKey)
{
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    constexpr int kPerStation = 40;
    // One INI file serves both threads; each still opens its own connections from it.
    const QString ini = vztest::newIniFile("VZ.ini", vztest::iniBanco(vztest::erpFixture(GetParam()).params));
    // A send batch expects the key after its previous draw and may advance the counter in its
    // lock's statement: one workstation in a batch, then both.
    for (const int emLote : {1, 2}) {
        SCOPED_TRACE(emLote);
        SetUp();
        counter(1, 5);
        // keys[i] and errors[i] are written only by thread i and read only after both joins.
        QStringList keys[2];
        QString errors[2];
        auto station = [&](int i) {
            try {
                TDMConfig dm; // each workstation has its own module and connections
                QString erro;
                if (!dm.ConectaBaseINI(ini, "E", erro)) throw vz::Exception("sem conexão");
                // With emLote 1 only station 0 works in a batch; with 2 both do.
                if (i < emLote) dm.IniciaCacheEnvio();
                for (int n = 0; n < kPerStation; ++n) {
                    const QString key = dm.ProximoERP("VZ_CHAVE", "COD", 5);
                    keys[i] << key;
                    // The order is written later, in the workstation's own transaction.
                    vz::TVZQuery q;
                    q.setDatabase(&dm.VZDtERP);
                    q.sql().add("INSERT INTO VZ_CHAVE_001 (COD) VALUES (:COD)");
                    q.paramByName("COD").setAsString(key);
                    q.ExecSQL();
                    // The used key is committed at once, so the other station's draws see it as
                    // taken.
                    dm.VZTransactionERP.CommitRetaining();
                }
            } catch (const vz::Exception& e) {
                // Errors are stored instead of rethrown: an exception leaving a std::thread's
                // function would call std::terminate.
                errors[i] = e.message();
            }
        };
        std::thread a(station, 0), b(station, 1);
        a.join();
        b.join();
        EXPECT_EQ(errors[0], "");
        EXPECT_EQ(errors[1], "");
        QSet<QString> all;
        for (const QStringList& k : keys)
            for (const QString& key : k) {
                // The set catches any key handed to both stations or twice to one.
                EXPECT_FALSE(all.contains(key)) << key.toStdString() << " drawn twice";
                all.insert(key);
            }
        EXPECT_EQ(all.size(), 2 * kPerStation);
        // QString("%1").arg(n, 5, 10, '0') pads n, e.g. 7 becomes "00007"; every number 1 to 80
        // must appear, so no key is skipped.
        for (int n = 1; n <= 2 * kPerStation; ++n)
            EXPECT_TRUE(all.contains(QString("%1").arg(n, 5, 10, QChar('0')))) << n;
        EXPECT_EQ(stored("PROXIMO").toInt(), 2 * kPerStation + 1);
    }
}

VZ_INSTANTIATE_SERVERS(Servers, Counters);

} // namespace

// Eight rounds, each from an empty counter, give the two creations more than one chance to
// collide; both must succeed and get 00001 and 00002 in either order.
TEST_P(Counters, TwoWorkstationsCreatingTheCounterAtOnceBothDraw)
{
    // Neither finds the counter and both create it: the one refused by the key goes on with the
    // other's row inside its unit of work (its failed insert undone alone).
    VZ_REQUIRE_DB(vztest::erpFixture(GetParam()));
    const QString ini = vztest::newIniFile("VZ.ini", vztest::iniBanco(vztest::erpFixture(GetParam()).params));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Removes the counter row so both stations find none and both try to create it.
        SetUp();
        std::atomic<int> prontas{0};
        QString keys[2];
        QString errors[2];
        auto station = [&](int i) {
            try {
                TDMConfig dm;
                QString erro;
                if (!dm.ConectaBaseINI(ini, "E", erro)) throw vz::Exception("sem conexão");
                // Each station counts itself ready after connecting and spins until the other is
                // too, so both draws start at nearly the same moment.
                ++prontas;
                while (prontas.load() < 2) std::this_thread::yield();
                keys[i] = dm.ProximoERP("VZ_CHAVE", "COD", 5);
            } catch (const vz::Exception& e) {
                errors[i] = e.message();
            }
        };
        std::thread a(station, 0), b(station, 1);
        a.join();
        b.join();
        EXPECT_EQ(errors[0], "");
        EXPECT_EQ(errors[1], "");
        // Comparing sets accepts either station getting either key, but not a duplicate or an
        // error.
        EXPECT_EQ(QSet<QString>({keys[0], keys[1]}), QSet<QString>({"00001", "00002"}));
    }
}
