#pragma once

// Crop drying: from the net weight, the article's base moisture and removal factor, the
// drying method and the impurity and moisture percentages, the clean weight and the three
// losses. Every result keeps TISZTA + VIZELVONAS + ROSTA + ELOROSTA = NETTO.

#include <QString>

namespace zorb {

class SqlConnection;

// Article values used by the drying calculation (TCIKK VIZ, VIZFAKTOR, TARVESZT).
struct DryingFactors
{
    double baseMoisture = 0; // VIZ, percent
    double factor = 0;       // VIZFAKTOR
    double storageLoss = 0;  // TARVESZT, percent (not used by the calculation)
};

// The four results, in kg.
struct DryingResult
{
    int tiszta = 0;     // clean weight
    int vizelvonas = 0; // moisture removal
    int rosta = 0;      // screening (impurity) loss
    int elorosta = 0;   // pre-screening loss

    bool operator==(const DryingResult&) const = default;
};

// Highest drying method; 0 means no drying calculation.
constexpr int kMaxDryingMethod = 3;

// The drying methods divide by (100 - base moisture): an article whose base moisture is
// 100 or more cannot be dried. For such an article every method gives the result of
// method 0 (clean = net, no losses). The article editor uses this check to warn when such
// an article is saved.
bool BaseMoistureAllowsDrying(double baseMoisture);

// The calculation with the article's factors given. preScreening is the pre-screening
// percentage (method 3 only). Methods 0 to 3 overwrite result and return true; any other
// method leaves result as it was and returns false.
bool ComputeDrying(int net, const DryingFactors& article, int method, double impurity,
                   double moisture, double preScreening, DryingResult& result);

// The same with the article read from TCIKK (ArticleDryingFactors).
bool ComputeDrying(SqlConnection& db, int net, int article, int method, double impurity,
                   double moisture, double preScreening, DryingResult& result);

// VIZ, VIZFAKTOR and TARVESZT of the article; all 0 when the id is <= 0 or not found.
// NULL columns read as 0.
DryingFactors ArticleDryingFactors(SqlConnection& db, int article);

} // namespace zorb
