// Byte keys of the text order: their bytewise order is the order of collateCompare.
#include "platform/data/Collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace vz::data;

namespace {

int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string keyOf(const QString& s, bool caseInsensitive)
{
    std::string k;
    appendCollationKey(s, caseInsensitive, k);
    return k;
}

} // namespace

// Letters with and without accents and case, letters outside the table (Cyrillic, CJK, a full-width
// letter, one whose lower case lies outside the table), ASCII punctuation and control characters,
// Latin-1 symbols, digits of another script, a full-width comma (its weight falls between letters),
// a lone combining mark and a surrogate pair. Keys alone and two keys one after the other (a sort
// on two fields) must compare as collateCompare does.
TEST(Collation, KeysCompareAsCollateCompare)
{
    const QString alphabet =
        QString::fromUtf8("aAbBzZçÇéÉèõÕøØßæÆǅ 0179-'.~\u00A0×\u0663\u0416\u4E2D\uFF0C\uFF21\u023A"
                          "\u0301😀") +
        QChar(0x01) + QChar(0x7F);
    std::mt19937 rng(11);
    auto randomText = [&] {
        QString s;
        const int n = int(rng() % 6);
        for (int i = 0; i < n; ++i) s += alphabet[int(rng() % alphabet.size())];
        return s;
    };
    std::vector<QString> texts = {QString(),
                                  QStringLiteral("3"),
                                  QString(QChar(0x0663)),
                                  QStringLiteral("SP"),
                                  QStringLiteral("Sp"),
                                  QString::fromUtf8("São")};
    for (int i = 0; i < 300; ++i) texts.push_back(randomText());
    for (const bool ci : {false, true}) {
        std::vector<std::string> keys;
        for (const QString& s : texts) {
            keys.push_back(keyOf(s, ci));
            ASSERT_FALSE(keys.back().empty());
            EXPECT_NE(keys.back()[0], '\0') << s.toStdString(); // 0 is left for Null
            EXPECT_LE(keys.back().size(), collationKeyBound(s.size())) << s.toStdString();
        }
        for (std::size_t a = 0; a < texts.size(); ++a)
            for (std::size_t b = 0; b < texts.size(); ++b) {
                const int expected = sign(collateCompare(texts[a], texts[b], ci));
                ASSERT_EQ(sign(keys[a].compare(keys[b])), expected)
                    << texts[a].toStdString() << " | " << texts[b].toStdString() << " ci " << ci;
                // Followed by a second field: the first decides unless equal.
                const std::size_t c = (a * 7 + b) % texts.size(), d = (a + b * 5) % texts.size();
                const int second = expected != 0 ? expected : sign(collateCompare(texts[c], texts[d], ci));
                ASSERT_EQ(sign((keys[a] + keys[c]).compare(keys[b] + keys[d])), second)
                    << texts[a].toStdString() << "+" << texts[c].toStdString() << " | "
                    << texts[b].toStdString() << "+" << texts[d].toStdString() << " ci " << ci;
            }
    }
}
