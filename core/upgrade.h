#pragma once

// Upgrade scripts (the build writes them with tools/upgradeencoder.h): zorb.up for the program database, merleg.up for the weighing database,
// and setup.ini for site settings, translations and statements. At every start the lines
// not yet applied run, and the progress is recorded in VX of each database: "up.n" (lines
// processed) and, for the weighing database, "up.s" (size of the merleg.up processed).
//
// A script line holds one statement encoded as pairs of base-35 digits ("0"-"9", "A"-"Y",
// lower case allowed), each pair one code page 1250 character. Lines beginning with "#" and
// empty lines are skipped but counted. A decoded statement beginning with "|" carries line
// breaks as "|" (a trigger body on one line). ":blobdata;file;section;name;" stands for a
// blob parameter filled from an entry of a keyed data file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zorb {

class SqlConnection;
struct SqlCommand;

// A script that cannot be read or holds a line that is not a valid encoding.
class UpgradeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// --- line encoding -------------------------------------------------------------------------

// The code page 1250 bytes of an encoded line (a single character left over at the end is
// ignored). Throws UpgradeError for a character that is no base-35 digit.
QByteArray DecodeScriptLineBytes(const QString& line);
// The same as text.
QString DecodeScriptLine(const QString& line);
// The inverse: two upper-case base-35 digits per byte.
QString EncodeScriptLine(const QByteArray& cp1250);
// Encodes a statement; throws UpgradeError when it holds a character that code page 1250
// cannot represent.
QString EncodeStatement(const QString& statement);

// A statement beginning with "|": the "|" dropped, at most the next 4096 characters kept,
// every further "|" turned into CR LF. Other statements are returned unchanged.
QString ApplyBarRule(const QString& statement);

struct BlobReference
{
    QString file;
    QString section;
    QString name;
};

// Replaces every ":blobdata;file;section;name;" by ":name" and collects the references in
// order. Throws UpgradeError for a reference without its four ";".
QString ReplaceBlobReferences(const QString& statement, QList<BlobReference>* refs);

// --- running ---------------------------------------------------------------------------------
//
// Restartable from any interruption (the process killed, the disk full):
// - A database whose script never ran to its end (counter 0) is built anew when it is a
//   local file: the script runs on a new database beside it ("<file>.building"), which
//   takes the file's name in one rename only after the last line. Until then the database
//   stays as it was; a half-built one of a killed run is removed at the next run.
// - Any other database (an upgrade, or a database on a server) is changed in place, one
//   statement at a time, each committed together with the new "up.n" (its line number):
//   after an interruption the next run goes on with the first statement that did not
//   commit, and no statement runs twice (only one that creates or drops VX itself commits
//   before its counter). Before that, the remains of a table whose creation was cut short
//   are cleared (RepairUnfinishedTables).

// Processed-line count of a database: VX "up.n" read as digits; 0 when VX does not exist
// yet (a new, empty database) or the value is missing.
qint64 ReadUpgradeCounter(SqlConnection& conn, const QString& key);

// Runs the lines after "up.n" of the script on conn in place, each statement committed
// with its line number as "up.n"; after the last line stores the line count as "up.n" and,
// when weighing, size as "up.s" (one commit). The program database's script is deleted
// afterwards. Any failure propagates at once; the statements committed so far stay, and
// so does the file.
void RunUpgradeScript(const QString& path, SqlConnection& conn, bool weighing, qint64 size);

// Runs one decoded statement: with blob references through the blob procedure, otherwise
// after the "|" rule; committed.
void RunUpgradeStatement(SqlConnection& conn, const QString& statement);

// Runs command committed together with VX key = value: both take effect or neither. When
// VX does not exist or the command creates, recreates or drops VX, the command commits
// first and the value follows when VX is there. vxKnown (optional) caches whether VX
// exists between calls.
void RunCountedCommand(SqlConnection& conn, const SqlCommand& command, const QString& key,
                       const QString& value, bool* vxKnown = nullptr);

// Whether the database has its key/value table VX.
bool HasVxTable(SqlConnection& conn);

// A table whose creation was cut short (the engine stopped while it wrote the table's
// first pages) leaves pages recorded for a relation id that no table has; the next table
// created gets that id and fails with "cannot create index". Gives each such id to a
// helper table without an index and drops it again, which clears the pages; drops the
// helpers of a repair that was itself cut short. Returns the number of ids cleared.
int RepairUnfinishedTables(SqlConnection& conn);

// The name a new database is built under beside databasePath.
QString NewDatabaseBuildName(const QString& databasePath);

// Builds conn's local database anew from the script: a new database under
// NewDatabaseBuildName, the whole script run on it, then put in place of conn's file
// (conn is attached again). A database that held tables is first copied to
// "<file>.before-setup". Returns false, changing nothing, when meanwhile the database got a
// counter; throws UpgradeError when another program uses the database. On any failure
// the new database is removed and conn's file is as it was.
bool BuildNewDatabase(const QString& path, SqlConnection& conn, bool weighing, qint64 size);

// A database whose script has run (counter above 0) needs no new build: an unfinished one
// left beside its file by a killed run ("<file>.building" and its lock) is removed, unless a
// running build holds the lock. Does nothing for a database on a server.
void ClearUnfinishedBuild(SqlConnection& conn);

// One script on one database: BuildNewDatabase when its counter is 0 and it is a local
// file, otherwise RepairUnfinishedTables and the lines run in place. Deletes nothing.
void ApplyScript(const QString& path, SqlConnection& conn, bool weighing, qint64 size);

// ClearUnfinishedBuild on both databases; zorb.up on the program database when it exists
// (deleted afterwards); merleg.up on the weighing database when it is larger than "up.s";
// setup.ini when it exists (deleted afterwards).
void ApplyUpgrades(const QString& programDir, SqlConnection& programDb,
                   SqlConnection& weighingDb);

} // namespace zorb
