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
// leaves either the old or the new file, never a half-shifted one. Reading stops quietly at
// a truncated last entry (header or data), which is what a torn write by another program
// leaves behind.

#include <QByteArray>
#include <QFile>
#include <QList>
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
    // Reads the header at pos of the open file. False at a truncated header or data.
    bool headerAt(qint64 pos, qint64 size, Located& entry);
    void checkWritable() const;
    void rewrite(const QByteArray& content);

    QString m_path;
    QByteArray m_key;
    QFile m_file;
    bool m_readOnly = false;
};

} // namespace zorb
