/*
 * Makes a file copy of a Firebird 3 database that is in use by putting it under its backup lock.
 * CopyDatabaseInUse attaches, runs ALTER DATABASE BEGIN BACKUP, copies the main file byte for byte
 * with CopyFile, then runs END BACKUP. ClearBackupLock then resets the backup-state bits in the
 * copy's header so the copy no longer reads as locked. CopyFile writes the header page into the
 * copy last, taken from StableFirstPage, because the engine may still write that page during the
 * lock. IsDatabaseFile uses the same header test, LooksLikeHeader.
 */
#include "platform/fbfilecopy.h"

#include "platform/fbdatabase.h"

#include <QFile>
#include <QtEndian>

#include <vector>

namespace zorb::fb {

namespace {

// The first bytes of the header page (on-disk structure 12, Firebird 3): page type 1 at
// offset 0, page size at 16, structure version at 18 (0x8000 marks a Firebird one), the
// header flags at 42; bits 0x0C00 of the flags are the backup state (0 normal, 0x0400
// locked, 0x0800 merging).
constexpr int kHeaderBytes = 64;
constexpr int kPageSizeAt = 16;
constexpr int kOdsAt = 18;
constexpr int kFlagsAt = 42;
constexpr quint16 kFirebirdOds = 0x8000;
constexpr quint16 kOds12 = 12;
constexpr quint16 kBackupMask = 0x0C00;
constexpr quint16 kBackupLocked = 0x0400;

// Reads the little-endian 16-bit word at byte offset at; callers first make sure the header holds
// kHeaderBytes.
quint16 Word(const QByteArray& header, int at)
{
    return qFromLittleEndian<quint16>(header.constData() + at);
}

bool LooksLikeHeader(const QByteArray& header)
{
    if (header.size() < kHeaderBytes || header.at(0) != 1)
        return false;
    const quint16 pageSize = Word(header, kPageSizeAt);
    const quint16 ods = Word(header, kOdsAt);
    // Example: 8192 is 0x2000, and 8192 & 8191 is 0, so it passes; 3000 and anything under 1024
    // fail.
    const bool powerOfTwo = pageSize >= 1024 && (pageSize & (pageSize - 1)) == 0;
    return powerOfTwo && (ods & kFirebirdOds) != 0;
}

// Reads the first page twice until both reads agree: the engine may be writing it (the
// header page stays in the main file while the database is locked for backup).
QByteArray StableFirstPage(QFile& f, int pageSize)
{
    QByteArray last;
    // At most 20 rounds; when no two consecutive reads agree, the last read is returned anyway.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!f.seek(0))
            return {};
        const QByteArray page = f.read(pageSize);
        // A short read gives an empty array, which CopyFile treats as a failure.
        if (page.size() != pageSize)
            return {};
        if (page == last)
            return page;
        last = page;
    }
    return last;
}

bool CopyFile(const QString& file, const QString& copyPath, QString* error, const std::function<void()>& stillWorking)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = in.errorString();
        return false;
    }
    QFile out(copyPath);
    // NewOnly makes the open fail when copyPath already exists.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        *error = out.errorString();
        return false;
    }
    std::vector<char> buf(1 << 20);
    for (;;) {
        const qint64 n = in.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n < 0) {
            *error = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buf.data(), n) != n) {
            *error = out.errorString();
            return false;
        }
        // Called after each chunk of up to 1 MiB, so the caller sees progress during a long copy.
        if (stillWorking)
            stillWorking();
    }
    // The header is read again from the source after the copy; the comma operator seeks to 0
    // before the read.
    const QByteArray head = in.size() >= kHeaderBytes ? (in.seek(0), in.read(kHeaderBytes)) : QByteArray();
    const int pageSize = LooksLikeHeader(head) ? Word(head, kPageSizeAt) : 0;
    // Only a recognised header leads to overwriting the copy's first pageSize bytes with a stable
    // image.
    if (pageSize > 0) {
        const QByteArray first = StableFirstPage(in, pageSize);
        if (first.isEmpty() || !out.seek(0) || out.write(first) != first.size()) {
            *error = first.isEmpty() ? in.errorString() : out.errorString();
            return false;
        }
    }
    if (!out.flush()) {
        *error = out.errorString();
        return false;
    }
    out.close();
    // Closing can still fail while writing, and that shows only in error().
    if (out.error() != QFileDevice::NoError) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

bool IsDatabaseFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return LooksLikeHeader(f.read(kHeaderBytes));
}

bool ClearBackupLock(const QString& copyPath, QString* error)
{
    QFile f(copyPath);
    if (!f.open(QIODevice::ReadWrite)) {
        *error = f.errorString();
        return false;
    }
    const QByteArray header = f.read(kHeaderBytes);
    // The ODS word without the Firebird bit must be 12; for example, 0x800C gives 12.
    if (!LooksLikeHeader(header) || (Word(header, kOdsAt) & ~kFirebirdOds) != kOds12) {
        *error = QStringLiteral("not a Firebird 3 database");
        return false;
    }
    const quint16 flags = Word(header, kFlagsAt);
    // Bits 0x0C00 must be exactly 0x0400, so a copy in the normal or merging state is refused.
    if ((flags & kBackupMask) != kBackupLocked) {
        *error = QStringLiteral("the copy is not in the locked-for-backup state");
        return false;
    }
    uchar cleared[2];
    // Only the backup bits are zeroed; for example, flags 0x0410 become 0x0010.
    qToLittleEndian<quint16>(static_cast<quint16>(flags & ~kBackupMask), cleared);
    if (!f.seek(kFlagsAt) || f.write(reinterpret_cast<const char*>(cleared), 2) != 2 || !f.flush()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

bool CopyDatabaseInUse(const QString& file, const QString& connectName, const DbAccount& account,
                       const QString& copyPath, QString* error, const std::function<void()>& stillWorking)
{
    Database db;
    try {
        db.attach(connectName, account);
        // executeImmediate commits, so the lock is in place before the file is read.
        db.executeImmediate(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    } catch (const FbError& e) {
        *error = e.text();
        db.close();
        return false;
    }
    bool copied = CopyFile(file, copyPath, error, stillWorking);
    try {
        // Runs even when the copy failed, so the live database does not stay locked.
        db.executeImmediate(QStringLiteral("ALTER DATABASE END BACKUP"));
    } catch (const FbError& e) {
        // A copy error already in *error is kept; an END BACKUP failure replaces it only after a
        // good copy.
        if (copied)
            *error = e.text();
        copied = false;
    }
    db.close();
    // The copy was taken under the lock, so its header still carries the locked state until this
    // clears it.
    if (copied)
        copied = ClearBackupLock(copyPath, error);
    // On any failure, the file at copyPath is removed and false is returned.
    if (!copied)
        QFile::remove(copyPath);
    return copied;
}

} // namespace zorb::fb
