#pragma once

// The check of a weighing database's ticket history as the service tools run it: the
// database named by a station's zorbp.ini (or given by name) is opened, its history chain and
// tickets are checked (tickets/tickethistory.h), and what was found is written out, one
// problem a line, the first broken link first. zorbverify and "zorb -VERIFY" share it.
//
//   const QString db = StationWeighingDatabase(ini, dataDirDefault);
//   return VerifyWeighingDatabase(db, ini, stdout, stderr); // 0 clean, 1 problems, 2 no check

#include <QString>

#include <cstdio>

namespace zorb {

class IniFile;

// The weighing database of a station: zorbp.ini prg/merlegalias, else merleg.fdb in the data
// folder (prg/datdir, else defaultDataDir).
QString StationWeighingDatabase(const IniFile& ini, const QString& defaultDataDir);

// Opens the database (a local file on the embedded engine, host:path with the server account
// of ini) and checks its history. Writes the problems and a closing count to out, or "ok" with
// the number of rows and tickets; a database that cannot be opened or read goes to err.
// Returns 0 when clean, 1 when something was found, 2 when the check could not run.
int VerifyWeighingDatabase(const QString& name, const IniFile& ini, FILE* out, FILE* err);

} // namespace zorb
