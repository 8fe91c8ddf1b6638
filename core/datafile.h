#pragma once

// Keyed data file: a flat sequence of named entries (section, name) holding a text, an
// integer or raw bytes, every stored byte scrambled with the built-in key. Carries the
// texts needed before any database is open (zorb.dat), the home-page pictures (zorb.lgo),
// the help index (zorbhlp.ind) and blob sources of the upgrade scripts.
//
// Layout: no file header; each entry is an 80-byte header (marker 274, section and name of
// at most 35 code page 1250 characters each with a closing zero byte, data length; numbers
// little-endian) followed by its data. Header and data are scrambled as separate blocks:
// byte 0 unchanged, byte i >= 1 XORed with key[(i - 1) mod key length].
//
// Changing the file never moves bytes inside it: a replace or delete writes the complete
// new file beside the old one and renames it over the old one, so a crash or power cut
// leaves either the old or the new file, never a half-shifted one. A change reads, alters
// and replaces the file holding the lock file "<file>.lock" (DataFileLock), so that two
// processes changing the same file at once do not lose each other's entries.
//
// Any inconsistency is "Invalid file format.": a marker other than 274, a negative length,
// a header or data running past the end of the file (a torn write of an old writer, a
// corrupted length field, a file shorter than one header). A change checks every header
// first and then writes nothing; a lookup fails when it passes the fault before it finds
// its entry; a listing fails always.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zorb {

// "Invalid file format." and file system errors.
class DataFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One entry as listed by TDataFile::ReadIndex().
struct DataFileEntryInfo
{
    QString section;
    QString name;
    qint64 length = 0;
};

class TDataFile
{
public:
    static constexpr qint32 Marker = 274;
    static constexpr int HeaderSize = 80;
    static constexpr int MaxNameLength = 35;

    // Opens path (creating an empty file when missing) to check that it can be used. Read-only only when asked for and
    // the file itself is read-only. Throws DataFileError when it cannot be opened.
    explicit TDataFile(const QString& path, bool readOnly = false);

    QString path() const;

    // Sections and names compare ignoring letter case; the name "$test" finds the first
    // entry of the section, whatever its name. The file is opened afresh for every
    // operation and closed after it, so a file replaced by another process or object is
    // seen at once.
    bool FindEntry(const QString& section, const QString& name);
    // Data length, bytes unscrambled; -1 when missing (bytes left alone).
    qint64 ReadToStream(const QString& section, const QString& name, QByteArray& bytes);
    QString ReadString(const QString& section, const QString& name, const QString& def = {});
    qint32 ReadInteger(const QString& section, const QString& name, qint32 def);
    void ReadNames(const QString& section, QStringList& names);
    // Every complete entry in file order.
    QList<DataFileEntryInfo> ReadIndex();
    // Replaces (or adds at the end) the entry; returns the number of data bytes written.
    // Section and name over 35 characters throw DataFileError and change nothing.
    qint64 WriteEntry(const QString& section, const QString& name, const QByteArray& bytes);
    qint64 WriteString(const QString& section, const QString& name, const QString& text);
    qint64 WriteInteger(const QString& section, const QString& name, qint32 value);
    void DeleteEntry(const QString& section, const QString& name);

    // The built-in key; exposed for the format tests.
    static QByteArray Key();
    // Scrambles (and unscrambles) one block in place with key.
    static void Scramble(QByteArray& block, const QByteArray& key);
    // One stored entry (scrambled header and data) as it appears in a file.
    // Throws DataFileError for a section or name over 35 characters.
    static QByteArray EncodeEntry(const QString& section, const QString& name,
                                  const QByteArray& data, const QByteArray& key = Key());
    // The value bytes of a text and of an integer entry.
    static QByteArray TextBytes(const QString& text);
    static QByteArray IntegerBytes(qint32 value);
    // Writes bytes as the whole content of path: a new file beside it, synced to disk, then
    // renamed over it. Throws DataFileError; on failure the old file is left as it was.
    static void ReplaceFileContent(const QString& path, const QByteArray& bytes);

private:
    struct Located
    {
        qint64 pos = 0; // start of the header
        qint32 length = 0;
        QString section;
        QString name;
    };

    // The file is open only during one operation, so that other processes and objects can
    // replace it in between (a file that anyone holds open cannot be renamed over on Windows).
    struct OpenForOperation
    {
        explicit OpenForOperation(TDataFile& df) : file(df.m_file) { df.reopen(); }
        ~OpenForOperation() { file.close(); }
        QFile& file;
    };

    void reopen();
    // Finds the entry in the open file; the file position is then at its data.
    bool locate(const QString& section, const QString& name, Located& entry);
    // Reads the header at pos of the open file of size bytes; throws "Invalid file format."
    // unless the header and the data it announces lie whole within the file.
    void headerAt(qint64 pos, qint64 size, Located& entry);
    // The whole file without the first entry that (section, name) finds, after checking
    // every header; found tells whether there was one. Call it holding the lock.
    QByteArray contentWithout(const QString& section, const QString& name, bool* found = nullptr);
    void checkWritable() const;
    void rewrite(const QByteArray& content);

    QString m_path;
    QByteArray m_key;
    QFile m_file;
    bool m_readOnly = false;
};

// The lock of one keyed data file for a read-modify-write: the lock file "<file>.lock"
// beside it, held for the life of the object. Waits up to kWaitMs for another holder, then
// throws DataFileError. A lock file left by a process that no longer runs (killed, crashed)
// is taken over at once; one older than kStaleLockMs counts as abandoned in any case (a
// holder on another machine of a shared folder).
class DataFileLock
{
public:
    static constexpr int kWaitMs = 10000;
    static constexpr int kStaleLockMs = 30000;

    explicit DataFileLock(const QString& path);
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    static QString LockPath(const QString& path);

private:
    QLockFile m_lock;
};

} // namespace zorb
