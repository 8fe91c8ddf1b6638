#include "core/upgrade.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/durablefile.h"
#include "common/text.h"
#include "core/datafile.h"
#include "core/setupini.h"
#include "core/sqlkit.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

namespace zorb {

namespace {

constexpr int kBase = 35;
constexpr qsizetype kBarLimit = 4096;
const QString kBlobData = QStringLiteral(":blobdata");

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Y')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'y')
        return u - 'a' + 10;
    return -1;
}

QChar DigitChar(int v)
{
    return v < 10 ? QChar(char16_t('0' + v)) : QChar(char16_t('A' + v - 10));
}

} // namespace

// --- line encoding -------------------------------------------------------------------------

QByteArray DecodeScriptLineBytes(const QString& line)
{
    QByteArray out;
    out.reserve(line.size() / 2);
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) {
        const int hi = DigitValue(line.at(i));
        const int lo = DigitValue(line.at(i + 1));
        if (hi < 0 || lo < 0)
            throw UpgradeError("Invalid character in an upgrade script line at position "
                               + std::to_string(hi < 0 ? i + 1 : i + 2));
        out.append(char((hi * kBase + lo) & 0xFF));
    }
    return out;
}

QString DecodeScriptLine(const QString& line)
{
    return FromCp1250(DecodeScriptLineBytes(line));
}

QString EncodeScriptLine(const QByteArray& cp1250)
{
    QString out;
    out.reserve(cp1250.size() * 2);
    for (char ch : cp1250) {
        const int v = static_cast<unsigned char>(ch);
        out.append(DigitChar(v / kBase));
        out.append(DigitChar(v % kBase));
    }
    return out;
}

QString EncodeStatement(const QString& statement)
{
    const QByteArray bytes = ToCp1250(statement);
    if (FromCp1250(bytes) != statement)
        throw UpgradeError("A statement holds characters that code page 1250 cannot hold: "
                           + statement.left(80).toStdString());
    return EncodeScriptLine(bytes);
}

QString ApplyBarRule(const QString& statement)
{
    if (!statement.startsWith(QLatin1Char('|')))
        return statement;
    QString body = statement.mid(1, kBarLimit);
    body.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    return body;
}

QString ReplaceBlobReferences(const QString& statement, QList<BlobReference>* refs)
{
    QString text = statement;
    for (qsizetype at = text.indexOf(kBlobData); at >= 0; at = text.indexOf(kBlobData, at)) {
        // :blobdata;file;section;name;
        const QStringList parts = text.mid(at).split(QLatin1Char(';'));
        if (parts.size() < 5 || parts.at(0) != kBlobData || parts.at(3).isEmpty())
            throw UpgradeError("Incomplete blob reference in an upgrade statement: "
                               + text.mid(at, 80).toStdString());
        const BlobReference ref{parts.at(1), parts.at(2), parts.at(3)};
        const qsizetype length = kBlobData.size() + ref.file.size() + ref.section.size()
                                 + ref.name.size() + 4;
        if (refs)
            refs->append(ref);
        const QString param = QLatin1Char(':') + ref.name;
        text.replace(at, length, param);
        at += param.size();
    }
    return text;
}


// --- running ---------------------------------------------------------------------------------

