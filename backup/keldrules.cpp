/*
 * Gathers the files a backup takes, and names and places its archive entries, using only paths and
 * the file system. CollectFiles walks each folder tree with WalkTree and keeps or drops paths with
 * MatchesMask. LeaveOutBackupFolders then thins that list by comparing link-resolved folders from
 * ResolvedPath and ResolvedFolder, which share one cache per call. ArchiveEntryName and DriveRoot
 * split a path at the length DriveLength finds, and RestoreTarget joins the two parts again for a
 * project directory. BackupModeOf, HighestSlot and NextSlot pick the name part that ArchiveSuffix
 * builds, while ReplaceFile and LinkFile act on files through std::filesystem.
 */
#include "backup/keldrules.h"

#include "common/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zorb {

bool MatchesMask(const QString& text, const QString& mask)
{
    // Greedy matching with one back-tracking point: the last "*" seen.
    qsizetype t = 0, m = 0;
    qsizetype starM = -1, starT = 0;
    // Example: mask "*.zip" and text "a.zip". The star is noted with starT 0, and "." then fails
    // against "a". Back-tracking lets the star take "a", and the rest matches to the end of the
    // mask. An empty mask matches only an empty text.
    while (t < text.size()) {
        if (m < mask.size() && mask.at(m) == QLatin1Char('*')) {
            starM = m++;
            starT = t;
        } else if (m < mask.size()
                   && (mask.at(m) == QLatin1Char('?')
                       || mask.at(m).toCaseFolded() == text.at(t).toCaseFolded())) {
            ++m;
            ++t;
        } else if (starM >= 0) {
            // After a star, a mismatch makes that star take one more text character, and the mask
            // is retried from just after it. Only the most recent star is retried.
            m = starM + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "ab" matches "ab**".
    while (m < mask.size() && mask.at(m) == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

QStringList SplitList(const QString& text)
{
    QStringList items;
    // The number of "," bounds how many fields are asked for. Fields that are empty after trimming
    // are dropped, so "a,,b" gives "a" and "b".
    const int count = static_cast<int>(text.count(QLatin1Char(','))) + 1;
    for (int n = 1; n <= count; ++n) {
        const QString item = GetField(n, QLatin1Char(','), text).trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

bool IsKeldFileName(const QString& fileName)
{
    return fileName.startsWith(QLatin1String(".keld-"));
}

namespace {

// Every file under dir, files of a folder before its subfolders, by name; keld's own
// files go to keldFiles. Linked folders are not entered (they could lead in a circle).
void WalkTree(const QString& dir, QStringList& out, QStringList* keldFiles, QHash<QString, ZipSourceStat>* stats)
{
    const QDir d(dir);
    // Hidden and system files are listed too. A keld name is routed to keldFiles before the isFile
    // test and is never added to out.
    const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : files) {
        if (IsKeldFileName(fi.fileName())) {
            if (keldFiles)
                *keldFiles << QDir::toNativeSeparators(fi.absoluteFilePath());
        } else if (fi.isFile()) {
            out << QDir::toNativeSeparators(fi.absoluteFilePath());
            // The key is the native path just appended, so it equals the entry CollectFiles
            // returns. Every walked file gets an entry, whatever the masks.
            if (stats)
                stats->insert(out.last(), ZipSourceStat{fi.size(), fi.lastModified().toSecsSinceEpoch()});
        }
    }
    // Subfolders come after all files of this folder, by name, which makes the order depth-first.
    const QFileInfoList dirs =
        d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : dirs) {
        if (!fi.isSymLink())
            WalkTree(fi.absoluteFilePath(), out, keldFiles, stats);
    }
}

} // namespace

QStringList CollectFiles(const QStringList& directories, const QStringList& masks, QStringList* keldFiles,
                         QHash<QString, ZipSourceStat>* stats)
{
    QStringList list;
    for (const QString& dir : directories) {
        QStringList tree;
        // A directory that is missing or is not a folder gives an empty tree, so its masks match
        // nothing.
        if (QFileInfo(dir).isDir())
            WalkTree(dir, tree, keldFiles, stats);
        for (const QString& mask : masks) {
            // Masks match the full native path, so a bare "a.txt" never matches and needs
            // "*a.txt". An exclusion only removes entries added before it: "-*.log" listed before
            // "*" removes nothing. removeOne takes out the first copy only.
            const bool exclude = mask.startsWith(QLatin1Char('-'));
            const QString pattern = exclude ? mask.mid(1) : mask;
            for (const QString& path : tree) {
                if (!MatchesMask(path, pattern))
                    continue;
                if (exclude)
                    list.removeOne(path);
                else
                    list << path;
            }
        }
    }
    return list;
}

namespace {

// Length of the drive part of a path already in "/" form, the separator after it included.
qsizetype DriveLength(const QString& p)
{
    // "//srv/share/a" finds "/" at 5, then at 11, and gives 12, that is "//srv/share/". "//srv"
    // alone gives its whole length.
    if (p.startsWith(QLatin1String("//"))) {
        // //server/share/
        qsizetype i = p.indexOf(QLatin1Char('/'), 2);
        if (i < 0)
            return p.size();
        i = p.indexOf(QLatin1Char('/'), i + 1);
        return i < 0 ? p.size() : i + 1;
    }
    // "c:/x" gives 3 and "c:x" gives 2.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter())
        return p.size() >= 3 && p.at(2) == QLatin1Char('/') ? 3 : 2;
    // Otherwise the leading slashes are counted: "/home/a" gives 1, and a relative "a/b" gives 0.
    qsizetype i = 0;
    while (i < p.size() && p.at(i) == QLatin1Char('/'))
        ++i;
    return i;
}

QString SlashForm(const QString& path)
{
    QString p = path;
    // Backslashes are replaced on every platform, so Windows paths are split the same way
    // elsewhere.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

} // namespace

QString ArchiveEntryName(const QString& fullPath)
{
    const QString p = SlashForm(fullPath);
    // "C:\data\a.txt" becomes "data/a.txt", and "/home/u/x" becomes "home/u/x".
    return p.mid(DriveLength(p));
}

QString DriveRoot(const QString& fullPath)
{
    QString p = SlashForm(fullPath);
    // A relative path has no drive part, so it is made absolute first and the root is never empty.
    if (DriveLength(p) == 0)
        p = SlashForm(QFileInfo(fullPath).absoluteFilePath());
    QString root = p.left(DriveLength(p));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

bool IsSafeEntryName(const QString& name)
{
    const QString p = SlashForm(name);
    // Rejecting any ":" also rejects drive forms such as "c:a".
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || p.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Empty parts are skipped, so "a//b" passes. A name of only slashes has already been rejected
    // for its leading "/".
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

namespace {

// Path comparisons follow the platform's file-name case: case-insensitive on Windows, exact
// elsewhere.
constexpr Qt::CaseSensitivity kPathCase =
#ifdef _WIN32
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// True when path equals folder or lies below it (both in the same form, without a
// trailing separator).
bool IsAtOrBelow(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (path.compare(folder, kPathCase) == 0)
        return true;
    // The appended "/" keeps "/data/ab" from counting as below "/data/a". A root such as "/"
    // already ends in "/".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, kPathCase);
}

} // namespace

QString RestoreTarget(const QString& entryName, const QStringList& projectDirs, QString* projectDir)
{
    const QString name = QDir::cleanPath(SlashForm(entryName));
    for (const QString& dir : projectDirs) {
        // Each project directory is put in entry form, and the first one that contains the entry
        // wins, so the order of nested projects decides. Example: project "D:\proj" and entry
        // "proj/db/a.fdb" give "D:/proj/db/a.fdb".
        const QString absolute = QFileInfo(dir).isAbsolute() ? dir : QFileInfo(dir).absoluteFilePath();
        const QString stored = QDir::cleanPath(ArchiveEntryName(absolute));
        if (!IsAtOrBelow(name, stored))
            continue;
        if (projectDir)
            *projectDir = dir;
        return QDir::cleanPath(DriveRoot(absolute) + name);
    }
    return {};
}

namespace {

std::filesystem::path FsPath(const QString& path)
{
#ifdef _WIN32
    // On Windows the wide string carries names outside the local code page. Elsewhere encodeName
    // gives the file system's byte form.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Declared ahead because ResolvedClean and ResolvedFolder call each other.
QString ResolvedFolder(const QString& dir, QHash<QString, QString>* dirCache);

QString ResolvedClean(const QString& p, QHash<QString, QString>* dirCache, bool* nothingThere = nullptr)
{
    // One look at p itself, its link not followed.
    std::error_code ec;
    // symlink_status looks at p without following a link, so a link is told apart from its target.
    const std::filesystem::file_type kind = std::filesystem::symlink_status(FsPath(p), ec).type();
    if (nothingThere)
        *nothingThere = kind == std::filesystem::file_type::not_found;
    const QFileInfo fi(p);
    if (kind == std::filesystem::file_type::symlink || kind == std::filesystem::file_type::directory)
        return fi.canonicalFilePath(); // empty for a link that leads nowhere
    // A file, or nothing yet: its folder resolved, and its own name.
    const QString parent = fi.path();
    // For a root such as "/", path() returns the root itself, and the recursion stops there.
    if (parent == p)
        return p;
    const QString up = ResolvedFolder(parent, dirCache);
    // Example: in "/data/new/x.txt", x.txt and "new" are missing and "/data" links to "/mnt/d".
    // The parent chain resolves "/data" to "/mnt/d", and the result is "/mnt/d/new/x.txt". An
    // unresolvable parent empties the whole result.
    return up.isEmpty() ? QString() : QDir::cleanPath(up + QLatin1Char('/') + fi.fileName());
}

// Folders come up again and again (every file of a folder has it as parent): remembered.
QString ResolvedFolder(const QString& dir, QHash<QString, QString>* dirCache)
{
    // The cache key is the unresolved folder path. Empty results are stored too, so a dangling
    // link is looked at only once.
    if (dirCache) {
        const auto it = dirCache->constFind(dir);
        if (it != dirCache->constEnd())
            return *it;
    }
    const QString resolved = ResolvedClean(dir, dirCache);
    if (dirCache)
        dirCache->insert(dir, resolved);
    return resolved;
}

} // namespace

QString ResolvedPath(const QString& path, QHash<QString, QString>* dirCache, bool* nothingThere)
{
    // Making the path absolute and clean first gives consistent cache keys and ends the recursion
    // at a root. ".." parts are removed as text before any link is followed.
    return ResolvedClean(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), dirCache, nothingThere);
}

bool IsInsideFolder(const QString& resolvedPath, const QString& resolvedFolder)
{
    // An empty resolved path, from a dangling link, is never inside.
    return !resolvedPath.isEmpty() && IsAtOrBelow(resolvedPath, resolvedFolder);
}

QStringList LeaveOutBackupFolders(const QStringList& files, const QStringList& backupDirs,
                                  const QStringList& projectDirs, const QString& project)
{
    QHash<QString, QString> cache;
    QStringList resolvedProjects;
    for (const QString& p : projectDirs)
        resolvedProjects << ResolvedPath(p, &cache);
    QStringList inside; // backup folders inside a project directory: left out whole
    QStringList equal;  // backup folders that are a project directory: its archives left out
    for (const QString& b : backupDirs) {
        // Backup entries that are empty or are not existing folders are ignored.
        if (b.isEmpty() || !QFileInfo(b).isDir())
            continue;
        const QString rb = ResolvedPath(b, &cache);
        // Each project is checked in turn, so one backup folder may equal one project and lie
        // inside another.
        for (const QString& rp : std::as_const(resolvedProjects)) {
            if (rb.compare(rp, kPathCase) == 0)
                equal << rb;
            else if (IsAtOrBelow(rb, rp))
                inside << rb;
        }
    }
    if (inside.isEmpty() && equal.isEmpty())
        return files;
    // Matched against the file name alone, without case: for project "merleg", "merleg-r
    // 3-24-05-01.zip" is an archive.
    const QString archives = project + QStringLiteral("-*.zip");
    QStringList kept;
    for (const QString& f : files) {
        const QFileInfo fi(f);
        // Only the file's folder is resolved, so a file reached through a linked folder into a
        // backup folder is still caught.
        const QString dir = ResolvedFolder(QDir::cleanPath(fi.absolutePath()), &cache);
        // A file under an inside folder goes at any depth. An archive goes only when it lies
        // directly in a folder that equals a project.
        const bool leaveOut =
            std::any_of(inside.cbegin(), inside.cend(), [&](const QString& b) { return IsAtOrBelow(dir, b); })
            || (MatchesMask(fi.fileName(), archives)
                && std::any_of(equal.cbegin(), equal.cend(),
                               [&](const QString& b) { return dir.compare(b, kPathCase) == 0; }));
        if (!leaveOut)
            kept << f;
    }
    return kept;
}

BackupMode BackupModeOf(const QString& mode)
{
    const QString m = mode.toUpper();
    // The comparison ignores case: "napi" gives Daily, "ROT5" or "rotx" give Rotation, and an
    // empty text gives Dated.
    if (m == QLatin1String("NAPI"))
        return BackupMode::Daily;
    if (m.startsWith(QLatin1String("ROT")))
        return BackupMode::Rotation;
    return BackupMode::Dated;
}

int HighestSlot(const QString& mode, int rotalt)
{
    // The text after the first three characters is read: "ROT5" gives 5. "ROT" falls back to
    // rotalt, and a negative result becomes 0.
    const int n = IntFromDigits(mode.mid(3));
    const int highest = n > 0 ? n : rotalt;
    return highest < 0 ? 0 : highest;
}

int NextSlot(int lastSlot, int highestSlot)
{
    // Slots run from 0 to highestSlot inclusive. With highest 4: last 2 gives 3, last 4 gives 0,
    // and none (-1) gives 0.
    return lastSlot >= 0 && lastSlot < highestSlot ? lastSlot + 1 : 0;
}

QString SlotText(int slot, int highestSlot)
{
    // With highest 12 the width is 2, so slot 3 is "r 3" and slot 12 is "r12". Equal widths keep
    // the names in slot order.
    const int width = static_cast<int>(QString::number(highestSlot).size());
    return QLatin1Char('r') + Pad(QString::number(slot), width, QLatin1Char(' '), PadMode::Left);
}

QString ArchiveSuffix(BackupMode mode, int slot, int highestSlot, const QDateTime& now, const QLocale& locale)
{
    switch (mode) {
    case BackupMode::Daily:
        // The weekday name in the given locale, so the same seven archive names come back each
        // week.
        return DateToText(now, QStringLiteral("dddd"), locale);
    case BackupMode::Rotation:
        return SlotText(slot, highestSlot) + QLatin1Char('-') + DateToText(now, QStringLiteral("yy-mm-dd"), locale);
    case BackupMode::Dated:
        break;
    }
    return DateToText(now, QStringLiteral("yyyy-mm-dd-hhnn"), locale);
}


bool ReplaceFile(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    // rename replaces an existing target file. Any error makes the result false, and the message
    // is copied only when error is given.
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec && error)
        *error = QString::fromStdString(ec.message());
    return !ec;
}

bool LinkFile(const QString& existing, const QString& newName)
{
    std::error_code ec;
    // Any failure gives false without a message: an existing newName, another volume, or a file
    // system without hard links.
    std::filesystem::create_hard_link(FsPath(existing), FsPath(newName), ec);
    return !ec;
}

} // namespace zorb
