/*
 * Checks ComputeDrying, which splits a ticket's net weight into clean weight, water removal,
 * screening and pre-screening. The split depends on the drying method, the base moisture and
 * factor, and the measured impurity, moisture and pre-screening percentages. A table pins worked
 * cases for each method, and a second test shows an unknown method failing without touching the
 * result. A sweep checks that the four parts sum to the net, and BaseMoistureAllowsDrying is
 * checked around 100.
 */
#include "tickets/drying.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

struct DryingCase
{
    const char* what;
    int net;
    double baseMoisture, factor;
    int method;
    double impurity, moisture, preScreening;
    DryingResult expected; // tiszta, vizelvonas, rosta, elorosta
};

class DryingTable : public ::testing::TestWithParam<DryingCase>
{
};

TEST_P(DryingTable, Computes)
{
    const DryingCase& c = GetParam();
    // Every part starts at -1, so a part left unwritten by ComputeDrying would show.
    DryingResult r{-1, -1, -1, -1};
    ASSERT_TRUE(ComputeDrying(c.net, DryingFactors{c.baseMoisture, c.factor, 0}, c.method,
                              c.impurity, c.moisture, c.preScreening, r));
    EXPECT_EQ(r.tiszta, c.expected.tiszta) << c.what;
    EXPECT_EQ(r.vizelvonas, c.expected.vizelvonas) << c.what;
    EXPECT_EQ(r.rosta, c.expected.rosta) << c.what;
    EXPECT_EQ(r.elorosta, c.expected.elorosta) << c.what;
}

// In the method 1 example, screening is 2% of 10000, which is 200, and the other 9800 splits into
// 9298 clean and 502 removal. At 12% moisture, below the base of 14, nothing is removed, and a
// factor of 30 sends all 9800 to removal with clean held at 0. Method 0 keeps the whole net clean,
// even a negative one. In method 2, impurity 0 matches impurity 2, and at 14.5% the half gives 0
// for net 100 but 2 for net 300. With pre-screening 1.5 in method 3, the pre-screening part is
// 150, 1.5% of 10000.
INSTANTIATE_TEST_SUITE_P(
    Methods, DryingTable,
    ::testing::Values(
        // net, V0, F, method, impurity, moisture, pre-screening -> clean, removal, screening, pre
        DryingCase{"method 1 worked example", 10000, 14, 0.1, 1, 2, 18, 0, {9298, 502, 200, 0}},
        DryingCase{"method 1 drier than base: no removal", 10000, 14, 0.1, 1, 2, 12, 0, {9800, 0, 200, 0}},
        DryingCase{"method 1 huge factor clamps clean at 0", 10000, 14, 30, 1, 2, 18, 0, {0, 9800, 200, 0}},
        DryingCase{"method 0", 10000, 14, 0.1, 0, 2, 18, 0, {10000, 0, 0, 0}},
        DryingCase{"method 0 negative net", -3500, 14, 0.1, 0, 2, 18, 0, {-3500, 0, 0, 0}},
        DryingCase{"method 2 impurity 0 counts 2", 10000, 14, 0, 2, 0, 15, 0, {9900, 100, 0, 0}},
        DryingCase{"method 2 impurity 2", 10000, 14, 0, 2, 2, 15, 0, {9900, 100, 0, 0}},
        DryingCase{"method 2 impurity 3", 10000, 14, 0, 2, 3, 15, 0, {9800, 200, 0, 0}},
        DryingCase{"method 2 within tolerance", 10000, 14, 0, 2, 1, 14, 0, {10000, 0, 0, 0}},
        DryingCase{"method 2 half goes to even (down)", 100, 14, 0, 2, 2, 14.5, 0, {100, 0, 0, 0}},
        DryingCase{"method 2 half goes to even (up)", 300, 14, 0, 2, 2, 14.5, 0, {298, 2, 0, 0}},
        DryingCase{"method 3 with pre-screening", 10000, 14, 0, 3, 2, 18, 1.5, {9204, 458, 188, 150}},
        DryingCase{"method 3 without pre-screening", 10000, 14, 0, 3, 2, 18, 0, {9344, 465, 191, 0}},
        DryingCase{"base moisture 100: no drying", 10000, 100, 0.1, 1, 2, 18, 0, {10000, 0, 0, 0}},
        DryingCase{"base moisture over 100: no drying", 10000, 120, 0.1, 3, 2, 18, 1.5, {10000, 0, 0, 0}},
        DryingCase{"base moisture 100, method 2: no drying", 10000, 100, 0, 2, 5, 100, 0, {10000, 0, 0, 0}}));

TEST(Drying, UnknownMethodLeavesResultsAsTheyWere)
{
    DryingResult r{1, 2, 3, 4};
    // Method 4 and method -1 both return false and leave all four parts as they were.
    EXPECT_FALSE(ComputeDrying(10000, DryingFactors{14, 0.1, 0}, 4, 2, 18, 0, r));
    EXPECT_EQ(r, (DryingResult{1, 2, 3, 4}));
    EXPECT_FALSE(ComputeDrying(10000, DryingFactors{14, 0.1, 0}, -1, 2, 18, 0, r));
    EXPECT_EQ(r, (DryingResult{1, 2, 3, 4}));
}

// Each method from 0 to kMaxDryingMethod runs over 7200 combinations. These include negative and
// zero nets, a zero factor, and base moistures of 100 and above. For each one, the four parts must
// add up to the net exactly.
TEST(Drying, PartsAlwaysAddUpToTheNet)
{
    const int nets[] = {-2500, 0, 1, 5, 999, 10000, 24567, 40001};
    const double impurities[] = {0, 0.5, 2, 7.3, 30};
    const double moistures[] = {0, 12, 14, 18.7, 35};
    const double bases[] = {0, 13, 14.5, 99.5, 100, 150};
    const double factors[] = {0, 0.1, 2.5};
    const double pres[] = {0, 1.5};
    for (int method = 0; method <= kMaxDryingMethod; ++method)
        for (int n : nets)
            for (double s : impurities)
                for (double w : moistures)
                    for (double v0 : bases)
                        for (double f : factors)
                            for (double p : pres) {
                                DryingResult r;
                                ASSERT_TRUE(ComputeDrying(n, DryingFactors{v0, f, 0}, method, s, w, p, r));
                                ASSERT_EQ(r.tiszta + r.vizelvonas + r.rosta + r.elorosta, n)
                                    << "method " << method << " net " << n << " S " << s << " W " << w
                                    << " V0 " << v0 << " F " << f << " p " << p;
                                // A non-negative clean weight is required only of method 1 with a
                                // non-negative net; other methods are not held to it here.
                                if (n >= 0 && method == 1) {
                                    ASSERT_GE(r.tiszta, 0);
                                }
                            }
}

TEST(Drying, BaseMoistureCheckForTheArticleEditor)
{
    // Drying is allowed only below 100. This matches the table rows where a base moisture of 100
    // or more leaves the whole net clean.
    EXPECT_TRUE(BaseMoistureAllowsDrying(0));
    EXPECT_TRUE(BaseMoistureAllowsDrying(99.9));
    EXPECT_FALSE(BaseMoistureAllowsDrying(100));
    EXPECT_FALSE(BaseMoistureAllowsDrying(250));
}

} // namespace