namespace {

const QString kLinesKey = QStringLiteral("up.n");
const QString kSizeKey = QStringLiteral("up.s");
const QString kUnfinishedPrefix = QStringLiteral("ZORB$UNFINISHED_");
// Relation ids below this one belong to the engine's own tables.
constexpr int kFirstUserRelationId = 128;

// A statement that creates, recreates or drops VX itself: the progress cannot be written
// in its transaction (VX is unknown there), so it runs on its own.
bool DefinesVx(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*(?:CREATE\\s+OR\\s+ALTER|RECREATE|CREATE|DROP)\\s+TABLE\\s+\"?VX\"?(?:[\\s(;]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

SqlCommand VxCommand(const QString& key, const QString& value)
{
    return {QStringLiteral("UPDATE OR INSERT INTO VX (KOD, ERTEK) VALUES (?, ?) MATCHING (KOD)"),
            {key, value}};
}

// The command of one decoded statement: blob references become named parameters loaded from
// their keyed data files; otherwise the "|" rule applies.
SqlCommand UpgradeCommand(const QString& statement)
{
    if (!statement.contains(kBlobData))
        return {ApplyBarRule(statement), {}};

    QList<BlobReference> refs;
    const QString sql = ReplaceBlobReferences(statement, &refs);
    QVariantHash blobs;
    for (const BlobReference& ref : refs) {
        TDataFile file(ref.file);
        QByteArray bytes;
        if (file.ReadToStream(ref.section, ref.name, bytes) < 0)
            bytes.clear();
        blobs.insert(ref.name, QVariant::fromValue(fb::BlobBytes{bytes}));
    }
    return NamedCommand(sql, blobs);
}

// The lines of a script file; a final line break ends the last line, it adds none.
QList<QByteArray> ScriptLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpgradeError("Cannot open " + path.toStdString() + ": "
                           + file.errorString().toStdString());
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Runs the lines after "up.n" on conn, each statement committed together with the new
// "up.n" (its line number), and at the end stores the line count (and the size) as one
// commit. Nothing is deleted here.
void RunScriptLines(const QString& path, SqlConnection& conn, bool weighing, qint64 size)
{
    const qint64 done = ReadUpgradeCounter(conn, kLinesKey);
    const QList<QByteArray> lines = ScriptLines(path);
    bool vx = HasVxTable(conn);

    qint64 number = 0;
    for (const QByteArray& rawLine : lines) {
        ++number;
        if (number <= done)
            continue;
        const QString line = RightTrimmed(QString::fromLatin1(rawLine));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString statement;
        try {
            statement = DecodeScriptLine(line);
        } catch (const UpgradeError& e) {
            throw UpgradeError(QFileInfo(path).fileName().toStdString() + " line "
                               + std::to_string(number) + ": " + e.what());
        }
        RunCountedCommand(conn, UpgradeCommand(statement), kLinesKey, QString::number(number), &vx);
    }

    QList<SqlCommand> finish{VxCommand(kLinesKey, QString::number(number))};
    if (weighing)
        finish.append(VxCommand(kSizeKey, QString::number(size)));
    ExecuteTogether(conn, finish);
}

// User tables (relations of no system flag) of a database.
qint64 UserTableCount(SqlConnection& conn)
{
    return SingleValue(conn,
                       {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                        {}})
        .toLongLong();
}

// Attachments to conn's database other than conn itself (other programs, other stations).
qint64 OtherAttachments(SqlConnection& conn)
{
    return SingleValue(conn,
                       {QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                       "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                       "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"),
                        {}})
        .toLongLong();
}

// A free name beside path: path + suffix, then path + suffix + "-2", "-3" ...
QString FreeName(const QString& path, const QString& suffix)
{
    QString name = path + suffix;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + suffix + QLatin1Char('-') + QString::number(n);
    return name;
}

// A copy of a file under a new name, made whole before it gets that name.
void CopyAside(const QString& from, const QString& to)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part) || !SyncFile(part)) {
        QFile::remove(part);
        throw UpgradeError("Cannot keep a copy of " + from.toStdString() + " as " + to.toStdString());
    }
    QString error;
    if (!ReplaceFile(part, to, &error)) {
        QFile::remove(part);
        throw UpgradeError(error.toStdString());
    }
}

} // namespace

bool HasVxTable(SqlConnection& conn)
{
    return SingleValue(conn,
                       {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                       "WHERE RDB$RELATION_NAME = 'VX'"),
                        {}})
               .toLongLong() > 0;
}

QString NewDatabaseBuildName(const QString& databasePath)
{
    return databasePath + QStringLiteral(".building");
}

qint64 ReadUpgradeCounter(SqlConnection& conn, const QString& key)
{
    if (!HasVxTable(conn))
        return 0;
    return IntFromDigits(GetTableValue(conn, QStringLiteral("VX"), key, false));
}

void RunUpgradeStatement(SqlConnection& conn, const QString& statement)
{
    Execute(conn, UpgradeCommand(statement), {.commit = true});
}

