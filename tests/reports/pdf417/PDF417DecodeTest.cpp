// Symbols read back by an independent decoder: the decoded bytes must be the encoded bytes.
#include "reports/pdf417/PDF417Encoder.h"

#include "PDF417TestUtil.h"

#include <gtest/gtest.h>

using namespace vz::pdf417;
using pdf417test::decode;
using pdf417test::symbolImage;

namespace {

// The 128 byte values 0x80 to 0xFF in order.
QByteArray allHighBytes()
{
    QByteArray b;
    for (int i = 0x80; i <= 0xFF; ++i) b.append(static_cast<char>(i));
    return b;
}

// All 256 byte values, NUL included.
QByteArray everyByte()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(static_cast<char>(i));
    return b;
}

// Encodes, draws the symbol with rows three modules high and decodes it. The bytes must match, and
// so must the error level the encoder chose.
void expectRoundTrip(const QByteArray& input, const EncodeParams& p = {})
{
    const Symbol s = encode(input, p);
    ASSERT_EQ(s.error, eeOk);
    const auto d = decode(symbolImage(s), 3); // rows three modules high
    ASSERT_TRUE(d.ok) << s.columns << " columns x " << s.rows << " rows, level " << s.errorLevel;
    EXPECT_EQ(d.bytes.toHex(' '), input.toHex(' '));
    EXPECT_EQ(d.ecLevel, QString::number(s.errorLevel));
}

} // namespace

TEST(PDF417Decode, InputsOfEveryCompaction)
{
    struct Case {
        const char* name;
        QByteArray input;
    };
    // The digit cases sit on both sides of the 13-digit threshold. Below it, digits stay in text
    // compaction; from 13 on they switch to numeric. The 100-digit case crosses the 44-digit
    // numeric groups.
    const Case cases[] = {
        {"default text", "PDF417 BARCODE"},
        {"one letter", "A"},
        {"sentence", "Pedido 4711 do cliente Casa Nova Ltda, entregar ate 15/03."},
        {"every printable ASCII",
         [] {
             QByteArray b;
             for (int c = 32; c < 127; ++c) b.append(static_cast<char>(c));
             return b;
         }()},
        {"punctuation runs", "a;<>@[\\]_`~!\"|(){}?' b ;; C :: d -- E"},
        {"tabs and line breaks", "Linha 1\r\nLinha 2\tcoluna\nLF\rCR"},
        {"case changes", "aBcDeF GHij KLMnop qRSTuv wxyZ"},
        {"digits only", "12345678901234567890123456789"},
        {"12 digits stay text", "ABC123456789012DEF"},
        {"13 digits", "ABC1234567890123DEF"},
        {"digits across 44-digit groups", QByteArray("0123456789").repeated(10)},
        {"leading zeros", "000000000000000000000000001"},
        {"Windows-1252 text", "A\xE7\xE3o, caf\xE9, p\xE3o e cora\xE7\xF5\x65s \x80 100,00"},
        {"bytes 0x80-0xFF", allHighBytes()},
        {"every byte value", everyByte()},
        {"six bytes", "\x81\x82\x83\x84\x85\x86"},
        {"lone bytes inside text", "Jos\xE9 da Silva, S\xE3o Paulo; caf\xE9 (\xBD) ABC\x80"
                                   "DEF ab\x80"
                                   "cd ;\x80; 1\x80"
                                   "2 \x80"},
        {"mixed modes", QByteArray("Nota ") + "\x01\x02\x03" + "12345678901234567890" + "fim \xFF\xFE texto" +
                            "9876543210987" + "\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRoundTrip(c.input);
    }
}

TEST(PDF417Decode, GeneratedMixturesOfCharacterClasses)
{
    // Strings drawn from every class the compaction distinguishes, so that sub-mode latches and
    // shifts, byte shifts, byte and numeric segments follow each other in many orders.
    const char* classes[] = {
        "ABCXYZ", "abcxyz",  "0123456789",
        "&#+%=^", ",:-.$/*", ";<>@[\\]_`~!\"|(){}?'",
        " ",      "\r\n\t",  "\x80\xA9\xE7\xE3\xFF\x01\x00",
    };
    // A fixed seed makes the 150 strings the same on every run. The shift drops the low bits,
    // whose periods are short in this generator.
    quint32 seed = 12345;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<quint32>(n));
    };
    for (int k = 0; k < 150; ++k) {
        QByteArray s;
        const int pieces = 1 + rnd(12);
        for (int p = 0; p < pieces; ++p) {
            const char* cls = classes[rnd(9)];
            // The last class ends with a NUL byte that qstrlen would stop at, so its length of 7
            // is given explicitly.
            const int clsLen = cls == classes[8] ? 7 : static_cast<int>(qstrlen(cls));
            int len = 1 + rnd(6);
            // About one time in three, a digit run is stretched to 10 to 49 digits, long enough to
            // reach numeric compaction.
            if (cls == classes[2] && rnd(3) == 0) len = 10 + rnd(40); // long digit runs now and then
            for (int i = 0; i < len; ++i) s.append(cls[rnd(clsLen)]);
        }
        SCOPED_TRACE(s.toHex(' ').toStdString());
        expectRoundTrip(s);
    }
}

