/*
 * Tells whether other processes use given files, and provides an exclusive advisory lock that
 * marks a file as held, with one implementation for Windows and one for POSIX. On Windows both
 * questions come down to opening the file without sharing, and FileLock locks a single byte far
 * past the end. On Linux FilesInUse matches files by device and inode, gathering holders from the
 * descriptor folders in /proc and from /proc/locks. It falls back to the flock trial of
 * IsFileLocked only when the lock table cannot be read; other POSIX systems use that trial alone.
 */
#include "platform/fileuse.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>
#endif

namespace zorb {

#ifdef _WIN32

namespace {

std::wstring Native(const QString& path)
{
    return QFileInfo(path).absoluteFilePath().replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}

// Where the lock sits: one byte far beyond any real end of file, so that the content
// stays readable while the lock is held.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

} // namespace

QList<FileInUse> FilesInUse(const QStringList& paths)
{
    QList<FileInUse> found;
    for (const QString& p : paths) {
        // Missing paths and directories are skipped, as in the POSIX version.
        if (!QFileInfo(p).isFile())
            continue;
        // Opening without any sharing fails while another process has the file open.
        HANDLE h = CreateFileW(Native(p).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            // Any other failure, such as denied access, counts as not in use. The holder stays
            // empty because nothing here names the process.
            if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION)
                found << FileInUse{p, QString()};
            continue;
        }
        CloseHandle(h);
    }
    return found;
}

bool IsFileLocked(const QString& path)
{
    HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // This is the same no-sharing open as in FilesInUse, so a plain open by another process
        // also gives true, not only a lock.
        return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
    }
    CloseHandle(h);
    return false;
}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::tryLock(const QString& path, bool create)
{
    // A lock this object already holds, on any path, is released first, even when the new attempt
    // then fails.
    unlock();
    // The share modes let other processes read, write and delete the file while the lock is held;
    // only the byte-range lock keeps out another FileLock.
    HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED ov = {};
    ov.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
        // On failure the handle is closed and the object stays unlocked.
        CloseHandle(h);
        return false;
    }
    m_handle = h;
    m_path = path;
    return true;
}

bool FileLock::isLocked() const
{
    return m_handle != nullptr;
}

QByteArray FileLock::readAll()
{
    QByteArray out;
    if (!m_handle)
        return out;
    LARGE_INTEGER zero = {};
    // Rewinds first, because append leaves the file pointer at the end.
    SetFilePointerEx(m_handle, zero, nullptr, FILE_BEGIN);
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(m_handle, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, static_cast<qsizetype>(n));
    return out;
}

