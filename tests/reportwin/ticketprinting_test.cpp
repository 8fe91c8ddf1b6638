// A closed crop ticket printed from its database row: the ticket and its delivery note with
// the shipped designs, written to PDF and read back as text, the print trace of every step,
// and the copies the operator chose kept for the next ticket. With ZORB_REPORT_OUT set, the
// PDFs are left in that folder to be looked at.

#include "reports/reportoutput.h"
#include "reportwin/previewwindow.h"
#include "reportwin/ticketprinting.h"
#include "core/params.h"
#include "tickets/ticketenv.h"
#include "support/ticketfixture.h"
#include "tickets/ticketdb_fixture.h"

#include <QDir>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "support/pdftext.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The shipped report designs, one folder up from the fixtures.
const QString kShipped = QStringLiteral(ZORB_TEST_FIXTURES "/../data/reports");

using testutil::PdfText;

// Each test gets one closed ticket row inserted in SetUp, with its article, farmer and movement
// kind, and a print environment writing to the fixture's own options and trace.
class TicketPrinting : public tickettest::TicketDbTest
{
protected:
    void SetUp() override
    {
        tickettest::TicketDbTest::SetUp();
        // When the base fixture skips this target, nothing is inserted or wired.
        if (IsSkipped())
            return;
        env.params = &params;
        const int wheat = Article(QStringLiteral("Búza"), 14, 1.2, QStringLiteral("t"));
        const int farmer = int(Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, CIM_VAROS, CIM_UTCA, AKTIV) "
                                               "VALUES (?, ?, ?, 1) RETURNING PARTNERID"),
                                {QStringLiteral("Aranykalász Szövetkezet"), QStringLiteral("Makó"),
                                 QStringLiteral("Fő utca 3.")}));
        const int kind = Movement(QStringLiteral("BE"), QStringLiteral("B"));
        // Gross 32000, tare 12000 and net 20000 with prefix K1, year 2026 and serial 154, which
        // the ticket prints as "K1-26/0154".
        id = int(Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, "
                                     "FUVAR, BTTO, TARA, NETTO, KEZIBTTO, KEZITARA, BTTOIDO, TARAIDO, CRIDO, PRINTIDO, "
                                     "SZEMET, VIZ, SZALLIDC, SZALLIDO) VALUES ('K1', 2026, 154, 'C', 'ABC-123', ?, ?, "
                                     "'B', ?, ?, 32000, 12000, 20000, 0, 1, ?, ?, ?, ?, 2, 15.5, 'SZ-2026/7', ?) "
                                     "RETURNING MERLEGID"),
                      {wheat, kind, farmer, farmer, tickettest::At(2026, 3, 1, 8, 12, 0),
                       tickettest::At(2026, 3, 1, 9, 40, 0), tickettest::At(2026, 3, 1, 8, 10, 0),
                       tickettest::At(2026, 3, 1, 9, 41, 0), tickettest::At(2026, 3, 1, 9, 41, 0)}));
        params.setOption(QStringLiteral("prt.cegnev"), QStringLiteral("Kalász Kft."));
        params.setOption(QStringLiteral("prt.vizszemet"), QStringLiteral("1"));

        pe.reportDir = kShipped;
        // Options are read from and written back to params, so what a print stores can be checked
        // with readText; the third argument of writeParam is ignored.
        pe.option = [this](const QString& key, const QString& def) { return params.readText(key, def); };
        pe.writeParam = [this](const QString& key, const QString& value, const QString&) {
            params.setOption(key, value);
        };
        pe.translate = env.translate;
        // Every print step logs here; the tests compare these lines.
        pe.log = [this](const QString& line) { trace << line; };
    }

    // Prints into a PDF in the temp folder (or ZORB_REPORT_OUT) and returns its text.
    QString PrintToText(const QString& key, const QString& name)
    {
        const QString out = qEnvironmentVariable("ZORB_REPORT_OUT");
        // The PDF goes to ZORB_REPORT_OUT when set, otherwise to the fixture's temporary folder,
        // which is removed with the fixture.
        const QString file = QDir(out.isEmpty() ? dir.path() : out).filePath(name);
        pe.output = PdfOutput(file);
        QString error;
        // EXPECT rather than ASSERT, so the text is still read back and checked after a failed
        // print.
        EXPECT_TRUE(Merlegjegynyomtat(pe, env, id, key, QStringLiteral("Kovács Péter"), &error)) << error.toStdString();
        return PdfText(file);
    }

    QTemporaryDir dir;
    ParamStore params{QDir::tempPath()};
    reports::PrintEnv pe;
    QStringList trace;
    // Row id of the inserted ticket, set in SetUp.
    int id = 0;
};

