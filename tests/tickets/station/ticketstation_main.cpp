// One station of the numbering test: attaches to the weighing database on the test server,
// waits until the start file appears (so that every station begins at the same moment),
// then closes (mode "close") or gives delivery notes to (mode "note") the tickets
// first .. first + count - 1, one statement after the other as an operator would.
// Prints "retries <n>" and ends with 0 when every ticket got its number.
//
//   ticketstation <database> <start file> <close|note> <first id> <count> <year>

#include "core/sqlkit.h"
#include "tickets/ticketflow.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: ticketstation <database> <start file> <close|note> <first> <count> <year>\n");
        return 2;
    }
    const QString database = args.at(1), startFile = args.at(2), mode = args.at(3);
    const int first = args.at(4).toInt(), count = args.at(5).toInt(), year = args.at(6).toInt();
    try {
        zorb::SqlConnection conn;
        conn.db().attach(database);
        zorb::TicketEnv env;
        env.db = &conn;
        for (int i = 0; i < 3000 && !QFile::exists(startFile); ++i)
            QThread::msleep(5);
        int retries = 0, failed = 0;
        for (int id = first; id < first + count; ++id) {
            if (mode == QLatin1String("close")) {
                const zorb::ClosingResult r = zorb::Merlegjegylezar(env, id, {}, year);
                retries += r.retries;
                failed += r.serial > 0 ? 0 : 1;
            } else {
                const zorb::DeliveryNoteResult r = zorb::PutSzallLevSrsz(env, id);
                retries += r.retries;
                failed += r.given ? 0 : 1;
            }
        }
        conn.close();
        std::printf("retries %d\n", retries);
        if (failed) {
            std::fprintf(stderr, "%d tickets got no number\n", failed);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
