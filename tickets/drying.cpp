/*
 * Computes a ticket's clean weight and three losses with one of three drying formulas, in qint64
 * and double, narrowing to int only when storing. Each formula rounds its parts with roundKg and
 * gets the last part by subtracting from the net, so the parts add up to the net before narrowing.
 */
#include "tickets/drying.h"

#include "common/text.h"

#include <cmath>
#include <limits>

namespace zorb {

namespace {

// Nearest whole kilogram, halves to the even neighbour. A value outside the range of a
// weight (only reachable with absurd percentages) is held at the range's end.
qint64 roundKg(double value)
{
    // NaN fails both comparisons below, so it is caught here and yields 0 kg.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (value <= lo)
        return std::numeric_limits<int>::min();
    if (value >= hi)
        return std::numeric_limits<int>::max();
    return RoundHalfEven(value);
}

// Subtractions such as n - l - c run in qint64; this keeps the result inside the int fields of
// DryingResult.
int toWeight(qint64 v)
{
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace

bool BaseMoistureAllowsDrying(double baseMoisture)
{
    return std::isfinite(baseMoisture) && baseMoisture < 100.0;
}

bool ComputeDrying(int net, const DryingFactors& article, int method, double impurity,
                   double moisture, double preScreening, DryingResult& result)
{
    if (method < 0 || method > kMaxDryingMethod)
        return false;

    const qint64 n = net;
    const double v0 = article.baseMoisture;
    qint64 c = n, r = 0, l = 0, p = 0;

    if (method != 0 && !BaseMoistureAllowsDrying(v0))
        method = 0; // no drying for an article that cannot be dried

    switch (method) {
    case 0:
        break;
    case 1: {
        // Net 10000, impurity 2, moisture 18, base 14, factor 0: t 200, a 9800, d 9344.19, so
        // clean 9344, screening 200, removal 456.
        const double t = double(n) * impurity / 100.0;
        const double a = double(n) - t;
        double d = (100.0 - moisture) * a / (100.0 - v0);
        if (d > a)
            d = a;
        c = roundKg(d);
        l = roundKg(t);
        r = n - l - c;
        r = roundKg((1.0 + article.factor) * double(r));
        c = n - l - r;
        // A large factor can push removal past n - l; clean then stays at 0 and removal takes the
        // rest.
        if (c < 0) {
            c = 0;
            r = n - l;
        }
        break;
    }
    case 2: {
        // Impurity counts as at least 2. Net 10000, moisture 18, impurity 1, base 14: excess 20
        // over limit 16 gives clean 9600, removal 400 and no screening loss.
        const double s = impurity >= 2.0 ? impurity : 2.0;
        const double limit = v0 + 2.0;
        const double excess = moisture + s;
        double d = double(n);
        if (excess > limit)
            d = double(n) - (excess - limit) * double(n) / 100.0;
        if (d > double(n))
            d = double(n);
        c = roundKg(d);
        r = n - c;
        break;
    }
    case 3: {
        // Pre-screening comes off first; impurity is then taken from the dried weight. Net 10000
        // at 1, 18 and 2 percent, base 14: 100, clean 9251, screening 189, removal 460.
        p = roundKg(double(n) * preScreening / 100.0);
        const double a = double(n - p);
        double d = (100.0 - moisture) * a / (100.0 - v0);
        if (d > a)
            d = a;
        const double t = d * impurity / 100.0;
        c = roundKg(d - t);
        l = roundKg(t);
        r = n - p - l - c;
        break;
    }
    }

    result.tiszta = toWeight(c);
    result.vizelvonas = toWeight(r);
    result.rosta = toWeight(l);
    result.elorosta = toWeight(p);
    return true;
}

} // namespace zorb
