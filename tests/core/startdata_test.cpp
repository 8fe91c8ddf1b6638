// Switches the data start-up works out from the options.

#include "core/startdata.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// "1" gives 600, and "p" followed by a positive number (a space allowed) gives that number. Every
// other value, including "p0", "p-5", "2" and the empty text, falls back to 768.
TEST(StartData, ReferenceScreenHeight)
{
    const struct
    {
        const char* meret;
        int height;
    } cases[] = {
        {"0", 768}, {"", 768}, {"1", 600}, {"p1024", 1024}, {"p 900", 900},
        {"p", 768}, {"p0", 768}, {"p-5", 768}, {"2", 768}, {"x600", 768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReferenceScreenHeight(QString::fromLatin1(c.meret)), c.height) << c.meret;
}

// "1", "2" and "3" switch it on, but only "3" reads the pre-screening percent, with a comma or a
// dot. A trailing space is allowed, while "0" or empty turn it off with 0.
TEST(StartData, CropDryingSwitch)
{
    const struct
    {
        const char* value;
        const char* elorosta;
        bool on;
        double percent;
    } cases[] = {
        {"1", "2,5", true, 0.0},
        {"2", "2,5", true, 0.0},
        {"3", "2,5", true, 2.5},
        {"3 ", "1.5", true, 1.5},
        {"0", "2,5", false, 0.0},
        {"", "2,5", false, 0.0},
    };
    for (const auto& c : cases) {
        const CropDryingSwitch s = CropDrying(QString::fromLatin1(c.value), QString::fromLatin1(c.elorosta));
        EXPECT_EQ(s.on, c.on) << c.value;
        EXPECT_DOUBLE_EQ(s.preScreeningPercent, c.percent) << c.value;
    }
}

} // namespace
