// zorbdemo: fills a weighing database with sample master data and tickets.
//
//   zorbdemo -DB=merleg.fdb [-P:<station folder>] [-PRE=<prefix>] [-TICKETS=300] [-MONTHS=4] [-SEED=n]
//
// The tickets run from MONTHS months ago to now. They carry the station prefix of the
// station's zorbp.ini in the folder of option P (its prg/pre, as the station's own new
// tickets do), or the prefix of option PRE; without either "A". A database that already
// has tickets is left alone unless -FORCE is given.

#include "common/cmdline.h"
#include "core/sqlkit.h"
#include "tools/demodata.h"
#include "tools/scalemonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    const QString db = options.value(QStringLiteral("DB"));
    if (db.isEmpty() || options.has(QStringLiteral("HELP"))) {
        zorb::PrintLine(
            stdout, QStringLiteral("zorbdemo -DB=merleg.fdb [-P:<station folder>] [-PRE=<prefix>] [-TICKETS=300] "
                                   "[-MONTHS=4] [-SEED=n] [-FORCE]"));
        return db.isEmpty() ? 2 : 0;
    }
    try {
        zorb::SqlConnection conn;
        conn.db().attach(db);
        const qint64 existing =
            zorb::SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM TMERLEG"), {}}).toLongLong();
        if (existing > 0 && !options.has(QStringLiteral("FORCE"))) {
            zorb::PrintLine(stdout, QStringLiteral("%1 already has %2 tickets").arg(db).arg(existing));
            conn.close();
            return 0;
        }
        zorb::DemoDataSpec spec;
        if (options.has(QStringLiteral("TICKETS")))
            spec.tickets = options.value(QStringLiteral("TICKETS")).toInt();
        const int months = options.has(QStringLiteral("MONTHS"))
            ? options.value(QStringLiteral("MONTHS")).toInt()
            : 4;
        if (options.has(QStringLiteral("PRE")))
            spec.prefix = options.value(QStringLiteral("PRE")).trimmed();
        else if (options.has(QStringLiteral("P")))
            spec.prefix = zorb::StationPrefixOf(options.value(QStringLiteral("P")));
        if (options.has(QStringLiteral("SEED")))
            spec.seed = options.value(QStringLiteral("SEED")).toLongLong();
        spec.to = QDateTime::currentDateTime();
        spec.to.setTime(QTime(spec.to.time().hour(), spec.to.time().minute()));
        spec.from = spec.to.addMonths(-months);
        spec.partners = qMax(12, spec.tickets / 2000);
        spec.vehicles = qMax(15, spec.tickets / 1500);
        QElapsedTimer timer;
        timer.start();
        const zorb::DemoDataResult r = zorb::GenerateDemoData(conn, spec);
        zorb::PrintLine(stdout,
                        QStringLiteral("%1: %2 partners, %3 carriers, %4 articles, %5 movement kinds, "
                                       "%6 vehicles, %7 tickets in %8 s")
                            .arg(db)
                            .arg(r.partners)
                            .arg(r.carriers)
                            .arg(r.articles)
                            .arg(r.kinds)
                            .arg(r.vehicles)
                            .arg(r.tickets)
                            .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        conn.close();
    } catch (const std::exception& e) {
        zorb::PrintLine(stderr, QString::fromLocal8Bit(e.what()));
        return 1;
    }
    return 0;
}
