#pragma once

// A copy of a database file that other processes may be writing to at the same time.
//
// The database is locked for backup through an attachment (ALTER DATABASE BEGIN BACKUP):
// from then on the engines write every change into a delta file beside it and the main
// file stays as it was at that moment. The file is copied, the lock is released (END
// BACKUP merges the delta back), and the copy's header, which still says "locked for
// backup", is set back to the normal state, so that the copy opens as any database.
//
// Every process that has the database open must use the same engine lock folder
// (FIREBIRD_LOCK, /tmp/firebird by default) as the attachment made here, or a server
// holds the file and the attachment goes through that server.

#include "platform/fbnames.h"

#include <QString>

#include <functional>

namespace zorb::fb {

// True when the file begins with the header page of a Firebird database.
bool IsDatabaseFile(const QString& path);

// Copies the database file to copyPath (which must not exist) as described above;
// connectName reaches the same file (its path, or "host:path" on a server). False, with
// the reason in error, when the database cannot be locked or copied; no copy is left then
// and the database is never left locked by us. stillWorking (optional) is called after
// every megabyte copied.
bool CopyDatabaseInUse(const QString& file, const QString& connectName, const DbAccount& account,
                       const QString& copyPath, QString* error, const std::function<void()>& stillWorking = {});

// Sets the header of a copy taken while its database was locked for backup back to the
// normal state. False (with the reason) when the file is no such copy.
bool ClearBackupLock(const QString& copyPath, QString* error);

} // namespace zorb::fb
