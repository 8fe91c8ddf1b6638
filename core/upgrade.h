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

// Processed-line count of a database: VX "up.n" read as digits; 0 when VX does not exist
// yet (a new, empty database) or the value is missing.
qint64 ReadUpgradeCounter(SqlConnection& conn, const QString& key);

// Runs the lines after "up.n" of the script on conn, each statement committed on its own;
// after the last line stores the line count as "up.n" and, when weighing, size as "up.s".
// The program database's script is deleted afterwards. Any failure propagates at once and
// leaves the counters (and the file) as they were.
void RunUpgradeScript(const QString& path, SqlConnection& conn, bool weighing, qint64 size);

// Runs one decoded statement: with blob references through the blob procedure, otherwise
// after the "|" rule; committed.
void RunUpgradeStatement(SqlConnection& conn, const QString& statement);

// zorb.up on the program database when it exists; merleg.up on the weighing database when
// it is larger than "up.s"; setup.ini when it exists (deleted afterwards).
void ApplyUpgrades(const QString& programDir, SqlConnection& programDb,
                   SqlConnection& weighingDb);

} // namespace zorb