TEST(PDF417Decode, EveryErrorCorrectionLevel)
{
    // "A" takes 2 data codewords; each rectangle leaves room for exactly one level.
    struct Case {
        int columns, rows, level;
    };
    const Case cases[] = {{1, 4, 0},  {1, 6, 1},  {1, 10, 2}, {1, 18, 3}, {2, 17, 4},
                          {3, 22, 5}, {5, 26, 6}, {6, 43, 7}, {10, 52, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EncodeParams p;
        // With auto level off and level 0 as the floor, the rectangle alone fixes the level. For
        // example, 1 x 4 = 4 cells minus 2 data codewords leaves 2 error codewords, which is level
        // 0; 1 x 6 leaves 4, which is level 1.
        p.autoErrorLevel = false;
        p.errorLevel = 0;
        p.shape = Shape::FixedRectangle;
        p.columns = c.columns;
        p.rows = c.rows;
        const Symbol s = encode("A", p);
        ASSERT_EQ(s.error, eeOk);
        EXPECT_EQ(s.errorLevel, c.level);
        EXPECT_EQ(s.columns, c.columns);
        EXPECT_EQ(s.rows, c.rows);
        expectRoundTrip("A", p);
    }
}

TEST(PDF417Decode, ColumnSettings)
{
    const QByteArray text = "Representante 0042 - pedido 2024/1187 - 37 itens - total R$ 12.345,67";
    // A fixed column count from 1 to 30 must be kept exactly. Fixed row counts are checked only by
    // the round trip.
    for (int columns : {1, 2, 4, 7, 12, 20, 30}) {
        SCOPED_TRACE(columns);
        EncodeParams p;
        p.shape = Shape::FixedColumns;
        p.columns = columns;
        const Symbol s = encode(text, p);
        ASSERT_EQ(s.error, eeOk);
        EXPECT_EQ(s.columns, columns);
        expectRoundTrip(text, p);
    }
    for (int rows : {3, 10, 40}) {
        SCOPED_TRACE(rows);
        EncodeParams p;
        p.shape = Shape::FixedRows;
        p.rows = rows;
        expectRoundTrip(text, p);
    }
}

TEST(PDF417Decode, LargestSymbols)
{
    QByteArray bytes;
    // 1108 bytes, all at or above 0x80, force byte compaction. This is the largest byte input that
    // still fits.
    for (int i = 0; i < 1108; ++i) bytes.append(static_cast<char>(0x80 + (i * 7) % 128));
    expectRoundTrip(bytes);
    // 2710 digits, the largest numeric input; then 1850 capitals, the largest text input.
    expectRoundTrip(QByteArray("1234567890").repeated(271));
    expectRoundTrip(QByteArray(1850, 'Z'));
}
