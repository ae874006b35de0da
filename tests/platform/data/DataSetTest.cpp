/*
 * Checks that the dataset cursor behaves as the platform does: the order of its events, aborts
 * raised from before-events, the bof/eof/recNo flags, where insert and append put rows, required
 * and read-only refusals, bookmarks, copies and clones, calculated fields, and loading by
 * subclasses. EventLog hangs a recorder on every event hook, and take() hands back only what fired
 * since the previous call. The two local subclasses load rows the way a query does. Each one's
 * internalOpen rebuilds fieldDefs and calls createFieldsFromDefs, then fills rows with
 * appendLoadedRow or with loadingRow plus keepLoadedRow, and ends with finishLoading.
 */
#include "DataTestUtil.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::data;
using namespace vz::data::test;

namespace {

// Records every dataset event in order.
struct EventLog {
    QStringList entries;
    void attach(DataSet& ds)
    {
        // rec turns an event name into a handler that appends that name to entries. n is a string
        // literal, so the pointer stays valid. The handlers capture this, so the log must outlive
        // any event fired on ds.
        auto rec = [this](const char* n) { return [this, n](DataSet&) { entries << n; }; };
        ds.beforeInsert = rec("BeforeInsert");
        ds.afterInsert = rec("AfterInsert");
        ds.beforeEdit = rec("BeforeEdit");
        ds.afterEdit = rec("AfterEdit");
        ds.beforePost = rec("BeforePost");
        ds.afterPost = rec("AfterPost");
        ds.beforeCancel = rec("BeforeCancel");
        ds.afterCancel = rec("AfterCancel");
        ds.beforeDelete = rec("BeforeDelete");
        ds.afterDelete = rec("AfterDelete");
        ds.beforeScroll = rec("BeforeScroll");
        ds.afterScroll = rec("AfterScroll");
        ds.onNewRecord = rec("OnNewRecord");
    }
    // Returns the events logged since the last call and empties the list, so each step is compared
    // only with its own events.
    QStringList take()
    {
        QStringList out = entries;
        entries.clear();
        return out;
    }
};

// A dataset that loads its rows the way a query does.
class LoadingDataSet : public DataSet {
public:
    // Counts createField calls. The reopen test expects it to stay at 3, which shows the field
    // objects were not rebuilt.
    int created = 0;
    // A row may hold fewer values than there are fields; the test passes a two-value row and
    // expects the missing NOME to read as Null.
    std::vector<std::vector<Value>> source;

protected:
    std::unique_ptr<Field> createField(const FieldDef& def) override
    {
        ++created;
        return DataSet::createField(def);
    }
    void internalOpen() override
    {
        // Cleared first so that a second open starts from an empty list instead of adding the
        // three definitions again.
        fieldDefs().clear();
        fieldDefs().push_back(fieldDef("ID", FieldType::ftInteger));
        // PRECO is BCD with scale 4, so Value::decimal(123456, 4) reads back as 12.3456.
        FieldDef preco = fieldDef("PRECO", FieldType::ftBCD, 4);
        preco.precision = 18;
        preco.scale = 4;
        fieldDefs().push_back(preco);
        fieldDefs().push_back(fieldDef("NOME", FieldType::ftString, 10));
        createFieldsFromDefs();
        reserveRows(source.size());
        // Each source row is copied before it is handed over, so source stays intact for the
        // reopen later in the test.
        for (const auto& r : source) appendLoadedRow(std::vector<Value>(r));
        finishLoading();
    }
};

// Loads `rows` rows in place, as a query fetching from a server does, and leaves one row filled
// but not kept (a fetch past the last row).
class InPlaceDataSet : public DataSet {
public:
    // Number of rows the next open loads; the test changes it between close and open.
    int rows = 0;

protected:
    void internalOpen() override
    {
        fieldDefs().clear();
        fieldDefs().push_back(fieldDef("ID", FieldType::ftInteger));
        fieldDefs().push_back(fieldDef("NOME", FieldType::ftString, 30));
        fieldDefs().push_back(fieldDef("VALOR", FieldType::ftFloat));
        createFieldsFromDefs();
        for (int i = 0; i < rows; ++i) {
            // loadingRow gives the row being filled, indexed by field position. keepLoadedRow then
            // makes it a real row.
            Value* v = loadingRow();
            v[0] = Value(i);
            v[1] = Value(QStringLiteral("Nome %1").arg(i));
            v[2] = Value(i * 0.5);
            keepLoadedRow();
        }
        // This row is filled but never kept, so it must not count: recordCount stays 1000, and a
        // row appended later must not show this text.
        loadingRow()[1] = Value(QStringLiteral("não lido"));
        finishLoading();
    }
};

} // namespace

