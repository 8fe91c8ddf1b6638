// The site options read from the options stored in TPAR: the defaults of a missing key,
// the crop-drying rule with its pre-screening percentage, unreadable numbers, and the data
// module keeping the options its run started with.

#include "common/cmdline.h"
#include "core/datamodule.h"
#include "core/siteoptions.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "support/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace zorb {

// Readable site options in failure messages.
void PrintTo(const SiteOptions& o, std::ostream* os)
{
    // Texts are quoted so empty and blank values stand out. PrintTo sits in namespace zorb so that
    // googletest finds it by argument-dependent lookup.
    const auto text = [](const QString& s) { return '"' + s.toStdString() + '"'; };
    *os << "{screen " << o.referenceScreenHeight << ", drying " << o.cropDrying.on << '/'
        << o.cropDrying.defaultMethod << '/' << o.cropDrying.preScreeningPercent << '/'
        << o.cropDrying.storageLoss << ", ekaer " << o.ekaer << ", list " << o.list.idleRefreshMs
        << '/' << text(o.list.seasonStart) << '/' << o.list.seasonCumulation << ", measuring "
        << o.measuring.stableWaitMs << '/' << o.measuring.repollDelayMs << '/'
        << o.measuring.packetGapMs << ", sample " << o.sampleNumber.column << '/'
        << text(o.sampleNumber.format) << '/' << text(o.sampleNumber.letters) << ", outside "
        << o.outsideProgram.timerMinutes << '/' << text(o.outsideProgram.buttonCommand) << '/'
        << text(o.outsideProgram.buttonCaption) << ", hidden partner columns "
        << text(o.hiddenPartnerColumns.join(QLatin1Char(','))) << ", delivery notes "
        << o.deliveryNotes << '}';
}

} // namespace zorb

using namespace zorb;

namespace {

using Rows = QList<std::pair<QString, QString>>; // TPAR KOD -> ERTEK

// A data module on a real program database (and a weighing database for the remark list
// that LoadParams reads too); the temp directory holds no preload file.
class SiteOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data module is built with default command-line options and the temp directory.
        dm = std::make_unique<DataModule>(CommandLineOptions(), temp.path());
        // Points the module's temp directory at the empty temp folder, so no zorb-par.log preload
        // file takes part.
        dm->setTempDir(temp.path());
        program.create(dm->programDb().db());
        // Both schemas are built from their SQL sources; LoadParams reads the weighing database
        // too.
        testutil::RunSqlSource(dm->programDb().db(), QStringLiteral("core/sql/zorb.sql"));
        weighing.create(dm->weighingDb().db());
        testutil::RunSqlSource(dm->weighingDb().db(), QStringLiteral("core/sql/merleg.sql"));
    }

    // Drops the data module in TearDown, ahead of the fixture's other members.
    void TearDown() override { dm.reset(); }

    // Stores exactly rows in TPAR (through WriteParam) and reads the options as the
    // start-up does.
    SiteOptions Load(const Rows& rows)
    {
        // Clears TPAR first, so each call sees exactly the given rows and nothing left from an
        // earlier case.
        testutil::ExecSql(dm->programDb(), QStringLiteral("DELETE FROM TPAR"));
        // Each row is stored with an empty DEF.
        for (const auto& [key, value] : rows)
            dm->writeParam(key, value, QString());
        // Reloads the parameters; siteOptions reflects only a load, as
        // TheRunKeepsTheOptionsItStartedWith shows.
        dm->loadParams();
        return dm->siteOptions();
    }

    QTemporaryDir temp;
    // Only the embedded engine is used here, so no server is needed.
    fbtest::TempDatabase program{fbtest::Target::Embedded, QStringLiteral("zorb.fdb")};
    fbtest::TempDatabase weighing{fbtest::Target::Embedded, QStringLiteral("merleg.fdb")};
    std::unique_ptr<DataModule> dm;
};

TEST_F(SiteOptionsTest, MissingKeysGiveTheReadersDefaults)
{
    const SiteOptions o = Load({});
    EXPECT_EQ(o.referenceScreenHeight, 768);
    EXPECT_TRUE(o.cropDrying.on); // prg.termenyszaritas defaults to "1" ...
    EXPECT_EQ(o.cropDrying.defaultMethod, 0); // ... but to 0 as the method of a ticket
    EXPECT_EQ(o.cropDrying.preScreeningPercent, 0.0);
    EXPECT_FALSE(o.cropDrying.storageLoss);
    EXPECT_FALSE(o.ekaer);
    EXPECT_EQ(o.list.idleRefreshMs, 0);
    EXPECT_EQ(o.list.seasonStart, QString());
    EXPECT_FALSE(o.list.seasonCumulation);
    EXPECT_EQ(o.measuring.stableWaitMs, 1000);
    EXPECT_EQ(o.measuring.repollDelayMs, 200);
    EXPECT_EQ(o.measuring.packetGapMs, 100);
    EXPECT_FALSE(o.sampleNumber.column);
    EXPECT_EQ(o.outsideProgram.timerMinutes, 0);
    EXPECT_EQ(o.outsideProgram.buttonCommand, QString());
    EXPECT_EQ(o.outsideProgram.buttonCaption, QString());
    EXPECT_EQ(o.hiddenPartnerColumns, QStringList());
    EXPECT_FALSE(o.deliveryNotes);
    // The listed defaults are exactly those of a default-constructed SiteOptions.
    EXPECT_EQ(o, SiteOptions());
}