void RunCountedCommand(SqlConnection& conn, const SqlCommand& command, const QString& key,
                       const QString& value, bool* vxKnown)
{
    const bool vx = vxKnown ? *vxKnown : HasVxTable(conn);
    if (vx && !DefinesVx(command.sql)) {
        ExecuteTogether(conn, {command, VxCommand(key, value)});
        return;
    }
    // VX is not there yet or the command defines it: the command first, the progress as
    // soon as VX exists. Only such a command can run twice after an interruption.
    Execute(conn, command, {.commit = true});
    const bool now = HasVxTable(conn);
    if (vxKnown)
        *vxKnown = now;
    if (now)
        Execute(conn, VxCommand(key, value), {.commit = true});
}

int RepairUnfinishedTables(SqlConnection& conn)
{
    // The helper tables of a repair that was itself cut short.
    QStringList leftovers;
    ForEachRow(conn,
               {QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                               "WHERE RDB$RELATION_NAME STARTING WITH ?"),
                {kUnfinishedPrefix}},
               [&](const fb::Statement& row) { leftovers << row.value(0).toString(); });
    for (const QString& table : leftovers)
        Execute(conn, {QStringLiteral("DROP TABLE ") + table, {}}, {.commit = true});

    // Relation ids whose pages are recorded while no relation has them. The engine hands
    // out the ids from RDB$DATABASE.RDB$RELATION_ID upwards; the ones below are not handed
    // out again and do no harm.
    const qint64 next =
        SingleValue(conn, {QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$DATABASE"), {}}).toLongLong();
    QList<qint64> unfinished;
    try {
        ForEachRow(conn,
                   {QStringLiteral("SELECT DISTINCT P.RDB$RELATION_ID FROM RDB$PAGES P "
                                   "WHERE P.RDB$RELATION_ID >= ? AND NOT EXISTS (SELECT 1 FROM "
                                   "RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID) "
                                   "ORDER BY 1"),
                    {std::max<qint64>(next, kFirstUserRelationId)}},
                   [&](const fb::Statement& row) { unfinished << row.value(0).toLongLong(); });
    } catch (const fb::FbError&) {
        return 0; // an account that may not read the page list: nothing to go by
    }
    if (unfinished.isEmpty())
        return 0;

    // A table without an index takes each such id (its creation does not trip over the
    // pages that are there), and dropping it removes every page recorded for the id.
    QStringList helpers;
    const qint64 last = unfinished.last();
    for (qint64 id = 0, n = 1; id < last && n <= last - next + 2; ++n) {
        const QString table = kUnfinishedPrefix + QString::number(n);
        Execute(conn, {QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (X INTEGER)"), {}},
                {.commit = true});
        helpers << table;
        id = SingleValue(conn,
                         {QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS "
                                         "WHERE RDB$RELATION_NAME = ?"),
                          {table}})
                 .toLongLong();
    }
    for (const QString& table : helpers)
        Execute(conn, {QStringLiteral("DROP TABLE ") + table, {}}, {.commit = true});
    return int(unfinished.size());
}

void RunUpgradeScript(const QString& path, SqlConnection& conn, bool weighing, qint64 size)
{
    RepairUnfinishedTables(conn);
    RunScriptLines(path, conn, weighing, size);
    if (!weighing)
        QFile::remove(path);
}

bool BuildNewDatabase(const QString& path, SqlConnection& conn, bool weighing, qint64 size)
{
    const QString name = conn.db().name();
    const QString dbPath = QFileInfo(name).absoluteFilePath();
    const QString building = NewDatabaseBuildName(dbPath);

    // One build at a time; a lock or a half-built database of a killed run is stale.
    QLockFile lock(building + QStringLiteral(".lock"));
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw UpgradeError("Another set-up is building " + dbPath.toStdString());
        throw UpgradeError("Cannot write " + building.toStdString() + ".lock (disk full or no access)");
    }
    if (!RemovePath(building))
        throw UpgradeError("Cannot remove the unfinished " + building.toStdString());
    const auto requireSole = [&] {
        if (OtherAttachments(conn) > 0)
            throw UpgradeError(dbPath.toStdString() +
                               " is in use by another program; close it and run the set-up again");
    };
    requireSole();

    const int pageSize = int(
        SingleValue(conn, {QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), {}}).toLongLong());
    try {
        // Built without forced writes (a build that does not finish is thrown away), then
        // switched to them and written to the disk as a whole before it takes the name.
        SqlConnection fresh;
        fresh.setStatementLog(conn.statementLog());
        fresh.db().create(building, {}, pageSize, fb::Database::WriteMode::Async);
        RunScriptLines(path, fresh, weighing, size);
        fresh.close();
        fresh.db().attach(building, {}, fb::Database::WriteMode::Sync);
        fresh.close();
        if (!SyncFile(building))
            throw UpgradeError("Cannot write " + building.toStdString() + " to the disk");
    } catch (...) {
        QFile::remove(building);
        SyncFolderOf(building);
        throw;
    }

    // Only a database that nobody else uses, and that is still unbuilt, is replaced.
    try {
        requireSole();
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    if (ReadUpgradeCounter(conn, kLinesKey) != 0) {
        QFile::remove(building);
        return false;
    }
    // Whatever an earlier, interrupted set-up left in it is kept in a copy.
    const bool keepCopy = UserTableCount(conn) > 0;
    conn.close();
    QString error;
    bool moved = false;
    try {
        if (keepCopy)
            CopyAside(dbPath, FreeName(dbPath, QStringLiteral(".before-setup")));
        moved = ReplaceFile(building, dbPath, &error);
    } catch (const UpgradeError& e) {
        error = QString::fromStdString(e.what());
    }
    SyncFolderOf(dbPath);
    conn.db().attach(name);
    if (!moved) {
        QFile::remove(building);
        throw UpgradeError(error.toStdString());
    }
    return true;
}

