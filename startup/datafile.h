#pragma once

// Keyed data file: a flat sequence of named entries (section, name) holding a text, an
// integer or raw bytes, every stored byte scrambled with the built-in key. Carries the
// texts needed before any database is open (zorb.dat), the home-page pictures (zorb.lgo),
// the help index (zorbhlp.ind) and blob sources of the upgrade scripts.

#include <QByteArray>
#include <QFile>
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

class TDataFile
{
public:
    static constexpr qint32 Marker = 274;
    static constexpr int HeaderSize = 80;
    static constexpr int MaxNameLength = 35;

    // Opens path (creating an empty file when missing). Read-only only when asked for and
    // the file itself is read-only. Throws DataFileError when it cannot be opened.
    explicit TDataFile(const QString& path, bool readOnly = false);

    QString path() const;

    bool FindEntry(const QString& section, const QString& name);
    // Data length, bytes unscrambled; -1 when missing (bytes left alone).
    qint64 ReadToStream(const QString& section, const QString& name, QByteArray& bytes);
    QString ReadString(const QString& section, const QString& name, const QString& def = {});
    qint32 ReadInteger(const QString& section, const QString& name, qint32 def);
    void ReadNames(const QString& section, QStringList& names);
    // Replaces (or adds at the end) the entry; returns the number of data bytes written.
    qint64 WriteEntry(const QString& section, const QString& name, const QByteArray& bytes);
    qint64 WriteString(const QString& section, const QString& name, const QString& text);
    qint64 WriteInteger(const QString& section, const QString& name, qint32 value);
    void DeleteEntry(const QString& section, const QString& name);

    // The built-in key; exposed for the format tests.
    static QByteArray Key();
    // Scrambles (and unscrambles) one block in place with key.
    static void Scramble(QByteArray& block, const QByteArray& key);

private:
    QString m_path;
    QByteArray m_key;
    QFile m_file;
    bool m_readOnly = false;
};

} // namespace zorb
