// zorbverify: checks the ticket history of a weighing database. Walks the hash chain from its
// first row and compares every ticket with its last history row; prints the problems, the
// first broken link first, each naming the ticket, and ends with 1. A clean database prints
// "ok" and ends with 0; a database that cannot be opened ends with 2.
//
//   zorbverify -P:DIR          the weighing database of the station whose zorbp.ini is in DIR
//   zorbverify -DB=merleg.fdb  a database by name (a local file or host:path)

#include "common/cmdline.h"
#include "common/inifile.h"
#include "core/sqlkit.h"
#include "platform/fbnames.h"
#include "tickets/tickethistory.h"
#include "tools/scalemonitor.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    QString name = options.value(QStringLiteral("DB"));
    zorb::IniFile ini;
    if (name.isEmpty() && options.has(QStringLiteral("P"))) {
        const QString dir = options.value(QStringLiteral("P"));
        if (!ini.load(QDir(dir).filePath(QStringLiteral("zorbp.ini")))) {
            zorb::PrintLine(stderr, QStringLiteral("no zorbp.ini in %1").arg(dir));
            return 2;
        }
        QString datdir = ini.readString(QStringLiteral("prg"), QStringLiteral("datdir"));
        if (datdir.isEmpty())
            datdir = dir;
        name = ini.readString(QStringLiteral("prg"), QStringLiteral("merlegalias"),
                              QDir(datdir).filePath(QStringLiteral("merleg.fdb")));
    }
    if (name.isEmpty() || options.has(QStringLiteral("HELP"))) {
        zorb::PrintLine(stdout, QStringLiteral("zorbverify -P:DIR | -DB=merleg.fdb"));
        return name.isEmpty() ? 2 : 0;
    }
    zorb::SqlConnection conn;
    try {
        const QString resolved = zorb::fb::ResolveServerName(name);
        conn.db().attach(resolved, zorb::fb::IsLocalDatabaseName(resolved) ? zorb::fb::DbAccount{}
                                                                         : zorb::fb::ServerAccount(ini));
    } catch (const std::exception& e) {
        zorb::PrintLine(stderr, QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what())));
        return 2;
    }
    try {
        const zorb::HistoryCheck check = zorb::VerifyHistory(conn);
        conn.close();
        for (const QString& problem : check.problems)
            zorb::PrintLine(stdout, problem);
        if (!check.ok()) {
            zorb::PrintLine(stdout, QStringLiteral("%1 problems (%2 history rows, %3 tickets)")
                                        .arg(check.problems.size())
                                        .arg(check.rows)
                                        .arg(check.tickets));
            return 1;
        }
        zorb::PrintLine(stdout, QStringLiteral("ok (%1 history rows, %2 tickets)").arg(check.rows).arg(check.tickets));
        return 0;
    } catch (const std::exception& e) {
        conn.close();
        zorb::PrintLine(stderr, QString::fromLocal8Bit(e.what()));
        return 2;
    }
}
