/*
 * Builds a lock file path for one program and wraps a QLockFile on it. tryAcquire takes the lock
 * without waiting, and the lock is held until the object, and with it the QLockFile, is destroyed.
 */
#include "core/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace zorb {

SingleInstance::SingleInstance(const QString& program, const QString& lockDir)
{
    QString dir = lockDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    QString canonical = QFileInfo(program).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QFileInfo(program).absoluteFilePath();
#ifdef Q_OS_WIN
    // Windows paths ignore case, so lowering the path makes two spellings of the same executable
    // share one lock.
    canonical = canonical.toLower();
#endif
    // The first 16 hex digits of the SHA-1 of the full path go into the name, so copies with the
    // same base name in different folders get different locks.
    const QByteArray id = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_path = QDir(dir).filePath(QFileInfo(program).completeBaseName() + QLatin1Char('-') + QString::fromLatin1(id)
                                + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // only a dead holder makes the lock stale, never its age
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    // A timeout of 0 returns at once: false while another live process holds the lock.
    return m_lock->tryLock(0);
}

} // namespace zorb
