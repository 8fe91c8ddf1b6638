#pragma once

// The rules of the backup tool that need no window and no archive: file masks and the
// file list, archive names and rotation slots, entry paths and where they are restored.

#include "platform/ziparchive.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace zorb {

// True when the whole text matches the mask: "*" stands for any run of characters
// (separators included), "?" for one character; letters compare without case.
bool MatchesMask(const QString& text, const QString& mask);

// Items of a ","-separated list ('"' may quote an item), trimmed, empty items left out.
QStringList SplitList(const QString& text);

// True for the names keld gives its own temporary files and locks (".keld-…"); they are
// never backed up.
bool IsKeldFileName(const QString& fileName);

// The files to back up, as native full paths, in list order. For each directory (in
// order) and each mask (in order) the directory tree is walked: a file whose full path
// matches the mask is appended; a mask beginning with "-" instead removes the first list
// entry equal to a matching path. A file matched by two masks is listed twice. keld's own
// files are left out; keldFiles, when given, gets them (whatever the masks). stats, when
// given, gets the size and time of every file listed, as the walk saw them.
QStringList CollectFiles(const QStringList& directories, const QStringList& masks,
                         QStringList* keldFiles = nullptr, QHash<QString, ZipSourceStat>* stats = nullptr);

// files without those in keld's backup folders: every file below a backup folder that
// lies inside a project directory, and the project's archives ("<project>-*.zip") in a
// backup folder that is a project directory itself. Otherwise each backup would hold the
// ones before it.
QStringList LeaveOutBackupFolders(const QStringList& files, const QStringList& backupDirs,
                                  const QStringList& projectDirs, const QString& project);

// Path of a file inside the archive: the full path without its drive ("c:\" or the
// server and share of a network path, or the leading "/"), with "/" as separator.
QString ArchiveEntryName(const QString& fullPath);
// The drive part that ArchiveEntryName removes, in "/" form ("c:/", "//server/share/",
// "/"); restored entries land below it.
QString DriveRoot(const QString& fullPath);
// True when an entry name stays below the root it is restored to: relative, without a
// drive or ":" and without ".." parts.
bool IsSafeEntryName(const QString& name);
// Where a (safe) entry is restored: below the drive of the project directory it was
// backed up from, the one whose path the entry lies in. Empty when it lies in none of
// them. projectDir, when given, gets that directory.
QString RestoreTarget(const QString& entryName, const QStringList& projectDirs,
                      QString* projectDir = nullptr);
// The path with every link on it followed, as far as it exists; the missing rest is
// appended as it is. Empty when a link leads nowhere. dirCache (optional) remembers the
// folders already resolved: valid while nothing on the way changes. nothingThere (optional)
// tells whether path itself names nothing at all (not even a link that leads nowhere).
QString ResolvedPath(const QString& path, QHash<QString, QString>* dirCache = nullptr, bool* nothingThere = nullptr);
// True when path lies in folder (or is folder), both resolved as above.
bool IsInsideFolder(const QString& resolvedPath, const QString& resolvedFolder);

enum class BackupMode { Daily, Rotation, Dated };
// The MODE option (any case): "NAPI", a text beginning with "ROT", anything else.
BackupMode BackupModeOf(const QString& mode);
// Highest rotation slot: the number after "ROT" when greater than 0, else rotalt.
int HighestSlot(const QString& mode, int rotalt);
// Slot after the last used one; 0 after the highest slot (or from none).
int NextSlot(int lastSlot, int highestSlot);
// "r" and the slot, right-aligned with spaces to the width of the highest slot ("r 3").
QString SlotText(int slot, int highestSlot);
// The part of the archive name between "project-" and ".zip".
QString ArchiveSuffix(BackupMode mode, int slot, int highestSlot, const QDateTime& now,
                      const QLocale& locale = QLocale());

// Moves from over to, replacing a file already there in one step where the system allows.
bool ReplaceFile(const QString& from, const QString& to, QString* error = nullptr);
// Gives the file at existing a second name (a hard link); false where the file system
// has none.
bool LinkFile(const QString& existing, const QString& newName);

} // namespace zorb
