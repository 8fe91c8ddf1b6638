/*
 * Checks the field-definition helpers. ParseMezodefs turns pipe-separated lines (name, caption,
 * kind, length, choices, flags) into Tmezodef records, and MezodefKey names a definition by its
 * index. PipedValue reads one value out of a "name=value|" text, and BuildDefText writes that same
 * text from a definition list and its values. MezodefAppliesToKind reads a movement kind's text of
 * the same shape to decide whether a definition applies to that kind.
 */
#include "tickets/deffields.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

TEST(Mezodef, ReadsTheSixParts)
{
    // Six lines give five definitions. The fourth line has an empty name and yields none, so every
    // later line lands one index lower. The last two lines have fewer than the full set of parts
    // and still parse.
    const QList<Tmezodef> defs = ParseMezodefs({
        QStringLiteral("Fajta|Búza fajta|lista|20|||"),
        QStringLiteral("minoseg|Minőség|v|0|I. osztály,II. osztály,\"III\"||"),
        QStringLiteral("fehérje|Fehérje %|szabad|6||xNx|"),
        QStringLiteral("|Névtelen|V|10|a,b||"),
        QStringLiteral("szallitolevelszam|Szállítólevél|L|30"),
        QStringLiteral("megjegyzes2"),
    });
    ASSERT_EQ(defs.size(), 5);

    // Names are lower-cased, so "Fajta" becomes "fajta". The kind word "lista" gives a code list.
    EXPECT_EQ(defs[0].name, QStringLiteral("fajta"));
    EXPECT_EQ(defs[0].caption, QStringLiteral("Búza fajta"));
    EXPECT_EQ(defs[0].kind, MezodefKind::CodeList);
    EXPECT_EQ(defs[0].maxLength, 20);
    // The sixth part is empty here, so this definition is not numeric. In the third line the sixth
    // part is "xNx", and that definition is numeric, so the N need not be the whole part.
    EXPECT_FALSE(defs[0].numeric());

    EXPECT_EQ(defs[1].kind, MezodefKind::Choice);
    // Choices are split at commas, and quotes inside them are kept as written.
    EXPECT_EQ(defs[1].choices, (QStringList{QStringLiteral("I. osztály"), QStringLiteral("II. osztály"),
                                            QStringLiteral("\"III\"")}));

    EXPECT_EQ(defs[2].name, QStringLiteral("fehérje"));
    EXPECT_EQ(defs[2].kind, MezodefKind::FreeText);
    EXPECT_TRUE(defs[2].numeric());

    EXPECT_EQ(defs[3].name, QStringLiteral("szallitole")); // cut to 10 characters
    EXPECT_EQ(defs[3].maxLength, 30);
    // "megjegyzes2" has eleven characters and loses the last one. A line holding only a name still
    // gives a definition, with an empty caption.
    EXPECT_EQ(defs[4].name, QStringLiteral("megjegyzes"));
    EXPECT_TRUE(defs[4].caption.isEmpty());
}

TEST(Mezodef, KeysHaveTwoDigits)
{
    // The index is padded to two digits after "def", so 7 gives "def07".
    EXPECT_EQ(MezodefKey(0), QStringLiteral("def00"));
    EXPECT_EQ(MezodefKey(7), QStringLiteral("def07"));
    EXPECT_EQ(MezodefKey(12), QStringLiteral("def12"));
}

struct PipedCase
{
    const char* text;
    const char* name;
    const char* expected;
};

class PipedValueTable : public ::testing::TestWithParam<PipedCase>
{
};

TEST_P(PipedValueTable, Value)
{
    const PipedCase& c = GetParam();
    EXPECT_EQ(PipedValue(QString::fromUtf8(c.text), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
}

// The name is matched case-insensitively and as a whole, so "ab=1" does not answer "a". The value
// runs to the next pipe and may itself hold '=', the first of two equal names wins, an entry
// without '=' is passed over, and the last entry needs no closing pipe.
INSTANTIATE_TEST_SUITE_P(Values, PipedValueTable,
                         ::testing::Values(PipedCase{"a=1|b=2|", "b", "2"},
                                           PipedCase{"a=1|b=2|", "B", "2"},
                                           PipedCase{"a=1|b=2|", "c", ""},
                                           PipedCase{"a=|b=2|", "a", ""},
                                           PipedCase{"a=x=y|", "a", "x=y"},
                                           PipedCase{"a=1|a=2|", "a", "1"},
                                           PipedCase{"ab=1|a=2|", "a", "2"},
                                           PipedCase{"", "a", ""},
                                           PipedCase{"noeq|a=3", "a", "3"}));

TEST(Mezodef, DefTextAndMovementKindSwitches)
{
    const QList<Tmezodef> defs =
        ParseMezodefs({QStringLiteral("fajta|Fajta|L|20||"), QStringLiteral("suly|Súly||10||N")});
    // Values follow the definitions' order, a missing value writes an empty one, and every entry
    // ends with a pipe. A pipe inside a value becomes a space, so "a|b" cannot split the text into
    // extra entries.
    EXPECT_EQ(BuildDefText(defs, {QStringLiteral("Mv Kolo")}), QStringLiteral("fajta=Mv Kolo|suly=|"));
    EXPECT_EQ(BuildDefText(defs, {QStringLiteral("a|b"), QStringLiteral("1")}), QStringLiteral("fajta=a b|suly=1|"));

    const QString kindDef = QStringLiteral("fajta=1|suly=0|");
    // The definition's own name is looked up in the kind's text: "1" makes it apply and "0" does
    // not. With an empty text, suly does not apply either.
    EXPECT_TRUE(MezodefAppliesToKind(defs[0], kindDef));
    EXPECT_FALSE(MezodefAppliesToKind(defs[1], kindDef));
    EXPECT_FALSE(MezodefAppliesToKind(defs[1], QString()));
}

} // namespace
