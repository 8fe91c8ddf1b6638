/*
 * Flushes a file or its folder entries to disk, renames one file over another in one step, and
 * removes files or whole folder trees. It uses Win32 calls on Windows and POSIX calls elsewhere,
 * with the same results on both.
 */
#include "common/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zorb {

bool SyncFile(const QString& path)
{
#ifdef Q_OS_WIN
    // OPEN_EXISTING makes a missing file fail rather than be created; FlushFileBuffers needs a
    // handle opened for writing.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                 GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
#else
    // On POSIX a read-only descriptor is enough for fsync.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

// Failures to open or sync the folder are ignored; the caller learns nothing of them.
void SyncFolderOf([[maybe_unused]] const QString& path)
{
#ifndef Q_OS_WIN
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

bool ReplaceFile(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                                reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok && error)
        *error = QStringLiteral("Cannot move %1 to %2 (error %3)")
                     .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to))
                     .arg(GetLastError());
    return ok;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("Cannot move %1 to %2: %3")
                     .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
#endif
}

bool RemovePath(const QString& path)
{
    const QFileInfo info(path);
    // A dangling symlink does not exist but is still a link, so it goes on to be removed. A link
    // to a folder is removed as a link, and the folder it points to stays.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace zorb
