/*
 * Tests the text helpers from common/text.h by their outputs. These cover quoted field splitting,
 * #decimal and $hex code unescaping, lenient integer and decimal parsing, trimming a character,
 * padding, and converting bars and line breaks. They also cover date formatting with the program's
 * format letters, comment-line detection, half-to-even rounding and thousands grouping.
 */
#include "common/text.h"

#include <gtest/gtest.h>

using namespace zorb;

// One GetField case: the field number n counts from 1, a negative n counts from the end, and 0
// gives an empty result.
struct FieldCase
{
    int n;
    char sep;
    const char* text;
    const char* expected;
};

class GetFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(GetFieldTest, SplitsLikeTheIniAndListTexts)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(GetField(c.n, QLatin1Char(c.sep), QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
}

// A field past either end gives an empty text rather than an error, for example n = 4 or n = -4 on
// three fields.
INSTANTIATE_TEST_SUITE_P(Cases, GetFieldTest,
    ::testing::Values(
        FieldCase{1, ',', "a,b,c", "a"},
        FieldCase{3, ',', "a,b,c", "c"},
        FieldCase{4, ',', "a,b,c", ""},           // missing field
        FieldCase{2, ',', "a,,c", ""},            // empty field between two separators
        FieldCase{0, ',', "a,b,c", ""},
        FieldCase{-1, ',', "a,b,c", "c"},         // from the end
        FieldCase{-3, ',', "a,b,c", "a"},
        FieldCase{-4, ',', "a,b,c", ""},
        FieldCase{2, ',', "x,\"b,c\",d", "b,c"},  // quotes protect the separator and go away
        FieldCase{3, ',', "x,\"b,c\",d", "d"},
        FieldCase{1, ',', "\"say \"\"hi\"\"\",z", "say \"hi\""}, // doubled quote inside quotes
        FieldCase{2, '|', "K1|2024|12", "2024"},
        FieldCase{1, '.', "top.15", "top"},
        FieldCase{2, '.', "top.15", "15"},
        FieldCase{1, ',', "", ""}));

// A # code is read as decimal and a $ code as hexadecimal; each becomes one character.
TEST(UnescapeCodes, DecimalAndHexCodes)
{
    EXPECT_EQ(UnescapeCodes(QStringLiteral("#013#010")), QStringLiteral("\r\n"));
    EXPECT_EQ(UnescapeCodes(QStringLiteral("$02W$03")), QString(QChar(2)) + QLatin1Char('W') + QChar(3));
    // Only the code is replaced: #032 is decimal 32, a space, and the text around it is kept.
    EXPECT_EQ(UnescapeCodes(QStringLiteral("L,0,0,#032")), QStringLiteral("L,0,0, "));
    // Codes above 127 are code page 1250 characters: 0xF5 is ő, #150 the en dash.
    EXPECT_EQ(UnescapeCodes(QStringLiteral("$F5#150")), QStringLiteral("ő–"));
    // Not a code: stays as written.
    EXPECT_EQ(UnescapeCodes(QStringLiteral("#12x $G1 #")), QStringLiteral("#12x $G1 #"));
}

// Only digits and the minus sign are kept before parsing: "1.234" becomes "1234", "p800" becomes
// "800", and "1-2" stays "1-2", which is no integer, so the result is 0.
TEST(IntFromDigits, KeepsDigitsAndMinus)
{
    EXPECT_EQ(IntFromDigits(QStringLiteral("1.234")), 1234);
    EXPECT_EQ(IntFromDigits(QStringLiteral("  -15 kg")), -15);
    EXPECT_EQ(IntFromDigits(QStringLiteral("p800")), 800);
    EXPECT_EQ(IntFromDigits(QString()), 0);
    EXPECT_EQ(IntFromDigits(QStringLiteral("-")), 0);
    EXPECT_EQ(IntFromDigits(QStringLiteral("abc")), 0);
    EXPECT_EQ(IntFromDigits(QStringLiteral("1-2")), 0); // no integer: 0 instead of a failure
}

// Comma and dot are both accepted as the decimal separator and other characters are dropped, so "
// -0,25 %" gives -0.25; a text holding both separators gives 0.
TEST(FloatFromText, BothDecimalSeparators)
{
    EXPECT_DOUBLE_EQ(FloatFromText(QStringLiteral("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(FloatFromText(QStringLiteral("12.5")), 12.5);
    EXPECT_DOUBLE_EQ(FloatFromText(QStringLiteral(" -0,25 %")), -0.25);
    EXPECT_DOUBLE_EQ(FloatFromText(QString()), 0.0);
    EXPECT_DOUBLE_EQ(FloatFromText(QStringLiteral("1.234,5")), 0.0); // two separators: unreadable
}

// On "00120400", Everywhere drops all zeros ("124"), Left only the leading "00", Right only the
// trailing "00", and BothEnds both runs ("1204"); an all-zero text becomes empty.
TEST(RemoveChar, EveryMode)
{
    const QString s = QStringLiteral("00120400");
    EXPECT_EQ(RemoveChar(s, QLatin1Char('0'), RemoveMode::Everywhere), QStringLiteral("124"));
    EXPECT_EQ(RemoveChar(s, QLatin1Char('0'), RemoveMode::BothEnds), QStringLiteral("1204"));
    EXPECT_EQ(RemoveChar(s, QLatin1Char('0'), RemoveMode::Left), QStringLiteral("120400"));
    EXPECT_EQ(RemoveChar(s, QLatin1Char('0'), RemoveMode::Right), QStringLiteral("001204"));
    EXPECT_EQ(RemoveChar(QStringLiteral("000"), QLatin1Char('0'), RemoveMode::BothEnds), QString());
}

TEST(Pad, RightLeftCentre)
{
    EXPECT_EQ(Pad(QStringLiteral("ab"), 5, QLatin1Char('.'), PadMode::Right), QStringLiteral("ab..."));
    EXPECT_EQ(Pad(QStringLiteral("ab"), 5, QLatin1Char('0'), PadMode::Left), QStringLiteral("000ab"));
    // Missing width 3: the left side gets 1 (halved toward zero), the right side 2.
    EXPECT_EQ(Pad(QStringLiteral("ab"), 5, QLatin1Char('*'), PadMode::Centre), QStringLiteral("*ab**"));
    // An even missing width of 4 is split equally, 2 on each side.
    EXPECT_EQ(Pad(QStringLiteral("ab"), 6, QLatin1Char('*'), PadMode::Centre), QStringLiteral("**ab**"));
    // A text already longer than the width is returned whole, not cut.
    EXPECT_EQ(Pad(QStringLiteral("abcdef"), 3, QLatin1Char('*'), PadMode::Centre), QStringLiteral("abcdef"));
}

TEST(LineBreaks, BarsAndBack)
{
    // Each bar becomes CR LF, so "||" gives an empty line between b and c.
    EXPECT_EQ(BarsToLineBreaks(QStringLiteral("a|b||c")), QStringLiteral("a\r\nb\r\n\r\nc"));
    // CR LF and a lone CR each become the given text, while a lone LF is dropped: "a\r\nb\nc\r"
    // gives "a|bc|".
    EXPECT_EQ(LineBreaksToText(QStringLiteral("a\r\nb\nc\r"), QStringLiteral("|")), QStringLiteral("a|bc|"));
}

TEST(DateToText, ProgramFormats)
{
    // The 7th of March 2024 is a Thursday, used by the dddd cases; 12 ms shows up as zzz = "012".
    const QDateTime dt(QDate(2024, 3, 7), QTime(9, 5, 4, 12));
    // mm is the month in the date part and the minutes right after hh; nn gives minutes too.
    EXPECT_EQ(DateToText(dt, QStringLiteral("yyyy-mm-dd hh:mm:ss")), QStringLiteral("2024-03-07 09:05:04"));
    EXPECT_EQ(DateToText(dt, QStringLiteral("yy-mm-dd")), QStringLiteral("24-03-07"));
    EXPECT_EQ(DateToText(dt, QStringLiteral("hh:nn")), QStringLiteral("09:05"));
    EXPECT_EQ(DateToText(dt, QStringLiteral("yyyymmddhhnnsszzz")), QStringLiteral("20240307090504012"));
    EXPECT_EQ(DateToText(dt, QStringLiteral("dddd"), QLocale(QLocale::Hungarian)), QStringLiteral("csütörtök"));
    EXPECT_EQ(DateToText(dt, QStringLiteral("dddd"), QLocale(QLocale::English)), QStringLiteral("Thursday"));
    // Text in double quotes is copied as it is, and d gives the day without a leading zero.
    EXPECT_EQ(DateToText(dt, QStringLiteral("\"nap:\" d")), QStringLiteral("nap: 7"));
}

TEST(IsNonCommentLine, CommentsAndBlanks)
{
    EXPECT_TRUE(IsNonCommentLine(QStringLiteral("a=1")));
    EXPECT_FALSE(IsNonCommentLine(QStringLiteral("   ")));
    // Blank lines and lines whose first non-blank character is ';' both count as comments.
    EXPECT_FALSE(IsNonCommentLine(QStringLiteral("  ; note")));
}

// Only an exact half goes to the even neighbour (2.5 to 2, 1001.5 to 1002); 2.4999 still rounds to
// the nearest whole number.
TEST(Rounding, HalvesToEven)
{
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(1000.5), 1000);
    EXPECT_EQ(RoundHalfEven(1001.5), 1002);
    EXPECT_EQ(RoundHalfEven(2.4999), 2);
}

TEST(FormatWhole, ThousandsWithoutDecimals)
{
    EXPECT_EQ(FormatWhole(0), QStringLiteral("0"));
    EXPECT_EQ(FormatWhole(999), QStringLiteral("999"));
    EXPECT_EQ(FormatWhole(24560), QStringLiteral("24 560"));
    // The value is rounded to a whole number and then grouped by threes with spaces: 1234567.5
    // gives "1 234 568".
    EXPECT_EQ(FormatWhole(1234567.5), QStringLiteral("1 234 568"));
    EXPECT_EQ(FormatWhole(-15200), QStringLiteral("-15 200"));
}
