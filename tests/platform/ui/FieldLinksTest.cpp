/*
 * Tests for the links that tie a Qt widget to one field of a MemTable. Each link shows the field
 * of the current record and follows the table as it scrolls, cancels, closes or turns read-only.
 * It writes what the user types or clicks back to the field, putting the table into edit, or into
 * insert when the table is empty. Bad input is reported through FieldLink's errorOccurred signal.
 * makeHeader and makeCompanies build the tables the tests share, and each test starts on the first
 * record.
 */
#include "platform/ui/FieldLinks.h"
#include "platform/data/MemTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::data;
using namespace vz::ui;

namespace {

// The configuration header of the wizard's step screens.
std::unique_ptr<MemTable> makeHeader()
{
    // Seven fields: integer, string of 10, date, two one-letter flags, company key and float.
    auto t = std::make_unique<MemTable>("VZQCadConfig");
    t->addFieldDef("CONF_CODIGO", FieldType::ftInteger);
    t->addFieldDef("CONF_DESCRICAO", FieldType::ftString, 10);
    t->addFieldDef("CONF_DTVALIDADE", FieldType::ftDate);
    t->addFieldDef("CONF_IDCONVERTE", FieldType::ftString, 1);
    t->addFieldDef("CONF_IDTPITEM", FieldType::ftString, 1);
    t->addFieldDef("CONF_EMPPAT", FieldType::ftString, 4);
    t->addFieldDef("CONF_VLRMINIMO", FieldType::ftFloat);
    t->createDataSet();
    t->appendRecord({Value(1), Value("Verão"), Value(QDate(2024, 12, 31)), Value("S"), Value("P"),
                     Value("_001"), Value(10.0)});
    // Value() is null, so the second record has no date and no minimum value.
    t->appendRecord({Value(2), Value("Inverno"), Value(), Value("N"), Value("M"), Value("_002"), Value()});
    // Links start on the first record.
    t->first();
    return t;
}

std::unique_ptr<MemTable> makeCompanies()
{
    // The EMP_PAT keys match the CONF_EMPPAT values of the header, so the combo can find each
    // record's company.
    auto t = std::make_unique<MemTable>("VZQEmpresas");
    t->addFieldDef("EMP_PAT", FieldType::ftString, 4);
    t->addFieldDef("EMP_NOME", FieldType::ftString, 80);
    t->createDataSet();
    t->appendRecord({Value("_001"), Value("Matriz")});
    t->appendRecord({Value("_002"), Value("Filial Sul")});
    return t;
}

} // namespace

TEST(LineEditLink, TypingEditsAndThePostWritesTheText)
{
    auto t = makeHeader();
    QLineEdit edit;
    LineEditLink link(&edit, t.get(), "CONF_DESCRICAO");
    EXPECT_EQ(edit.text(), QString::fromUtf8("Verão"));
    // The edit's maximum length comes from the field's size of 10.
    EXPECT_EQ(edit.maxLength(), 10);

    edit.selectAll();
    QTest::keyClicks(&edit, "Outono");
    EXPECT_EQ(t->state(), DataSetState::dsEdit); // typing puts it in edit
    // Typing puts the table into edit, but the field keeps its stored value until a post or
    // editingFinished writes the text.
    EXPECT_EQ(t->fieldByName("CONF_DESCRICAO")->asString(), QString::fromUtf8("Verão")); // pending
    t->post(); // the post takes the text
    EXPECT_EQ(t->fieldByName("CONF_DESCRICAO")->asString(), "Outono");

    t->next();
    EXPECT_EQ(edit.text(), "Inverno");
    edit.selectAll();
    QTest::keyClicks(&edit, "Primavera");
    QTest::keyClick(&edit, Qt::Key_Return); // editingFinished writes
    EXPECT_EQ(t->fieldByName("CONF_DESCRICAO")->asString(), "Primavera");
    t->cancel();
    // Cancel makes the edit show the stored value again.
    EXPECT_EQ(edit.text(), "Inverno"); // cancel shows the stored value

    t->fieldByName("CONF_DESCRICAO")->setReadOnly(true);
    // refresh re-reads the field, which picks up the read-only flag.
    link.refresh();
    EXPECT_TRUE(edit.isReadOnly());
    t->close();
    // On a closed table the edit is empty and stays read-only.
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(edit.isReadOnly());
}

