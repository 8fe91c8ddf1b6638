// The settlement windows on real widgets over a real weighing database: the sheet recalculates
// on every entry and prints through the report engine, the group deduction's boxes, and the
// statistics dialog whose printout shows the same groups and totals as a plain GROUP BY.
// With ZORB_SHOT_DIR set, pictures of the windows and the printouts are left there.

#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "support/ticketfixture.h"

#include "core/language.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "reports/reportoutput.h"
#include "reports/reportproject.h"
#include "settlement/groupdeductionwindow.h"
#include "settlement/settlementopen.h"
#include "settlement/settlementwindow.h"
#include "settlement/statisticswindow.h"
#include "tickets/statistics.h"
#include "tickets/ticketlist.h"
#include "tools/demodata.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/pdftext.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The sheet's print service is pointed at this folder; the report definitions are read from the
// fixtures tree's data/reports.
const QString kReports = QStringLiteral(ZORB_TEST_FIXTURES "/../data/reports");

// Returns the folder named by ZORB_SHOT_DIR and creates it on every call. An empty result means no
// pictures are wanted, and the callers skip their pictures on it.
QString ShotDir()
{
    const QString out = qEnvironmentVariable("ZORB_SHOT_DIR");
    if (!out.isEmpty())
        QDir().mkpath(out);
    return out;
}

// The PDF's text as pdftotext lays it out.
QString PdfText(const reports::Snapshot& snap, const QString& pdf)
{
    // The snapshot is written to the given path first, so the PDF stays there and can be turned
    // into a picture when the path is in the shot folder.
    WritePdf(snap, pdf);
    return testutil::PdfText(pdf);
}

// Writes page 1 of a PDF as a PNG beside it (pdftoppm).
void PdfPicture(const QString& pdf, const QString& base)
{
    // With -f 1 -l 1 only the first page is rendered, at 80 dpi, and pdftoppm adds its own suffix
    // and .png to base. The exit status is not looked at, so a missing pdftoppm leaves no picture
    // and fails nothing.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("1"), pdf, base});
}

// A line of text that holds every part, left to right.
bool HasLine(const QString& text, const QStringList& parts)
{
    // Each line is tried on its own, so parts never match across a line break. The parts must
    // appear in the given order, and each is searched for from just past the end of the previous
    // match. For the line "Anna  Búza  1 200  3", {"Anna", "1 200", "3"} matches but {"1 200",
    // "Anna"} does not.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        qsizetype at = 0;
        bool all = true;
        for (const QString& p : parts) {
            at = line.indexOf(p, at);
            if (at < 0) {
                all = false;
                break;
            }
            at += p.size();
        }
        if (all)
            return true;
    }
    return false;
}

// Uses the report engine's own "#,##0" formatting, so the expected group and total figures are
// written exactly as the printout writes them.
QString Thousands(qint64 v)
{
    return reports::ReportProject().formatNumber(double(v), QStringLiteral("#,##0"));
}