TEST(DataSet, EventsFireInThePlatformOrder)
{
    auto t = makePeople();
    // This row is added before the log is attached, so its events are not part of any step.
    addPerson(*t, 1, "Ana", Value(1.0), Value());
    EventLog log;
    log.attach(*t);
    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList expected;
    };
    // The steps run in order on the same dataset. append+post adds row 2, and edit+post renames it
    // "B". delete removes it, leaving only Ana, which edit+next renames "C".
    const std::vector<Step> steps = {
        {"append",
         [&] { t->append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"post",
         [&] {
             t->fieldByName("CODIGO")->setAsInteger(2);
             t->post();
         },
         {"BeforePost", "AfterPost"}},
        {"insert+cancel",
         [&] {
             t->insert();
             t->cancel();
         },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
          "AfterCancel"}},
        {"edit+post",
         [&] {
             t->edit();
             t->fieldByName("NOME")->setAsString("B");
             t->post();
         },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
        {"delete",
         [&] { t->deleteRecord(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"first", [&] { t->first(); }, {"BeforeScroll", "AfterScroll"}},
        // A pending change is posted before the cursor moves.
        {"edit+next",
         [&] {
             // There is only one row, so next ends at eof; the pending edit is still posted before
             // the scroll events.
             t->edit();
             t->fieldByName("NOME")->setAsString("C");
             t->next();
         },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(log.take(), s.expected) << s.what;
    }
    // Trace: one row at the start, plus one appended, minus one deleted, leaves one row, whose
    // NOME the last step set to "C".
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->fieldByName("NOME")->asString(), "C");
}

TEST(DataSet, BeforeInsertAbortLeavesTheDataSetBrowsing)
{
    auto t = makePeople();
    t->beforeInsert = [](DataSet& ds) {
        // Throws only when more than two rows exist, so the three addPerson calls below succeed
        // and only the fourth row, added by append, is aborted.
        if (ds.recordCount() > 2) throw EAbort();
    };
    for (int i = 1; i <= 3; ++i) addPerson(*t, i, "P", Value(), Value());
    EXPECT_THROW(t->append(), EAbort);
    // The aborted insert leaves no half-made row: the state is browse and the count is unchanged.
    EXPECT_EQ(t->state(), DataSetState::dsBrowse);
    EXPECT_EQ(t->recordCount(), 3);
    t->beforePost = [](DataSet& ds) {
        if (ds.fieldByName("NOME")->asString().isEmpty()) throw EDatabaseError("Nome obrigatório");
    };
    t->edit();
    // clear makes NOME Null, and asString then gives empty text, which trips the beforePost check.
    t->fieldByName("NOME")->clear();
    EXPECT_THROW(t->post(), EDatabaseError);
    EXPECT_EQ(t->state(), DataSetState::dsEdit); // the edit stays open
    // Cancel drops the cleared value and restores the stored "P".
    t->cancel();
    EXPECT_EQ(t->fieldByName("NOME")->asString(), "P");
}

TEST(DataSet, CursorFlagsFollowThePlatform)
{
    auto t = makePeople();
    // An empty dataset is at bof and eof at once, and it reports recNo -1.
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recNo(), -1);
    for (int i = 1; i <= 3; ++i) addPerson(*t, i, QString("P%1").arg(i), Value(), Value());
    t->first();
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    t->next();
    t->next();
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_FALSE(t->eof());
    // Moving past the last row sets eof, but recNo stays on row 3 (recNo counts from 1).
    t->next();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recNo(), 3);
    t->last();
    EXPECT_TRUE(t->eof());
    // From row 3 only two rows lie behind the cursor, so moveBy returns the -2 it actually moved
    // and leaves the cursor at bof.
    EXPECT_EQ(t->moveBy(-5), -2);
    EXPECT_TRUE(t->bof());
    t->setRecNo(2);
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 2);
    t->setRecNo(9); // out of range: stays
    EXPECT_EQ(t->recNo(), 2);
    // column walks from the first row and leaves the cursor at eof.
    EXPECT_EQ(column(*t, "NOME"), QStringList({"P1", "P2", "P3"}));
}