// The rows a new installation gets read as the defaults, except that they store crop
// drying "1", which is also the default method of a drying ticket.
TEST_F(SiteOptionsTest, TheInstalledOptionsAreTheDefaultsWithDryingMethodOne)
{
    // Runs zorb-params.sql on top of the schema instead of going through Load.
    testutil::RunSqlSource(dm->programDb().db(), QStringLiteral("core/sql/zorb-params.sql"));
    dm->loadParams();
    SiteOptions expected;
    // The only difference from the defaults: the drying method becomes 1.
    expected.cropDrying.defaultMethod = 1;
    EXPECT_EQ(dm->siteOptions(), expected);
}

TEST_F(SiteOptionsTest, CropDryingRuleAndPreScreening)
{
    // "on" is false for "0", "" and " 3", and true for a missing row and for "1", "2", "3", "3 ",
    // "4" and "x". The method is 1 to 3 with spaces around the digit ignored, and 0 otherwise.
    // Pre-screening is read only for method 3, with a decimal comma or point; "sok" or a missing
    // row gives 0.
    const struct
    {
        const char* termenyszaritas; // nullptr: no row
        const char* elorosta;        // nullptr: no row
        bool on;
        int method;
        double preScreening;
    } cases[] = {
        {nullptr, "2", true, 0, 0},
        {"0", "2,5", false, 0, 0},
        {"", nullptr, false, 0, 0},
        {"1", "2,5", true, 1, 0},
        {"2", "2,5", true, 2, 0}, // drying without pre-screening
        {"3", "2,5", true, 3, 2.5},
        {"3", "1,5", true, 3, 1.5},
        {"3 ", "2.25", true, 3, 2.25},
        {"3", nullptr, true, 3, 0},
        {"3", "sok", true, 3, 0},
        {" 3", "1,5", false, 3, 1.5}, // the switch compares the text as it is
        {"4", "2", true, 0, 0},
        {"x", "2", true, 0, 0},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, with "(no row)" when prg.termenyszaritas is
        // absent.
        SCOPED_TRACE(c.termenyszaritas ? c.termenyszaritas : "(no row)");
        Rows rows;
        if (c.termenyszaritas)
            rows.append({QStringLiteral("prg.termenyszaritas"), QString::fromUtf8(c.termenyszaritas)});
        if (c.elorosta)
            rows.append({QStringLiteral("elsz.elorosta"), QString::fromUtf8(c.elorosta)});
        // Each case stores only its given rows, so a nullptr field means that key has no TPAR row
        // at all.
        const CropDryingOptions d = Load(rows).cropDrying;
        EXPECT_EQ(d.on, c.on);
        EXPECT_EQ(d.defaultMethod, c.method);
        EXPECT_DOUBLE_EQ(d.preScreeningPercent, c.preScreening);
    }
}

TEST_F(SiteOptionsTest, ReferenceScreenHeight)
{
    const struct
    {
        const char* meret;
        int height;
    } cases[] = {
        {"0", 768}, {"", 768}, {"1", 600}, {"p1024", 1024}, {"p 900", 900},
        {"p", 768}, {"p0", 768}, {"p-5", 768}, {"2", 768}, {"x600", 768},
    };
    // "1" gives 600 and "p" followed by a positive number gives that number; "p 900" shows a space
    // after the p is allowed. "p0", "p-5", a bare "p", "2" and "x600" fall back to 768.
    for (const auto& c : cases)
        EXPECT_EQ(Load({{QStringLiteral("prg.meret"), QString::fromUtf8(c.meret)}}).referenceScreenHeight,
                  c.height)
            << c.meret;
}