TEST_P(TicketPrinting, TicketPdfHoldsNumberPlateAndWeightsAndTracesEveryStep)
{
    const QString text = PrintToText(kTicketReport, QStringLiteral("merlegjegy-hu.pdf"));
    for (const char* expected : {"K1-26/0154", "ABC-123", "32 000 kg", "12 000 kg", "20 000 kg", "Kalász Kft.",
                                 "Aranykalász Szövetkezet, Makó", "kézi adatrögzítés", "Kovács Péter"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The whole trace in order, from reading the ticket through the saved preview size and zoom
    // 780|560|94 and one copy to closing the project; any added, missing or reordered step fails.
    EXPECT_EQ(trace, (QStringList{
                         QStringLiteral("fn.Merlegjegynyomtat(%1,prt.merlegjegy)").arg(id),
                         QStringLiteral("fn.Merlegjegynyomtat/mjegy.get ok"),
                         QStringLiteral("fn.Merlegjegynyomtat/mjegy.setprinter ok"),
                         QStringLiteral("fn.PrintProject(var: prt.merlegjegy, def: rvmerlegjegy, title:Mérlegjegy: "
                                        "K1-26/0154)"),
                         QStringLiteral("fn.PrintProject/saveprop=780|560|94 ok"),
                         QStringLiteral("fn.PrintProject/copies=1 ok"),
                         QStringLiteral("fn.PrintProject/SetStdRVParams ok"),
                         QStringLiteral("fn.PrintProject/Open ok"),
                         QStringLiteral("fn.PrintProject/RaveProjectBeallitasok ok"),
                         QStringLiteral("fn.PrintProject/Execute ok"),
                         QStringLiteral("fn.PrintProject/Close ok"),
                         QStringLiteral("fn.Merlegjegynyomtat/PrintProject ok"),
                     }));
}

TEST_P(TicketPrinting, DeliveryNotePdfHoldsItsNumberAndTheWeights)
{
    const QString text = PrintToText(kDeliveryNoteReport, QStringLiteral("szallito-hu.pdf"));
    for (const char* expected : {"SZÁLLÍTÓLEVÉL", "SZ-2026/7", "2026.03.01", "K1-26/0154", "ABC-123", "32 000 kg",
                                 "12 000 kg", "20 000 kg", "Búza", "Átvevő"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The delivery note is printed through its own option, with rvszallito as the default design.
    EXPECT_TRUE(trace.contains(QStringLiteral("fn.PrintProject(var: prt.szallito, def: rvszallito, "
                                              "title:Szállítólevél nyomtatása)")));
}

TEST_P(TicketPrinting, CopiesAndPreviewTheOperatorChangedAreKeptForTheNextTicket)
{
    QList<int> offered;
    // Takes the printer's place: records the copies offered and answers as the operator would,
    // with 3 copies and zoom 120.4.
    pe.output = [&offered](reports::PrintRun& run) {
        offered << run.copies;
        run.copies = 3;
        run.preview.zoom = 120.4;
        return true;
    };
    ASSERT_TRUE(Merlegjegynyomtat(pe, env, id, kTicketReport, QString()));
    EXPECT_EQ(params.readText(reports::kCopiesOption), QStringLiteral("3"));
    // The zoom is stored as a whole number, so 120.4 becomes 120, next to the unchanged size.
    EXPECT_EQ(params.readText(reports::kPreviewOption), QStringLiteral("780|560|120"));
    ASSERT_TRUE(Merlegjegynyomtat(pe, env, id, kDeliveryNoteReport, QString()));
    // The second print is offered the 3 copies kept from the first.
    EXPECT_EQ(offered, (QList<int>{1, 3}));
}

TEST_P(TicketPrinting, MissingTicketOrProjectIsReportedAndNothingIsOutput)
{
    bool output = false;
    // The assignment's value, true, is returned, and the flag shows whether anything was output.
    pe.output = [&output](reports::PrintRun&) { return output = true; };
    QString error;
    // An id 100 past the only inserted row finds no ticket.
    EXPECT_FALSE(Merlegjegynyomtat(pe, env, id + 100, kTicketReport, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    // The option now names a design with no file, and the error must name the file looked for.
    params.setOption(kTicketReport, QStringLiteral("nincsilyen"));
    EXPECT_FALSE(Merlegjegynyomtat(pe, env, id, kTicketReport, QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nincsilyen.zrp"))) << error.toStdString();
    EXPECT_FALSE(output);
}

TEST_P(TicketPrinting, PreviewShowsTheTicketAndTheOperatorsCopiesAreKept)
{
    params.setOption(reports::kCopiesOption, QStringLiteral("2"));
    int shownCopies = 0, pages = 0;
    // The preview blocks until its window closes, so a timer reads what the window shows, sets 4
    // copies and closes it.
    QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormMyPreview*>(w); p && p->isVisible()) {
                shownCopies = p->copies();
                pages = p->pageCount();
                const QString out = qEnvironmentVariable("ZORB_REPORT_OUT");
                if (!out.isEmpty())
                    p->grab().save(QDir(out).filePath(QStringLiteral("preview-merlegjegy.png")));
                p->setCopies(4);
                p->close();
            }
    });
    pe.output = PreviewOutput(nullptr);
    ASSERT_TRUE(Merlegjegynyomtat(pe, env, id, kTicketReport, QString()));
    EXPECT_EQ(shownCopies, 2);
    EXPECT_EQ(pages, 1);
    // The copies set in the window are written back as the stored option.
    EXPECT_EQ(params.readText(reports::kCopiesOption), QStringLiteral("4"));
}

// Runs only on the embedded database target.
INSTANTIATE_TEST_SUITE_P(Targets, TicketPrinting, ::testing::Values(fbtest::Target::Embedded),
                         tickettest::TargetParamName);

} // namespace