TEST(DataSet, DeleteLoopVisitsEveryRowOnce)
{
    auto t = makePeople();
    for (int i = 1; i <= 6; ++i) addPerson(*t, i, "P", Value(), Value());
    t->first();
    // deleteRecord leaves the cursor on the following row, so the loop calls next only when it
    // keeps a row. Rows 2, 4 and 6 go. Deleting 6, the last row, sets eof and ends the loop.
    while (!t->eof()) {
        if (t->fieldByName("CODIGO")->asInteger() % 2 == 0) t->deleteRecord();
        else t->next();
    }
    EXPECT_EQ(column(*t, "CODIGO"), QStringList({"1", "3", "5"}));
    t->last();
    // Deleting the last row sets eof and moves the cursor to the new last row, code 3.
    t->deleteRecord();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 3);
}

TEST(DataSet, CheckBrowseModeCancelsAnUntouchedInsertAndPostsAChangedOne)
{
    auto t = makePeople();
    // A value set in onNewRecord does not count as a change. checkBrowseMode therefore cancels
    // this insert, and the count stays 0.
    t->onNewRecord = [](DataSet& ds) { ds.fieldByName("IDSELECIONADO")->setAsString("N"); };
    t->append();
    t->checkBrowseMode();
    EXPECT_EQ(t->recordCount(), 0);
    t->append();
    // A value set by the caller marks the insert as changed, so checkBrowseMode posts it and keeps
    // the onNewRecord default.
    t->fieldByName("CODIGO")->setAsInteger(5);
    t->checkBrowseMode();
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->fieldByName("IDSELECIONADO")->asString(), "N");
    // Edit on an empty dataset inserts.
    t->emptyDataSet();
    t->edit();
    EXPECT_EQ(t->state(), DataSetState::dsInsert);
    t->cancel();
}

TEST(DataSet, InsertGoesBeforeTheCurrentRowAndAppendAtTheEnd)
{
    auto t = makePeople();
    // Trace: rows 1,2,3. An insert at row 2 gives 1,10,2,3 with the new row at recNo 2. An insert
    // at row 1 gives 11,1,10,2,3. append adds 12 at the end.
    for (int i = 1; i <= 3; ++i) addPerson(*t, i, "P", Value(), Value());
    t->setRecNo(2);
    t->insert();
    t->fieldByName("CODIGO")->setAsInteger(10);
    t->post();
    EXPECT_EQ(t->recNo(), 2);
    t->setRecNo(1);
    t->insert();
    t->fieldByName("CODIGO")->setAsInteger(11);
    t->post();
    t->append();
    t->fieldByName("CODIGO")->setAsInteger(12);
    t->post();
    EXPECT_EQ(column(*t, "CODIGO"), QStringList({"11", "1", "10", "2", "3", "12"}));
}

TEST(DataSet, RequiredFieldsAndReadOnlyDataSetsAreRefused)
{
    MemTable t("CDSReq");
    // The last argument marks CODIGO as required, so posting without it must fail with a message
    // that names the field.
    t.addFieldDef("CODIGO", FieldType::ftInteger, 0, true);
    t.addFieldDef("NOME", FieldType::ftString, 10);
    t.createDataSet();
    t.append();
    t.fieldByName("NOME")->setAsString("x");
    try {
        t.post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("CODIGO"));
    }
    t.cancel();
    // A read-only dataset refuses append; once closed, it refuses even navigation.
    t.setReadOnly(true);
    EXPECT_THROW(t.append(), EDatabaseError);
    t.close();
    EXPECT_THROW(t.first(), EDatabaseError);
}

TEST(DataSet, BookmarksStayWithTheirRows)
{
    auto t = makePeople();
    // VALOR is 10 - i, so ordering by VALOR reverses the rows. Row 4 (VALOR 6) then sits second,
    // after row 5 (VALOR 5).
    for (int i = 1; i <= 5; ++i) addPerson(*t, i, QString("P%1").arg(i), Value(double(10 - i)), Value());
    t->setRecNo(4);
    const Bookmark b = t->bookmark();
    t->setIndexFieldNames("VALOR");
    t->first();
    t->gotoBookmark(b);
    EXPECT_EQ(t->fieldByName("CODIGO")->asInteger(), 4);
    EXPECT_EQ(t->recNo(), 2);
    // Deleting the row makes its bookmark invalid, and gotoBookmark then throws instead of moving.
    t->deleteRecord();
    EXPECT_FALSE(t->bookmarkValid(b));
    EXPECT_THROW(t->gotoBookmark(b), EDatabaseError);
}

