// The list page of a user list laid out from its columns: where each column starts (0.2 mm
// apart, 0.5 mm more after a right-aligned column before one that is not), the caption, value
// and total of each column on its band with the column's font and alignment, the totals
// bound to their parameters, and a project without the list page left alone.

#include "reports/listlayout.h"
#include "reports/rowsource.h"

#include <gtest/gtest.h>

using namespace zorb::reports;

namespace {

const char* kListProject = R"(report 1 name=lista
page MainPage width=297 height=210 margins=12,17,12,13
band merlegdatBand kind=header print=every height=6
band merlegdatDataBand kind=data height=4.4
band merlegdatfoot kind=footer height=9
datatext osszesen left=0 top=2 width=40 field="Param.osszesen" size=9 style=bold
)";

// The flags string is read letter by letter: R sets right alignment, B sets bold and C sets
// centring, so "RB" gives a bold right-aligned column. Every caption is "Caption of <field>",
// which lets the elision check below compare against a known text.
ListColumnLayout Col(const QString& field, double width, const QString& flags = {})
{
    ListColumnLayout c;
    c.field = field;
    c.widthMm = width;
    c.right = flags.contains(u'R');
    c.bold = flags.contains(u'B');
    c.centred = flags.contains(u'C');
    c.caption = QStringLiteral("Caption of ") + field;
    return c;
}

struct LeftsCase
{
    const char* name;
    QList<ListColumnLayout> columns;
    QList<double> lefts;
};

class ListColumnLeftsTable : public ::testing::TestWithParam<LeftsCase>
{ };

// ListColumnLefts must return one left per column, and the comparison allows 1e-9 because lefts
// are built by adding decimal widths such as 20 + 0.2 and cannot be expected to match exactly.
TEST_P(ListColumnLeftsTable, ColumnsStartWhereTheGapRuleSays)
{
    const QList<double> lefts = ListColumnLefts(GetParam().columns);
    ASSERT_EQ(lefts.size(), GetParam().lefts.size());
    for (qsizetype i = 0; i < lefts.size(); ++i)
        EXPECT_NEAR(lefts.at(i), GetParam().lefts.at(i), 1e-9) << "column " << i;
}

// Traced through the gap rule for the last case: 0; then 19 + 0.2 + 0.5 = 19.7 because a
// right-aligned column is followed by a centred one; then 19.7 + 12 + 0.2 = 31.9 because a centred
// column is followed by a right-aligned one; then 31.9 + 19 + 0.2 + 0.5 = 51.6. The lambda turns
// each case's name into the instantiated test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Gaps, ListColumnLeftsTable,
    ::testing::Values(
        LeftsCase{"Empty", {}, {}},
        LeftsCase{"OneColumnAtZero", {Col("frsz", 20)}, {0}},
        LeftsCase{"LeftColumnsTwoTenthsApart", {Col("frsz", 20), Col("cikknev", 30), Col("megj", 10)}, {0, 20.2, 50.4}},
        LeftsCase{"RightThenLeftHalfAMillimetreMore", {Col("netto", 18, "R"), Col("megj", 30)}, {0, 18.7}},
        LeftsCase{"RightThenRightNoExtra", {Col("btto", 18, "R"), Col("tara", 18, "R")}, {0, 18.2}},
        LeftsCase{"LeftThenRightNoExtra", {Col("frsz", 20), Col("netto", 18, "R")}, {0, 20.2}},
        LeftsCase{"RightBoldThenCentredCountsAsNotRight",
                  {Col("netto", 19, "RB"), Col("viz", 12, "C"), Col("tiszta", 19, "R"), Col("megj", 40)},
                  {0, 19.7, 31.9, 51.6}}),
    [](const ::testing::TestParamInfo<LeftsCase>& info) { return std::string(info.param.name); });

