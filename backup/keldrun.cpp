/*
 * Tracks one keld run's lock files and temporary names, and clears away what dead runs left
 * behind. A KeldRun keeps one Mark per normalised folder, holding a lock file named with the run's
 * tag. Journal steps are gathered in memory per Mark, appended to that lock file by writeJournals
 * and emptied by clearJournals, so a folder must be marked before its steps are noted.
 * RemoveStaleKeldFiles groups files by tag and treats a tag as dead only if every one of its
 * existing locks can be taken. It then replays that tag's journals backwards with PutBack before
 * deleting its files.
 */
#include "backup/keldrun.h"

#include "backup/keldrules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace zorb {

namespace {

// KeldFileTag, LockName, tempPath and IsOldTempName all build or parse names from this prefix.
const QString kPrefix = QStringLiteral(".keld-");
const QString kLockSuffix = QStringLiteral(".lock");

QString LockName(const QString& tag)
{
    return kPrefix + tag + kLockSuffix;
}

// Normalises a folder so that two spellings of it match in isMarked and markOf; a relative path
// resolves against the current directory.
QString Folder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Paths in the journal: UTF-8 with the separators escaped.
QByteArray Encode(const QString& path)
{
    // Only the listed characters stay as they are, so a tab or newline in a path is escaped and
    // cannot split the tab/newline fields of a journal line.
    return path.toUtf8().toPercentEncoding("/\\:. ");
}

QString Decode(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// Undoes the steps of a journal, last first: kept files back in place, created files
// removed. False when a kept file could not be put back.
bool PutBack(const QByteArray& journal)
{
    bool allBack = true;
    const QList<QByteArray> lines = journal.split('\n');
    // Walks the lines backwards so steps are undone in the reverse of the order they were written.
    // The empty piece after the final newline, and any malformed line, fails the field-count
    // checks and is skipped.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QList<QByteArray> f = it->split('\t');
        if (f.value(0) == "R" && f.size() == 3) {
            const QString kept = Decode(f.at(2));
            // A kept file that is gone is treated as already put back and does not make the result
            // false.
            if (!QFileInfo::exists(kept))
                continue;
            // (a second link to the same file stays where it is: then it goes)
            if (ReplaceFile(kept, Decode(f.at(1))))
                QFile::remove(kept);
            else
                allBack = false;
        } else if (f.value(0) == "N" && f.size() == 2) {
            // A failed removal of a created file does not change the result; only kept files
            // count.
            QFile::remove(Decode(f.at(1)));
        }
    }
    return allBack;
}

bool IsOldTempName(const QString& name)
{
    // ".keld-" and six letters or digits: the unpacked files of untagged versions.
    if (name.size() == kPrefix.size() + 6 && name.startsWith(kPrefix)) {
        const QString rest = name.mid(kPrefix.size());
        return std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetterOrNumber(); });
    }
    return IsOldTempArchiveName(name);
}

} // namespace

KeldRun::KeldRun()
{
    // Example: pid 4321 and random value 0xaf give "4321x00af". The padding to exactly four hex
    // digits is what KeldFileTag requires.
    m_tag = QStringLiteral("%1x%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QLatin1Char('0'));
}

KeldRun::~KeldRun()
{
    // A Mark with a written, uncleared journal keeps its lock file but unlocks it, so a later run
    // can take it and replay it.
    for (Mark* m : std::as_const(m_marks)) {
        if (m->journal)
            m->lock->unlock();
        else
            m->lock->removeAndUnlock();
        delete m;
    }
}

bool KeldRun::mark(const QString& folder)
{
    const QString f = Folder(folder);
    // Marking the same folder again reuses its lock, so each folder gets one lock per run.
    if (isMarked(f))
        return true;
    auto lock = std::make_unique<FileLock>();
    // If the lock cannot be taken, no Mark is made, and later journal calls for this folder are
    // silently dropped.
    if (!lock->tryLock(QDir(f).filePath(LockName(m_tag)), true))
        return false;
    m_marks << new Mark{f, std::move(lock), QByteArray(), false};
    return true;
}

bool KeldRun::isMarked(const QString& folder) const
{
    const QString f = Folder(folder);
    for (const Mark* m : m_marks) {
        if (m->folder == f)
            return true;
    }
    return false;
}

KeldRun::Mark* KeldRun::markOf(const QString& folder)
{
    const QString f = Folder(folder);
    for (Mark* m : std::as_const(m_marks)) {
        if (m->folder == f)
            return m;
    }
    return nullptr;
}

QString KeldRun::tempPath(const QString& dir, const QString& suffix)
{
    // The counter makes names unique within the run. With tag "4321x00af" and suffix ".fdb", the
    // first name is ".keld-4321x00af-1.fdb".
    return QDir(dir).filePath(kPrefix + m_tag + QLatin1Char('-') + QString::number(++m_next) + suffix);
}

void KeldRun::journalReplace(const QString& folder, const QString& target, const QString& kept)
{
    // A step for a folder without a Mark is dropped.
    if (Mark* m = markOf(folder))
        m->noted += "R\t" + Encode(target) + '\t' + Encode(kept) + '\n';
}

void KeldRun::journalCreate(const QString& folder, const QString& target)
{
    if (Mark* m = markOf(folder))
        m->noted += "N\t" + Encode(target) + '\n';
}

bool KeldRun::writeJournals()
{
    bool ok = true;
    for (Mark* m : std::as_const(m_marks)) {
        if (!m->noted.isEmpty()) {
            // The flag is set before appending, so even a failed append keeps the lock file in the
            // destructor. The append is evaluated before `ok`, so every Mark is still tried after
            // a failure.
            m->journal = true;
            ok = m->lock->append(m->noted) && ok;
            m->noted.clear();
        }
    }
    return ok;
}

void KeldRun::clearJournals()
{
    for (Mark* m : std::as_const(m_marks)) {
        m->noted.clear();
        // The flag clears only when truncation succeeds; otherwise the lock file and its journal
        // survive the destructor.
        if (m->lock->truncate())
            m->journal = false;
    }
}

QString KeldFileTag(const QString& fileName)
{
    if (!fileName.startsWith(kPrefix))
        return {};
    // Example: ".keld-4321x00af-3.fdb" gives rest "4321x00af-3.fdb": four digits, 'x', four
    // lowercase hex digits, then tail "-3.fdb", so the tag is "4321x00af". Uppercase hex is
    // rejected.
    const QString rest = fileName.mid(kPrefix.size());
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end).isDigit())
        ++end;
    if (end == 0 || end >= rest.size() || rest.at(end) != QLatin1Char('x'))
        return {};
    ++end;
    const qsizetype hexStart = end;
    while (end < rest.size() && end - hexStart < 4 &&
           QStringLiteral("0123456789abcdef").contains(rest.at(end)))
        ++end;
    if (end - hexStart != 4)
        return {};
    const QString tail = rest.mid(end);
    if (tail != kLockSuffix && !tail.startsWith(QLatin1Char('-')))
        return {};
    return rest.left(end);
}

