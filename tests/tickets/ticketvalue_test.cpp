/*
 * Tests the conversion of a ticket field name, or a chain of "function@argument" calls, into text
 * for the shared sample ticket. They also cover writing and reading a ticket as separator-joined
 * key=value items, the sample number, the printf-like FormatText and GeneralNumberText. Most
 * checks are parameterised tables of a name or format and its expected text, so a case is added by
 * adding a row. The value tables share a fixture with one setting and three definable fields. The
 * remaining tests use a default environment with no settings or database.
 */
#include "tickets/ticketvalue.h"

#include "core/params.h"
#include "core/siteoptions.h"
#include "common/textformat.h"
#include "support/ticketfixture.h"

#include <gtest/gtest.h>

using namespace zorb;
using namespace tickettest;

namespace {

struct ValueCase
{
    const char* name;
    const char* expected;
};

class TicketValueTable : public ::testing::TestWithParam<ValueCase>
{
protected:
    void SetUp() override
    {
        params.setOption(QStringLiteral("export.mappa"), QStringLiteral("c:\\export"));
        env.params = &params;
        // Three definable fields. The ticket's definable text stores "szallitolevelszam" under its
        // first ten characters, "szallitole", which is what the getfree case relies on.
        env.fields = ParseMezodefs({QStringLiteral("fajta|Fajta|L|20||"),
                                    QStringLiteral("szallitolevelszam|Szállítólevél||20||"),
                                    QStringLiteral("suly|Súly||10||N")});
    }
    ParamStore params;
    TicketEnv env;
};

TEST_P(TicketValueTable, Value)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(TicketValue(env, SampleTicket(), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
        << c.name;
}

// Net 24560 is gross 39560 minus tare 15000. Clean weight 23949 is 24560 - 491 - 120. Times print
// as "yyyy.MM.dd hh:mm:ss", except "printidokjel", which uses dashes.
INSTANTIATE_TEST_SUITE_P(
    Fields, TicketValueTable,
    ::testing::Values(ValueCase{"mjegyid", "K1-24/0012"}, ValueCase{"flag", "C"},
                      ValueCase{"frsz", "ABC-123"}, ValueCase{"cikknev", "Búza"},
                      ValueCase{"mnemnev", "Eladás"}, ValueCase{"partnernev", "Kovács Kft."},
                      ValueCase{"fuvarnev", "Gyors Fuvar"}, ValueCase{"mnemtipus", "K"},
                      ValueCase{"megj", "első rakomány"}, ValueCase{"szallidc", "SZ-2024/5"},
                      ValueCase{"pre", "K1"}, ValueCase{"cikk", "3"}, ValueCase{"mnem", "2"},
                      ValueCase{"partnerid", "7"}, ValueCase{"fuvarid", "8"}, ValueCase{"db", "40"},
                      ValueCase{"btto", "39560"}, ValueCase{"tara", "15000"}, ValueCase{"levonas", "0"},
                      ValueCase{"netto", "24560"}, ValueCase{"elorosta", "0"}, ValueCase{"rosta", "491"},
                      ValueCase{"vizelvonas", "120"}, ValueCase{"tiszta", "23949"},
                      ValueCase{"levok", "1"}, ValueCase{"szaritalg", "1"}, ValueCase{"viz", "14.5"},
                      ValueCase{"szemet", "2"}, ValueCase{"crido", "2024.03.05 07:08:09"},
                      ValueCase{"bttoido", "2024.03.05 07:10:00"}, ValueCase{"taraido", "2024.03.05 08:01:02"},
                      ValueCase{"printido", "2024.03.05 08:05:30"}, ValueCase{"szallido", "2024.03.06 09:00:00"},
                      ValueCase{"printidokjel", "2024-03-05 08:05:30"},
                      ValueCase{"def", "fajta=Mv Kolo|szallitole=SZ-77|suly=24560|"},
                      // a name that is no field stands for itself; field names are exact
                      ValueCase{"Szállító", "Szállító"}, ValueCase{"NETTO", "NETTO"},
                      ValueCase{"merlegid", "merlegid"}, ValueCase{"", ""}));

// "tonna" divides by 1000 (24560 gives 24.56, 15000 gives 15). "irany" maps K to KI and B (either
// case) to BE, anything else to X. "float" accepts a decimal comma and turns empty into 0. An
// unknown function yields its argument's value. In "irany@irany@mnemtipus" the inner call gives
// KI, which the outer call maps to X.
INSTANTIATE_TEST_SUITE_P(
    Functions, TicketValueTable,
    ::testing::Values(ValueCase{"tonna@netto", "24.56"}, ValueCase{"tonna@btto", "39.56"},
                      ValueCase{"tonna@tara", "15"}, ValueCase{"irany@mnemtipus", "KI"},
                      ValueCase{"irany@b", "BE"}, ValueCase{"irany@x", "X"}, ValueCase{"irany@", "X"},
                      ValueCase{"float@viz", "14.5"}, ValueCase{"float@12,75", "12.75"},
                      ValueCase{"float@", "0"}, ValueCase{"par@export.mappa", "c:\\export"},
                      ValueCase{"par@nincs.ilyen", ""}, ValueCase{"getfree@fajta", "Mv Kolo"},
                      ValueCase{"getfree@FAJTA", "Mv Kolo"}, ValueCase{"getfree@nincs", ""},
                      // a definable field name longer than 10 characters: its first 10 count
                      ValueCase{"getfree@szallitolevelszam", "SZ-77"},
                      ValueCase{"okoilstat@D", "S"}, ValueCase{"okoilstat@flag", ""},
                      ValueCase{"ismeretlen@netto", "24560"},
                      // calls nest: the rest after the first "@" is evaluated again
                      ValueCase{"tonna@getfree@suly", "24.56"}, ValueCase{"irany@irany@mnemtipus", "X"},
                      ValueCase{"float@tonna@netto", "24.56"}));

// A ticket with flag D reports S, matching the direct "okoilstat@D" case; the sample's flag C
// gives empty.
TEST(TicketValue, FlagOfAVoidedTicketForTheStockSystem)
{
    Tmerlegjegy t = SampleTicket();
    t.flag = QStringLiteral("D");
    EXPECT_EQ(TicketValue(TicketEnv(), t, QStringLiteral("okoilstat@flag")), QStringLiteral("S"));
}

// A default ticket has no times set, and both time formats then give empty text rather than a
// placeholder date.
TEST(TicketValue, UnsetTimesAreEmpty)
{
    Tmerlegjegy t;
    EXPECT_EQ(TicketValue(TicketEnv(), t, QStringLiteral("printido")), QString());
    EXPECT_EQ(TicketValue(TicketEnv(), t, QStringLiteral("printidokjel")), QString());
}

// With no database in the environment, "getfreemegj" has nothing to look up and returns empty.
TEST(TicketValue, CodeListFunctionsWithoutADatabaseAreEmpty)
{
    EXPECT_EQ(TicketValue(TicketEnv(), SampleTicket(), QStringLiteral("getfreemegj@fajta")), QString());
}

// Only these names are written, in this fixed order. Weights, times and ids such as "mjegyid" are
// left out.
TEST(TicketKeyValues, WritesTheFixedNamesInOrder)
{
    const QString text = TicketToKeyValues(TicketEnv(), SampleTicket(), QStringLiteral("\t"));
    EXPECT_EQ(text, QStringLiteral("frsz=ABC-123\tmnem=2\tcikk=3\tpartnerid=7\tfuvarid=8\tdb=40\tszemet=2\t"
                                   "viz=14.5\tmegj=első rakomány\tdef=fajta=Mv Kolo|szallitole=SZ-77|suly=24560|\t"
                                   "cikknev=Búza\tmnemnev=Eladás\tmnemtipus=K\tpartnernev=Kovács Kft.\t"
                                   "fuvarnev=Gyors Fuvar\tpre=K1\tlevok=1\tszaritalg=1"));
}

// A separator inside a value is replaced by a space on writing, so the item stays whole. Impurity
// 2.125 comes back exactly. "levok" is written but not read, so it stays 0, and "pre" stays empty.
TEST(TicketKeyValues, ReadsBackWhatItWrote)
{
    Tmerlegjegy t = SampleTicket();
    t.megj = QStringLiteral("tab\there"); // a separator inside a value must not split the item
    t.szemet = 2.125;
    const QString text = TicketToKeyValues(TicketEnv(), t, QStringLiteral("\t"));
    Tmerlegjegy back;
    TicketFromKeyValues(TicketEnv(), back, text, QStringLiteral("\t"));
    EXPECT_EQ(back.frsz, t.frsz);
    EXPECT_EQ(back.mnem, t.mnem);
    EXPECT_EQ(back.cikk, t.cikk);
    EXPECT_EQ(back.partner, t.partner);
    EXPECT_EQ(back.fuvar, t.fuvar);
    EXPECT_EQ(back.db, t.db);
    EXPECT_DOUBLE_EQ(back.szemet, 2.125);
    EXPECT_DOUBLE_EQ(back.viz, t.viz);
    EXPECT_EQ(back.megj, QStringLiteral("tab here"));
    EXPECT_EQ(back.def, t.def);
    EXPECT_EQ(back.levok, 0); // not read back
    EXPECT_TRUE(back.pre.isEmpty());
}

// Empty text leaves the ticket untouched. Keys match in any case, "1 200 db" reads as 1200, "13,5"
// as 13.5 and an empty value as 0. An unknown key and an item without "=" are ignored, so "megj"
// keeps its old value.
TEST(TicketKeyValues, LenientReadingAndEmptyText)
{
    Tmerlegjegy t = SampleTicket();
    TicketFromKeyValues(TicketEnv(), t, QString(), QStringLiteral("\t"));
    EXPECT_EQ(t.frsz, SampleTicket().frsz);

    TicketFromKeyValues(TicketEnv(), t,
                        QStringLiteral("DB=1 200 db;viz=13,5;szemet=;FRSZ=XYZ-999;ismeretlen=1;megj"),
                        QStringLiteral(";"));
    EXPECT_EQ(t.db, 1200);
    EXPECT_DOUBLE_EQ(t.viz, 13.5);
    EXPECT_DOUBLE_EQ(t.szemet, 0);
    EXPECT_EQ(t.frsz, QStringLiteral("XYZ-999"));
    EXPECT_EQ(t.megj, SampleTicket().megj);
}

struct SampleCase
{
    const char* setting; // nullptr: not set
    int id;
    const char* letter;
    const char* expected;
};

class SampleNumberTable : public ::testing::TestWithParam<SampleCase>
{
};

// The "prt.mintaszam" setting holds a format and, after "|", the movement types that get a number.
// ReadSiteOptions turns it into the options SampleNumber reads.
TEST_P(SampleNumberTable, Text)
{
    const SampleCase& c = GetParam();
    ParamStore params;
    if (c.setting)
        params.setOption(QStringLiteral("prt.mintaszam"), QString::fromUtf8(c.setting));
    TicketEnv env;
    env.options = ReadSiteOptions(params);
    EXPECT_EQ(SampleNumber(env, c.id, QString::fromUtf8(c.letter)), QString::fromUtf8(c.expected));
}

// A number is made only when the letter is in the list, the id is nonzero and the setting is
// present and nonempty. "%.6d" pads 42 to "000042".
INSTANTIATE_TEST_SUITE_P(Samples, SampleNumberTable,
                         ::testing::Values(SampleCase{"M%d|B", 1234, "B", "M1234"},
                                           SampleCase{"M%d|BK", 1234, "K", "M1234"},
                                           SampleCase{"M%.6d|B", 42, "B", "M000042"},
                                           SampleCase{"M%d|B", 1234, "K", ""},
                                           SampleCase{"M%d|B", 0, "B", ""},
                                           SampleCase{"M%d|B", 1234, "", ""},
                                           SampleCase{"", 1234, "B", ""},
                                           SampleCase{nullptr, 1234, "B", ""}));

struct FormatCase
{
    const char* format;
    QVariantList args;
    const char* expected;
};

class FormatTable : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTable, Text)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

// "%n" groups thousands with a space, and "%.0n" turns -2500.5 into "-2 500". "%1:s" picks an
// argument by index, and a following plain "%s" continues from the next index, giving "b a b".
// "%x" is uppercase hex. A missing argument prints as empty for "%s" and 0 for "%d". A non-numeric
// "%d" argument keeps its leading digits. A lone or unknown "%" sequence stays as written.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTable,
    ::testing::Values(FormatCase{"%.0n %s", {1234567, QStringLiteral("zsák")}, "1 234 567 zsák"},
                      FormatCase{"%.0n kg", {-2500.5}, "-2 500 kg"},
                      FormatCase{"%.2n", {1234.5}, "1 234.50"},
                      FormatCase{"%.2d/%.4d", {24, 12}, "24/0012"},
                      FormatCase{"%d%%", {15}, "15%"},
                      FormatCase{"[%5s|%-5s]", {QStringLiteral("ab"), QStringLiteral("cd")}, "[   ab|cd   ]"},
                      FormatCase{"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
                      FormatCase{"%.3f", {2.5}, "2.500"},
                      FormatCase{"%x", {255}, "FF"},
                      FormatCase{"%d %s", {QStringLiteral("12x")}, "12 "},
                      FormatCase{"%s and %d", {7}, "7 and 0"},
                      FormatCase{"100% sure %", {}, "100% sure %"},
                      FormatCase{"%q %s", {QStringLiteral("x")}, "%q x"}));

TEST(GeneralNumber, FifteenDigitsNoTrailingZeros)
{
    EXPECT_EQ(GeneralNumberText(24.56), QStringLiteral("24.56"));
    EXPECT_EQ(GeneralNumberText(2.0), QStringLiteral("2"));
    EXPECT_EQ(GeneralNumberText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(GeneralNumberText(-0.5), QStringLiteral("-0.5"));
    EXPECT_EQ(GeneralNumberText(0.0), QStringLiteral("0"));
}

} // namespace