TEST(LineEditLink, BadTextIsReportedAndStopsThePost)
{
    auto t = makeHeader();
    QLineEdit edit;
    LineEditLink link(&edit, t.get(), "CONF_VLRMINIMO");
    QSignalSpy errors(&link, &FieldLink::errorOccurred);
    EXPECT_EQ(edit.text(), "10");
    edit.selectAll();
    QTest::keyClicks(&edit, "dez");
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(errors.count(), 1);
    // The error message quotes the text the user typed.
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("'dez'"));
    EXPECT_EQ(edit.text(), "dez"); // kept for the user to correct
    // The pending text is still not a number, so post throws and the table stays in edit.
    EXPECT_THROW(t->post(), EConvertError);
    EXPECT_EQ(t->state(), DataSetState::dsEdit);
    edit.selectAll();
    // A decimal comma is accepted: "12,5" is stored as 12.5.
    QTest::keyClicks(&edit, "12,5");
    t->post();
    EXPECT_DOUBLE_EQ(t->fieldByName("CONF_VLRMINIMO")->asFloat(), 12.5);
}

TEST(LineEditLink, TypingIntoAnEmptyTableInsertsUnlessRefused)
{
    MemTable t("CDSFaixas");
    t.addFieldDef("QTDMINIMA", FieldType::ftInteger);
    t.createDataSet();
    QLineEdit edit;
    LineEditLink link(&edit, &t, "QTDMINIMA");
    // Typing into an empty table starts an insert instead of an edit.
    QTest::keyClicks(&edit, "15");
    EXPECT_EQ(t.state(), DataSetState::dsInsert);
    EXPECT_EQ(edit.text(), "15");
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("QTDMINIMA")->asInteger(), 15);

    t.emptyDataSet();
    // beforeInsert throwing EAbort refuses the insert: the table stays in browse, the typed text
    // is dropped and no error is emitted.
    t.beforeInsert = [](DataSet&) { throw EAbort(); };
    QSignalSpy errors(&link, &FieldLink::errorOccurred);
    QTest::keyClicks(&edit, "7");
    EXPECT_EQ(t.state(), DataSetState::dsBrowse);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(errors.count(), 0); // a silent abort
}

TEST(DateEditLink, ShowsAndWritesDatesAndNull)
{
    auto t = makeHeader();
    QDateEdit edit;
    DateEditLink link(&edit, t.get(), "CONF_DTVALIDADE");
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.date(), QDate(2024, 12, 31));
    EXPECT_EQ(edit.text(), "31/12/2024");
    t->next();
    // A null date shows as blank text.
    EXPECT_EQ(edit.text().trimmed(), ""); // Null
    t->prior();
    edit.setFocus();
    edit.setSelectedSection(QDateTimeEdit::DaySection);
    // A date is written as soon as its section changes, without waiting for a post.
    QTest::keyClicks(&edit, "15");
    EXPECT_EQ(t->state(), DataSetState::dsEdit);
    EXPECT_EQ(t->fieldByName("CONF_DTVALIDADE")->asDate(), QDate(2024, 12, 15));
    // The edit's minimum date stands for the empty date, and setting it makes the field null.
    edit.setDate(edit.minimumDate()); // the empty date clears the field
    EXPECT_TRUE(t->fieldByName("CONF_DTVALIDADE")->isNull());
    t->cancel();
    EXPECT_EQ(edit.date(), QDate(2024, 12, 31));
}

TEST(CheckBoxLink, StoresSAndN)
{
    auto t = makeHeader();
    QCheckBox box("Converte Itens");
    CheckBoxLink link(&box, t.get(), "CONF_IDCONVERTE");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // "S" shows as checked; unchecking stores "N" and checking again stores "S".
    EXPECT_TRUE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(t->state(), DataSetState::dsEdit);
    EXPECT_EQ(t->fieldByName("CONF_IDCONVERTE")->asString(), "N");
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(t->fieldByName("CONF_IDCONVERTE")->asString(), "S");
    t->fieldByName("CONF_IDCONVERTE")->setAsString("X"); // anything but "S" shows unchecked
    EXPECT_FALSE(box.isChecked());
    t->cancel();
    t->next();
    EXPECT_FALSE(box.isChecked());
    // With the table read-only, refresh disables the box.
    t->setReadOnly(true);
    link.refresh();
    EXPECT_FALSE(box.isEnabled());
}

