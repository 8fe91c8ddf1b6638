// The report engine from project file to output: a ticket filled through its parameters
// read back from the PDF, a long list that pages with its page numbers and totals, group
// totals, snapshots saved and read back, run-time changes undone at close, printing copies.

#include "reports/reportoutput.h"
#include "reports/reportproject.h"
#include "reports/rowsource.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "support/pdftext.h"

#include <gtest/gtest.h>

using namespace zorb::reports;

namespace {

// Builds the path of a file in the reports fixtures folder, which the ZORB_TEST_FIXTURES macro
// supplies at build time.
QString Fixture(const QString& name)
{
    return QStringLiteral(ZORB_TEST_FIXTURES "/reports/") + name;
}

QString ReadUtf8(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty string, so a missing golden file shows up as
    // a text mismatch rather than as a crash.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

using testutil::PdfText;

// Lines with their spaces collapsed, empty lines dropped: what a reader sees, without the
// column spacing that depends on the font's widths.
QStringList Words(const QString& text)
{
    QStringList out;
    for (QString line : text.split(u'\n')) {
        // simplified() trims both ends and turns every run of whitespace into one space, so column
        // padding is gone before lines are compared.
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

QStringList PageTexts(const Snapshot& snap)
{
    // SnapshotText separates pages with form feeds, so splitting on '\f' gives one string per
    // page, in page order.
    return SnapshotText(snap).split(u'\f');
}

ReportProject OpenTicket()
{
    // EXPECT rather than ASSERT, because the ASSERT macros only work in functions returning void.
    // A failed open is still reported with its error, and the later steps then fail on their own.
    ReportProject project;
    QString error;
    EXPECT_TRUE(project.open(Fixture(QStringLiteral("ticket.zrp")), &error)) << error.toStdString();
    project.setParameter(QStringLiteral("cegnev"), QStringLiteral("Kalász Kft. Szeged"));
    project.setParameter(QStringLiteral("id"), QStringLiteral("A-2026/000154"));
    project.setParameter(QStringLiteral("frsz"), QStringLiteral("ABC-123"));
    project.setParameter(QStringLiteral("btto"), QStringLiteral("32 000 kg"));
    project.setParameter(QStringLiteral("tara"), QStringLiteral("12 000 kg"));
    project.setParameter(QStringLiteral("netto"), QStringLiteral("20 000 kg"));
    return project;
}

// A list of `count` tickets with ten columns laid out at run time the way list printing does.
void LayOutList(ReportProject& project, TableRowSource& rows, int count)
{
    const QStringList fields = {"mjegyid", "printido", "frsz", "cikknev", "partnernev",
                                "mnemnev", "btto", "tara", "netto", "megj"};
    // The caller owns the row source and setDataView below is given its address, so the caller
    // must keep rows alive until execute has run.
    rows = TableRowSource(fields);
    double sum = 0;
    for (int i = 1; i <= count; ++i) {
        // Net values are spread by (i * 37) % 20000. For example, i = 1 gives net 1037 and gross
        // 15037. The sum feeds the sumnetto parameter that the footer prints.
        const double netto = 1000 + (i * 37) % 20000;
        sum += netto;
        rows.append({QStringLiteral("A-%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("2026-03-01 08:%1").arg(i % 60),
                     QStringLiteral("RSZ-%1").arg(i % 900), QStringLiteral("búza"), QStringLiteral("Partner %1").arg(i % 17),
                     QStringLiteral("be"), netto + 14000, 14000.0, netto, QString()});
    }
    project.setParameter(QStringLiteral("listacim"), QStringLiteral("Forgalom - lezárt mérlegjegyek"));
    // The total is formatted with the project's own number format, so it reads exactly like the
    // running total of the Calc field. The long-list test counts both on the last page.
    project.setParameter(QStringLiteral("sumnetto"), project.formatNumber(sum, QStringLiteral("#,##0")));
    ReportPage* page = project.findPage(QStringLiteral("lista.MainPage"));
    ASSERT_NE(page, nullptr);
    ReportBand* header = project.findBand(page, QStringLiteral("merlegdatBand"));
    ReportBand* data = project.findBand(page, QStringLiteral("merlegdatDataBand"));
    ReportBand* foot = project.findBand(page, QStringLiteral("merlegdatfoot"));
    ASSERT_TRUE(header && data && foot);
    double left = 0;
    for (const QString& f : fields) {
        // The three weight columns are right-aligned, get a thousands format and leave an extra
        // 0.5 mm gap after them.
        const bool right = f == u"btto" || f == u"tara" || f == u"netto";
        ReportComponent* h = project.createComponent(header, ReportComponent::Text, QStringLiteral("c_") + f);
        h->text = f;
        h->setPosition(left, 0);
        h->setSize(17, 0);
        h->setFont(QStringLiteral("Arial"), 9, StyleBold);
        h->alignment = right ? Qt::AlignRight : Qt::AlignLeft;
        ReportComponent* d = project.createComponent(data, ReportComponent::DataText, f);
        *d = *h;
        // The copy from the header brought over position, size, font and alignment, and it also
        // overwrote kind, name and field, so those are set again. Style 0 drops the header's bold.
        d->kind = ReportComponent::DataText;
        d->name = f;
        d->field = f;
        d->style = 0;
        if (right)
            d->format = QStringLiteral("#,##0");
        if (f == u"netto") {
            // Under the net column the footer gets two items: a Calc at 1.5 mm that sums the data
            // field, and a DataText at 5 mm that reads Param.sumnetto. Both totals therefore
            // appear one above the other.
            ReportComponent* t = project.createComponent(foot, ReportComponent::Calc, QStringLiteral("f_netto"));
            *t = *d;
            t->kind = ReportComponent::Calc;
            t->name = QStringLiteral("f_netto");
            t->top = 1.5;
            t->style = StyleBold;
            ReportComponent* p = project.createComponent(foot, ReportComponent::DataText, QStringLiteral("p_netto"));
            *p = *t;
            p->kind = ReportComponent::DataText;
            p->name = QStringLiteral("p_netto");
            p->field = QStringLiteral("Param.sumnetto");
            p->top = 5;
        }
        // Each column takes 17 mm plus 0.2 mm, with 0.5 mm more after a weight column. Ten columns
        // end at 10 × 17.2 + 3 × 0.5 = 173.5 mm.
        left += 17 + 0.2 + (right ? 0.5 : 0);
    }
    project.setDataView(QStringLiteral("merlegdat"), &rows);
}

// Test printer that records each run's title, copies and page count while painting into a
// QPicture. handlesCopies tells the printing code whether this printer can make copies itself.
class FakePrinter : public PrinterSink
{
public:
    explicit FakePrinter(bool copies)
        : m_copies(copies)
    {
    }
    bool handlesCopies() const override { return m_copies; }
    QPainter* beginRun(const QString& title, int copies, const QSizeF&) override
    {
        // A run starts with one page counted and each newPage adds one, so a two-page snapshot
        // records pages = 2.
        runs.append({title, copies, 1});
        // The painter is begun on the same picture at every run and ended in endRun, so runs must
        // not overlap.
        m_painter.begin(&m_picture);
        return &m_painter;
    }
    void newPage(const QSizeF&) override { ++runs.last().pages; }
    void endRun() override { m_painter.end(); }

    struct RunInfo
    {
        QString title;
        int copies;
        int pages;
    };
    QList<RunInfo> runs;

private:
    bool m_copies;
    QPicture m_picture;
    QPainter m_painter;
};

} // namespace

TEST(ReportEngine, TicketPdfHoldsItsParametersAsText)
{
    ReportProject project = OpenTicket();
    // The string given to execute becomes the snapshot's title; the HTML output test checks it in
    // the page title.
    const Snapshot snap = project.execute(QStringLiteral("Mérlegjegy A-2026/000154"));
    ASSERT_EQ(snap.pages.size(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ticket.pdf"));
    // The text is extracted back from the written file, so the test checks what lands in the PDF
    // and not only the snapshot.
    WritePdf(snap, pdf);
    const QStringList got = Words(PdfText(pdf));
    const QStringList golden = Words(ReadUtf8(Fixture(QStringLiteral("golden/ticket.txt"))));
    // Both sides are joined into one string so that a mismatch prints the whole text in the
    // failure message.
    EXPECT_EQ(got.join(u'\n').toStdString(), golden.join(u'\n').toStdString());
}

TEST(ReportEngine, LongListPagesWithPageNumbersAndTotalOnTheLastPage)
{
    ReportProject project;
    ASSERT_TRUE(project.open(Fixture(QStringLiteral("list.zrp"))));
    // Starts with an empty field list; LayOutList replaces it with the ten columns.
    TableRowSource rows{{}};
    LayOutList(project, rows, 2000);
    const Snapshot snap = project.execute(QStringLiteral("Forgalom"));
    // 297 - 12 - 15 = 270 mm a page: title 10 (first page), header 6, rows of 4.5 mm.
    const int firstPageRows = int((270 - 10 - 6) / 4.5), otherRows = int((270 - 6) / 4.5);
    // Ceiling division over the pages after the first. With 56 rows on page one and 58 on each
    // other page, 1 + (2000 - 56 + 57) / 58 = 35 pages.
    const int pages = 1 + (2000 - firstPageRows + otherRows - 1) / otherRows;
    ASSERT_EQ(snap.pages.size(), pages);

    const QStringList texts = PageTexts(snap);
    QRegularExpression total(QStringLiteral("Összesen"));
    int rowsSeen = 0;
    for (int n = 0; n < pages; ++n) {
        const QString& t = texts[n];
        EXPECT_TRUE(t.contains(QStringLiteral("%1 / %2").arg(n + 1).arg(pages))) << "page " << n + 1;
        EXPECT_TRUE(t.contains(QStringLiteral("netto"))) << "column headers on page " << n + 1;
        // The total caption must appear on the last page and on no other, so the footer band is
        // printed once, after all the data.
        EXPECT_EQ(t.contains(total), n == pages - 1) << "page " << n + 1;
        // Every row's article text is búza, so counting it over all pages checks that no row was
        // lost or printed twice.
        rowsSeen += int(t.count(QStringLiteral("búza")));
    }
    EXPECT_EQ(rowsSeen, 2000);
    // The running total and the total handed in as a parameter agree, both on the last page.
    const QString sum = project.parameter(QStringLiteral("sumnetto"));
    EXPECT_EQ(texts.last().count(sum), 2) << sum.toStdString();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    WritePdf(snap, pdf);
    // The extra arguments limit the extraction to the last page, so that page is checked on its
    // own in the written PDF.
    const QString last = PdfText(pdf, {QStringLiteral("-f"), QString::number(pages), QStringLiteral("-l"),
                                       QString::number(pages)});
    EXPECT_TRUE(last.contains(QStringLiteral("%1 / %1").arg(pages)));
    EXPECT_TRUE(last.contains(QStringLiteral("Összesen")));
    EXPECT_TRUE(last.contains(sum));
}

TEST(ReportEngine, GroupFootersTotalEachGroupAndStartAgain)
{
    // A project written as text has one line per report, page, band or component, with key=value
    // settings. Quoted values may hold spaces, commas and quotes.
    const QString text = QStringLiteral(R"(report 1 name=stat
page Page1 width=210 height=297 margins=10,10,10,10
band DetailBand kind=data view=v height=5
datatext dtf1 left=0 top=0 width=40 field=f1
datatext dtnetto left=100 top=0 width=30 field=snetto format="#,##0" align=right
band F1Band kind=groupfooter group=f1 height=5
datatext htfoo1 left=0 top=0 width=40 field="'= ' + f1"
calc htfoo1summa left=100 top=0 width=30 field=snetto format="#,##0 kg" align=right
band FooterBand kind=footer height=5
calc totalsumma left=100 top=0 width=30 field=snetto format="#,##0.00" align=right
)");
    ReportProject project;
    QString error;
    ASSERT_TRUE(project.openText(text, &error)) << error.toStdString();
    // The rows are already grouped by f1. A negative value and a fraction check sign and rounding
    // in the group totals and the grand total.
    TableRowSource rows({"f1", "snetto"}, {{"búza", 1500.0}, {"búza", 2500.0}, {"kukorica", -700.0},
                                           {"napraforgó", 1234567.0}, {"napraforgó", 0.6}});
    project.setDataView(QStringLiteral("v"), &rows);
    const QStringList lines = Words(SnapshotText(project.execute()));
    // The napraforgó group adds 1 234 567 + 0.6 and shows 1 234 568 under the whole-number kg
    // format; the 0.6 row itself rounds to 1. The grand total 1 500 + 2 500 − 700 + 1 234 567 +
    // 0.6 keeps two decimals as 1 237 867,60, with a decimal comma.
    const QStringList expected = {"búza 1 500",       "búza 2 500",          "= búza 4 000 kg",
                                  "kukorica -700",    "= kukorica -700 kg",  "napraforgó 1 234 567",
                                  "napraforgó 1",     "= napraforgó 1 234 568 kg", "1 237 867,60"};
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST(ReportEngine, TableModelFeedsTheDataBand)
{
    // The model's headers are upper case while the project's fields are lower case, so the test
    // expects field names to match headers regardless of case.
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("FRSZ"), QStringLiteral("NETTO")});
    model.appendRow({new QStandardItem(QStringLiteral("ABC-123")), new QStandardItem(QStringLiteral("20000"))});
    model.appendRow({new QStandardItem(QStringLiteral("XYZ-987")), new QStandardItem(QStringLiteral("1500"))});
    ReportProject project;
    ASSERT_TRUE(project.openText(QStringLiteral("report 1\npage p\nband d kind=data view=lista height=5\n"
                                                "datatext frsz left=0 width=30 field=frsz\n"
                                                "band f kind=footer height=5\n"
                                                "calc sum left=0 width=30 field=netto format=\"#,##0\"\n")));
    ModelRowSource rows(&model);
    project.setDataView(QStringLiteral("lista"), &rows);
    // The footer Calc sums the NETTO column although the model holds it as text: 20000 + 1500 = 21
    // 500.
    EXPECT_EQ(Words(SnapshotText(project.execute())), QStringList({"ABC-123", "XYZ-987", "21 500"}));
}

TEST(ReportEngine, DisplayFormats)
{
    ReportProject project;
    // The report line sets "." for thousands and "," for decimals. Every case below with a format
    // uses them.
    ASSERT_TRUE(project.openText(QStringLiteral("report 1 thousands=\".\" decimal=\",\"\n")));
    const struct
    {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {0, "#,##0", "0"},           {999, "#,##0", "999"},         {1000, "#,##0", "1.000"},
        {-1234567, "#,##0", "-1.234.567"}, {1234.5, "#,##0.00", "1.234,50"}, {-0.4, "#,##0", "0"},
        {12.345, "0.0", "12,3"},      {20000, "#,##0 kg", "20.000 kg"}, {2.5, "", "2.5"},
    };
    // The cases cover grouping, negatives, and -0.4 rounding to 0 without a minus sign. They also
    // cover rounding to one decimal, a literal suffix kept after the number, and an empty format,
    // which prints the value plainly with a dot.
    for (const auto& c : cases)
        EXPECT_EQ(project.formatNumber(c.value, QString::fromLatin1(c.format)).toStdString(), c.text)
            << c.value << " " << c.format;
}

TEST(ReportEngine, ProjectErrorsNameTheLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: empty report project"},
        {"report 2\n", "line 1: not a report project of version 1"},
        {"report 1\nband b kind=data\n", "line 2: band before any page"},
        {"report 1\npage p\nband b kind=side\n", "line 3: unknown band kind"},
        {"report 1\npage p\ntext t text=\"open\n", "line 3: unfinished quoted value"},
        {"report 1\npage p\ncircle c\n", "line 3: unknown word circle"},
    };
    for (const auto& c : cases) {
        ReportProject project;
        QString error;
        // Each bad text must fail with the exact message that names its line, and must leave the
        // project closed.
        EXPECT_FALSE(project.openText(QString::fromUtf8(c.text), &error)) << c.text;
        EXPECT_EQ(error.toStdString(), c.error);
        EXPECT_FALSE(project.isOpen());
    }
    ReportProject project;
    QString error;
    // A file that cannot be read reports its path in the error.
    EXPECT_FALSE(project.open(Fixture(QStringLiteral("missing.zrp")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.zrp")));
}

TEST(ReportEngine, ProjectTextReadsBackTheSame)
{
    ReportProject a;
    ASSERT_TRUE(a.open(Fixture(QStringLiteral("ticket.zrp"))));
    ReportProject b;
    // Writing a project to text and reading it back must give the same text and the same snapshot,
    // so toText loses nothing that execute uses.
    ASSERT_TRUE(b.openText(a.toText()));
    EXPECT_EQ(a.toText(), b.toText());
    EXPECT_EQ(a.execute() , b.execute());
}

TEST(ReportEngine, CloseUndoesEveryRunTimeChange)
{
    ReportProject project;
    ASSERT_TRUE(project.open(Fixture(QStringLiteral("ticket.zrp"))));
    const QString opened = project.toText();
    const Snapshot before = project.execute();

    // Page names can carry the report's name before a dot; the wrong report name finds nothing.
    ReportPage* page = project.findPage(QStringLiteral("merlegjegy.Page1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(project.findPage(QStringLiteral("lista.Page1")), nullptr);
    project.setParameter(QStringLiteral("frsz"), QStringLiteral("XYZ-999"));
    // Every kind of run-time change is made: a parameter, a position, visibility, font and
    // alignment, plus a new component, band and page.
    project.findComponent(page, QStringLiteral("btto"))->setPosition(100, 100);
    project.findComponent(page, QStringLiteral("alairas3vonal"))->visible = false;
    project.findComponent(page, QStringLiteral("cim"))->setFont(QStringLiteral("Courier New"), 8, 0);
    project.findComponent(page, QStringLiteral("cim"))->alignment = Qt::AlignLeft;
    project.createComponent(page, ReportComponent::Text, QStringLiteral("extra"))->text = QStringLiteral("run");
    ReportBand* band = project.createBand(page, QStringLiteral("added"), ReportBand::Footer);
    project.createComponent(band, ReportComponent::Text, QStringLiteral("more"))->text = QStringLiteral("x");
    project.createPage(QStringLiteral("Page2"));
    EXPECT_NE(project.execute(), before);

    // close is expected to drop all of these changes. The text matches what was opened, the new
    // page and component are gone, and executing again gives the first snapshot.
    project.close();
    EXPECT_FALSE(project.isOpen());
    EXPECT_EQ(project.toText(), opened);
    EXPECT_EQ(project.findPage(QStringLiteral("Page2")), nullptr);
    EXPECT_EQ(project.findComponent(project.findPage(QStringLiteral("Page1")), QStringLiteral("extra")), nullptr);
    EXPECT_EQ(project.execute(), before);
    // The file on disk is never written.
    ReportProject again;
    ASSERT_TRUE(again.open(Fixture(QStringLiteral("ticket.zrp"))));
    // The reopened file still has no frsz value, so the parameter set before close never reached
    // the file.
    EXPECT_TRUE(again.parameter(QStringLiteral("frsz")).isEmpty());
}

TEST(ReportEngine, SnapshotSavedAndReopenedGivesTheSamePages)
{
    ReportProject project;
    ASSERT_TRUE(project.open(Fixture(QStringLiteral("list.zrp"))));
    TableRowSource rows{{}};
    LayOutList(project, rows, 150);
    ReportPage* page = project.findPage(QStringLiteral("MainPage"));
    QTemporaryDir dir;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    // A picture read from a file outside the project, placed at 12 mm, 2 mm with a width of 20 mm
    // and its height left at 0.
    ReportComponent* pic = project.createComponent(page, ReportComponent::Picture, QStringLiteral("logo1"));
    pic->file = dir.filePath(QStringLiteral("logo.png"));
    pic->setPosition(12, 2);
    pic->setSize(20, 0);
    const Snapshot snap = project.execute(QStringLiteral("Forgalom / március"));
    // 150 rows need more than one page (56 on the first page, 58 on each other), so the save
    // covers several pages.
    ASSERT_GT(snap.pages.size(), 1);

    const QString file = dir.filePath(QStringLiteral("forgalom.zrs"));
    snap.save(file);
    const Snapshot back = Snapshot::load(file);
    // The loaded snapshot must equal the saved one and must render to the same image, page by
    // page, at 50 dpi.
    EXPECT_EQ(back, snap);
    ASSERT_EQ(back.pages.size(), snap.pages.size());
    for (qsizetype i = 0; i < snap.pages.size(); ++i)
        EXPECT_EQ(RenderPage(back.pages[i], 50), RenderPage(snap.pages[i], 50)) << "page " << i + 1;
    EXPECT_EQ(back.pages[0].items.count(), snap.pages[0].items.count());
    // The point at 22 mm, 7 mm lies 10 mm right of and 5 mm below the picture's corner; at 50 dpi
    // that is pixel (43, 14). It must show the logo's colour, so the image data itself came back
    // from the file.
    EXPECT_EQ(RenderPage(back.pages[0], 50).pixelColor(qRound(22 * 50 / 25.4), qRound(7 * 50 / 25.4)),
              QColor(Qt::darkGreen));

    // Not a snapshot, or cut short: an error naming the file.
    const QString bad = dir.filePath(QStringLiteral("bad.zrs"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Keeps only the first 200 bytes of a real snapshot, giving a file that is cut short.
    f.write(snap.toBytes().left(200));
    f.close();
    // A cut-short snapshot, a PNG and a path that does not exist must each throw runtime_error
    // naming the file. Returning without a throw counts as a failure.
    for (const QString& name : {bad, dir.filePath(QStringLiteral("logo.png")), dir.filePath(QStringLiteral("none"))}) {
        try {
            Snapshot::load(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(name)) << e.what();
        }
    }
}

TEST(ReportEngine, FileOutputs)
{
    ReportProject project;
    ASSERT_TRUE(project.open(Fixture(QStringLiteral("list.zrp"))));
    TableRowSource rows{{}};
    LayOutList(project, rows, 100);
    const Snapshot snap = project.execute(QStringLiteral("Forgalom <március>"));
    // 100 rows fill two pages: 56 on the first and the other 44 on the second.
    ASSERT_EQ(snap.pages.size(), 2);
    QTemporaryDir dir;

    // WriteHtml writes one file per page, numbering the given name -1, -2, and returns their paths
    // in page order.
    const QStringList html = WriteHtml(snap, dir.filePath(QStringLiteral("lista.html")));
    EXPECT_EQ(html, QStringList({dir.filePath(QStringLiteral("lista-1.html")), dir.filePath(QStringLiteral("lista-2.html"))}));
    const QString page2 = ReadUtf8(html.value(1));
    // The title given to execute appears HTML-escaped in each page's title.
    EXPECT_TRUE(page2.contains(QStringLiteral("<title>Forgalom &lt;március&gt;</title>")));
    EXPECT_TRUE(page2.contains(QStringLiteral(">2 / 2</div>")));
    EXPECT_TRUE(page2.contains(QStringLiteral(">Összesen</div>")));

    // SaveSnapshotAs picks the format from the extension. It writes plain text with form feeds
    // between pages, an ODT that starts with the ZIP signature PK, or the snapshot format that
    // Snapshot::load reads.
    SaveSnapshotAs(snap, dir.filePath(QStringLiteral("lista.txt")));
    const QStringList pages = ReadUtf8(dir.filePath(QStringLiteral("lista.txt"))).split(u'\f');
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Forgalom - lezárt mérlegjegyek")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Összesen")));

    SaveSnapshotAs(snap, dir.filePath(QStringLiteral("lista.odt")));
    QFile odt(dir.filePath(QStringLiteral("lista.odt")));
    ASSERT_TRUE(odt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(odt.read(2) == "PK");

    SaveSnapshotAs(snap, dir.filePath(QStringLiteral("lista.zrs")));
    EXPECT_EQ(Snapshot::load(dir.filePath(QStringLiteral("lista.zrs"))), snap);

    // Writing into a folder that does not exist must throw rather than fail silently.
    EXPECT_THROW(WritePdf(snap, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))), std::runtime_error);
    EXPECT_THROW(WriteText(snap, dir.filePath(QStringLiteral("no/such/folder/x.txt"))), std::runtime_error);
}

TEST(ReportEngine, CopiesArePrintedByTheDriverOrOneRunEach)
{
    ReportProject project;
    ASSERT_TRUE(project.open(Fixture(QStringLiteral("list.zrp"))));
    TableRowSource rows{{}};
    LayOutList(project, rows, 100);
    const Snapshot snap = project.execute();
    const struct
    {
        bool driverCopies;
        int copies;
        int runs;
        int copiesPerRun;
    } cases[] = {{false, 3, 3, 1}, {true, 3, 1, 3}, {false, 1, 1, 1}, {false, 0, 1, 1}};
    // With 3 copies, a printer that cannot copy gets three runs of one copy each, and a printer
    // that can gets a single run of three. Copies 1 and 0 both give one run of one copy.
    for (const auto& c : cases) {
        FakePrinter printer(c.driverCopies);
        // PrintSnapshot returns the number of runs it started.
        EXPECT_EQ(PrintSnapshot(snap, printer, c.copies, QStringLiteral("Forgalom (2026-03-01 08-00)")), c.runs);
        ASSERT_EQ(printer.runs.size(), c.runs);
        for (const auto& r : printer.runs) {
            EXPECT_EQ(r.copies, c.copiesPerRun);
            // Every run holds the whole two-page snapshot.
            EXPECT_EQ(r.pages, 2);
            EXPECT_EQ(r.title, QStringLiteral("Forgalom (2026-03-01 08-00)"));
        }
    }
}
