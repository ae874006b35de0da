/*
 * Checks how fields convert text and values under pt-BR rules. This covers parsing per type,
 * refusals that throw EConvertError and leave the value unchanged, exact decimals, time and date
 * values, display and edit formats, the text hooks, validation order, write permissions, and field
 * lookup. It also covers setFieldTextAs, whose error message uses a label given by the caller.
 * makeTyped builds one field per type and leaves the table inserting, since writes need an edit
 * state.
 */
#include "DataTestUtil.h"

#include "platform/data/FieldText.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::data;
using namespace vz::data::test;

namespace {

// Ends with append so every field can be written at once; in browse state setAsString throws.
std::unique_ptr<MemTable> makeTyped()
{
    auto t = std::make_unique<MemTable>("CDSTipos");
    // Size 5, so longer text is cut: "abcdefgh" is stored as "abcde".
    t->addFieldDef("TXT", FieldType::ftString, 5);
    t->addFieldDef("INT", FieldType::ftInteger);
    t->addFieldDef("SMALL", FieldType::ftSmallint);
    t->addFieldDef("FLT", FieldType::ftFloat);
    t->addFieldDef("BCD", FieldType::ftBCD, 4);
    t->addFieldDef("DT", FieldType::ftDate);
    t->addFieldDef("TM", FieldType::ftTime);
    t->addFieldDef("DTT", FieldType::ftDateTime);
    t->addFieldDef("BOOL", FieldType::ftBoolean);
    t->addFieldDef("CUR", FieldType::ftCurrency);
    t->createDataSet();
    t->append();
    return t;
}

} // namespace

TEST(Field, SetAsStringConvertsWithThePtBrRules)
{
    auto t = makeTyped();
    struct Case {
        const char* field;
        const char* text;
        const char* asString;
        ValueType type;
    };
    const Case cases[] = {
        {"TXT", "abcdefgh", "abcde", ValueType::String}, // cut to Size
        {"INT", " 42 ", "42", ValueType::Integer},
        {"INT", "", "", ValueType::Null}, // empty clears
        {"FLT", "1,5", "1,5", ValueType::Float},
        {"BCD", "-12,3456", "-12,3456", ValueType::Decimal}, // exact
        {"DT", "05/03/2024", "05/03/2024", ValueType::Date},
        {"DTT", "05/03/2024 10:20:30", "05/03/2024 10:20:30", ValueType::DateTime},
        {"TM", "10:20", "10:20:00", ValueType::Time},
        {"BOOL", "t", "True", ValueType::Boolean},
        {"BOOL", "FALSE", "False", ValueType::Boolean},
    };
    for (const Case& c : cases) {
        Field* f = t->fieldByName(c.field);
        f->setAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(f->asString(), QString::fromUtf8(c.asString)) << c.field << " " << c.text;
        EXPECT_EQ(f->value().type(), c.type) << c.field << " " << c.text;
    }
    struct Bad {
        const char* field;
        const char* text;
    };
    // Comma is the decimal separator, so "1,5" is not an integer and "1.5" is not a float. 40000
    // lies above the largest 16-bit signed integer, 32767, which SMALL refuses.
    const Bad bad[] = {{"INT", "12a"},       {"INT", "1,5"},       {"FLT", "1.5"},  {"FLT", "abc"},
                       {"DT", "31/02/2024"}, {"DT", "2024-03-05"}, {"BOOL", "sim"}, {"SMALL", "40000"}};
    for (const Bad& b : bad) {
        Field* f = t->fieldByName(b.field);
        const Value before = f->value();
        EXPECT_THROW(f->setAsString(QString::fromUtf8(b.text)), EConvertError) << b.field << " " << b.text;
        // A refused text leaves the previous value in place.
        EXPECT_EQ(f->value(), before) << b.field;
    }
    try {
        t->fieldByName("INT")->setAsString("12a");
    } catch (const EConvertError& e) {
        // The message quotes the refused text and names the field.
        EXPECT_TRUE(e.message().contains("'12a'"));
        EXPECT_TRUE(e.message().contains("INT"));
    }
}