// The three columns are centred, bold right-aligned and plain, so one case of each alignment gets
// checked on every band.
TEST(ListLayout, EachColumnGetsCaptionValueAndTotalInItsPlaceAndStyle)
{
    ReportProject project;
    ASSERT_TRUE(project.openText(QString::fromUtf8(kListProject)));
    // The column is named NETTO in upper case, yet the test later finds its caption as c_netto and
    // its total as f_netto bound to Param.sumnetto. Lookups therefore have to succeed in either
    // case, and total names and bindings come out in lower case.
    TableRowSource rows({"frsz", "NETTO", "dbmegys"});
    const QList<ListColumnLayout> columns = {Col("frsz", 20, "C"), Col("NETTO", 19, "RB"), Col("dbmegys", 25)};
    ASSERT_TRUE(LayoutListPage(project, columns, &rows));

    ReportPage* page = project.findPage(QStringLiteral("lista.MainPage"));
    // 20.2 is 20 + 0.2, and 39.9 is 20.2 + 19 + 0.2 + 0.5, because the bold right-aligned NETTO is
    // followed by a column that is not right-aligned.
    const double lefts[] = {0, 20.2, 39.9};
    // The alignment follows the flags: C gives AlignHCenter, R gives AlignRight whether or not B
    // is also set, and no flag gives AlignLeft.
    const int aligns[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft};
    for (int i = 0; i < 3; ++i) {
        const ListColumnLayout& col = columns.at(i);
        // A column's caption component is named c_ followed by the field. Its value component
        // carries the field name alone.
        const ReportComponent* c = project.findComponent(page, QStringLiteral("c_") + col.field);
        const ReportComponent* d = project.findComponent(page, col.field);
        ASSERT_TRUE(c && d) << col.field.toStdString();
        EXPECT_EQ(c->kind, ReportComponent::Text);
        // A caption wider than its column ends in an ellipsis.
        EXPECT_EQ(c->text, ElideToWidth(col.caption, col.widthMm, QStringLiteral("Arial"), 9, col.bold));
        EXPECT_TRUE(c->text == col.caption || c->text.endsWith(QChar(0x2026)));
        EXPECT_EQ(d->kind, ReportComponent::DataText);
        EXPECT_EQ(d->field, col.field);
        // The caption and the value share their left, their width, Arial 9 and their alignment,
        // and both sit at top 0 on their bands. Bold is the only style that can change between
        // columns.
        for (const ReportComponent* x : {c, d}) {
            EXPECT_NEAR(x->left, lefts[i], 1e-9);
            EXPECT_EQ(x->top, 0);
            EXPECT_EQ(x->width, col.widthMm);
            EXPECT_EQ(x->font, QStringLiteral("Arial"));
            EXPECT_EQ(x->size, 9);
            EXPECT_EQ(x->style, col.bold ? StyleBold : 0);
            EXPECT_EQ(x->alignment, aligns[i]);
        }
    }
    // The bands they went on.
    EXPECT_NE(project.findComponent(page, QStringLiteral("c_frsz")), nullptr);
    const ReportBand* header = project.findBand(page, QStringLiteral("merlegdatBand"));
    const ReportBand* data = project.findBand(page, QStringLiteral("merlegdatDataBand"));
    const ReportBand* foot = project.findBand(page, QStringLiteral("merlegdatfoot"));
    // The header and the data band each receive exactly one component per column. The data band is
    // also bound to kListDataView so that its data texts take values from the row source.
    EXPECT_EQ(header->components.size(), 3u);
    EXPECT_EQ(data->components.size(), 3u);
    EXPECT_EQ(data->view, kListDataView);

    // Totals only for the total columns, bound to Param.sum<field>, on the caption's line.
    EXPECT_EQ(project.findComponent(page, QStringLiteral("f_frsz")), nullptr);
    const ReportComponent* fn = project.findComponent(page, QStringLiteral("f_netto"));
    const ReportComponent* fd = project.findComponent(page, QStringLiteral("f_dbmegys"));
    ASSERT_TRUE(fn && fd);
    EXPECT_EQ(fn->field, QStringLiteral("Param.sumnetto"));
    EXPECT_EQ(fd->field, QStringLiteral("Param.sumdbmegys"));
    // Right-aligned, it ends where its column ends and may take free room to its left.
    const ReportComponent* cn = project.findComponent(page, QStringLiteral("c_netto"));
    ASSERT_TRUE(cn);
    // The right edges have to match within 1e-9, while the left edge may lie further left. A total
    // may therefore be wider than its column, but never wider on the right.
    EXPECT_NEAR(fn->left + fn->width, cn->left + cn->width, 1e-9);
    EXPECT_LE(fn->left, cn->left);
    EXPECT_EQ(fn->top, 2);
    EXPECT_EQ(fn->style, StyleBold);
    EXPECT_EQ(fn->alignment, Qt::AlignRight);
    EXPECT_EQ(foot->components.size(), 3u); // the caption and two totals

    // "Összesen:" ends before the first total.
    const ReportComponent* caption = project.findComponent(page, QStringLiteral("osszesen"));
    // In the design, osszesen starts at 0 and is 40 mm wide. The layout must leave it ending at or
    // before the left edge of the first total.
    EXPECT_LE(caption->left + caption->width, fn->left);
    EXPECT_TRUE(caption->visible);

    // Closing puts the design back.
    project.close();
    ASSERT_TRUE(project.openText(QString::fromUtf8(kListProject)));
    EXPECT_EQ(project.findComponent(project.findPage(QStringLiteral("MainPage")), QStringLiteral("c_frsz")), nullptr);
}

// Here the total column is first and starts at 0, which is also where the osszesen caption starts,
// so the test expects that caption to be hidden.
TEST(ListLayout, TotalsInTheFirstColumnHideTheCaptionOfTheTotals)
{
    ReportProject project;
    ASSERT_TRUE(project.openText(QString::fromUtf8(kListProject)));
    TableRowSource rows({"netto"});
    ASSERT_TRUE(LayoutListPage(project, {Col("netto", 20, "R"), Col("frsz", 20)}, &rows));
    EXPECT_FALSE(project.findComponent(project.findPage(QStringLiteral("MainPage")), QStringLiteral("osszesen"))->visible);
}

// noFooter lacks the merlegdatfoot band, while otherPage has all three bands on a page that is not
// MainPage. In both, LayoutListPage must fail without adding a caption on any page.
TEST(ListLayout, AProjectWithoutTheListPageOrABandIsLeftAlone)
{
    TableRowSource rows({"frsz"});
    const char* noFooter = "report 1 name=lista\npage MainPage\nband merlegdatBand kind=header\n"
                           "band merlegdatDataBand kind=data\n";
    const char* otherPage = "report 1 name=lista\npage Page1\nband merlegdatBand kind=header\n"
                            "band merlegdatDataBand kind=data\nband merlegdatfoot kind=footer\n";
    for (const char* text : {noFooter, otherPage}) {
        ReportProject project;
        ASSERT_TRUE(project.openText(QString::fromUtf8(text)));
        EXPECT_FALSE(LayoutListPage(project, {Col("frsz", 20)}, &rows));
        for (ReportPage& p : project.pages())
            EXPECT_EQ(project.findComponent(&p, QStringLiteral("c_frsz")), nullptr);
    }
}

} // namespace