TEST(DataSet, LoadingHooksKeepValuesAsGiven)
{
    LoadingDataSet q;
    q.setName("QryPreco");
    // The second row gives PRECO as a float, not a decimal. Loading keeps it as given, which is
    // checked below.
    q.source = {{Value(1), Value::decimal(123456, 4), Value("Um")},
                {Value(2), Value(2.5)}, // short row: NOME Null
                {Value(3), Value(), Value("Três")}};
    q.open();
    // One createField call for each of the three definitions.
    EXPECT_EQ(q.created, 3);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName("PRECO")->value(), Value::decimal(123456, 4));
    EXPECT_DOUBLE_EQ(q.fieldByName("PRECO")->asFloat(), 12.3456);
    q.next();
    EXPECT_TRUE(q.fieldByName("NOME")->isNull());
    EXPECT_EQ(q.fieldByName("PRECO")->value(), Value(2.5));
    // Reopening with the same definitions keeps the field objects (and their events).
    Field* nome = q.fieldByName("NOME");
    q.close();
    q.open();
    // Same pointer after close and open, and created is still 3.
    EXPECT_EQ(q.fieldByName("NOME"), nome);
    EXPECT_EQ(q.created, 3);
}

TEST(DataSet, CopyFromTakesStructureAndTheSourceView)
{
    auto src = makePeople();
    for (int i = 1; i <= 4; ++i)
        addPerson(*src, i, QString("P%1").arg(i), Value(i * 1.5), Value(QDate(2024, 1, i)));
    src->fieldByName("VALOR")->setDisplayFormat("0.00");
    // The filter keeps codes 3 and 4. loadFrom copies only those visible rows, together with the
    // field's display format.
    src->setFilter("CODIGO > 2");
    src->setFiltered(true);
    MemTable copy("Copia");
    copy.loadFrom(*src);
    EXPECT_EQ(copy.recordCount(), 2);
    EXPECT_EQ(copy.fieldByName("VALOR")->displayFormat(), "0.00");
    EXPECT_EQ(column(copy, "DATA"), QStringList({"03/01/2024", "04/01/2024"}));
    // The copy owns its rows.
    copy.first();
    // Deleting in the copy leaves the source's two visible rows untouched.
    copy.deleteRecord();
    EXPECT_EQ(src->recordCount(), 2);
}

TEST(DataSet, CalculatedFieldsAreFilledOnPost)
{
    MemTable t("CDSCalc");
    t.addField(fieldDef("QTD", FieldType::ftInteger));
    t.addField(fieldDef("PRECO", FieldType::ftFloat));
    // TOTAL is calculated, so appendRecord supplies only QTD and PRECO. onCalcFields then fills
    // TOTAL with 3 * 2.5 = 7.5.
    t.addField(fieldDef("TOTAL", FieldType::ftFloat), FieldKind::fkCalculated);
    t.onCalcFields = [](DataSet& ds) {
        ds.fieldByName("TOTAL")->setAsFloat(ds.fieldByName("QTD")->asInteger() *
                                            ds.fieldByName("PRECO")->asFloat());
    };
    t.createDataSet();
    t.appendRecord({Value(3), Value(2.5)});
    EXPECT_DOUBLE_EQ(t.fieldByName("TOTAL")->asFloat(), 7.5);
    EXPECT_TRUE(t.fieldByName("TOTAL")->calculated());
}

TEST(DataSet, DeleteDuringAnEditDeletesTheStoredRow)
{
    auto t = makePeople();
    addPerson(*t, 1, "Ana", Value(), Value());
    addPerson(*t, 2, "Bia", Value(), Value());
    QString seen;
    // Records what the hook sees at delete time. The test expects the stored values, not the
    // pending edit.
    t->beforeDelete = [&](DataSet& ds) {
        seen = ds.fieldByName("CODIGO")->asString() + " " + ds.fieldByName("NOME")->asString();
    };
    t->first();
    t->edit();
    t->fieldByName("CODIGO")->setAsInteger(2); // an edited key must not reach the delete
    // The pending edit is dropped, the stored row 1 is deleted, and the state returns to browse.
    t->deleteRecord();
    EXPECT_EQ(seen, "1 Ana");
    EXPECT_EQ(t->state(), DataSetState::dsBrowse);
    EXPECT_EQ(column(*t, "NOME"), QStringList({"Bia"}));
}

