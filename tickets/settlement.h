#pragma once

// The crop settlement sheet's rules: the totals of one partner's listed deliveries of one
// article (TszaritasRec, SettlementTotals), the fee calculation the sheet recomputes on every
// change, the VAT factor as sites write it, the sheet's display texts and the parameters of
// its printout. Whole kilograms and money amounts are integers; every rounding goes to the
// nearest integer with halves to even, and products of prices and quantities are formed
// exactly before they are divided.

#include "core/sqlkit.h"
#include "platform/dataset.h"
#include "tickets/ticketlist.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace zorb {

// The totals of the sheet and the figures entered on it.
struct TszaritasRec
{
    int cikkid = 0;    // the listed tickets' common article; 0 when they differ
    int partnerid = 0; // the common partner; 0 when they differ
    QString cikknev, partnernev;
    QString partnercim; // city, ", " and street
    QDateTime firstDate, lastDate; // earliest and latest closing time
    QString ticketNumbers; // " yy/n" items separated by ","

    qint64 n = 0;      // raw crop (NETTO)
    qint64 l = 0;      // impurity (ROSTA)
    qint64 v = 0;      // moisture removal as booked (VIZELVONAS)
    qint64 vc = 0;     // corrected moisture removal, round(V / (1 + F))
    qint64 tiszta = 0; // clean total (TISZTA)
    double impurityPercent = 0; // L * 100 / N
    qint64 a = 0;      // given to drying, N - L
    double w = 0;      // moisture of the raw crop, percent, 2 decimals
    double v0 = 0, f = 0, storageLossPercent = 0; // the article's VIZ, VIZFAKTOR, TARVESZT
    qint64 baseDry = 0; // A - Vc
    qint64 d = 0;       // dry crop, A - V

    // Entered on the sheet.
    double brokenPercent = 0;
    double storagePercent = 0; // storage loss percent used (the article's, or 0 when hidden)
    qint64 preScreenPrice = 0, dryingPrice = 0, storeInPrice = 0, storeOutPrice = 0;
    qint64 km = 0, transportPrice = 0;

    // Recalculated.
    double degrees = 0; // W - V0, not below 0
    qint64 brokenKg = 0, storageLossKg = 0, releasableKg = 0;
    qint64 storeInQuantity = 0; // D or N
    qint64 preScreenFee = 0, dryingFee = 0, storeInFee = 0, storeOutFee = 0, transportFee = 0;
    qint64 total = 0, vat = 0, payable = 0;
};

// The rows of the ticket list's dataset, every row read (the cursor stays where it is).
QList<TicketRow> DatasetTicketRows(TDataset& list);

// The listed tickets in list order: the ticket list statement over the condition.
QList<TicketRow> ListedTicketRows(SqlConnection& db, const SqlCondition& condition, const TicketSort& sort);

// The totals over rows in list order. Article and partner come from the first row; the sums
// stop at the first row of another article (article id 0) or another partner (partner id 0).
// With both ids set the derived figures are computed, the article's drying factors and the
// partner's address read from db. now is where the first date starts.
TszaritasRec SettlementTotals(SqlConnection& db, const QList<TicketRow>& rows, const QDateTime& now);

// The sheet can be opened: one article, one partner, and raw crop and given-to-drying above
// 0 (every division of the sheet is by one of these).
bool SettlementPossible(const TszaritasRec& rec);

// num / den rounded to the nearest integer, halves to the even one (den > 0).
qint64 RoundHalfEven(qint64 num, qint64 den);

// The VAT rate, in hundredths of a percent (2700 = 27 %), from the VAT factor as sites write
// it ("," or "." as the decimal point): a factor from 1 to below 2 is a gross multiplier
// (1,27 -> 27 %), below 1 the rate itself (0,27 -> 27 %), 2 or more a percentage (27). A text
// that is no number gives 0.
qint64 VatRateBasisPoints(const QString& factor);

// The whole-number part of a km entry ("12,5" -> 12); 0 for what is no number.
qint64 WholeKm(const QString& text);

// The elsz.* options of the sheet.
struct SettlementOptions
{
    bool dryingPerKg = false;  // elsz.szaritasidij = "1"
    bool storageLossShown = false; // elsz.tarolasiveszteseg = "1"
    bool feesShown = true;     // elsz.ertek = "1"
    QString currency = QStringLiteral("Ft"); // elsz.dnem
    QString title;             // elsz.cim
    QString vatCaption;        // elsz.cafa; empty: the rate and " áfa:"
    QString vatFactor = QStringLiteral("1,27"); // elsz.afafaktor
    bool storeInOnDry = false; // elsz.betmenny
    QString signer;            // elsz.alairo
};

// The options by key (option(key, default)).
SettlementOptions ReadSettlementOptions(const std::function<QString(const QString&, const QString&)>& option);

// The VAT caption: elsz.cafa, or the rate followed by "% " and vatWord ("27% áfa:").
QString VatCaption(const SettlementOptions& options, const QString& vatWord = QStringLiteral("áfa:"));

// The fee calculation from the totals and the entered figures (rec's entered fields).
void RecalculateSettlement(TszaritasRec& rec, const SettlementOptions& options);

// What the sheet shows, as texts.
struct SettlementTexts
{
    QString partner, article;
    QString raw, impurity, moistureRemoval, givenToDrying, rawMoisture, dryMoisture, dry;
    QString brokenKg, storageLossKg, releasable;
    QString preScreenQty, dryingQty, storeInQty, storeOutQty, transportQty;
    QString dryingCaption; // the drying row's caption with the degrees
    QString preScreenFee, dryingFee, storeInFee, storeOutFee, transportFee;
    QString total, vat, payable;
};

// Texts of the sheet. dryingCaptionFormat is the translation of felsz.lszc ("Szárítási díj
// (%.1f °):"), used with the degrees when the drying fee is per degree.
SettlementTexts SettlementDisplay(const TszaritasRec& rec, const SettlementOptions& options,
                                  const QString& dryingCaptionFormat);

// The ticket numbers broken into the printout's five lines: the first up to the last space
// before character 75, the next three up to the last space before character 124 each, the
// rest on the fifth.
QStringList TicketNumberLines(const QString& numbers);

// The printout's title: elsz.cim, or defaultTitle (the sheet's caption) when that is empty.
QString SettlementTitle(const SettlementOptions& options, const QString& defaultTitle);

// The printout's parameters. vatCaption is the shown VAT caption; today the date printed.
QMap<QString, QString> SettlementPrintParams(const TszaritasRec& rec, const SettlementOptions& options,
                                             const SettlementTexts& texts, const QString& vatCaption,
                                             const QString& title, const QDate& today);

} // namespace zorb