// Each test gets a fresh embedded database with the weighing schema and the Hungarian texts. env
// ties the connection, the translator and the options together, and every window is built from it.
class SettlementWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // tmp is a member, so the temporary database lives until the fixture ends. create() is
        // given the connection's database before any script runs on it.
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        // The four language scripts fill the texts that windows, records and messages read.
        // Without them no caption would match the Hungarian strings the tests expect.
        for (const char* texts : {"zorb-lang.sql", "zorb-lang-windows.sql", "zorb-lang-records.sql",
                                  "zorb-lang-messages.sql"})
            testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/") + QString::fromLatin1(texts));
        // The Hungarian texts are loaded into the fixture's store, which is then made current;
        // TearDown undoes that.
        SetLanguage(language, QStringLiteral("hu"), nullptr, &conn);
        SetCurrentLanguageStore(&language);
        env.db = &conn;
        env.translate = StoreTranslator(language);
        env.params = &params;
    }
    void TearDown() override
    {
        // The current store is cleared before the fixture's language member is destroyed, so
        // nothing is left pointing at it.
        SetCurrentLanguageStore(nullptr);
        conn.close();
    }

    // The inserts below use the value returned here as the new row's id from their RETURNING
    // clause.
    qint64 Exec(const QString& sql, const QVariantList& values = {}) { return testutil::ExecSql(conn, sql, values); }

    // The worked deliveries of the settlement tests: N 100 000, L 2 000, V 6 000, wheat with
    // V0 14 %, F 0.1, storage loss 0.5 %.
    TszaritasRec WorkedTotals()
    {
        // There is only one article and one partner, so the totals carry a single article id and a
        // single partner id.
        const int wheat = int(Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, TARVESZT, AKTIV) "
                                                  "VALUES ('Búza', 14, 0.1, 0.5, 1) RETURNING CIKKID")));
        const int partner = int(Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, CIM_VAROS, CIM_UTCA, AKTIV) "
                                                    "VALUES ('Kovács Gazda', 'Szeged', 'Fő utca 1.', 1) "
                                                    "RETURNING PARTNERID")));
        int n = 1;
        // Two tickets whose net, imp and rem values add up to the totals above. Their clean
        // weights are 60 000 - 1 200 - 3 600 = 55 200 and 40 000 - 800 - 2 400 = 36 800, 92 000 kg
        // in all. The comma expression bumps n after each insert, so the tickets get numbers 1 and
        // 2 and print times on 3 and 4 September. The printout shows these as "24/1, 24/2" and
        // "2024.09.03. - 2024.09.04.".
        for (const auto& [net, imp, rem] : {std::tuple{60000, 1200, 3600}, std::tuple{40000, 800, 2400}})
            Exec(QStringLiteral("INSERT INTO TMERLEG (MEV, MSRSZ, FLAG, CIKK, MNEMTIPUS, PARTNER, NETTO, ROSTA, "
                                "VIZELVONAS, TISZTA, SZARITALG, PRINTIDO) VALUES (2024, ?, 'C', ?, 'B', ?, ?, ?, ?, ?, "
                                "1, ?)"),
                 {n, wheat, partner, net, imp, rem, net - imp - rem, tickettest::At(2024, 9, 2 + n, 10, 0, 0)}),
                ++n;
        // The filter takes closed tickets from the whole of September 2024, so both print times
        // fall inside it and both rows are listed.
        TicketFilter f;
        f.state = TicketState::Closed;
        f.from = tickettest::At(2024, 9, 1, 0, 0, 0);
        f.to = tickettest::At(2024, 9, 30, 23, 59, 0);
        // SettlementTotals sums the listed rows, with the current time passed as its clock.
        return SettlementTotals(conn, ListedTicketRows(conn, FilterStr(f).list, {}), QDateTime::currentDateTime());
    }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    LanguageStore language;
    ParamStore params;
    TicketEnv env;
};