TEST(DataSet, ManyRowsLoadedInPlaceKeepTheirValuesThroughEditsClonesAndReloads)
{
    // Enough rows for many value blocks and row chunks of the store.
    InPlaceDataSet t;
    t.rows = 1000;
    t.open();
    Field* id = t.fieldByName("ID");
    Field* nome = t.fieldByName("NOME");
    ASSERT_EQ(t.recordCount(), 1000);
    std::vector<Bookmark> marks;
    // The load numbers rows from 0, so recNo r holds ID r-1, "Nome r-1" and VALOR (r-1)*0.5. For
    // example, recNo 257 holds "Nome 256".
    for (int recNo : {1, 17, 257, 1000}) {
        t.setRecNo(recNo);
        EXPECT_EQ(nome->asString(), QStringLiteral("Nome %1").arg(recNo - 1));
        EXPECT_DOUBLE_EQ(t.fieldByName("VALOR")->asFloat(), (recNo - 1) * 0.5);
        marks.push_back(t.bookmark());
    }
    // The row filled but not kept is not a row; a row appended now has only its own values.
    t.append();
    // Only ID is set, so NOME must read Null rather than the text left in the unkept loading row.
    id->setValue(Value(5000));
    t.post();
    EXPECT_EQ(t.recordCount(), 1001);
    EXPECT_TRUE(nome->isNull());
    // Edits replace stored texts; deletes leave the other rows where they were.
    t.gotoBookmark(marks[2]);
    t.edit();
    nome->setValue(Value(QStringLiteral("Alterado")));
    // oldValue still gives the stored text until post.
    EXPECT_EQ(nome->oldValue(), Value(QStringLiteral("Nome 256")));
    t.post();
    t.gotoBookmark(marks[1]);
    // Row 17 goes. The bookmarks of rows 257 and 1000 must still reach their own rows.
    t.deleteRecord();
    EXPECT_FALSE(t.bookmarkValid(marks[1]));
    EXPECT_EQ(t.valueAt(marks[2], nome->index()), Value(QStringLiteral("Alterado")));
    EXPECT_EQ(t.textAt(marks[3], nome->index()), QStringLiteral("Nome 999"));
    // Order, locate and a clone over the same rows.
    t.setIndexFieldNames("ID:D");
    t.first();
    EXPECT_EQ(id->asInteger(), 5000);
    // locate moves the cursor to the matching row, which the load gave ID 500.
    EXPECT_TRUE(t.locate("NOME", Value(QStringLiteral("Nome 500"))));
    EXPECT_EQ(id->asInteger(), 500);
    MemTable clone;
    // The clone reaches the same rows: 1001 loaded and appended, minus the deleted one, is 1000.
    // Its last row is ID 5000, though t shows that row first, so the clone does not follow t's
    // descending order here. Deleting in the clone removes the row from t as well.
    clone.cloneCursor(t, true);
    EXPECT_EQ(clone.recordCount(), 1000);
    clone.last();
    EXPECT_EQ(clone.fieldByName("ID")->asInteger(), 5000);
    clone.deleteRecord();
    EXPECT_EQ(t.recordCount(), 999);
    // A copy owns its values; emptying and reopening start over.
    MemTable copy;
    copy.loadFrom(t);
    // Emptying t empties the clone too and invalidates old bookmarks; the copy made just before
    // keeps its own 999 rows.
    t.emptyDataSet();
    EXPECT_EQ(clone.recordCount(), 0);
    EXPECT_FALSE(t.bookmarkValid(marks[0]));
    EXPECT_EQ(copy.recordCount(), 999);
    copy.first();
    // The copy follows t's descending view. With 5000 deleted, its first row is ID 999.
    EXPECT_EQ(copy.fieldByName("NOME")->asString(), QStringLiteral("Nome 999"));
    t.close();
    t.rows = 3;
    // Reopening with three rows keeps both the descending order and the field objects, so the
    // earlier nome pointer reads ID 2's name.
    t.open();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(nome->asString(), QStringLiteral("Nome 2")); // the order is kept: ID descending
}
