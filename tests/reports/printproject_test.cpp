// The printout entry: which project file a request opens, how many copies each mode
// starts with, the company header, and the ticket page's logo, height and third signature
// settings as they come out on the page.

#include "reports/printproject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorb::reports;

namespace {

// Both logo pictures have height 0, and two lines named alairas3vonal make up the third signature.
// The id and company-name texts read their values from parameters.
const char* kTicketPage = R"(report 1 name=merlegjegy
param id ""
page Page1 width=210 height=148 margins=10,8,10,8
picture logo1 left=10 top=8 width=30 height=0
picture logo2 left=150 top=100 width=30 height=0
datatext id left=60 top=30 width=80 field="Param.id" size=12
datatext cegnev left=60 top=10 width=80 field="Param.cegnev" size=10
line alairas3vonal left=146 top=128 width=52 height=0
line alairas3vonal2 left=146 top=127.2 width=0 height=0.8
)";

// Every test gets a fresh temporary directory holding the ticket design as rvmerlegjegy.zrp, a
// copy of it named rvszaritas.zrp for fixed-mode requests, and a logo file.
class PrintProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath(QStringLiteral("rvmerlegjegy.zrp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTicketPage);
        f.close();
        QFile::copy(dir.filePath(QStringLiteral("rvmerlegjegy.zrp")), dir.filePath(QStringLiteral("rvszaritas.zrp")));
        // The logo is 200 by 100 pixels, so a logo drawn 40 mm wide has to come out 20 mm high.
        QImage logo(200, 100, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));

        pe.reportDir = dir.path();
        pe.dataDir = dir.path();
        // Options are read from and written to the options map, and the third argument of
        // writeParam is ignored. Writes can therefore be observed as new keys in the map.
        pe.option = [this](const QString& key, const QString& def) { return options.value(key, def); };
        pe.writeParam = [this](const QString& key, const QString& value, const QString&) { options[key] = value; };
        // Translation always returns the default, so the built-in texts appear unless a test
        // replaces this callback.
        pe.translate = [](const QString&, const QString& def) { return def; };
        // The clock is fixed, which keeps the job title and the made-at text predictable.
        pe.now = [] { return QDateTime(QDate(2026, 3, 1), QTime(10, 15)); };
        // Output records each run and reports success without printing anything, so tests inspect
        // runs.last().
        pe.output = [this](PrintRun& run) {
            runs.append(run);
            return true;
        };
    }

    PrintRequest Ticket() const
    {
        PrintRequest r;
        r.mode = PrintMode::Ticket;
        r.key = QStringLiteral("prt.merlegjegy");
        r.defaultFile = QStringLiteral("rvmerlegjegy");
        r.title = QStringLiteral("Mérlegjegy: K1-26/0154");
        r.params = {{QStringLiteral("id"), QStringLiteral("K1-26/0154")}};
        return r;
    }

    // The page item of the given text or, for pictures and lines, the n-th of its kind.
    const SnapshotItem* Item(SnapshotItem::Kind kind, int n = 0) const
    {
        // runs.last() requires at least one recorded run, so this helper may be called only after
        // PrintProject has succeeded.
        for (const SnapshotItem& it : runs.last().snapshot.pages.first().items)
            if (it.kind == kind && n-- == 0)
                return &it;
        return nullptr;
    }

    QTemporaryDir dir;
    QMap<QString, QString> options;
    PrintEnv pe;
    QList<PrintRun> runs;
};

// The stored copies option "2" gives the ticket 2 copies, while a fixed-mode request starts with 1
// whatever is stored.
TEST_F(PrintProjectTest, TicketStartsWithTheStoredCopiesAndAFixedReportWithOne)
{
    options[kCopiesOption] = QStringLiteral("2");
    ASSERT_TRUE(PrintProject(pe, Ticket()));
    PrintRequest fixed;
    fixed.mode = PrintMode::Fixed;
    fixed.key = QStringLiteral("prt.szaritas");
    fixed.defaultFile = QStringLiteral("rvszaritas");
    fixed.title = QStringLiteral("Szárítás");
    ASSERT_TRUE(PrintProject(pe, fixed));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].copies, 2);
    EXPECT_EQ(runs[1].copies, 1);
    // The job title is the request's title followed by the clock's time in brackets.
    EXPECT_EQ(runs[0].jobTitle, QStringLiteral("Mérlegjegy: K1-26/0154 (2026-03-01 10-15)"));
    EXPECT_EQ(runs[0].preview.width, 780);
    // Nothing was changed in the output: nothing is written back.
    EXPECT_EQ(options.size(), 1);
}