TEST(Field, FloatFieldsKeepExactDecimalsAndTimeFieldsKeepTheirDate)
{
    auto t = makeTyped();
    Field* flt = t->fieldByName("FLT");
    // Eighteen digits with scale 4 stay exact on a float field: 123456789012345678 with scale 4 is
    // 12345678901234.5678.
    flt->setValue(Value::decimal(123456789012345678LL, 4));
    EXPECT_EQ(flt->value(), Value::decimal(123456789012345678LL, 4));
    EXPECT_DOUBLE_EQ(flt->asFloat(), 12345678901234.5678);
    t->fieldByName("BCD")->setAsInteger(7);
    // An integer written to a BCD field becomes a decimal with scale 0.
    EXPECT_EQ(t->fieldByName("BCD")->value(), Value::decimal(7, 0));

    Field* tm = t->fieldByName("TM");
    // A time field given a date-time keeps the date part and shows it; given a plain time, it
    // shows only the time.
    tm->setValue(Value(QDateTime(QDate(2024, 3, 5), QTime(8, 30), Qt::UTC)));
    EXPECT_EQ(tm->asString(), "05/03/2024 08:30:00");
    EXPECT_EQ(tm->displayText(), "05/03/2024 08:30:00");
    tm->setValue(Value(QTime(8, 30)));
    EXPECT_EQ(tm->displayText(), "08:30:00");

    // A date field drops the time of day.
    t->fieldByName("DT")->setValue(Value(QDateTime(QDate(2024, 3, 5), QTime(23, 59), Qt::UTC)));
    EXPECT_EQ(t->fieldByName("DT")->value(), Value(QDate(2024, 3, 5)));
}

TEST(Field, DisplayAndEditTextUseFormatsAndOnGetText)
{
    auto t = makeTyped();
    Field* flt = t->fieldByName("FLT");
    flt->setAsFloat(1234.5);
    // Output uses the comma for decimals and the dot for thousands, as "#,##0.00" gives
    // "1.234,50".
    EXPECT_EQ(flt->displayText(), "1234,5");
    flt->setDisplayFormat("#,##0.00");
    EXPECT_EQ(flt->displayText(), "1.234,50");
    EXPECT_EQ(flt->text(), "1.234,50"); // edit text falls back to the display format
    flt->setEditFormat("0.00");
    EXPECT_EQ(flt->text(), "1234,50");
    Field* cur = t->fieldByName("CUR");
    cur->setAsFloat(-1234.5);
    EXPECT_EQ(cur->displayText(), "-R$ 1.234,50");
    // Currency display adds "R$" after the sign, while the edit text leaves the symbol out.
    EXPECT_EQ(cur->text(), "-1.234,50");
    Field* dt = t->fieldByName("DT");
    dt->setValue(Value(QDate(2024, 3, 5)));
    dt->setDisplayFormat("dd/mm/yy");
    EXPECT_EQ(dt->displayText(), "05/03/24");
    // Unlike the float, the date's edit text does not fall back to its display format.
    EXPECT_EQ(dt->text(), "05/03/2024");
    EXPECT_EQ(t->fieldByName("INT")->displayText(), ""); // Null shows nothing

    Field* txt = t->fieldByName("TXT");
    txt->setAsString("3");
    // display is true for displayText and false for text, so only the shown text gets the "Op "
    // prefix.
    txt->onGetText = [](Field& f, QString& text, bool display) {
        text = (display ? "Op " : "") + f.asString();
    };
    // setText goes through onSetText, which here keeps only the last character.
    txt->onSetText = [](Field& f, const QString& text) { f.setAsString(text.right(1)); };
    EXPECT_EQ(txt->displayText(), "Op 3");
    EXPECT_EQ(txt->text(), "3");
    txt->setText("Op 7");
    EXPECT_EQ(txt->asString(), "7");
}