TEST_F(SettlementWindows, SheetRecalculatesOnEveryEntryAndPrints)
{
    // Storage loss is switched on, so its entry is live and takes the article's 0.5 %. The VAT
    // factor 1,27 appears below as the "27% áfa:" row.
    params.setOption(QStringLiteral("elsz.tarolasiveszteseg"), QStringLiteral("1"));
    params.setOption(QStringLiteral("elsz.afafaktor"), QStringLiteral("1,27"));
    const TszaritasRec totals = WorkedTotals();
    ASSERT_TRUE(SettlementPossible(totals));
    QString shownTitle;
    reports::Snapshot shown;
    SettlementServices services;
    services.reportDir = kReports;
    services.companyName = QStringLiteral("Minta Szárító Kft.");
    // The preview service only keeps the title and the snapshot, so printing opens no window and
    // the test can read the report's text afterwards.
    services.preview = [&](QWidget*, const QString& title, reports::Snapshot snap) {
        shownTitle = title;
        shown = std::move(snap);
    };
    TFrmElszlap w(env, totals, services);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Terményelszámolólap"));
    EXPECT_EQ(w.lnyers->text(), QStringLiteral("Nyers termény: "));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("vnyers"))->text(), QStringLiteral("100 000 kg"));
    // These 18.8 % less the article's V0 of 14 give the 4.8 degrees that the drying fee label
    // shows once the entries are made.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("vnyersvizsz"))->text(), QStringLiteral("18.8 %"));
    EXPECT_EQ(w.etarvesztsz->text(), QStringLiteral("0,5")); // the article's storage loss
    EXPECT_EQ(w.losszafac->text(), QStringLiteral("27% áfa:"));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Each value is typed key by key into a focused edit, so every keystroke goes through the
    // sheet's recalculation. The figures are checked only after the last entry.
    const QList<QPair<QLineEdit*, QString>> entries = {
        {w.etortszemsz, QStringLiteral("1,5")}, {w.eroar, QStringLiteral("500")},  {w.eszar, QStringLiteral("300")},
        {w.ebear, QStringLiteral("200")},       {w.ekiar, QStringLiteral("150")},  {w.eszallkm, QStringLiteral("12,5")},
        {w.eszallar, QStringLiteral("25")}};
    for (const auto& [edit, text] : entries) {
        edit->setFocus();
        QTest::qWait(20);
        EXPECT_EQ(edit->selectedText(), edit->text()); // entering selects the text
        // Because the focused edit's text is selected, the typed characters replace the old value
        // instead of being appended to it.
        QTest::keyClicks(edit, text);
    }
    // 1.5 % broken grain of the 92 000 kg clean weight is 1 380 kg.
    EXPECT_EQ(w.ltortszemkg->text(), QStringLiteral("1 380 kg"));
    // The article's 0.5 % storage loss of 92 000 kg is 460 kg.
    EXPECT_EQ(w.ltarvesztkg->text(), QStringLiteral("460 kg"));
    // The releasable weight is 92 000 - 1 380 - 460 = 90 160 kg.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("vkiadhatokg"))->text(), QStringLiteral("90 160 kg"));
    EXPECT_EQ(w.lsz->text(), QStringLiteral("Szárítási díj (4.8 °):"));
    EXPECT_EQ(w.lszft->text(), QStringLiteral("140 826 Ft"));
    EXPECT_EQ(w.lszallft->text(), QStringLiteral("30 000 Ft"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lossznettoft"))->text(), QStringLiteral("254 626 Ft"));
    // The net of 254 626 Ft includes the 140 826 Ft drying fee and the 30 000 Ft transport. 27 %
    // of it is 68 749 Ft when rounded, and net plus VAT gives the gross of 323 375 Ft.
    EXPECT_EQ(w.losszafa->text(), QStringLiteral("68 749 Ft"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("losszbttoft"))->text(), QStringLiteral("323 375 Ft"));

    // The click goes through the preview service set above, and the report carries the figures
    // entered, such as the net of 254 626 Ft.
    QTest::mouseClick(w.btnprt, Qt::LeftButton);
    ASSERT_FALSE(shown.pages.empty());
    EXPECT_EQ(shownTitle, QStringLiteral("Terményelszámolólap"));
    const QString text = reports::SnapshotText(shown);
    // The printout shows some figures more finely than the window: 18.79 % and 4.790 ° against
    // 18.8 % and 4.8 °.
    for (const char* part : {"Kovács Gazda", "Szeged, Fő utca 1.", "24/1, 24/2", "2024.09.03. - 2024.09.04.",
                             "100 000 kg", "92 545 kg", "18.79 %", "4.790 °", "12 km", "254 626 Ft", "68 749 Ft",
                             "323 375 Ft", "27% áfa:", "Minta Szárító Kft."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;

    // Pictures are made only when ZORB_SHOT_DIR is set. The short wait lets the window finish
    // painting before it is grabbed.
    if (const QString out = ShotDir(); !out.isEmpty()) {
        QTest::qWait(100);
        EXPECT_TRUE(w.grab().save(QDir(out).filePath(QStringLiteral("settlement-window.png"))));
        const QString pdf = QDir(out).filePath(QStringLiteral("settlement-print.pdf"));
        reports::WritePdf(shown, pdf);
        PdfPicture(pdf, QDir(out).filePath(QStringLiteral("settlement-print")));
    }
}

TEST_F(SettlementWindows, SheetOptionsHideRowsAndRenameTheCurrency)
{
    const TszaritasRec totals = WorkedTotals();
    // The options are set before the window is built, and the window shows them at once in its
    // title, labels and hidden rows.
    params.setOption(QStringLiteral("elsz.dnem"), QStringLiteral("EUR"));
    params.setOption(QStringLiteral("elsz.szaritasidij"), QStringLiteral("1"));
    // Here the VAT factor is 27, not 1,27. The 3 240 EUR below is 27 % of the 12 000 EUR fee, the
    // only fee entered, so both forms give the same rate.
    params.setOption(QStringLiteral("elsz.afafaktor"), QStringLiteral("27"));
    params.setOption(QStringLiteral("elsz.cim"), QStringLiteral("Szárítási elszámolás"));
    TFrmElszlap full(env, totals, {});
    full.show();
    EXPECT_EQ(full.windowTitle(), QStringLiteral("Szárítási elszámolás"));
    EXPECT_FALSE(full.etarvesztsz->isVisible()); // storage loss off by default: hidden, 0 %
    EXPECT_EQ(full.ltarvesztkg->text(), QStringLiteral("0 kg"));
    EXPECT_EQ(full.lroar->text(), QStringLiteral("EUR/to = "));
    EXPECT_EQ(full.lszar->text(), QStringLiteral("EUR/kg = "));
    // With elsz.szaritasidij set, the fee label carries no degree figure, unlike the "Szárítási
    // díj (4.8 °):" of the test above.
    EXPECT_EQ(full.lsz->text(), QStringLiteral("Szárítási díj:"));
    full.eszar->setText(QStringLiteral("2"));
    EXPECT_EQ(full.lszft->text(), QStringLiteral("12 000 EUR")); // 2 * V 6 000
    EXPECT_EQ(full.losszafa->text(), QStringLiteral("3 240 EUR"));

    // Only the second window is built after elsz.ertek is set to 0. The first one stays as the
    // taller reference.
    params.setOption(QStringLiteral("elsz.ertek"), QStringLiteral("0"));
    TFrmElszlap small(env, totals, {});
    small.show();
    EXPECT_FALSE(small.pnDijkalk->isVisible());
    // The hidden fee panel gives up its room, so the window is shorter instead of keeping a gap.
    EXPECT_LT(small.height(), full.height());
}

// Broken grain and storage loss are parts of the dry crop: above 100 % the sheet would
// release less than nothing. Such a figure is refused with a message and the last one kept.
TEST_F(SettlementWindows, APercentageAbove100IsRefusedWithAMessage)
{
    // Storage loss is switched on, so both percentage entries are live and both can be tried.
    params.setOption(QStringLiteral("elsz.tarolasiveszteseg"), QStringLiteral("1"));
    TFrmElszlap w(env, WorkedTotals(), {});
    w.show();
    w.etortszemsz->setText(QStringLiteral("1,5"));
    auto* releasable = w.findChild<QLabel*>(QStringLiteral("vkiadhatokg"));
    const QString before = releasable->text();
    EXPECT_EQ(before, QStringLiteral("90 160 kg"));
    // Each of the two percentage entries is given 150 in turn, and each must refuse it in the same
    // way.
    for (QLineEdit* edit : {w.etortszemsz, w.etarvesztsz}) {
        const QString kept = edit->text();
        QString message;
        QTimer poll;
        // The timer polls every 10 ms for a modal TCustomMessage, reads its text and presses
        // button 1. This closes the box whether it opens inside setText or just after it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<TCustomMessage*>(QApplication::activeModalWidget())) {
                message = box->shownText();
                box->button(1)->click();
            }
        });
        poll.start(10);
        edit->setText(QStringLiteral("150"));
        // Waits at most 200 × 10 ms = 2 s for the message to be caught.
        for (int i = 0; i < 200 && message.isEmpty(); ++i)
            QTest::qWait(10);
        poll.stop();
        EXPECT_TRUE(message.contains(QStringLiteral("0 és 100 között"))) << message.toStdString();
        // After the refusal the edit shows its previous text, and both the shown and the recorded
        // releasable weight stay at 90 160 kg.
        EXPECT_EQ(edit->text(), kept);
        EXPECT_EQ(releasable->text(), before);
        EXPECT_EQ(w.record().releasableKg, 90160);
    }
    // Storage loss goes to 0 first. Then 100 % broken grain takes all of the 92 000 kg, which
    // leaves 0 kg releasable.
    w.etarvesztsz->setText(QStringLiteral("0"));
    w.etortszemsz->setText(QStringLiteral("100")); // 100 % is a percentage
    EXPECT_EQ(w.etortszemsz->text(), QStringLiteral("100"));
    EXPECT_EQ(w.record().releasableKg, 0);
}