// The ticket file is the option's value, or else defaultFile, with .zrp in reportDir. List mode
// ignores the option and picks rvlista or rvlista-portrait according to portrait.
TEST_F(PrintProjectTest, ProjectFileByOptionDefaultAndListOrientation)
{
    PrintRequest r = Ticket();
    EXPECT_EQ(PrintProjectFile(pe, r), dir.filePath(QStringLiteral("rvmerlegjegy.zrp")));
    options[QStringLiteral("prt.merlegjegy")] = QStringLiteral("sajatjegy");
    EXPECT_EQ(PrintProjectFile(pe, r), dir.filePath(QStringLiteral("sajatjegy.zrp")));
    r.mode = PrintMode::List;
    EXPECT_EQ(PrintProjectFile(pe, r), dir.filePath(QStringLiteral("rvlista.zrp")));
    r.portrait = true;
    EXPECT_EQ(PrintProjectFile(pe, r), dir.filePath(QStringLiteral("rvlista-portrait.zrp")));
}

TEST_F(PrintProjectTest, CompanyHeaderFromTheOptions)
{
    options[QStringLiteral("prt.cegnev")] = QStringLiteral("Kalász Kft.");
    options[QStringLiteral("prt.cegadatok")] = QStringLiteral("6725 Szeged|Adószám: 1234");
    options[QStringLiteral("prt.keszitette")] = QStringLiteral("zorb");
    const QMap<QString, QString> h = CompanyHeaderParams(pe, pe.now());
    EXPECT_EQ(h.value("cegnev"), QStringLiteral("Kalász Kft."));
    // The | in the stored company details becomes a line break in the header parameter.
    EXPECT_EQ(h.value("cegadatok"), QStringLiteral("6725 Szeged\nAdószám: 1234"));
    EXPECT_EQ(h.value("keszitette"), QStringLiteral("zorb"));
    EXPECT_EQ(h.value("keszult"), QStringLiteral("Készült: 2026-03-01 10:15"));
    ASSERT_TRUE(PrintProject(pe, Ticket()));
    bool found = false;
    for (const SnapshotItem& it : runs.last().snapshot.pages.first().items)
        found = found || it.text == QStringLiteral("Kalász Kft.");
    EXPECT_TRUE(found);
}

TEST_F(PrintProjectTest, LogosTakeTheFileWidthAndPosition)
{
    struct Case
    {
        const char* position;
        double left1, top1, left2, top2;
    };
    options[QStringLiteral("mjegy.logonev")] = QStringLiteral("logo.png");
    options[QStringLiteral("mjegy.logoszel")] = QStringLiteral("40");
    // For "cxt", both logos sit at left 85, which equals (210 − 40) / 2, with tops 13 and 105,
    // each 5 below the design tops 8 and 100. For "5x3", they sit at left 5 with tops 3 below the
    // design tops. An empty position keeps the design's 10,8 and 150,100.
    for (const Case& c : {Case{"cxt", 85, 13, 85, 105}, Case{"5x3", 5, 11, 5, 103}, Case{"", 10, 8, 150, 100}}) {
        options[QStringLiteral("mjegy.logopoz")] = QString::fromLatin1(c.position);
        ASSERT_TRUE(PrintProject(pe, Ticket()));
        const SnapshotItem* a = Item(SnapshotItem::Picture, 0);
        const SnapshotItem* b = Item(SnapshotItem::Picture, 1);
        ASSERT_TRUE(a && b) << c.position;
        EXPECT_DOUBLE_EQ(a->rect.width(), 40);
        // The design height of 0 is replaced by the height that keeps the 200:100 proportions of
        // the file, 40 × 100 / 200 = 20.
        EXPECT_DOUBLE_EQ(a->rect.height(), 20); // the picture's proportions
        EXPECT_DOUBLE_EQ(a->rect.left(), c.left1) << c.position;
        EXPECT_DOUBLE_EQ(a->rect.top(), c.top1) << c.position;
        EXPECT_DOUBLE_EQ(b->rect.left(), c.left2) << c.position;
        EXPECT_DOUBLE_EQ(b->rect.top(), c.top2) << c.position;
    }
    // When the named logo file does not exist, neither picture appears on the page.
    options[QStringLiteral("mjegy.logonev")] = QStringLiteral("nincs.png");
    ASSERT_TRUE(PrintProject(pe, Ticket()));
    EXPECT_EQ(Item(SnapshotItem::Picture), nullptr);
}

