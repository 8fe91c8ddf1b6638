#pragma once

// Files that must survive a killed process or a power cut: build under a temporary name,
// sync, then put in place with one rename.
//
//   write everything to "x.fdb.building"; SyncFile("x.fdb.building");
//   ReplaceFile("x.fdb.building", "x.fdb", &error); SyncFolderOf("x.fdb");

#include <QString>

namespace zorb {

// Writes what the system still holds of the file to the disk (fsync / FlushFileBuffers).
// False when the file cannot be opened or the sync fails.
bool SyncFile(const QString& path);

// Makes the folder entries of the folder that holds path (a rename, a new or removed file)
// durable. Does nothing where the system has no such call (Windows).
void SyncFolderOf(const QString& path);

// Renames from to to in one step, replacing to when it exists (rename(2), MoveFileEx):
// at every moment to is either the old file or the new one. Both must be on the same
// volume. On failure error (when given) says why and both files are as they were.
bool ReplaceFile(const QString& from, const QString& to, QString* error = nullptr);

// Removes a file or a folder with everything in it; true when nothing is left of it.
bool RemovePath(const QString& path);

} // namespace zorb
