// The ticket history's cost: a ticket's day (create, gross, tare, close) through the workflow
// functions, each step writing its history row in its own transaction, and the check of the
// whole chain and every ticket afterwards.
//
//   bench_tickethistory [database [tickets]]
//
// database: the file to use (made when missing; default a temporary one); tickets: how many
// tickets to run through their day (default 2000).

#include "benchdb.h"
#include "core/sqlkit.h"
#include "tickets/ticketedit.h"
#include "tickets/ticketflow.h"
#include "tickets/tickethistory.h"
#include "tools/upgradeencoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace zorb;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir(dir.path()).filePath(QStringLiteral("merleg.fdb"));
    const int tickets = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000;

    SqlConnection conn;
    if (!bench::OpenBenchDatabase(conn, path, nullptr))
        return 1;
    TicketEnv env;
    env.db = &conn;
    env.stationPrefix = QStringLiteral("B1");
    const int year = 2040;

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < tickets; ++i) {
        Tmerlegjegy ticket;
        TicketClear(ticket, env);
        ticket.frsz = QStringLiteral("BEN-%1").arg(i);
        const int id = TicketSave(env, ticket);
        StoreWeighing(env, id, WeighColumn::Gross, 30000 + i % 1000);
        StoreWeighing(env, id, WeighColumn::Tare, 12000);
        Merlegjegylezar(env, id, {}, year);
    }
    const double dayMs = t.elapsed();
    std::printf("%d tickets x 4 steps with history: %.0f ms, %.2f ms a step\n", tickets, dayMs,
                dayMs / (4.0 * tickets));

    t.restart();
    const HistoryCheck check = VerifyHistory(conn);
    std::printf("check of %lld history rows and %d tickets: %lld ms, %s\n", static_cast<long long>(check.rows),
                check.tickets, static_cast<long long>(t.elapsed()), check.ok() ? "ok" : "PROBLEMS");
    conn.close();
    return check.ok() ? 0 : 1;
}
