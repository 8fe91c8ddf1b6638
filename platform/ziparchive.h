#pragma once

// Zip archives (PKWARE format, deflate, zip64 where needed): written by our own streaming
// writer over zlib, read and checked through libzip. Entry names are stored in UTF-8 with
// "/" as separator; folder entries end with "/".

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace zorb {

struct ZipEntryInfo
{
    QString name;        // as stored, folders with a trailing "/"
    bool isDir = false;
    qint64 size = 0;     // uncompressed size
    qint64 compressedSize = 0;
    quint32 crc = 0;
    QDateTime modified;  // the entry's time (stored as local time, given here in UTC)
};

// What is known of a file to be archived (from a folder walk, say), so that it need not
// be looked at again: its size and modification time (seconds since 1970, UTC).
struct ZipSourceStat
{
    qint64 size = -1; // -1: not known, the file is looked at when it is written
    qint64 modified = 0;
};

// Writes a new archive. Entries are only queued until close(), which writes the whole
// archive (to a temporary file that replaces the target at the end), reading each listed
// file at that moment, once, and keeping only a few bytes of it per entry after it is
// written. A file that cannot be read makes close() fail and leaves no archive behind.
class ZipWriter
{
public:
    ZipWriter();
    ~ZipWriter(); // discards an archive that was not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts a new archive at path; an existing file there is replaced at close().
    bool create(const QString& path);
    // Queues a folder entry (name without or with the trailing "/").
    bool addDirectory(const QString& name);
    // Queues a file entry read from sourcePath at close(); level 1..9 of deflate. known,
    // when given, stands for the file's size and time (the data is read as it is then).
    // Each file is open only while it is written, and what the entry needs of it is
    // released right after.
    bool addFile(const QString& name, const QString& sourcePath, int level = 9, const ZipSourceStat& known = {});
    // Room for this many entries and bytes of names (UTF-8), when known beforehand.
    void reserve(qsizetype entries, qsizetype nameBytes);
    void setComment(const QString& comment);
    qint64 entryCount() const;

    // Called while close() writes: the number of entries written so far (files and the
    // folder entries before them). Called again with the same number during long files.
    void setProgressHandler(std::function<void(qint64 written)> handler);

    // Writes the archive. False on any failure (errorString() tells why).
    bool close();
    void discard();
    QString errorString() const;
    // After a failed close(): the listed file that could not be read (empty when writing
    // the archive failed), and the reason in the system's words.
    QString failedFile() const;
    QString failureReason() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// Reads an existing archive.
class ZipReader
{
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens and checks the archive's structure (central directory against the file).
    bool open(const QString& path);
    void close();
    bool isOpen() const;

    qint64 entryCount() const;
    ZipEntryInfo entry(qint64 index) const;
    QList<ZipEntryInfo> entries() const;
    QString comment() const;

    // Reads the entry's data to out (may be null: read and check only); one read buffer
    // serves every entry. The data is
    // checked against the stored size and CRC; false when it does not match. Reading
    // stops as soon as the data runs past the stored size.
    bool readEntry(qint64 index, QIODevice* out);

    QString errorString() const;
    // After a failed readEntry: true when out refused the data (a full disk, say), false
    // when the archive was at fault.
    bool outputFailed() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// Reads an archive just written from front to back once: the central directory and every
// local header agree, every entry's data unpacks to its size and CRC, and there are
// expectedEntries entries, each named as nameMatches(index, name) accepts (when given).
// False, with the reason, at the first fault. stillWorking (optional) is called on the
// calling thread every few entries and every megabyte checked.
bool CheckWrittenArchive(const QString& path, qint64 expectedEntries,
                         const std::function<bool(qint64, const QString&)>& nameMatches, QString* why,
                         const std::function<void()>& stillWorking = {});

} // namespace zorb