void ClearUnfinishedBuild(SqlConnection& conn)
{
    if (!conn.db().isOpen() || !fb::IsLocalDatabaseName(conn.db().name()))
        return;
    const QString building = NewDatabaseBuildName(QFileInfo(conn.db().name()).absoluteFilePath());
    const QString lockPath = building + QStringLiteral(".lock");
    if (!QFileInfo::exists(building) && !QFileInfo::exists(lockPath))
        return;
    // Only a database whose script has run needs no build: what is there is stale, unless
    // a build that is still running holds the lock.
    if (ReadUpgradeCounter(conn, kLinesKey) == 0)
        return;
    QLockFile lock(lockPath);
    if (lock.tryLock(0))
        RemovePath(building); // the lock file goes when lock does
}

void ApplyScript(const QString& path, SqlConnection& conn, bool weighing, qint64 size)
{
    if (ReadUpgradeCounter(conn, kLinesKey) == 0 && fb::IsLocalDatabaseName(conn.db().name()) &&
        BuildNewDatabase(path, conn, weighing, size))
        return;
    RepairUnfinishedTables(conn);
    RunScriptLines(path, conn, weighing, size);
}

void ApplyUpgrades(const QString& programDir, SqlConnection& programDb,
                   SqlConnection& weighingDb)
{
    // What a set-up killed right after putting a new database in place left beside it.
    ClearUnfinishedBuild(programDb);
    ClearUnfinishedBuild(weighingDb);

    const QString zorbUp = JoinPath(programDir, QStringLiteral("zorb.up"));
    if (QFileInfo::exists(zorbUp)) {
        ApplyScript(zorbUp, programDb, false, 0);
        QFile::remove(zorbUp);
    }

    const QString merlegUp = JoinPath(programDir, QStringLiteral("merleg.up"));
    qint64 size = 0;
    {
        QFile f(merlegUp);
        if (f.open(QIODevice::ReadOnly))
            size = f.size();
    }
    if (size > 0 && size > ReadUpgradeCounter(weighingDb, kSizeKey))
        ApplyScript(merlegUp, weighingDb, true, size);

    const QString setupIni = JoinPath(programDir, QStringLiteral("setup.ini"));
    if (QFileInfo::exists(setupIni))
        ApplySetupIni(setupIni, programDb, weighingDb); // deletes the file when done
}

} // namespace zorb
