/*
 * Turns a statistics query into a printable report built in code. StatisticsRows runs the SQL
 * command and copies every row into a TableRowSource, taking lower-cased column names from the
 * first row. RunStatisticsReport then lays out an A4 page over that source with up to three
 * grouping columns, a net weight column and a count column, a grand total and a subtotal band for
 * each grouping prefix. StatisticsProjectText gives a minimal project: one report with space
 * thousands and comma decimal separators and one 210 by 297 mm page.
 */
#include "settlement/statisticsreport.h"

#include "reports/reportbuilder.h"

namespace zorb {

using namespace reports;

namespace {

constexpr int kA4PaperCode = 9;
constexpr int kCentre = 0, kLeft = 1, kRight = 2;

QString Quoted(QString text)
{
    // Makes a string literal for a report expression: quotes and plus signs are removed because
    // they would end the literal or join it to the next term, e.g. a"b+c gives "abc".
    return QLatin1Char('"') + text.remove(QLatin1Char('"')).remove(QLatin1Char('+')) + QLatin1Char('"');
}

} // namespace

std::unique_ptr<TableRowSource> StatisticsRows(SqlConnection& db, const SqlCommand& command)
{
    QStringList fields;
    QList<QVariantList> rows;
    ForEachRow(db, command, [&](const fb::Statement& st) {
        const SqlRow row(st);
        // Field names are taken once, from the first row; later rows only add values.
        if (fields.isEmpty())
            for (int i = 0; i < row.count(); ++i)
                fields << row.name(i).toLower();
        QVariantList values;
        for (int i = 0; i < row.count(); ++i)
            values << row.value(i);
        rows << values;
    });
    // With no rows the field names the layout refers to are still supplied, so those columns exist
    // even for an empty result.
    if (fields.isEmpty())
        fields = {QStringLiteral("f1"), QStringLiteral("snetto"), QStringLiteral("sszam")};
    return std::make_unique<TableRowSource>(fields, rows);
}

QString StatisticsProjectText()
{
    return QStringLiteral("report 1 name=Report1 thousands=\" \" decimal=\",\"\n"
                          "page Page1 width=210 height=297\n");
}

Snapshot RunStatisticsReport(ReportProject& project, RowSource& rows, int levels, const StatisticsReportTexts& t,
                             const QString& title)
{
    // Clamped to the f1 to f3 columns the layout knows: 5 becomes 3 and 0 becomes 1.
    levels = std::clamp(levels, 1, 3);
    TRaveMake m;
    if (!MakeBegin(m, project, kA4PaperCode))
        return {};
    MakeFont(m, 9, QStringLiteral("Tahoma"));
    MakeDataView(m, QStringLiteral("RvDataSetConnection1"), &rows);

    // A4 in inches: 210 mm / 25.4 ≈ 8.268 and 297 mm / 25.4 ≈ 11.693.
    const double pageW = 8.268, pageH = 11.693;
    const double right = pageW - m.rightMargin;
    MakePageText(m, QStringLiteral("keszult"), t.made, kLeft, 0, m.leftMargin, m.topMargin);
    MakeFontStyle(m, StyleItalic);
    MakePageText(m, QStringLiteral("cegnev"), t.company, kRight, 2, right - 2, m.topMargin);
    MakeFontStyle(m, StyleItalic);
    const double foot = pageH - m.bottomMargin;
    // The page number is a data expression: with pageWord "Page" it reads "Page:
    // "+Report.CurrentPage+" / "+Report.TotalPages.
    MakePageDataText(m, QStringLiteral("pagenumber"),
                     Quoted(t.pageWord + QStringLiteral(": ")) + QStringLiteral("+Report.CurrentPage+") +
                         Quoted(QStringLiteral(" / ")) + QStringLiteral("+Report.TotalPages"),
                     kRight, foot, right - 2, 2);
    MakeFontStyle(m, StyleItalic);
    MakePageText(m, QStringLiteral("nkeszitette"), t.producer, kLeft, 0, m.leftMargin, foot);
    MakeFontStyle(m, StyleItalic);

    MakeRegion(m, QStringLiteral("Region1"));
    // The bands stop above the page number line.
    m.page->marginBottom = std::max(m.page->marginBottom, (m.bottomMargin + 0.05) * kMmPerInch);
    const double w = m.region.width();
    // The weight and count columns are wide enough for their titles ("Nettó súly (kg)",
    // "Mérlegjegy") beside each other; the criteria share the rest.
    const double countW = 0.75, countLeft = w - countW;
    const double amountW = 1.0, amountLeft = countLeft - amountW;
    // E.g. a region 7.5 wide with three levels: count at 6.75, amount at 5.75 and three criteria
    // columns about 1.92 wide at 0, 1.92 and 3.83.
    const double colW = amountLeft / levels;
    auto colLeft = [&](int i) { return (i - 1) * colW; };

    MakeDetailBand(m);
    for (int i = 1; i <= levels; ++i)
        MakeDetailText(m, QStringLiteral("dtf%1").arg(i), QStringLiteral("f%1").arg(i), kLeft, 0, colLeft(i), colW);
    MakeDetailText(m, QStringLiteral("dtnetto"), QStringLiteral("snetto"), kRight, 0, amountLeft, amountW)->format =
        QStringLiteral("#,##0");
    MakeDetailText(m, QStringLiteral("dtszam"), QStringLiteral("sszam"), kRight, 0, countLeft, countW)->format =
        QStringLiteral("#,##0");

    // The title, period and filter print on the first page only, while the column header band
    // below repeats on every new page.
    MakeBand(m, QStringLiteral("FejlecBand"), BandLocation::BodyHeader, 0.2, OnFirstPage);
    MakeBandText(m, QStringLiteral("cim"), t.title, kCentre, 0, 0, 0);
    MakeFontStyle(m, StyleBold, {}, 12);
    MakeBandText(m, QStringLiteral("cim2"), t.period, kCentre, 0.2, 0, 0);
    MakeBandText(m, QStringLiteral("cim3"), t.filter, kLeft, 0.4, 0, 0);
    MakeBandHeight(m, 0.7);

    MakeBand(m, QStringLiteral("HeaderBand"), BandLocation::BodyHeader, 0.2, OnFirstPage | OnNewPage);
    for (int i = 1; i <= levels; ++i)
        MakeBandText(m, QStringLiteral("htf%1").arg(i), t.levelNames.value(i - 1), kLeft, 0, colLeft(i), colW);
    MakeBandText(m, QStringLiteral("htnetto"), t.valueCaption, kRight, 0, amountLeft, amountW);
    MakeBandText(m, QStringLiteral("htszam"), t.countCaption, kRight, 0, countLeft, countW);
    MakeBandLine(m, QStringLiteral("alahuzas"), 0, 1, -1, 0, 0);

    // The body footer carries the grand totals of net weight and ticket count under the whole
    // list.
    MakeBand(m, QStringLiteral("FooterBand"), BandLocation::BodyFooter, 0.2, 0);
    MakeBandLine(m, QStringLiteral("alahuzas2"), 2, 1, 0, 0, 0);
    MakeBandText(m, QStringLiteral("osszesen"), t.totalCaption, kLeft, 0.02, 0, colW);
    MakeFontStyle(m, StyleBold);
    MakeBandCalc(m, QStringLiteral("totalsumma"), QStringLiteral("snetto"), QStringLiteral("#,##0"), kRight, 0.02,
                 amountLeft, amountW);
    MakeFontStyle(m, StyleBold);
    MakeBandCalc(m, QStringLiteral("totalszam"), QStringLiteral("sszam"), QStringLiteral("#,##0"), kRight, 0.02,
                 countLeft, countW);
    MakeFontStyle(m, StyleBold);

    // One group footer per grouping prefix, deepest first: with three levels F2Band breaks on
    // f1+f2 and F1Band on f1, each showing its key fields and summing snetto and sszam. With one
    // level there is no group footer.
    for (int k = levels - 1; k >= 1; --k) {
        QStringList key;
        for (int i = 1; i <= k; ++i)
            key << QStringLiteral("f%1").arg(i);
        MakeBand(m, QStringLiteral("F%1Band").arg(k), BandLocation::GroupFooter, 0.2, 0, key.join(QLatin1Char('+')));
        for (int i = 1; i <= k; ++i) {
            MakeBandDataText(m, QStringLiteral("htfoo%1").arg(i), QStringLiteral("f%1").arg(i), kLeft, 0, colLeft(i),
                             colW);
            MakeFontStyle(m, StyleBold);
        }
        MakeBandCalc(m, QStringLiteral("htfoo%1summa").arg(k), QStringLiteral("snetto"), QStringLiteral("#,##0"),
                     kRight, 0, amountLeft, amountW);
        MakeFontStyle(m, StyleBold);
        MakeBandCalc(m, QStringLiteral("htfoo%1szam").arg(k), QStringLiteral("sszam"), QStringLiteral("#,##0"),
                     kRight, 0, countLeft, countW);
        MakeFontStyle(m, StyleBold);
    }

    Snapshot snap = project.execute(title);
    MakeEnd(m);
    return snap;
}

} // namespace zorb