bool FileLock::append(const QByteArray& bytes)
{
    if (!m_handle)
        return false;
    LARGE_INTEGER zero = {};
    // Seeks to the end on every call, and counts as success only when one WriteFile wrote all the
    // bytes.
    if (!SetFilePointerEx(m_handle, zero, nullptr, FILE_END))
        return false;
    DWORD n = 0;
    return WriteFile(m_handle, bytes.constData(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
        n == static_cast<DWORD>(bytes.size());
}

bool FileLock::truncate()
{
    if (!m_handle)
        return false;
    LARGE_INTEGER zero = {};
    // Moving the pointer to 0 and ending the file there empties it; the next append then seeks to
    // an end that is 0.
    return SetFilePointerEx(m_handle, zero, nullptr, FILE_BEGIN) && SetEndOfFile(m_handle);
}

void FileLock::removeAndUnlock()
{
    if (m_handle)
        DeleteFileW(Native(m_path).c_str()); // shared for deletion: gone when closed
    unlock();
}

void FileLock::unlock()
{
    if (m_handle) {
        // Releasing needs the same one-byte range that tryLock locked, and must happen before the
        // handle closes.
        OVERLAPPED ov = {};
        ov.OffsetHigh = kLockOffsetHigh;
        UnlockFileEx(m_handle, 0, 1, 0, &ov);
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    m_path.clear();
}

#else // POSIX

namespace {

using FileId = std::pair<dev_t, ino_t>;

#ifdef __linux__
// Name of a process and its id, as shown to the user ("isql-fb, pid 4321").
QString ProcessText(const char* pid)
{
    QString name;
    // comm holds the process's short name; when it is unreadable or empty, the text is "pid 4321"
    // alone.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    return name.isEmpty() ? QStringLiteral("pid %1").arg(QString::fromLatin1(pid))
                          : QStringLiteral("%1, pid %2").arg(name, QString::fromLatin1(pid));
}

// Every process's open descriptors that lead to one of wanted: its holder text by file.
std::map<FileId, QString> OpenByOtherProcesses(const std::map<FileId, int>& wanted)
{
    std::map<FileId, QString> holders;
    const long self = static_cast<long>(getpid());
    DIR* proc = opendir("/proc");
    if (!proc)
        return holders;
    while (const dirent* p = readdir(proc)) {
        char* end = nullptr;
        // Only all-digit entries of /proc are processes. The strtol end check rejects names such
        // as "self", and this process is left out.
        const long pid = std::strtol(p->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        char fdPath[300];
        std::snprintf(fdPath, sizeof fdPath, "/proc/%s/fd", p->d_name);
        const int dirFd = open(fdPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            continue; // gone, or another user's process
        // fdopendir takes over dirFd, so closedir closes it later; dirFd is closed by hand only
        // when fdopendir fails.
        DIR* fds = fdopendir(dirFd);
        if (!fds) {
            close(dirFd);
            continue;
        }
        while (const dirent* f = readdir(fds)) {
            if (f->d_name[0] == '.')
                continue;
            struct stat st;
            // fstatat without flags follows each fd link to the open file itself, and non-regular
            // targets such as sockets and pipes are skipped.
            if (fstatat(dirFd, f->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            const FileId id{st.st_dev, st.st_ino};
            // The first process found for a file is kept as its holder.
            if (wanted.count(id) && !holders.count(id))
                holders[id] = ProcessText(p->d_name);
        }
        closedir(fds);
    }
    closedir(proc);
    return holders;
}

// The locks that other processes hold on one of wanted, from /proc/locks (which every user
// may read): its holder text by file. False when the table cannot be read.
bool LockedByOtherProcesses(const std::map<FileId, int>& wanted, std::map<FileId, QString>& holders)
{
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray self = QByteArray::number(static_cast<qint64>(getpid()));
    // "12: FLOCK  ADVISORY  WRITE 4321 fe:00:10953027 0 EOF"; waiting locks have "->"
    // after the number and hold nothing.
    for (const QByteArray& line : table.readAll().split('\n')) {
        // simplified collapses the column padding, so the example splits into "12:", "FLOCK",
        // "ADVISORY", "WRITE", "4321", "fe:00:10953027" and the range fields.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f.at(1) == "->")
            continue;
        const QByteArray& pid = f.at(4);
        const QList<QByteArray> where = f.at(5).split(':');
        if (where.size() != 3 || pid == self)
            continue;
        bool okMajor = false, okMinor = false, okInode = false;
        // Major and minor are read as hexadecimal and the inode as decimal. So "fe:00:10953027"
        // gives makedev(0xfe, 0) and inode 10953027, comparable with st_dev and st_ino from stat.
        const unsigned major = where.at(0).toUInt(&okMajor, 16);
        const unsigned minor = where.at(1).toUInt(&okMinor, 16);
        const qulonglong inode = where.at(2).toULongLong(&okInode, 10);
        if (!okMajor || !okMinor || !okInode)
            continue;
        const FileId id{makedev(major, minor), static_cast<ino_t>(inode)};
        // Files already found among the descriptors keep that holder; a lock only adds files that
        // were not found yet.
        if (wanted.count(id) && !holders.count(id))
            holders[id] = ProcessText(pid.constData());
    }
    // True once the table was read, whether or not any wanted file appears in it.
    return true;
}
#endif

} // namespace

QList<FileInUse> FilesInUse(const QStringList& paths)
{
    std::map<FileId, int> wanted;
    std::vector<std::pair<QString, FileId>> files;
    for (const QString& p : paths) {
        struct stat st;
        // stat follows symbolic links, so a link and its target are the same file; missing paths
        // and non-regular files are skipped.
        if (stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const FileId id{st.st_dev, st.st_ino};
        // Only the keys of wanted are used. files keeps the caller's order and repeats a path that
        // was given twice.
        wanted[id] = 1;
        files.emplace_back(p, id);
    }
    QList<FileInUse> found;
    if (files.empty())
        return found;
#ifdef __linux__
    std::map<FileId, QString> holders = OpenByOtherProcesses(wanted);
    // Locks as the database engine takes them: listed for every process, also for those
    // whose descriptors this user may not see; tried one by one where the list is missing.
    const bool lockTable = LockedByOtherProcesses(wanted, holders);
#else
    const std::map<FileId, QString> holders;
    const bool lockTable = false;
#endif
    // A file with a holder is reported with that text. Without a holder, the flock trial runs only
    // when no lock table was read, since a table that was read lists every lock. Off Linux holders
    // is empty and lockTable is false, so every file gets the trial.
    for (const auto& [path, id] : files) {
        const auto it = holders.find(id);
        if (it != holders.end())
            found << FileInUse{path, it->second};
        else if (!lockTable && IsFileLocked(path))
            found << FileInUse{path, QString()};
    }
    return found;
}

bool IsFileLocked(const QString& path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = false;
    // LOCK_EX conflicts with any shared or exclusive flock held elsewhere. EWOULDBLOCK means such
    // a lock exists; any other error gives false, and a lock that is taken is released at once.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        locked = errno == EWOULDBLOCK;
    else
        flock(fd, LOCK_UN);
    close(fd);
    return locked;
}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::tryLock(const QString& path, bool create)
{
    unlock();
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // The holder before us may have removed the file meanwhile: then the lock is on a
    // file that no longer has this name.
    struct stat held, named;
    // On a mismatch the descriptor is closed and the result is false, the same as when the lock is
    // held elsewhere.
    if (fstat(fd, &held) != 0 || stat(name.constData(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

bool FileLock::isLocked() const
{
    return m_fd >= 0;
}

QByteArray FileLock::readAll()
{
    QByteArray out;
    // Reads from the start until end of file or the first failed read, and returns the bytes
    // gathered so far.
    if (m_fd < 0 || lseek(m_fd, 0, SEEK_SET) < 0)
        return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<qsizetype>(n));
    }
    return out;
}

bool FileLock::append(const QByteArray& bytes)
{
    // The seek to the end matters after truncate, which leaves the offset where it was; writing at
    // that old offset would leave a run of zero bytes before the data.
    if (m_fd < 0 || lseek(m_fd, 0, SEEK_END) < 0)
        return false;
    qsizetype done = 0;
    // A short write continues where it stopped and EINTR retries; any other error returns false,
    // possibly after part of the bytes were written.
    while (done < bytes.size()) {
        const ssize_t n = write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

bool FileLock::truncate()
{
    return m_fd >= 0 && ftruncate(m_fd, 0) == 0;
}

void FileLock::removeAndUnlock()
{
    // The file is unlinked before the descriptor closes. A process waiting in tryLock that gets
    // the lock afterwards finds the name gone or on a new file, so its inode check fails.
    if (m_fd >= 0)
        unlink(QFile::encodeName(m_path).constData());
    unlock();
}

void FileLock::unlock()
{
    if (m_fd >= 0) {
        close(m_fd); // releases the lock
        m_fd = -1;
    }
    m_path.clear();
}

#endif

} // namespace zorb
