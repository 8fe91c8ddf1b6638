#pragma once

// Whether other processes use a file, and locks that mark a file as held by a running
// process. The system releases such a lock when its process ends, however it ends, so a
// lock that can be taken belongs to nobody alive.
//
// Linux: open descriptors are found in /proc/<pid>/fd (those of other users' processes
// only when running as root), and whole-file locks in /proc/locks, which lists the locks
// of every process (where it cannot be read, each file's lock is tried): the Firebird
// engine locks every database it attaches, exclusively (ServerMode Super) or shared
// (SuperClassic). Windows: a file that another process has open cannot be opened without
// sharing, and locks are byte-range locks (LockFileEx) beyond the end of the file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorb {

// A file that another process holds open or locked.
struct FileInUse
{
    QString path;
    // Who holds it where the system tells ("isql-fb, pid 4321"); empty otherwise.
    QString holder;
};

// The files of paths (missing ones are skipped) that another process has open or locked,
// in the order given. This process's own descriptors do not count.
QList<FileInUse> FilesInUse(const QStringList& paths);

// True when another process (or another descriptor of this one) holds a whole-file lock
// on path, as a database engine does. False when it does not or path cannot be opened.
bool IsFileLocked(const QString& path);

// An exclusive lock held on an open file as long as the object lives. The file's content
// stays readable and writable by others (the lock is advisory).
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens path (creating it when create is set) and takes the lock without waiting.
    // False when the file cannot be opened or someone else holds the lock.
    bool tryLock(const QString& path, bool create);
    bool isLocked() const;
    QString path() const { return m_path; }

    // The file's whole content, and appending to it (written through to the file).
    QByteArray readAll();
    bool append(const QByteArray& bytes);
    bool truncate();

    // Removes the file, then releases the lock.
    void removeAndUnlock();
    // Releases the lock and leaves the file.
    void unlock();

private:
    QString m_path;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace zorb
