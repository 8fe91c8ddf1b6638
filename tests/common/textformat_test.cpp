#include "common/textformat.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace zorb;

namespace {

struct FormatCase
{
    const char* format;
    QStringList args;
    const char* out;
};

// The indicator answer format: text arguments only; anything else stays as it is written.
TEST(FormatTexts, TextArgumentsOnly)
{
    const FormatCase cases[] = {
        {"AX/B=%0:s%1:s\r\n", {"15200", "S"}, "AX/B=15200S\r\n"},
        {"%1:s-%0:s", {"a", "b"}, "b-a"},
        {"%s%s", {"a", "b"}, "ab"},
        {"%0:s%s", {"a", "b"}, "ab"},
        {"[%6s][%-6s]", {"12", "34"}, "[    12][34    ]"},
        {"%.2s", {"15200"}, "15"},
        {"100%% %s", {"x"}, "100% x"},
        {"%d %x %s", {"a"}, "%d %x a"},
        {"%1:s%s", {"a", "b"}, "b%s"},
        {"%5:s end", {"a"}, "%5:s end"},
        {"tail %", {"a"}, "tail %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatTexts(c.format, c.args), QString(c.out));
    }
}

// Unknown kinds are copied in both forms; the full form formats what it knows.
TEST(FormatText, UnknownKindIsCopiedKnownKindsAreFormatted)
{
    EXPECT_EQ(FormatText(QStringLiteral("%q %s %d"), {QStringLiteral("a"), 7}), QStringLiteral("%q a 7"));
    EXPECT_EQ(FormatTexts(QStringLiteral("%q %s %d"), {QStringLiteral("a")}), QStringLiteral("%q a %d"));
    EXPECT_EQ(FormatText(QStringLiteral("%.0n kg"), {1234567}), QStringLiteral("1 234 567 kg"));
    EXPECT_EQ(FormatText(QStringLiteral("tail %"), {}), QStringLiteral("tail %"));
}

} // namespace