TEST_F(PrintProjectTest, PageHeightAndThirdSignature)
{
    ASSERT_TRUE(PrintProject(pe, Ticket()));
    // Without a height option, the page keeps the design's 210 by 148, and without a
    // third-signature text neither alairas3vonal line is drawn.
    EXPECT_EQ(runs.last().snapshot.pages.first().size, QSizeF(210, 148));
    EXPECT_EQ(Item(SnapshotItem::Line), nullptr); // no third signature: its lines hidden

    options[QStringLiteral("prt.merlegjegy-oldalmagassag")] = QStringLiteral("120");
    options[QStringLiteral("prt.merlegjegy-alairas3")] = QStringLiteral("átvevő");
    ASSERT_TRUE(PrintProject(pe, Ticket()));
    EXPECT_EQ(runs.last().snapshot.pages.first().size, QSizeF(210, 120));
    // Setting a third-signature text makes both lines appear, which is why a second Line item is
    // found.
    EXPECT_NE(Item(SnapshotItem::Line, 1), nullptr);
}

TEST_F(PrintProjectTest, OutputFailureIsReportedAndNothingIsKept)
{
    // Output changes the copies and then throws. PrintProject must catch this, return false and
    // pass the exception's message out through error.
    pe.output = [](PrintRun& run) {
        run.copies = 5;
        throw std::runtime_error("printer gone");
        return true;
    };
    QString error;
    EXPECT_FALSE(PrintProject(pe, Ticket(), &error));
    EXPECT_EQ(error, QStringLiteral("printer gone"));
    // Because output failed, the changed copies are not written back as the stored option.
    EXPECT_FALSE(options.contains(kCopiesOption));
}

TEST_F(PrintProjectTest, ADesignThatCannotBeOpenedIsToldInTheOperatorsLanguage)
{
    QFile bad(dir.filePath(QStringLiteral("rossz.zrp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists but cannot be parsed as a design, which gives the "cannot be opened" case as
    // opposed to the "not found" case.
    bad.write("report 1 name=rossz\nnonsense here\n");
    bad.close();
    struct Case
    {
        const char* design;      // the option's value
        const char* translation; // the store's text for the key, or none
        QString expected;
    };
    const QString missing = QDir::toNativeSeparators(dir.filePath(QStringLiteral("nincsilyen.zrp")));
    const QString broken = QDir::toNativeSeparators(dir.filePath(QStringLiteral("rossz.zrp")));
    for (const Case& c : {Case{"nincsilyen", nullptr, QStringLiteral("A nyomtatási minta nem található: ") + missing},
                          Case{"nincsilyen", "Report design not found: %s", QStringLiteral("Report design not found: ") + missing},
                          Case{"rossz", nullptr, QStringLiteral("A nyomtatási minta nem nyitható meg: ") + broken}}) {
        options[QStringLiteral("prt.merlegjegy")] = QString::fromLatin1(c.design);
        // The lambda captures c by reference. This stays valid because PrintProject calls it
        // within the same iteration. Only the prt.nincsminta key is translated, and its %s is
        // expected to become the native path of the missing file.
        pe.translate = [&c](const QString& key, const QString& def) {
            return c.translation && key == QLatin1String("prt.nincsminta") ? QString::fromUtf8(c.translation) : def;
        };
        QString error;
        EXPECT_FALSE(PrintProject(pe, Ticket(), &error)) << c.design;
        EXPECT_TRUE(error.startsWith(c.expected)) << c.design << ": " << qPrintable(error);
        // MissingProjectText is expected to be empty only when the file exists, even when that
        // file is unreadable, and non-empty for the missing design.
        EXPECT_EQ(MissingProjectText(pe, Ticket()).isEmpty(), QLatin1String(c.design) == QLatin1String("rossz")) << c.design;
    }
    // No failed request reached output.
    EXPECT_TRUE(runs.isEmpty());
    options.remove(QStringLiteral("prt.merlegjegy"));
    // Without the option, the default rvmerlegjegy.zrp exists, so there is nothing to report as
    // missing.
    EXPECT_EQ(MissingProjectText(pe, Ticket()), QString());
}

} // namespace