bool IsOldTempArchiveName(const QString& fileName)
{
    const qsizetype at = fileName.lastIndexOf(QLatin1String(".zip.tmp"), -1, Qt::CaseInsensitive);
    // A bare ".zip.tmp" (at 0) and names with keld's prefix are excluded.
    if (at <= 0 || fileName.startsWith(kPrefix))
        return false;
    const qsizetype rest = fileName.size() - (at + 8);
    // Seven characters left means a dot plus six, as in "a.zip.tmp.Ab12Cd"; those six are not
    // checked.
    return rest == 0 || (rest == 7 && fileName.at(at + 8) == QLatin1Char('.'));
}

QStringList LiveRunsIn(const QStringList& folders, const QString& ownTag)
{
    QStringList live;
    for (const QString& folder : folders) {
        const QFileInfoList locks =
            QDir(folder).entryInfoList({kPrefix + QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& fi : locks) {
            const QString tag = KeldFileTag(fi.fileName());
            // The exact-name check skips temporary files that merely end in ".lock", such as
            // ".keld-<tag>-2.lock".
            if (tag.isEmpty() || tag == ownTag || fi.fileName() != LockName(tag))
                continue;
            FileLock lock;
            // A lock that can be taken is free and is released at once. One that cannot be taken
            // but still exists is held by a live run. One that has vanished is skipped.
            if (lock.tryLock(fi.absoluteFilePath(), false))
                lock.unlock();
            else if (fi.exists())
                live << fi.absoluteFilePath();
        }
    }
    return live;
}

QStringList RemoveStaleKeldFiles(const QStringList& files, const QString& ownTag)
{
    QStringList removed;
    QHash<QString, QStringList> byTag;
    QStringList old;
    for (const QString& f : files) {
        const QString name = QFileInfo(f).fileName();
        const QString tag = KeldFileTag(name);
        if (!tag.isEmpty()) {
            if (tag != ownTag)
                byTag[tag] << f;
        } else if (IsOldTempName(name)) {
            old << f;
        }
    }

    for (auto it = byTag.cbegin(); it != byTag.cend(); ++it) {
        const QString lockName = LockName(it.key());
        // The run's locks: those found, and those at the top of any folder above its files.
        QSet<QString> lockPaths, seenDirs;
        for (const QString& f : it.value()) {
            if (QFileInfo(f).fileName() == lockName) {
                lockPaths.insert(Folder(f));
                continue;
            }
            // Climbs from each file's folder up to the root, collecting existing lock files of the
            // tag. Shared seenDirs ends the climb at the first folder already visited for this
            // tag.
            for (QString dir = Folder(QFileInfo(f).path()); !seenDirs.contains(dir);) {
                seenDirs.insert(dir);
                const QString candidate = QDir(dir).filePath(lockName);
                if (QFileInfo::exists(candidate))
                    lockPaths.insert(candidate);
                const QString up = QFileInfo(dir).path();
                if (up == dir)
                    break;
                dir = up;
            }
        }
        std::vector<std::unique_ptr<FileLock>> locks;
        bool alive = false;
        for (const QString& lp : std::as_const(lockPaths)) {
            auto lock = std::make_unique<FileLock>();
            if (lock->tryLock(lp, false)) {
                locks.push_back(std::move(lock));
            } else if (QFileInfo::exists(lp)) {
                // One held lock keeps every file of the tag in place.
                alive = true; // a keld running now
                break;
            }
        }
        if (alive)
            continue;
        bool allBack = true;
        for (const auto& lock : locks)
            allBack = PutBack(lock->readAll()) && allBack;
        if (!allBack)
            continue; // the kept files stay (and the journals): the next run tries again
        for (const QString& f : it.value()) {
            // Lock files are skipped here; they go below, through their held locks, after the
            // temporary files.
            if (QFileInfo(f).fileName() != lockName && QFile::remove(f))
                removed << f;
        }
        for (const auto& lock : locks) {
            removed << lock->path();
            lock->removeAndUnlock();
        }
    }

    if (!old.isEmpty()) {
        QSet<QString> inUse;
        for (const FileInUse& u : FilesInUse(old))
            inUse.insert(u.path);
        const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
        for (const QString& f : std::as_const(old)) {
            // A file is removed only if it is not open and was last modified more than a day ago,
            // compared in UTC.
            if (!inUse.contains(f) && QFileInfo(f).lastModified().toUTC() < dayAgo && QFile::remove(f))
                removed << f;
        }
    }
    return removed;
}

} // namespace zorb
