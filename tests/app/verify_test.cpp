// "zorb -P:<folder> -VERIFY" and zorbverify on a real station made by zorb-install and
// "zorb -SETUP" and filled by zorbdemo, as a new demo is made: the sample tickets verify
// clean, and a gross weight changed behind the program's back is found, named and signalled
// by the exit code.

#include "core/sqlkit.h"
#include "support/sqlsource.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "toolrun.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

using apptest::ProcessRun;
using apptest::Tool;
constexpr auto Execute = &apptest::ExecuteHeadless;

TEST(VerifyStation, DemoTicketsVerifyCleanAndAChangedGrossWeightEndsWithOne)
{
    QTemporaryDir station;
    const auto in = [&](const char* name) { return QDir(station.path()).filePath(QString::fromLatin1(name)); };
    const QString p = QStringLiteral("-P:") + station.path();
    ProcessRun r = Execute(Tool("zorb-install"), {station.path()});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    r = Execute(in("zorb"), {QStringLiteral("-SETUP"), p});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    r = Execute(Tool("zorbdemo"), {QStringLiteral("-DB=") + in("merleg.fdb"), QStringLiteral("-TICKETS=80")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);

    const auto zorbVerify = [&] { return Execute(in("zorb"), {p, QStringLiteral("-VERIFY")}); };
    const auto toolVerify = [&] { return Execute(Tool("zorbverify"), {p}); };
    for (const ProcessRun& clean : {zorbVerify(), toolVerify()}) {
        EXPECT_EQ(clean.code, 0) << qPrintable(clean.out + clean.err);
        EXPECT_TRUE(clean.out.startsWith(QStringLiteral("ok ("))) << qPrintable(clean.out);
        EXPECT_TRUE(clean.out.contains(QStringLiteral("80 tickets"))) << qPrintable(clean.out);
    }

    // A closed ticket's gross weight changed with plain SQL.
    int id = 0;
    {
        SqlConnection weighing;
        weighing.db().attach(in("merleg.fdb"));
        id = SingleValue(weighing, {QStringLiteral("SELECT MIN(MERLEGID) FROM TMERLEG WHERE FLAG = 'C'"), {}}).toInt();
        testutil::ExecSql(weighing, QStringLiteral("UPDATE TMERLEG SET BTTO = BTTO + 500 WHERE MERLEGID = ?"), {id});
        weighing.close();
    }
    ASSERT_GT(id, 0);
    for (const ProcessRun& found : {zorbVerify(), toolVerify()}) {
        EXPECT_EQ(found.code, 1) << qPrintable(found.out + found.err);
        EXPECT_TRUE(found.out.contains(QStringLiteral("ticket %1: changed since history row").arg(id)))
            << qPrintable(found.out);
        EXPECT_TRUE(found.out.contains(QStringLiteral("BTTO "))) << qPrintable(found.out);
    }

    // No station there: the check does not run.
    QTemporaryDir empty;
    EXPECT_EQ(Execute(in("zorb"), {QStringLiteral("-P:") + empty.path(), QStringLiteral("-VERIFY")}).code, 2);
}

} // namespace