TEST(Field, ValidateSeesTheNewValueAndMayRefuseIt)
{
    auto t = makePeople();
    addPerson(*t, 1, "Ana", Value(10.0), Value());
    Field* valor = t->fieldByName("VALOR");
    QStringList log;
    // Validation runs before the value is stored. oldValue is the value before the edit, 10, in
    // both calls. A throw stops the write and skips onChange, which is why the log has no "change
    // -1".
    valor->onValidate = [&](Field& f) {
        log << "validate " + f.asString() + " old " + f.oldValue().toString();
        if (f.asFloat() < 0) throw EDatabaseError("Valor negativo");
    };
    valor->onChange = [&](Field& f) { log << "change " + f.asString(); };
    t->edit();
    valor->setAsFloat(20);
    EXPECT_THROW(valor->setAsFloat(-1), EDatabaseError);
    EXPECT_DOUBLE_EQ(valor->asFloat(), 20);
    t->post();
    EXPECT_EQ(log, QStringList({"validate 20 old 10", "change 20", "validate -1 old 10"}));
    EXPECT_DOUBLE_EQ(valor->asFloat(), 20);
}

TEST(Field, WritesNeedEditStateAndAWritableField)
{
    auto t = makePeople();
    addPerson(*t, 1, "Ana", Value(10.0), Value());
    // Writing in browse state is refused; a read-only field is refused even during an edit.
    EXPECT_THROW(t->fieldByName("NOME")->setAsString("x"), EDatabaseError);
    t->fieldByName("NOME")->setReadOnly(true);
    t->edit();
    EXPECT_THROW(t->fieldByName("NOME")->setAsString("x"), EDatabaseError);
    t->cancel();
    try {
        // Looking up an unknown name throws instead of returning null, with a message naming the
        // field and the dataset.
        t->fieldByName("NADA");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("'NADA'"));
        EXPECT_TRUE(e.message().contains("CDSPessoas"));
        EXPECT_TRUE(e.message().contains("não encontrado"));
    }
    EXPECT_EQ(t->findField("nome"), t->fieldByName("NOME")); // names ignore case
}

// A number is taken back the way the field shows it; a refusal names the field as the caller says
// the user sees it.
TEST(Field, NumbersAreTakenAsShownAndRefusalsUseTheLabelGiven)
{
    auto t = makeTyped();
    Field* cur = t->fieldByName("CUR");
    cur->setAsFloat(1500);
    EXPECT_EQ(cur->text(), "1.500,00");
    const struct {
        const char* field;
        const char* text;
        const char* asString;
    } cases[] = {
        {"CUR", "1.500,00", "1500"},  {"CUR", "R$ 2.750,5", "2750,5"}, {"FLT", "12.345,678", "12345,678"},
        {"BCD", "1.234,5", "1234,5"}, {"INT", "1.500", "1500"},        {"FLT", "-1.000", "-1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Field* f = t->fieldByName(c.field);
        f->setAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(f->asString(), QString::fromUtf8(c.asString));
        // setFieldTextAs must parse the same texts to the same values as setAsString.
        setFieldTextAs(*f, QString::fromUtf8(c.text), QStringLiteral("Rótulo"));
        EXPECT_EQ(f->asString(), QString::fromUtf8(c.asString));
    }
    // Its own display text goes back in unchanged.
    cur->setAsFloat(1234567.8);
    // The field's own display text, with symbol and grouping, parses back to the same number.
    cur->setAsString(cur->displayText());
    EXPECT_DOUBLE_EQ(cur->asFloat(), 1234567.8);

    // Refused: a group of two digits, two commas, "1.5" (a dot between one digit and another is
    // not a thousands group), and a repeated symbol. The message uses the label given, not the
    // field name.
    for (const char* bad : {"1.50,0", "1,500,00", "1.5", "R$ R$ 1"}) {
        SCOPED_TRACE(bad);
        const Value before = cur->value();
        try {
            setFieldTextAs(*cur, QString::fromUtf8(bad), QString::fromUtf8("Preço"));
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(),
                      QString::fromUtf8("'%1' não é um valor numérico válido para o campo 'Preço'").arg(bad));
        }
        EXPECT_EQ(cur->value(), before);
    }
    EXPECT_THROW(t->fieldByName("INT")->setAsString("1.500,5"), EConvertError);
}
