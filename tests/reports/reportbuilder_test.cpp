// Laying a report out at run time: inches become millimetres, a width of 0 spans the page
// or the region, group footers total their groups, and MakeEnd leaves the project as it was.

#include "reports/reportbuilder.h"
#include "reports/reportoutput.h"
#include "reports/rowsource.h"

#include <gtest/gtest.h>

using namespace zorb::reports;

namespace {

// A space thousands separator and a comma decimal separator make totals print as "4 000". The
// fixed text checks that earlier content of the page survives the run-time layout.
const QString kProject = QStringLiteral("report 1 name=Report1 thousands=\" \" decimal=\",\"\n"
                                        "page Page1 width=210 height=297\n"
                                        "text fixed left=10 top=10 width=50 text=\"Fixed\"\n");

TEST(ReportBuilder, LaysOutGroupsAndPutsThePageBack)
{
    ReportProject project;
    ASSERT_TRUE(project.openText(kProject));
    // The project's text is captured before anything is built, so that MakeEnd can be checked for
    // restoring it exactly.
    const QString before = project.toText();
    // Group A nets 1000 − 250 = 750 and group B nets 4000, which gives a grand total of 4750.
    TableRowSource rows({QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("snetto")},
                        {{QStringLiteral("A"), QStringLiteral("x"), 1000},
                         {QStringLiteral("A"), QStringLiteral("y"), -250},
                         {QStringLiteral("B"), QStringLiteral("x"), 4000}});
    TRaveMake m;
    // The margins are in inches. A left margin of 0.2 is raised to 0.5 while a top margin of 0.7
    // stays, and 8.268 inches × 25.4 gives the page's 210 mm.
    ASSERT_TRUE(MakeBegin(m, project, 9, QMarginsF(0.2, 0.7, 0.1, 0.3)));
    EXPECT_DOUBLE_EQ(m.leftMargin, 0.5); // at least half an inch
    EXPECT_DOUBLE_EQ(m.topMargin, 0.7);
    EXPECT_NEAR(m.page->width, 8.268 * 25.4, 1e-9);
    MakeFont(m, 9, QStringLiteral("Tahoma"));
    MakeDataView(m, QStringLiteral("RvDataSetConnection1"), &rows);
    ReportComponent* title = MakePageText(m, QStringLiteral("cim"), QStringLiteral("Title"), 0, 0, 0.5, 0.7);
    // A width of 0 spans the page between the margins. The expected 8.268 − 1.0 shows that the
    // right margin of 0.1 also counts as 0.5 here.
    EXPECT_NEAR(title->width, (8.268 - 1.0) * 25.4, 1e-9); // the page between the margins
    EXPECT_EQ(title->font, QStringLiteral("Tahoma"));
    // The style and size apply to the component made last, the title.
    MakeFontStyle(m, StyleBold, {}, 12);
    EXPECT_EQ(title->style, int(StyleBold));
    EXPECT_EQ(title->size, 12);
    MakeRegion(m, QStringLiteral("Region1"));
    EXPECT_NEAR(m.region.top(), 0.9, 1e-9);
    MakeDetailBand(m);
    MakeDetailText(m, QStringLiteral("dtf1"), QStringLiteral("f1"), 1, 0, 0, 1);
    ReportComponent* second = MakeDetailText(m, QStringLiteral("dtf2"), QStringLiteral("f2"), 1, 0, -1, 1);
    EXPECT_NEAR(second->left, 25.4, 1e-9); // after the one before
    MakeDetailText(m, QStringLiteral("dtnetto"), QStringLiteral("snetto"), 2, 0, 3, 1);
    // The footer is grouped on f1, so its calculation totals each group on its own.
    MakeBand(m, QStringLiteral("F1Band"), BandLocation::GroupFooter, 0.2, 0, QStringLiteral("f1"));
    MakeBandDataText(m, QStringLiteral("htfoo1"), QStringLiteral("f1"), 1, 0, 0, 1);
    MakeBandCalc(m, QStringLiteral("htfoo1summa"), QStringLiteral("snetto"), QStringLiteral("#,##0"), 2, 0, 3, 1);
    ReportComponent* line = MakeBandLine(m, QStringLiteral("vonal"), 0, 1, -1, 0, 0);
    // The line sits 0.01 inch above the bottom of the 0.2-inch band. A width of 0 makes it span
    // the region rather than the page.
    EXPECT_NEAR(line->top, (0.2 - 0.01) * 25.4, 1e-9);
    EXPECT_NEAR(line->width, m.region.width() * 25.4, 1e-9); // the region
    MakeBand(m, QStringLiteral("FooterBand"), BandLocation::BodyFooter, 0.2, 0);
    MakeBandText(m, QStringLiteral("osszesen"), QStringLiteral("Total"), 1, 0, 0, 1);
    MakeBandCalc(m, QStringLiteral("totalsumma"), QStringLiteral("snetto"), QStringLiteral("#,##0"), 2, 0, 3, 1);

    const QString text = SnapshotText(project.execute(QStringLiteral("t")));
    EXPECT_TRUE(text.contains(QStringLiteral("Fixed")));
    for (const QString& part : {QStringLiteral("A"), QStringLiteral("750"), QStringLiteral("4 000"),
                                QStringLiteral("Total"), QStringLiteral("4 750")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    // Group A's footer total 750 must print before group B's 4 000, following the row order.
    EXPECT_LT(text.indexOf(QStringLiteral("750")), text.indexOf(QStringLiteral("4 000")));

    MakeEnd(m);
    // MakeEnd removes everything that was built, leaving the text identical to the snapshot taken
    // before MakeBegin.
    EXPECT_EQ(project.toText(), before);
}

} // namespace
