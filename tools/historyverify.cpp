/*
 * Finds a station's weighing database from its zorbp.ini settings, runs the ticket-history check
 * on it and turns the outcome into printed lines and an exit code. Opening and checking are caught
 * separately, and both a failed attach and a failed check give 2.
 */
#include "tools/historyverify.h"

#include "common/dirs.h"
#include "common/inifile.h"
#include "core/sqlkit.h"
#include "platform/fbnames.h"
#include "tickets/tickethistory.h"
#include "tools/scalemonitor.h"

namespace zorb {

QString StationWeighingDatabase(const IniFile& ini, const QString& defaultDataDir)
{
    // A trailing separator is dropped before joining, so "D:/data/" and "D:/data" lead to the same
    // file. merlegalias, when set, replaces the whole path.
    QString datdir = WithoutTrailingSeparator(ini.readString(QStringLiteral("prg"), QStringLiteral("datdir")));
    if (datdir.isEmpty())
        datdir = defaultDataDir;
    return ini.readString(QStringLiteral("prg"), QStringLiteral("merlegalias"),
                          JoinPath(datdir, QStringLiteral("merleg.fdb")));
}

int VerifyWeighingDatabase(const QString& name, const IniFile& ini, FILE* out, FILE* err)
{
    SqlConnection conn;
    try {
        const QString resolved = fb::ResolveServerName(name);
        // A local database file is attached with the default account; a name on a server uses the
        // server account from ini.
        conn.db().attach(resolved, fb::IsLocalDatabaseName(resolved) ? fb::DbAccount{} : fb::ServerAccount(ini));
    } catch (const std::exception& e) {
        PrintLine(err, QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what())));
        return 2;
    }
    try {
        const HistoryCheck check = VerifyHistory(conn);
        // The connection is closed before the findings are printed; on an exception it is closed
        // in the handler instead.
        conn.close();
        for (const QString& problem : check.problems)
            PrintLine(out, problem);
        if (!check.ok()) {
            PrintLine(out, QStringLiteral("%1 problems (%2 history rows, %3 tickets)")
                               .arg(check.problems.size())
                               .arg(check.rows)
                               .arg(check.tickets));
            return 1;
        }
        PrintLine(out, QStringLiteral("ok (%1 history rows, %2 tickets)").arg(check.rows).arg(check.tickets));
        return 0;
    } catch (const std::exception& e) {
        conn.close();
        PrintLine(err, QString::fromLocal8Bit(e.what()));
        return 2;
    }
}

} // namespace zorb