TEST(RadioGroupLink, StoresTheValueOfTheChosenButton)
{
    auto t = makeHeader();
    QGroupBox group("Tipo do Item");
    auto* layout = new QVBoxLayout(&group);
    QButtonGroup buttons;
    auto* produto = new QRadioButton("Produto");
    auto* material = new QRadioButton("Material");
    layout->addWidget(produto);
    layout->addWidget(material);
    buttons.addButton(produto, 0);
    buttons.addButton(material, 1);
    // The list maps button ids to values: id 0 stores "P" and id 1 stores "M".
    RadioGroupLink link(&group, &buttons, t.get(), "CONF_IDTPITEM", {"P", "M"});
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    EXPECT_TRUE(produto->isChecked());
    QTest::mouseClick(material, Qt::LeftButton);
    EXPECT_EQ(t->fieldByName("CONF_IDTPITEM")->asString(), "M");
    t->post();
    t->next();
    EXPECT_TRUE(material->isChecked());
    t->edit();
    // A null value leaves both buttons unchecked.
    t->fieldByName("CONF_IDTPITEM")->clear();
    EXPECT_FALSE(produto->isChecked());
    EXPECT_FALSE(material->isChecked());
}

TEST(LookupComboLink, ListsTheListDataSetAndStoresTheKey)
{
    auto t = makeHeader();
    auto companies = makeCompanies();
    QComboBox combo;
    // The arguments are the combo, the table, its key field, the list table, the list's key field
    // and the field it shows.
    LookupComboLink link(&combo, t.get(), "CONF_EMPPAT", companies.get(), "EMP_PAT", "EMP_NOME");
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), "Matriz");
    // Down selects the next company, and its key is written into the edited record.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(t->state(), DataSetState::dsEdit);
    EXPECT_EQ(t->fieldByName("CONF_EMPPAT")->asString(), "_002");
    t->post();
    // Appending to the list refills the combo, and the current item is kept by its key "_002".
    companies->appendRecord({Value("_003"), Value("Filial Norte")});
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), "Filial Sul");
    t->edit();
    t->fieldByName("CONF_EMPPAT")->setAsString("_009"); // not in the list
    // A key that is not in the list leaves no item selected.
    EXPECT_EQ(combo.currentIndex(), -1);
    t->cancel();
    companies->close();
    // Closing the list table empties the combo.
    EXPECT_EQ(combo.count(), 0);
}

// A currency edit takes back the text it shows ("1.500,00"); a refusal names the field by the
// label the user reads beside the edit.
TEST(LineEditLink, NumbersAsShownAndRefusalsNamedByTheLabel)
{
    MemTable t("VZQCadConfig");
    t.addFieldDef("CONF_VLRMINIMO", FieldType::ftCurrency);
    t.createDataSet();
    t.appendRecord({Value(1500.0)});
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* label = new QLabel(QString::fromUtf8("Valor &Mínimo:"), &form);
    auto* edit = new QLineEdit(&form);
    // The buddy label names the field in errors; its '&' and trailing colon are dropped.
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    LineEditLink link(edit, &t, "CONF_VLRMINIMO");
    QSignalSpy errors(&link, &FieldLink::errorOccurred);
    // A currency field shows with the symbol, a dot for thousands and two decimals.
    EXPECT_EQ(edit->text(), "R$ 1.500,00");

    // Plain, with the symbol, and with no decimals are all accepted; "2.500" is read as 2500
    // because the dot groups thousands.
    for (const char* typed : {"1.500,00", "R$ 2.000,50", "2.500"}) {
        SCOPED_TRACE(typed);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(errors.count(), 0);
    }
    t.post();
    EXPECT_DOUBLE_EQ(t.fieldByName("CONF_VLRMINIMO")->asFloat(), 2500);

    edit->selectAll();
    // "1.50,0" groups only two digits after the dot, so it is refused.
    QTest::keyClicks(edit, "1.50,0");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              QString::fromUtf8("'1.50,0' não é um valor numérico válido para o campo 'Valor Mínimo'"));
    t.cancel();
}