// The rows of the sheet are as high as their texts: the accents of capitals ("Ügyfél",
// "Összesen") are drawn whole, as in a label with room to spare.
TEST_F(SettlementWindows, CaptionsKeepTheAccentsOfTheirCapitals)
{
    TFrmElszlap w(env, WorkedTotals(), {});
    w.show();
    QTest::qWait(50);
    // Counts the image rows that hold at least one pixel darker than mid grey (qGray below 128). A
    // clipped accent loses rows, so a caption drawn whole has as many inked rows as the same text
    // with room to spare.
    auto inkRows = [](QWidget* widget) {
        const QImage img = widget->grab().toImage();
        int rows = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    ++rows;
                    break;
                }
        return rows;
    };
    for (QLabel* caption : {w.lugyfel, w.lossznetto}) {
        ASSERT_TRUE(caption->text().startsWith(QStringLiteral("Ü")) || caption->text().startsWith(QStringLiteral("Ö")))
            << caption->text().toStdString();
        // The reference label has the same text and font but 12 pixels of margin above and below,
        // so nothing of its text can be cut off.
        QLabel roomy(caption->text());
        roomy.setFont(caption->font());
        roomy.setContentsMargins(0, 12, 0, 12);
        roomy.adjustSize();
        roomy.show();
        QTest::qWait(20);
        EXPECT_EQ(inkRows(caption), inkRows(&roomy)) << caption->objectName().toStdString();
    }
}

