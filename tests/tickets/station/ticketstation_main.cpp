// One station of the numbering test: attaches to the weighing database on the test server,
// waits until the start file appears (so that every station begins at the same moment),
// then closes (mode "close") or gives delivery notes to (mode "note") the tickets
// first .. first + count - 1, one statement after the other as an operator would.
// Prints "retries <n>" and ends with 0 when every ticket got its number.
// Mode "day" is a day of a station's work on count new tickets instead, as station number
// <first> (prefix "S<first>"): create, weigh gross and tare, edit, close, delivery note, void
// and restore some, copy and delete a copy, automatic tickets; it prints "events <n>", the
// history rows it wrote.
//
//   ticketstation <database> <start file> <close|note|day> <first id> <count> <year>

#include "core/sqlkit.h"
#include "core/users.h"
#include "tickets/ticketedit.h"
#include "tickets/ticketflow.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

// A day of one station; returns the history rows it wrote.
int StationDay(zorb::TicketEnv& env, int station, int count, int year)
{
    using namespace zorb;
    env.stationPrefix = QStringLiteral("S%1").arg(station);
    CurrentUser().userName = QStringLiteral("operator%1").arg(station);
    const int mnem = SingleValue(*env.db, {QStringLiteral("SELECT MIN(MNEMID) FROM TMNEM"), {}}).toInt();
    const int partner = SingleValue(*env.db, {QStringLiteral("SELECT MIN(PARTNERID) FROM TPARTNER"), {}}).toInt();
    const int cikk = SingleValue(*env.db, {QStringLiteral("SELECT MIN(CIKKID) FROM TCIKK"), {}}).toInt();
    int events = 0;
    for (int i = 0; i < count; ++i) {
        Tmerlegjegy t;
        TicketClear(t, env);
        t.frsz = QStringLiteral("ST%1-%2").arg(station).arg(i);
        t.mnem = mnem;
        t.mnemtipus = QStringLiteral("K");
        t.partner = partner;
        t.cikk = cikk;
        const bool automatic = i % 5 == 4;
        if (automatic) {
            t.btto = 40000 + i;
            t.tara = 12000;
            t.netto = t.btto - t.tara;
            t.tiszta = t.netto;
        }
        const int id = TicketSave(env, t, automatic ? HistoryEvent::Automatic : HistoryEvent::Create);
        ++events;
        if (!automatic) {
            StoreWeighing(env, id, WeighColumn::Gross, 30000 + 10 * i);
            StoreWeighing(env, id, WeighColumn::Tare, 11000 + i);
            TicketEditState s;
            LoadEditState(env, s, id);
            s.ticket.megj = QStringLiteral("edited by station %1").arg(station);
            s.ticket.db = 3;
            TicketSave(env, s.ticket);
            events += 3;
        }
        if (Merlegjegylezar(env, id, {}, year).serial > 0)
            ++events;
        if (PutSzallLevSrsz(env, id).given)
            ++events;
        if (i % 3 == 0 && VoidTicket(env, id)) {
            ++events;
            if (i % 6 == 0 && RestoreTicket(env, id))
                ++events;
        }
        if (i % 4 == 1) {
            const int copy = MakeKlon(env, id, false);
            ++events;
            if (i % 8 == 1 && DeleteOpenTicket(env, copy))
                ++events;
        }
    }
    return events;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: ticketstation <database> <start file> <close|note|day> <first> <count> <year>\n");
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
        if (mode == QLatin1String("day")) {
            const int events = StationDay(env, first, count, year);
            conn.close();
            std::printf("events %d\n", events);
            return 0;
        }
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
