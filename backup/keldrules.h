#pragma once

// The rules of the backup tool that need no window and no archive: file masks and the
// file list, archive names and rotation slots, entry paths and where they are restored.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace zorb {

// True when the whole text matches the mask: "*" stands for any run of characters
// (separators included), "?" for one character; letters compare without case.
bool MatchesMask(const QString& text, const QString& mask);

// Items of a ","-separated list ('"' may quote an item), trimmed, empty items left out.
QStringList SplitList(const QString& text);

// The files to back up, as native full paths, in list order. For each directory (in
// order) and each mask (in order) the directory tree is walked: a file whose full path
// matches the mask is appended; a mask beginning with "-" instead removes the first list
// entry equal to a matching path. A file matched by two masks is listed twice.
QStringList CollectFiles(const QStringList& directories, const QStringList& masks);

// Path of a file inside the archive: the full path without its drive ("c:\" or the
// server and share of a network path, or the leading "/"), with "/" as separator.
QString ArchiveEntryName(const QString& fullPath);
// The drive part that ArchiveEntryName removes, in "/" form ("c:/", "//server/share/",
// "/"); restored entries land below it.
QString DriveRoot(const QString& fullPath);
// True when an entry name stays below the root it is restored to: relative, without a
// drive or ":" and without ".." parts.
bool IsSafeEntryName(const QString& name);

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

} // namespace zorb