TEST_F(SettlementWindows, GroupDeductionEnablesEachGroupByItsBox)
{
    TFCsopLevon w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Víz- és szemét% beállítása"));
    // All boxes start unticked, so the entries are disabled. Ticking chkvizon then enables only
    // the moisture entry and its zero box.
    EXPECT_FALSE(w.eszemet->isEnabled());
    EXPECT_FALSE(w.chkviznulla->isEnabled());
    QTest::mouseClick(w.chkvizon, Qt::LeftButton);
    EXPECT_TRUE(w.eviz->isEnabled());
    EXPECT_TRUE(w.chkviznulla->isEnabled());
    EXPECT_FALSE(w.eszemet->isEnabled());
    // The entry is selected first, so the typed 18,75 replaces its text. choice() reads the comma
    // as a decimal separator and returns 18.75.
    w.eviz->selectAll();
    QTest::keyClicks(w.eviz, QStringLiteral("18,75"));
    const GroupDeduction g = w.choice();
    EXPECT_TRUE(g.setMoisture);
    EXPECT_FALSE(g.setImpurity);
    EXPECT_DOUBLE_EQ(g.moisture, 18.75);
    if (const QString out = ShotDir(); !out.isEmpty()) {
        EXPECT_TRUE(w.grab().save(QDir(out).filePath(QStringLiteral("group-deduction-window.png"))));
    }
}