// Every other option: the stored rows and the change they make to the defaults.
TEST_F(SiteOptionsTest, OptionsFromTheirRows)
{
    // Worked values: attekint.frissit is read in minutes with a comma or point, so "0,5" gives 0.5
    // × 60000 = 30000 ms and "2.5" gives 150000 ms. The timer "15 perc" keeps its leading 15.
    // Partner columns are trimmed, upper-cased, and empty items dropped. A blank delivery-note
    // setting counts as off.
    const struct
    {
        const char* what;
        Rows rows;
        std::function<void(SiteOptions&)> change;
    } cases[] = {
        {"keys ignore letter case", {{"PRG.EKAER", "1"}}, [](SiteOptions& o) { o.ekaer = true; }},
        {"EKAER off", {{"prg.ekaer", "0"}}, [](SiteOptions&) {}},
        {"EKAER empty", {{"prg.ekaer", ""}}, [](SiteOptions&) {}},
        {"storage loss", {{"elsz.tarolasiveszteseg", " 1 "}},
         [](SiteOptions& o) { o.cropDrying.storageLoss = true; }},
        {"storage loss only for 1", {{"elsz.tarolasiveszteseg", "2"}}, [](SiteOptions&) {}},
        {"refresh, decimal comma", {{"attekint.frissit", "0,5"}},
         [](SiteOptions& o) { o.list.idleRefreshMs = 30000; }},
        {"refresh, decimal point", {{"attekint.frissit", "2.5"}},
         [](SiteOptions& o) { o.list.idleRefreshMs = 150000; }},
        {"refresh unreadable", {{"attekint.frissit", "sok"}}, [](SiteOptions&) {}},
        {"refresh negative", {{"attekint.frissit", "-1"}}, [](SiteOptions&) {}},
        {"season", {{"attekint.szezon", "7.1"}, {"attekint.gongyolites", "1"}},
         [](SiteOptions& o) {
             o.list.seasonStart = QStringLiteral("7.1");
             o.list.seasonCumulation = true;
         }},
        {"measuring", {{"meres.atlagvar", " 1500 "}, {"meres.merlegelesujmeres", "50"}, {"meres.csomagido", "12"}},
         [](SiteOptions& o) { o.measuring = LinkTimings{1500, 50, 12}; }},
        {"measuring, bad numbers", {{"meres.atlagvar", "1.5"}, {"meres.merlegelesujmeres", ""}, {"meres.csomagido", "12ms"}},
         [](SiteOptions&) {}},
        {"sample number", {{"prt.mintaszam", "M%d|BK"}},
         [](SiteOptions& o) { o.sampleNumber = {true, QStringLiteral("M%d"), QStringLiteral("BK")}; }},
        {"sample number without fields", {{"prt.mintaszam", "|"}},
         [](SiteOptions& o) { o.sampleNumber.column = true; }},
        {"sample number empty", {{"prt.mintaszam", ""}}, [](SiteOptions&) {}},
        {"outside program", {{"export.kulsoprogram.idozit", "15 perc"}, {"export.ikp-parancs", "ikp.exe /a"},
                             {"export.ikp-gombnev", "IKP küldés – ő"}},
         [](SiteOptions& o) {
             // Timer minutes, button command and button caption, in that order.
             o.outsideProgram = {15, QStringLiteral("ikp.exe /a"), QStringLiteral("IKP küldés – ő")};
         }},
        {"outside program timer unreadable", {{"export.kulsoprogram.idozit", "soha"}}, [](SiteOptions&) {}},
        {"hidden partner columns", {{"mezo.partner", " adoszam , cim_irszam,,"}},
         [](SiteOptions& o) { o.hiddenPartnerColumns = {QStringLiteral("ADOSZAM"), QStringLiteral("CIM_IRSZAM")}; }},
        {"delivery notes", {{"prt.szallev", "rvszallev"}}, [](SiteOptions& o) { o.deliveryNotes = true; }},
        {"delivery notes blank", {{"prt.szallev", "   "}}, [](SiteOptions&) {}},
    };
    for (const auto& c : cases) {
        SiteOptions expected;
        // Each case starts from the defaults and applies only its own change, so any other field
        // that moves fails the comparison.
        c.change(expected);
        EXPECT_EQ(Load(c.rows), expected) << c.what;
    }
}

TEST_F(SiteOptionsTest, TheRunKeepsTheOptionsItStartedWith)
{
    // Before any load, the options are the defaults.
    EXPECT_EQ(dm->siteOptions(), SiteOptions()); // before the parameters are loaded
    EXPECT_TRUE(Load({{QStringLiteral("prg.ekaer"), QStringLiteral("1")}}).ekaer);
    // Writing a parameter changes the store at once, as the next check shows.
    dm->writeParam(QStringLiteral("prg.ekaer"), QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_EQ(dm->params()->readText(QStringLiteral("prg.ekaer")), QStringLiteral("0"));
    // The options keep the value they were loaded with; the write alone does not change them.
    EXPECT_TRUE(dm->siteOptions().ekaer);
    dm->loadParams(); // the next start
    // Only a new load picks up the changed row.
    EXPECT_FALSE(dm->siteOptions().ekaer);
}

} // namespace
