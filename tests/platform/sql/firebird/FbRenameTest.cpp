// Statements kept across a schema change made by another attachment: after another attachment
// swaps the names of two columns and commits, a kept statement executed again in a later
// transaction gives and takes values under the names the server gives them now, as a statement
// prepared afresh does.
#include "FbTestSupport.h"

#include <map>

using namespace fbtest;

namespace {

using Named = std::map<QString, Value>;

// The first row of `st`, executed now, by column name.
Named firstRow(vz::sql::Statement& st)
{
    st.execute();
    Named out;
    Row row;
    if (st.fetch(row))
        for (std::size_t i = 0; i < row.size(); ++i) out[st.columns()[i].name] = row[i];
    st.closeCursor();
    return out;
}

} // namespace

class FbKeptStatements : public FbFixture {
protected:
    void SetUp() override
    {
        FbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ddl("CREATE TABLE TROCA (ID INTEGER, PRECO INTEGER, QTD INTEGER)");
        run("INSERT INTO TROCA VALUES (1, 100, 7)");
        db->commit();
    }
    // Another attachment swaps the names of PRECO and QTD and commits.
    void swapNames()
    {
        auto outra = connectAgain();
        outra->executeImmediate("ALTER TABLE TROCA ALTER COLUMN PRECO TO TMP");
        outra->executeImmediate("ALTER TABLE TROCA ALTER COLUMN QTD TO PRECO");
        outra->executeImmediate("ALTER TABLE TROCA ALTER COLUMN TMP TO QTD");
        outra->commit();
    }
    // Ends the transaction of `db` the way `how` names.
    void endTransaction(const std::string& how)
    {
        if (how == "commit") db->commit();
        else if (how == "rollback") db->rollback();
        else if (how == "commit retaining") db->commitRetaining();
        else db->rollbackRetaining();
    }
};
FB_INSTANTIATE(FbKeptStatements);

TEST_P(FbKeptStatements, ReadsGiveValuesUnderTheNamesTheServerGivesNow)
{
    const Named before{{"ID", Value(1)}, {"PRECO", Value(100)}, {"QTD", Value(7)}};
    const Named after{{"ID", Value(1)}, {"PRECO", Value(7)}, {"QTD", Value(100)}};
    // Kept through every round: prepared again after the first change, then after each one.
    auto star = db->prepare("SELECT * FROM TROCA");
    auto list = db->prepare("SELECT ID, PRECO, QTD FROM TROCA");
    auto one = db->prepare("SELECT PRECO FROM TROCA WHERE QTD = ?");
    bool swapped = false;
    for (const std::string how : {"commit", "rollback", "commit retaining", "rollback retaining", "commit"}) {
        SCOPED_TRACE(how);
        one->setParam(0, Value(swapped ? 100 : 7));
        EXPECT_EQ(firstRow(*star), swapped ? after : before);
        EXPECT_EQ(firstRow(*list), swapped ? after : before);
        EXPECT_EQ(firstRow(*one), (Named{{"PRECO", Value(swapped ? 7 : 100)}}));
        db->commitRetaining(); // a later transaction without a change: nothing differs
        EXPECT_EQ(firstRow(*star), swapped ? after : before);
        // Between the kept statements' transaction and their next one, the names swap.
        swapNames();
        swapped = !swapped;
        endTransaction(how);
        const Named now = swapped ? after : before;
        EXPECT_EQ(firstRow(*db->prepare("SELECT * FROM TROCA")), now);
        EXPECT_EQ(firstRow(*star), now);
        EXPECT_EQ(star->columns().at(1).name, swapped ? "QTD" : "PRECO");
        EXPECT_EQ(firstRow(*list), now);
        EXPECT_EQ(list->columns().at(1).name, "PRECO");
        // The parameter value given before the change serves the statement prepared again.
        EXPECT_EQ(firstRow(*one), Named{}); // no row has QTD = the old quantity any more
        one->setParam(0, Value(swapped ? 100 : 7));
        EXPECT_EQ(firstRow(*one), (Named{{"PRECO", Value(swapped ? 7 : 100)}}));
        db->commit();
    }
}

TEST_P(FbKeptStatements, WritesGoToTheColumnsTheServerNamesNow)
{
    auto ins = db->prepare("INSERT INTO TROCA (ID, PRECO, QTD) VALUES (?, ?, ?)");
    auto upd = db->prepare("UPDATE TROCA SET PRECO = ? WHERE ID = ?");
    auto ret = db->prepare("UPDATE TROCA SET QTD = QTD + 1 WHERE ID = ? RETURNING PRECO, QTD");
    for (auto* st : {ins.get(), upd.get()}) st->setParam(0, Value(0));
    ins->setParam(0, Value(2));
    ins->setParam(1, Value(200));
    ins->setParam(2, Value(20));
    ins->execute();
    upd->setParam(0, Value(101));
    upd->setParam(1, Value(1));
    upd->execute();
    ret->setParam(0, Value(1));
    EXPECT_EQ(firstRow(*ret), (Named{{"PRECO", Value(101)}, {"QTD", Value(8)}}));
    db->commit();
    swapNames();
    // Row 1 is now PRECO 8, QTD 101; row 2 PRECO 20, QTD 200.
    ins->setParam(0, Value(3));
    ins->setParam(1, Value(300));
    ins->setParam(2, Value(30));
    ins->execute();
    upd->setParam(0, Value(9));
    upd->setParam(1, Value(2));
    upd->execute();
    EXPECT_EQ(upd->rowsAffected(), 1);
    EXPECT_EQ(firstRow(*ret), (Named{{"PRECO", Value(8)}, {"QTD", Value(102)}}));
    db->commit();
    const auto rows = run("SELECT ID, PRECO, QTD FROM TROCA ORDER BY ID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Row{Value(1), Value(8), Value(102)}));
    EXPECT_EQ(rows[1], (Row{Value(2), Value(9), Value(200)}));
    EXPECT_EQ(rows[2], (Row{Value(3), Value(300), Value(30)}));
}