TEST_F(SettlementWindows, StatisticsPrintoutShowsTheGroupsAndTotalsOfAGroupBy)
{
    // 160 demo tickets fall between 1 September and 31 October 2024. The filter and the GROUP BY
    // queries below share one condition, so the printout and the queries see the same rows.
    DemoDataSpec spec;
    spec.tickets = 160;
    spec.to = tickettest::At(2024, 10, 31, 18, 0, 0);
    spec.from = tickettest::At(2024, 9, 1, 6, 0, 0);
    GenerateDemoData(conn, spec);
    TicketFilter f;
    f.state = TicketState::Closed;
    f.from = spec.from;
    f.to = spec.to;
    const TicketConditions cond = FilterStr(f);
    // The stored choice is what the dialog restores when it opens, as the box indexes and the net
    // radio button below show.
    WriteStatChoice(conn, {0, 2, 3, 0}); // partner - article - movement kind, net
    TFrmPrtStat dlg(env, cond.list, QStringLiteral("2024.09.01. - 2024.10.31."), QStringLiteral("Szűrés: lezárt"), {});
    // cb2 has one more item than cb1: the "(nincs)" at index 0. Its index 2 is therefore the
    // article, which is cb1's item 1.
    ASSERT_EQ(dlg.cb1->count(), 6);
    ASSERT_EQ(dlg.cb2->count(), 7);
    EXPECT_EQ(dlg.cb2->itemText(0), QStringLiteral("(nincs)"));
    EXPECT_EQ(dlg.cb1->itemText(1), QStringLiteral("Cikk"));
    EXPECT_EQ(dlg.cb2->currentIndex(), 2); // the last choice restored
    EXPECT_EQ(dlg.cb3->currentIndex(), 3);
    EXPECT_TRUE(dlg.rbnetto->isChecked());
    EXPECT_EQ(dlg.lidoszak->text(), QStringLiteral("Időszak: 2024.09.01. - 2024.10.31."));

    // Run builds the report from the boxes as they stand and stores the choice, as the check of
    // ReadStatChoice at the end shows.
    const reports::Snapshot snap = dlg.Run();
    ASSERT_FALSE(snap.pages.empty());
    QTemporaryDir dir;
    // Without a shot folder the PDFs go to a temporary folder that is removed when the test ends.
    const QString out = ShotDir().isEmpty() ? dir.path() : ShotDir();
    const QString pdf = QDir(out).filePath(QStringLiteral("statistics-3-levels.pdf"));
    const QString text = PdfText(snap, pdf);
    // An empty text means pdftotext produced nothing, and every HasLine check below would fail for
    // that reason alone.
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
    if (!ShotDir().isEmpty())
        PdfPicture(pdf, QDir(out).filePath(QStringLiteral("statistics-3-levels")));

    // Every group row, every subtotal of partner and of partner + article, and the grand
    // total, as a plain GROUP BY gives them.
    const QString where = QStringLiteral(" FROM TMERLEG a JOIN TPARTNER p ON p.PARTNERID = a.PARTNER JOIN TCIKK c ON "
                                         "c.CIKKID = a.CIKK JOIN TMNEM m ON m.MNEMID = a.MNEM WHERE ") + cond.list.text;
    // Rows of kind 'K' count negatively in the net sum. COUNT(*) gives each group's ticket count,
    // and the printout must show both figures on the group's line.
    const QString sum = QStringLiteral("SUM(IIF(a.MNEMTIPUS = 'K', -a.NETTO, a.NETTO)), COUNT(*)");
    int rows = 0;
    // Each three-level group needs a line holding the partner, article and movement-kind names,
    // then its formatted net and its count, from left to right.
    ForEachRow(conn, {QStringLiteral("SELECT p.PARTNERNEV, c.CIKKNEV, m.ROVIDNEV, ") + sum + where +
                          QStringLiteral(" GROUP BY 1, 2, 3"), cond.list.params},
               [&](const fb::Statement& st) {
                   const SqlRow r(st);
                   ++rows;
                   EXPECT_TRUE(HasLine(text, {r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                              Thousands(r.value(3).toLongLong()), r.value(4).toString()}))
                       << r.value(0).toString().toStdString() << " " << r.value(1).toString().toStdString();
               });
    // More than five groups are required, so an almost empty printout cannot pass the three-level
    // check.
    EXPECT_GT(rows, 5);
    // The subtotals per partner and article, and then per partner, must each appear as a line with
    // their names and figures in order.
    ForEachRow(conn, {QStringLiteral("SELECT p.PARTNERNEV, c.CIKKNEV, ") + sum + where + QStringLiteral(" GROUP BY 1, 2"),
                      cond.list.params},
               [&](const fb::Statement& st) {
                   const SqlRow r(st);
                   EXPECT_TRUE(HasLine(text, {r.value(0).toString(), r.value(1).toString(),
                                              Thousands(r.value(2).toLongLong()), r.value(3).toString()}));
               });
    ForEachRow(conn, {QStringLiteral("SELECT p.PARTNERNEV, ") + sum + where + QStringLiteral(" GROUP BY 1"),
                      cond.list.params},
               [&](const fb::Statement& st) {
                   const SqlRow r(st);
                   EXPECT_TRUE(HasLine(text, {r.value(0).toString(), Thousands(r.value(1).toLongLong()),
                                              r.value(2).toString()}));
               });
    // Without GROUP BY the query yields one row, the grand total, which must follow "Mindösszesen"
    // on a line.
    const std::optional<SqlRow> all = FirstRow(conn, {QStringLiteral("SELECT ") + sum + where, cond.list.params});
    ASSERT_TRUE(all);
    EXPECT_TRUE(HasLine(text, {QStringLiteral("Mindösszesen"), Thousands(all->value(0).toLongLong()),
                               all->value(1).toString()}));
    EXPECT_TRUE(text.contains(QStringLiteral("Statisztika: Partner - Cikk - Mozgásnem")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lap: 1 / ")));
    EXPECT_EQ(ReadStatChoice(conn).text(), QStringLiteral("0|2|3|0"));

    // The second box at "none" with the third set: one level, no subtotals.
    dlg.cb2->setCurrentIndex(0);
    // Running again rebuilds the report from the boxes as they are now. With the second box at
    // none the third is left out of the report but still stored, as "0|0|3|0" shows.
    const reports::Snapshot one = dlg.Run();
    const QString oneText = PdfText(one, QDir(out).filePath(QStringLiteral("statistics-1-level.pdf")));
    EXPECT_TRUE(HasLine(oneText, {QStringLiteral("Statisztika: Partner")}));
    // The title ends after "Partner", with no " -" level after it.
    EXPECT_FALSE(oneText.contains(QStringLiteral("Statisztika: Partner -")));
    EXPECT_FALSE(oneText.contains(QStringLiteral("Mozgásnem")));
    EXPECT_TRUE(HasLine(oneText, {QStringLiteral("Mindösszesen"), Thousands(all->value(0).toLongLong())}));
    EXPECT_EQ(ReadStatChoice(conn).text(), QStringLiteral("0|0|3|0"));

    if (!ShotDir().isEmpty()) {
        EXPECT_TRUE(dlg.grab().save(QDir(out).filePath(QStringLiteral("statistics-window.png"))));
    }
}

} // namespace

namespace {

// The starting case meets every condition, with drying on by default in a fresh TicketEnv. Each
// later change breaks one condition and must stop the offer.
TEST(SettlementOffer, OnlyWithDryingOnIncomingListedAndOneSettleableGroup)
{
    TicketEnv env;
    TicketFilter f;
    f.state = TicketState::Closed;
    f.movement = MovementFilter::Incoming;
    TszaritasRec ok;
    ok.cikkid = ok.partnerid = 1;
    ok.n = 1000;
    ok.a = 900;
    EXPECT_TRUE(SettlementOffered(env, f, ok));
    EXPECT_TRUE(GroupDeductionOffered(env, f));
    EXPECT_TRUE(GroupDeductionShown(f));
    TszaritasRec twoPartners = ok;
    // partnerid 0, as in the case named twoPartners, stops the settlement.
    twoPartners.partnerid = 0;
    EXPECT_FALSE(SettlementOffered(env, f, twoPartners));
    TszaritasRec noNet = ok;
    noNet.n = 0;
    EXPECT_FALSE(SettlementOffered(env, f, noNet));
    // Listing all movements stops both the settlement and the group deduction.
    f.movement = MovementFilter::All;
    EXPECT_FALSE(SettlementOffered(env, f, ok));
    EXPECT_FALSE(GroupDeductionOffered(env, f));
    f.movement = MovementFilter::Incoming;
    env.options.cropDrying.on = false;
    EXPECT_FALSE(GroupDeductionOffered(env, f));
    // An open state hides the group deduction. GroupDeductionShown takes only the filter.
    f.state = TicketState::Open;
    EXPECT_FALSE(GroupDeductionShown(f));
}


// A button that cannot be used says why; a usable one what it does.
TEST(SettlementOffer, DisabledButtonsSayWhy)
{
    TicketEnv env;
    env.options.cropDrying.on = true;
    TszaritasRec ok;
    ok.cikkid = ok.partnerid = 1;
    ok.n = 1000;
    ok.a = 900;
    TszaritasRec twoPartners = ok;
    twoPartners.partnerid = 0;
    TszaritasRec noNet = ok;
    noNet.n = noNet.a = 0;
    // Each case names the condition it breaks and a word that each button's hint must contain. The
    // group deduction hint does not depend on the totals, so the last three cases share its word.
    struct Case
    {
        const char* name;
        bool drying;
        MovementFilter movement;
        TszaritasRec totals;
        const char* settlement; // a word of the settlement button's hint
        const char* deduction;  // a word of the group deduction button's hint
    };
    const Case cases[] = {
        {"drying off", false, MovementFilter::Incoming, ok, "ki van kapcsolva", "ki van kapcsolva"},
        {"all movements", true, MovementFilter::All, ok, "bevétel", "bevétel"},
        {"two partners", true, MovementFilter::Incoming, twoPartners, "egy ügyfél", "víz és szemét"},
        {"no net", true, MovementFilter::Incoming, noNet, "0 kg", "víz és szemét"},
        {"usable", true, MovementFilter::Incoming, ok, "Terményelszámolólap", "víz és szemét"},
    };
    // env is reused across cases, so the drying switch is set anew each time.
    for (const Case& c : cases) {
        env.options.cropDrying.on = c.drying;
        TicketFilter f;
        f.state = TicketState::Closed;
        f.movement = c.movement;
        EXPECT_TRUE(SettlementHint(env, f, c.totals).contains(QString::fromUtf8(c.settlement)))
            << c.name << ": " << SettlementHint(env, f, c.totals).toStdString();
        EXPECT_TRUE(GroupDeductionHint(env, f).contains(QString::fromUtf8(c.deduction)))
            << c.name << ": " << GroupDeductionHint(env, f).toStdString();
    }
}
} // namespace

namespace {

// The test only saves pictures, so without ZORB_SHOT_DIR it is skipped.
TEST_F(SettlementWindows, PicturesInEveryLanguage)
{
    const QString out = ShotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR is not set";
    params.setOption(QStringLiteral("elsz.tarolasiveszteseg"), QStringLiteral("1"));
    const TszaritasRec totals = WorkedTotals();
    // For each language a store of its own is loaded and made current while that language's
    // windows are built.
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("ro")}) {
        LanguageStore other;
        SetLanguage(other, code, nullptr, &conn);
        SetCurrentLanguageStore(&other);
        {
            // The windows live in an inner block, so they are destroyed while their language store
            // is still current.
            TFrmElszlap w(env, totals, {});
            w.show();
            QTest::qWait(50);
            EXPECT_TRUE(w.grab().save(QDir(out).filePath(QStringLiteral("settlement-window-") + code + QStringLiteral(".png"))));
            TFCsopLevon g;
            g.show();
            QTest::qWait(50);
            EXPECT_TRUE(g.grab().save(QDir(out).filePath(QStringLiteral("group-deduction-") + code + QStringLiteral(".png"))));
        }
        // The fixture's store is made current again before other goes out of scope at the end of
        // the iteration, so no destroyed store stays current.
        SetCurrentLanguageStore(&language);
    }
}

} // namespace
