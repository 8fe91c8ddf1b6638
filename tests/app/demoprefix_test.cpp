// A demo station's tickets and its own: zorbdemo fills the station made by zorb-install and
// "zorb -SETUP" with sample tickets, the station closes a new ticket of its own, and both
// print ("zorb -PRINT ... -PDF") with the station prefix of its zorbp.ini.

#include "common/cmdline.h"
#include "common/codepage.h"
#include "core/datamodule.h"
#include "core/sqlkit.h"
#include "tickets/ticketedit.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketflow.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "toolrun.h"

#include "support/pdftext.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

using apptest::ProcessRun;
using apptest::Tool;
constexpr auto Execute = &apptest::ExecuteHeadless;

// The ticket number on a printed ticket: "K1-26/0007", or "26/0007" without a prefix.
QString PrintedNumber(const QString& pdfText)
{
    static const QRegularExpression re(QStringLiteral("(?:([A-Z0-9]{1,3})-)?\\d\\d/\\d{4}"));
    return re.match(pdfText).captured(0);
}

TEST(DemoStation, SampleTicketsAndTheStationsOwnPrintWithTheStationPrefix)
{
    QTemporaryDir station;
    const auto in = [&station](const QString& name) { return QDir(station.path()).filePath(name); };
    const ProcessRun install = Execute(Tool("zorb-install"), {station.path()});
    ASSERT_EQ(install.code, 0) << qPrintable(install.err);
    QStringList ini;
    ASSERT_TRUE(ReadTextFile1250(in(QStringLiteral("zorbp.ini")), ini));
    ASSERT_GE(ini.indexOf(QStringLiteral("pre=")), 0);
    ini.replaceInStrings(QRegularExpression(QStringLiteral("^pre=$")), QStringLiteral("pre=K1"));
    ASSERT_TRUE(WriteTextFile1250(in(QStringLiteral("zorbp.ini")), ini));
    const ProcessRun setup = Execute(in(QStringLiteral("zorb")), {QStringLiteral("-SETUP"), QStringLiteral("-P:") + station.path()});
    ASSERT_EQ(setup.code, 0) << qPrintable(setup.err);

    // The demo's sample tickets, for the station of that folder.
    const ProcessRun demo = Execute(Tool("zorbdemo"), {QStringLiteral("-DB=") + in(QStringLiteral("merleg.fdb")),
                                                       QStringLiteral("-P:") + station.path(), QStringLiteral("-TICKETS=40"),
                                                       QStringLiteral("-MONTHS=1")});
    ASSERT_EQ(demo.code, 0) << qPrintable(demo.err);

    // A new ticket of the station, closed there: the prefix comes from zorbp.ini as at start-up.
    int sample = 0, own = 0;
    {
        DataModule dm(CommandLineOptions({QStringLiteral("-P:") + station.path()}), station.path());
        dm.setTempDir(station.path());
        ASSERT_TRUE(dm.config().load(in(QStringLiteral("zorbp.ini"))));
        dm.programDb().db().attach(in(QStringLiteral("zorb.fdb")));
        dm.weighingDb().db().attach(in(QStringLiteral("merleg.fdb")));
        dm.loadParams();
        const TicketEnv env = MakeTicketEnv(dm, nullptr, {});
        Tmerlegjegy t;
        TicketClear(t, env);
        const std::optional<SqlRow> row =
            FirstRow(dm.weighingDb(), {QStringLiteral("SELECT FIRST 1 MERLEGID, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER "
                                                      "FROM TMERLEG WHERE FLAG = 'C' ORDER BY MERLEGID"),
                                       {}});
        ASSERT_TRUE(row.has_value());
        sample = row->value(0).toInt();
        t.frsz = row->value(1).toString();
        t.cikk = row->value(2).toInt();
        t.mnem = row->value(3).toInt();
        t.mnemtipus = row->value(4).toString();
        t.partner = row->value(5).toInt();
        ASSERT_GT(sample, 0);
        t.btto = 31000;
        t.tara = 11000;
        t.netto = 20000;
        t.bttoido = QDateTime::currentDateTime().addSecs(-600);
        t.taraido = QDateTime::currentDateTime();
        own = TicketSave(env, t);
        ASSERT_GT(Merlegjegylezar(env, own).serial, 0);
    }

    QStringList numbers;
    for (const int id : {sample, own}) {
        const QString pdf = in(QStringLiteral("jegy-%1.pdf").arg(id));
        const ProcessRun print = Execute(in(QStringLiteral("zorb")),
                                         {QStringLiteral("-P:") + station.path(), QStringLiteral("-PRINT=prt.merlegjegy"),
                                          QStringLiteral("-TICKET=%1").arg(id), QStringLiteral("-PDF=") + pdf});
        ASSERT_EQ(print.code, 0) << qPrintable(print.err);
        numbers << PrintedNumber(testutil::PdfText(pdf));
    }
    for (const QString& number : numbers)
        EXPECT_TRUE(number.startsWith(QStringLiteral("K1-"))) << qPrintable(numbers.join(QStringLiteral(", ")));
}

} // namespace
