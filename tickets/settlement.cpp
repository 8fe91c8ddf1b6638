/*
 * Turns a set of listed weighing tickets into a drying and storage settlement sheet. The rows come
 * from the list's dataset or its SQL statement. SettlementTotals sums their weights and reads the
 * article's drying factors and the partner's address. RecalculateSettlement then derives the fees
 * from those totals and the figures entered on the sheet, so it must run after both are set and
 * before SettlementDisplay or SettlementPrintParams turns the record into texts. Kilograms and
 * money stay integers: price × quantity products are formed in qint64 and only then divided with
 * half-even rounding.
 */
#include "tickets/settlement.h"

#include "common/text.h"
#include "common/textformat.h"
#include "tickets/drying.h"

#include <cmath>

namespace zorb {

namespace {

// Cap on the length of the ticket-number text. It is checked before each item is appended, so the
// final text can pass it by one item; items after that are left out.
constexpr int kTicketNumbersMax = 2000;

// Reads a column as a 64-bit integer, so weight sums over many rows are kept in qint64.
qint64 IntOf(const TicketRow& row, const QString& column)
{
    return RowValue(row, column).toLongLong();
}

// Whole kilograms with no decimals and the unit appended.
QString Kg(qint64 kg)
{
    return FormatText(QStringLiteral("%.0n kg"), {double(kg)});
}

// Kilograms shown as tonnes with three decimals, e.g. 12345 kg gives 12.345. The trailing "×"
// reads as "quantity times price" on the sheet's fee rows.
QString Tonnes(qint64 kg)
{
    return FormatText(QStringLiteral("%.3f to ×"), {double(kg) / 1000.0});
}

double ParseDecimal(QString text, bool* ok = nullptr)
{
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
    return text.toDouble(ok);
}

// The text up to the last space before character limit; the rest after that space.
QPair<QString, QString> CutAtSpace(const QString& text, int limit)
{
    // Text that already fits is returned whole, with an empty rest.
    if (text.size() <= limit)
        return {text.trimmed(), QString()};
    // The search starts at limit - 1, so the left part is always shorter than limit. Example: "ab
    // cd" with limit 4 finds the space at 2, giving "ab" and "cd".
    qsizetype cut = text.lastIndexOf(QLatin1Char(' '), limit - 1);
    // With no space, or only one at position 0, the cut is hard, at exactly limit characters.
    if (cut <= 0)
        cut = limit;
    return {text.left(cut).trimmed(), text.mid(cut).trimmed()};
}

} // namespace

// A closed dataset gives an empty list. Otherwise every field of every row is copied under its
// field name, so each TicketRow matches what the list shows.
QList<TicketRow> DatasetTicketRows(TDataset& list)
{
    QList<TicketRow> rows;
    if (!list.isOpen())
        return rows;
    // Fetches everything first, so the loop over fetchedRows covers the whole result.
    list.fetchAll();
    for (int r = 0; r < list.fetchedRows(); ++r) {
        TicketRow row;
        for (int f = 0; f < list.fieldCount(); ++f)
            row.insert(list.field(f).name, list.value(r, f));
        rows << row;
    }
    return rows;
}

// Collects each row of the ticket list statement as a name-to-value map, in the order the
// statement returns them.
QList<TicketRow> ListedTicketRows(SqlConnection& db, const SqlCondition& condition, const TicketSort& sort)
{
    QList<TicketRow> rows;
    ForEachRow(db, TicketListCommand(condition, sort),
               [&](const fb::Statement& row) { rows << SqlRow(row).toMap(); });
    return rows;
}

TszaritasRec SettlementTotals(SqlConnection& db, const QList<TicketRow>& rows, const QDateTime& now)
{
    TszaritasRec r;
    // firstDate starts at now and only moves earlier. lastDate starts invalid, so the first valid
    // closing time sets it. If no row has a valid PRINTIDO, the period stays at now.
    r.firstDate = now;
    r.lastDate = QDateTime();
    // With no rows both ids stay 0, so SettlementPossible rejects the record.
    if (rows.isEmpty())
        return r;
    const TicketRow& first = rows.first();
    r.cikkid = int(IntOf(first, QStringLiteral("CIKK")));
    r.partnerid = int(IntOf(first, QStringLiteral("PARTNER")));
    // Names are cut to the ticket's name width.
    r.cikknev = RowValue(first, QStringLiteral("CIKKNEV")).toString().left(TicketWidth::name);
    r.partnernev = RowValue(first, QStringLiteral("PARTNERNEV")).toString().left(TicketWidth::name);
    for (const TicketRow& row : rows) {
        // The first row is compared with itself too. At the first mismatch the id becomes 0 and
        // the loop stops, so the sums cover only the rows before it.
        if (IntOf(row, QStringLiteral("CIKK")) != r.cikkid) {
            r.cikkid = 0;
            break;
        }
        if (IntOf(row, QStringLiteral("PARTNER")) != r.partnerid) {
            r.partnerid = 0;
            break;
        }
        const QDateTime closed = RowValue(row, QStringLiteral("PRINTIDO")).toDateTime();
        if (closed.isValid()) {
            if (closed < r.firstDate)
                r.firstDate = closed;
            if (!r.lastDate.isValid() || closed > r.lastDate)
                r.lastDate = closed;
        }
        // Each item is " yy/n,": the year modulo 100 and the serial. The trailing comma of the
        // last item is chopped further down.
        if (r.ticketNumbers.size() < kTicketNumbersMax)
            r.ticketNumbers += FormatText(QStringLiteral(" %.2d/%.d,"),
                                          {IntOf(row, QStringLiteral("MEV")) % 100,
                                           IntOf(row, QStringLiteral("MSRSZ"))});
        r.n += IntOf(row, QStringLiteral("NETTO"));
        r.l += IntOf(row, QStringLiteral("ROSTA"));
        r.v += IntOf(row, QStringLiteral("VIZELVONAS"));
        r.tiszta += IntOf(row, QStringLiteral("TISZTA"));
    }
    // With a mixed article or partner, the derived figures, drying factors and address are
    // skipped. The caller is expected to check SettlementPossible.
    if (r.cikkid == 0 || r.partnerid == 0)
        return r;
    if (r.ticketNumbers.endsWith(QLatin1Char(',')))
        r.ticketNumbers.chop(1);
    r.a = r.n - r.l;
    const DryingFactors article = ArticleDryingFactors(db, r.cikkid);
    r.v0 = article.baseMoisture;
    r.f = article.factor;
    r.storageLossPercent = article.storageLoss;
    // Corrected removal Vc = V / (1 + F), rounded half-even. For example, V 1000 and F 0.25 give
    // 800. When F is -1 the division is skipped and Vc equals V.
    r.vc = (r.f + 1) != 0 ? RoundHalfEven(double(r.v) / (r.f + 1)) : r.v;
    // The dry crop D subtracts the booked removal V. Only baseDry and W use the corrected Vc.
    r.d = r.a - r.v;
    r.baseDry = r.a - r.vc;
    // When N is 0 the percentage is left at 0, which avoids a division by zero.
    if (r.n > 0)
        r.impurityPercent = double(r.l) * 100.0 / double(r.n);
    if (r.a > 0)
        r.w = double(RoundHalfEven((100.0 - double(r.a - r.vc) / double(r.a) * (100.0 - r.v0)) * 100.0)) / 100.0;
    // When no TPARTNER row matches, partnercim stays empty.
    if (const std::optional<SqlRow> p =
            FirstRow(db, {QStringLiteral("SELECT CIM_VAROS, CIM_UTCA FROM TPARTNER WHERE PARTNERID = ?"),
                          {r.partnerid}})) {
        const QString city = p->value(0).toString();
        // The ", " separator is added only after a non-empty city, so a missing city leaves just
        // the street.
        r.partnercim = city + (city.isEmpty() ? QString() : QStringLiteral(", ")) + p->value(1).toString();
    }
    return r;
}

bool SettlementPossible(const TszaritasRec& rec)
{
    // Requiring N > 0 and A > 0 ensures the percentage and W divisions further on have non-zero
    // divisors.
    return rec.cikkid != 0 && rec.partnerid != 0 && rec.n > 0 && rec.a > 0;
}

qint64 RoundHalfEven(qint64 num, qint64 den)
{
    // Moves the sign to the numerator so that den is positive. den must not be 0.
    if (den < 0)
        num = -num, den = -den;
    // C++ division truncates toward zero. The correction below turns it into floor division, e.g.
    // -7 / 2 gives q -3 and rem -1, then rem 1 and q -4.
    qint64 q = num / den;
    qint64 rem = num % den; // same sign as num
    if (rem < 0)
        rem += den, --q; // floor division: 0 <= rem < den
    const qint64 twice = rem * 2;
    // Rounds up past the half, and at exactly the half only from an odd quotient. 5 / 2 stays 2, 7
    // / 2 becomes 4, and -7 / 2 stays -4.
    if (twice > den || (twice == den && (q % 2 != 0)))
        ++q;
    return q;
}

qint64 VatRateBasisPoints(const QString& factor)
{
    bool ok = false;
    const double value = ParseDecimal(factor, &ok);
    // A text that is not a number, or a value of 0 or below, means no VAT.
    if (!ok || value <= 0)
        return 0;
    double percent = value;
    // Example: "1,27" parses as 1.27, which falls in the multiplier range and gives 27 percent.
    // Then 27 × 100 is rounded, which absorbs float error such as 27.000000000000004, giving 2700.
    if (value < 1)
        percent = value * 100.0;
    else if (value < 2)
        percent = (value - 1) * 100.0;
    return RoundHalfEven(percent * 100.0);
}

qint64 WholeKm(const QString& text)
{
    bool ok = false;
    const double value = ParseDecimal(text, &ok);
    // Truncates toward zero, so "-3,7" gives -3.
    return ok ? qint64(std::trunc(value)) : 0;
}

SettlementOptions ReadSettlementOptions(const std::function<QString(const QString&, const QString&)>& option)
{
    SettlementOptions o;
    // Flags are true only for exactly "1" after trimming. Only elsz.betmenny below also accepts
    // "true", in any case.
    o.dryingPerKg = option(QStringLiteral("elsz.szaritasidij"), QStringLiteral("0")).trimmed() == QLatin1String("1");
    o.storageLossShown =
        option(QStringLiteral("elsz.tarolasiveszteseg"), QStringLiteral("0")).trimmed() == QLatin1String("1");
    o.feesShown = option(QStringLiteral("elsz.ertek"), QStringLiteral("1")).trimmed() == QLatin1String("1");
    o.currency = option(QStringLiteral("elsz.dnem"), QStringLiteral("Ft"));
    // A blank currency setting falls back to "Ft", just as a missing one does.
    if (o.currency.trimmed().isEmpty())
        o.currency = QStringLiteral("Ft");
    o.title = option(QStringLiteral("elsz.cim"), QString());
    o.vatCaption = option(QStringLiteral("elsz.cafa"), QString());
    o.vatFactor = option(QStringLiteral("elsz.afafaktor"), QStringLiteral("1,27"));
    const QString dry = option(QStringLiteral("elsz.betmenny"), QStringLiteral("0")).trimmed().toLower();
    o.storeInOnDry = dry == QLatin1String("1") || dry == QLatin1String("true");
    o.signer = option(QStringLiteral("elsz.alairo"), QString());
    return o;
}

QString VatCaption(const SettlementOptions& options, const QString& vatWord)
{
    if (!options.vatCaption.trimmed().isEmpty())
        return options.vatCaption;
    // The rate comes from the factor in percent. Basis points 2700 become 27, giving "27% áfa:"
    // with the default word.
    return GeneralNumberText(double(VatRateBasisPoints(options.vatFactor)) / 100.0) + QStringLiteral("% ") + vatWord;
}

void RecalculateSettlement(TszaritasRec& r, const SettlementOptions& o)
{
    // Store-in is charged on the dry crop D or on the raw crop N, depending on elsz.betmenny.
    r.storeInQuantity = o.storeInOnDry ? r.d : r.n;
    // Percentages carry one decimal: tenths of a percent keep the products whole.
    const qint64 broken10 = RoundHalfEven(r.brokenPercent * 10.0);
    // Example: 2.5 % becomes 25 tenths. A D of 9000 kg then gives 9000 × 25 / 1000 = 225 kg below.
    const qint64 storage10 = RoundHalfEven(r.storagePercent * 10.0);
    r.brokenKg = RoundHalfEven(r.d * broken10, 1000);
    r.storageLossKg = RoundHalfEven(r.d * storage10, 1000);
    r.releasableKg = r.d - r.brokenKg - r.storageLossKg;
    // Prices are per tonne and quantities are in kg, hence the division by 1000. A price of 500 on
    // 12345 kg is 6172.5, which rounds half-even to 6172.
    r.preScreenFee = RoundHalfEven(r.preScreenPrice * r.n, 1000);
    r.degrees = std::max(0.0, r.w - r.v0);
    // W has two decimals; the degrees in hundredths are exact.
    const qint64 degrees100 = RoundHalfEven(r.degrees * 100.0);
    // Per kg, the booked removal V times the price is already whole. Per degree, the price is per
    // degree per tonne: price × degrees in hundredths × A kg / (100 × 1000). For example, 300 ×
    // 688 × 10000 / 100000 = 20640.
    r.dryingFee = o.dryingPerKg ? r.dryingPrice * r.v : RoundHalfEven(r.dryingPrice * degrees100 * r.a, 100000);
    r.storeInFee = RoundHalfEven(r.storeInPrice * r.storeInQuantity, 1000);
    r.storeOutFee = RoundHalfEven(r.storeOutPrice * r.d, 1000);
    // The transport price is per km per tonne, so km × price × N kg is divided by 1000.
    r.transportFee = RoundHalfEven(r.km * r.transportPrice * r.n, 1000);
    r.total = r.preScreenFee + r.dryingFee + r.storeInFee + r.storeOutFee + r.transportFee;
    // VAT = total × basis points / 10000, e.g. 100000 at 2700 gives 27000. The payable amount adds
    // the rounded VAT.
    r.vat = RoundHalfEven(r.total * VatRateBasisPoints(o.vatFactor), 10000);
    r.payable = r.total + r.vat;
}

SettlementTexts SettlementDisplay(const TszaritasRec& r, const SettlementOptions& o, const QString& dryingCaptionFormat)
{
    SettlementTexts t;
    // Money amounts are whole numbers followed by a space and the currency.
    const QString amount = QStringLiteral("%.0n ") + o.currency;
    auto money = [&](qint64 v) { return FormatText(amount, {double(v)}); };
    t.partner = r.partnernev;
    t.article = r.cikknev;
    t.raw = Kg(r.n);
    t.impurity = FormatText(QStringLiteral("%.0n kg (%.1f %%)"), {double(r.l), r.impurityPercent});
    t.moistureRemoval = Kg(r.vc);
    t.givenToDrying = Kg(r.a);
    t.rawMoisture = FormatText(QStringLiteral("%.1f %%"), {r.w});
    t.dryMoisture = FormatText(QStringLiteral("%.1f %%"), {r.v0});
    t.dry = Kg(r.d);
    t.brokenKg = Kg(r.brokenKg);
    t.storageLossKg = Kg(r.storageLossKg);
    t.releasable = Kg(r.releasableKg);
    t.preScreenQty = Tonnes(r.n);
    t.transportQty = Tonnes(r.n);
    // Per kg, the quantity is the booked removal V. The caption drops the " (%.1f °)" placeholder,
    // which happens only if the translation contains that exact text.
    if (o.dryingPerKg) {
        t.dryingQty = FormatText(QStringLiteral("%.0n kg ×"), {double(r.v)});
        QString caption = dryingCaptionFormat;
        t.dryingCaption = caption.remove(QStringLiteral(" (%.1f °)"));
    } else {
        // Per degree, the quantity is A in tonnes, and the caption's placeholder is filled with
        // the degrees.
        t.dryingQty = Tonnes(r.a);
        t.dryingCaption = FormatText(dryingCaptionFormat, {r.degrees});
    }
    t.storeInQty = Tonnes(r.storeInQuantity);
    t.storeOutQty = Tonnes(r.d);
    t.preScreenFee = money(r.preScreenFee);
    t.dryingFee = money(r.dryingFee);
    t.storeInFee = money(r.storeInFee);
    t.storeOutFee = money(r.storeOutFee);
    t.transportFee = money(r.transportFee);
    t.total = money(r.total);
    t.vat = money(r.vat);
    t.payable = money(r.payable);
    return t;
}

// Always returns five entries, with empty strings once the text runs out. The first line is
// shorter than 75 characters, the next three shorter than 124, and the fifth takes whatever
// remains, however long.
QStringList TicketNumberLines(const QString& numbers)
{
    QStringList lines;
    QString rest = numbers.trimmed();
    for (int i = 0; i < 4; ++i) {
        const auto [line, after] = CutAtSpace(rest, i == 0 ? 75 : 124);
        lines << line;
        rest = after;
    }
    lines << rest;
    return lines;
}

QString SettlementTitle(const SettlementOptions& options, const QString& defaultTitle)
{
    // A whitespace-only title counts as unset, but a set title is returned untrimmed.
    return options.title.trimmed().isEmpty() ? defaultTitle : options.title;
}

QMap<QString, QString> SettlementPrintParams(const TszaritasRec& r, const SettlementOptions& o,
                                             const SettlementTexts& t, const QString& vatCaption,
                                             const QString& title, const QDate& today)
{
    QMap<QString, QString> p;
    p[QStringLiteral("listacim")] = title;
    p[QStringLiteral("ugyfelnev")] = r.partnernev;
    p[QStringLiteral("ugyfelcim")] = r.partnercim;
    p[QStringLiteral("cikknev")] = r.cikknev;
    // A single date is shown when lastDate is invalid or on the same day. Otherwise the period
    // runs from the first to the last date.
    QString period = r.firstDate.toString(QStringLiteral("yyyy.MM.dd."));
    if (r.lastDate.isValid() && r.lastDate.date() != r.firstDate.date())
        period += QStringLiteral(" - ") + r.lastDate.toString(QStringLiteral("yyyy.MM.dd."));
    p[QStringLiteral("beszido")] = period;
    const QStringList lines = TicketNumberLines(r.ticketNumbers);
    // Keys are merlegjegyek, then merlegjegyek2 to merlegjegyek5.
    for (int i = 0; i < 5; ++i)
        p[i == 0 ? QStringLiteral("merlegjegyek") : QStringLiteral("merlegjegyek%1").arg(i + 1)] = lines.value(i);
    p[QStringLiteral("atvettnyers")] = t.raw;
    p[QStringLiteral("szaritasrakg")] = t.givenToDrying;
    p[QStringLiteral("szemetsz")] = FormatText(QStringLiteral("%.1f %%"), {r.impurityPercent});
    p[QStringLiteral("szemetkg")] = Kg(r.l);
    p[QStringLiteral("nyersvizsz")] = FormatText(QStringLiteral("%.2f %%"), {r.w});
    // The factor is printed as 1 + F, the divisor used for Vc.
    p[QStringLiteral("vizfaktor")] = FormatText(QStringLiteral("%.2f"), {r.f + 1});
    p[QStringLiteral("szarazvizsz")] = t.dryMoisture;
    // Numerator and denominator of the dry-crop formula A × (100 - W) / (100 - V0), printed as
    // separate fields.
    p[QStringLiteral("kepletszamlalo")] = t.givenToDrying + FormatText(QStringLiteral(" × %.1f"), {100.0 - r.w});
    p[QStringLiteral("kepletnevezo")] = FormatText(QStringLiteral("%.1f"), {100.0 - r.v0});
    p[QStringLiteral("szarazkg")] = t.dry;
    p[QStringLiteral("alapszarazkg")] = Kg(r.baseDry);
    p[QStringLiteral("vizelvonaskg")] = t.moistureRemoval;
    p[QStringLiteral("korrvizelvonaskg")] = Kg(r.v);
    p[QStringLiteral("tortszemsz")] = FormatText(QStringLiteral("%.1f %%"), {r.brokenPercent});
    p[QStringLiteral("tortszemkg")] = t.brokenKg;
    p[QStringLiteral("tarvesztsz")] = FormatText(QStringLiteral("%.1f %%"), {r.storagePercent});
    p[QStringLiteral("tarvesztkg")] = t.storageLossKg;
    p[QStringLiteral("kiadhatokg")] = t.releasable;
    // Unit prices are printed without a currency. Their units come from the meto, metokm and
    // metofok fields.
    const QString price = QStringLiteral("%.0n ");
    auto priceText = [&](qint64 v) { return FormatText(price, {double(v)}); };
    p[QStringLiteral("roto")] = t.preScreenQty;
    p[QStringLiteral("roar")] = priceText(r.preScreenPrice);
    p[QStringLiteral("roft")] = t.preScreenFee;
    // The degrees are blank when drying is charged per kg, since that fee does not use them.
    p[QStringLiteral("szfok")] = o.dryingPerKg ? QString() : FormatText(QStringLiteral("%.3f °"), {r.degrees});
    p[QStringLiteral("szto")] = t.dryingQty;
    p[QStringLiteral("szar")] = priceText(r.dryingPrice);
    p[QStringLiteral("szft")] = t.dryingFee;
    p[QStringLiteral("beto")] = t.storeInQty;
    p[QStringLiteral("bear")] = priceText(r.storeInPrice);
    p[QStringLiteral("beft")] = t.storeInFee;
    p[QStringLiteral("kito")] = t.storeOutQty;
    p[QStringLiteral("kiar")] = priceText(r.storeOutPrice);
    p[QStringLiteral("kift")] = t.storeOutFee;
    p[QStringLiteral("szallkm")] = FormatText(QStringLiteral("%.0n km"), {double(r.km)});
    p[QStringLiteral("szallto")] = t.transportQty;
    p[QStringLiteral("szallar")] = priceText(r.transportPrice);
    p[QStringLiteral("szallft")] = t.transportFee;
    p[QStringLiteral("ossznetto")] = t.total;
    p[QStringLiteral("osszafa")] = t.vat;
    p[QStringLiteral("afakulcs")] = vatCaption;
    p[QStringLiteral("osszbtto")] = t.payable;
    // Today's date is printed without the trailing dot that the period's dates carry.
    p[QStringLiteral("datumma")] = today.toString(QStringLiteral("yyyy.MM.dd"));
    p[QStringLiteral("alairo")] = o.signer;
    p[QStringLiteral("meto")] = o.currency + QStringLiteral("/to");
    p[QStringLiteral("metokm")] = o.currency + QStringLiteral("/km/to");
    // The drying unit follows the same choice as the drying fee: per kg, or per degree per tonne.
    p[QStringLiteral("metofok")] = o.currency + (o.dryingPerKg ? QStringLiteral("/kg") : QStringLiteral("/°/to"));
    return p;
}

} // namespace zorb
