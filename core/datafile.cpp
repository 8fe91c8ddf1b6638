#include "core/datafile.h"

#include "common/codepage.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zorb {

namespace {

// The scrambling key of every keyed data file this program writes (29 characters).
constexpr char kBuiltInKey[] = "Kq7#Wm2xRb9!Tz4@Lv8$Jc3%Hn6&P";
static_assert(sizeof(kBuiltInKey) - 1 == 29, "the key has 29 characters");

constexpr int kSectionOffset = 4;
constexpr int kNameOffset = 40;
constexpr int kNameField = 36;
constexpr int kLengthOffset = 76;

const QString kTestName = QStringLiteral("$test");

QString nameField(const QByteArray& header, int offset)
{
    QByteArray field = header.mid(offset, kNameField);
    const int zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    return FromCp1250(field);
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The entry a lookup for (section, name) stops at: same section ignoring case, and the
// same name ignoring case or the name "$test" (first entry of the section).
bool isWanted(const QString& storedSection, const QString& storedName, const QString& section,
              const QString& name)
{
    return sameName(storedSection, section) && (name == kTestName || sameName(storedName, name));
}

QByteArray encodedName(const QString& name, const char* what)
{
    const QByteArray bytes = ToCp1250(name);
    if (bytes.size() > TDataFile::MaxNameLength)
        throw DataFileError(QStringLiteral("%1 name longer than %2 characters: \"%3\"")
                                .arg(QString::fromLatin1(what))
                                .arg(TDataFile::MaxNameLength)
                                .arg(name)
                                .toStdString());
    return bytes;
}

[[noreturn]] void throwInvalidFormat()
{
    throw DataFileError("Invalid file format.");
}

void syncFolder([[maybe_unused]] const QString& filePath)
{
#ifdef Q_OS_UNIX
    // Makes the rename itself durable across a power cut.
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

TDataFile::TDataFile(const QString& path, bool readOnly)
    : m_path(path)
    , m_key(Key())
{
    // Read-only use only when asked for and the file itself carries no write permission.
    if (readOnly && QFileInfo::exists(path)) {
        const auto perms = QFile::permissions(path);
        m_readOnly = !(perms & (QFileDevice::WriteOwner | QFileDevice::WriteUser));
    }
    reopen();
    m_file.close();
}

QString TDataFile::path() const
{
    return m_path;
}

QByteArray TDataFile::Key()
{
    return QByteArray(kBuiltInKey);
}

void TDataFile::Scramble(QByteArray& block, const QByteArray& key)
{
    const qsizetype len = key.size();
    if (len == 0)
        return;
    char* p = block.data();
    for (qsizetype i = 1; i < block.size(); ++i)
        p[i] = static_cast<char>(p[i] ^ key.at((i - 1) % len));
}

QByteArray TDataFile::TextBytes(const QString& text)
{
    QByteArray bytes = ToCp1250(text);
    bytes.append('\0');
    return bytes;
}

QByteArray TDataFile::IntegerBytes(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

QByteArray TDataFile::EncodeEntry(const QString& section, const QString& name,
                                  const QByteArray& data, const QByteArray& key)
{
    const QByteArray s = encodedName(section, "Section");
    const QByteArray n = encodedName(name, "Entry");
    if (data.size() > std::numeric_limits<qint32>::max() - HeaderSize)
        throw DataFileError("Entry too large.");
    QByteArray header(HeaderSize, '\0');
    qToLittleEndian<qint32>(Marker, header.data());
    std::copy(s.begin(), s.end(), header.begin() + kSectionOffset);
    std::copy(n.begin(), n.end(), header.begin() + kNameOffset);
    qToLittleEndian<qint32>(static_cast<qint32>(data.size()), header.data() + kLengthOffset);
    Scramble(header, key);
    QByteArray body = data;
    Scramble(body, key);
    return header + body;
}

void TDataFile::ReplaceFileContent(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw DataFileError(
            QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()).toStdString());
    if (out.write(bytes) != bytes.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        throw DataFileError(QStringLiteral("Cannot write %1: %2").arg(path, why).toStdString());
    }
    // commit() flushes, syncs the new file to disk and renames it over the old one.
    if (!out.commit())
        throw DataFileError(
            QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()).toStdString());
    syncFolder(path);
}

void TDataFile::reopen()
{
    m_file.close();
    m_file.setFileName(m_path);
    // ReadWrite creates a missing file, empty.
    const auto mode = m_readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!m_file.open(mode))
        throw DataFileError(
            QStringLiteral("Cannot open %1: %2").arg(m_path, m_file.errorString()).toStdString());
}

void TDataFile::headerAt(qint64 pos, qint64 size, Located& entry)
{
    // Every write replaces the whole file, so a header or data cut short is no torn write
    // of this program: like a bad marker or a length that runs past the end, it means the
    // file is not what it claims to be.
    if (pos + HeaderSize > size || !m_file.seek(pos))
        throwInvalidFormat();
    QByteArray header = m_file.read(HeaderSize);
    if (header.size() < HeaderSize)
        throwInvalidFormat();
    Scramble(header, m_key);
    if (qFromLittleEndian<qint32>(header.constData()) != Marker)
        throwInvalidFormat();
    const qint32 length = qFromLittleEndian<qint32>(header.constData() + kLengthOffset);
    if (length < 0 || pos + HeaderSize + length > size)
        throwInvalidFormat();
    entry.pos = pos;
    entry.length = length;
    entry.section = nameField(header, kSectionOffset);
    entry.name = nameField(header, kNameOffset);
}

bool TDataFile::locate(const QString& section, const QString& name, Located& entry)
{
    const qint64 size = m_file.size();
    for (qint64 pos = 0; pos < size; pos += HeaderSize + entry.length) {
        headerAt(pos, size, entry);
        if (isWanted(entry.section, entry.name, section, name))
            return m_file.seek(pos + HeaderSize);
    }
    return false;
}

bool TDataFile::FindEntry(const QString& section, const QString& name)
{
    const OpenForOperation open(*this);
    Located e;
    return locate(section, name, e);
}

qint64 TDataFile::ReadToStream(const QString& section, const QString& name, QByteArray& bytes)
{
    const OpenForOperation open(*this);
    Located e;
    if (!locate(section, name, e))
        return -1;
    QByteArray data = m_file.read(e.length);
    if (data.size() != e.length)
        return -1;
    Scramble(data, m_key);
    bytes = data;
    return e.length;
}

QString TDataFile::ReadString(const QString& section, const QString& name, const QString& def)
{
    QByteArray bytes;
    if (ReadToStream(section, name, bytes) < 0)
        return def;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return FromCp1250(bytes);
}

qint32 TDataFile::ReadInteger(const QString& section, const QString& name, qint32 def)
{
    QByteArray bytes;
    if (ReadToStream(section, name, bytes) < 4)
        return def;
    return qFromLittleEndian<qint32>(bytes.constData());
}

void TDataFile::ReadNames(const QString& section, QStringList& names)
{
    names.clear();
    for (const DataFileEntryInfo& e : ReadIndex())
        if (sameName(e.section, section))
            names.append(e.name);
}

QList<DataFileEntryInfo> TDataFile::ReadIndex()
{
    const OpenForOperation open(*this);
    const qint64 size = m_file.size();
    QList<DataFileEntryInfo> list;
    Located e;
    for (qint64 pos = 0; pos < size; pos += HeaderSize + e.length) {
        headerAt(pos, size, e);
        list.append({e.section, e.name, e.length});
    }
    return list;
}

void TDataFile::checkWritable() const
{
    if (m_readOnly)
        throw DataFileError(
            QStringLiteral("%1 is opened read-only.").arg(m_path).toStdString());
}

void TDataFile::rewrite(const QByteArray& content)
{
    // A file cannot be renamed over while it is open on some systems: let go of it first.
    m_file.close();
    ReplaceFileContent(m_path, content);
}

QByteArray TDataFile::contentWithout(const QString& section, const QString& name, bool* found)
{
    const OpenForOperation open(*this);
    const qint64 size = m_file.size();
    // Every header is checked before anything is written, so that a faulty file is
    // refused as a whole instead of being cut down to what precedes the fault.
    qint64 from = -1;
    qint64 length = 0;
    Located e;
    for (qint64 pos = 0; pos < size; pos += HeaderSize + e.length) {
        headerAt(pos, size, e);
        if (from < 0 && isWanted(e.section, e.name, section, name)) {
            from = pos;
            length = HeaderSize + e.length;
        }
    }
    m_file.seek(0);
    QByteArray content = m_file.read(size);
    if (content.size() != size)
        throw DataFileError(
            QStringLiteral("Cannot read %1: %2").arg(m_path, m_file.errorString()).toStdString());
    if (found)
        *found = from >= 0;
    if (from >= 0)
        content.remove(from, length);
    return content;
}

qint64 TDataFile::WriteEntry(const QString& section, const QString& name, const QByteArray& bytes)
{
    checkWritable();
    // Checks the names before anything else is done.
    const QByteArray added = EncodeEntry(section, name, bytes, m_key);
    const DataFileLock lock(m_path);
    rewrite(contentWithout(section, name) + added);
    return bytes.size();
}

qint64 TDataFile::WriteString(const QString& section, const QString& name, const QString& text)
{
    return WriteEntry(section, name, TextBytes(text));
}

qint64 TDataFile::WriteInteger(const QString& section, const QString& name, qint32 value)
{
    return WriteEntry(section, name, IntegerBytes(value));
}

void TDataFile::DeleteEntry(const QString& section, const QString& name)
{
    checkWritable();
    const DataFileLock lock(m_path);
    bool found = false;
    const QByteArray content = contentWithout(section, name, &found);
    if (found)
        rewrite(content);
}

// ---------------------------------------------------------------------------------------

DataFileLock::DataFileLock(const QString& path) : m_lock(LockPath(path))
{
    m_lock.setStaleLockTime(kStaleLockMs);
    if (m_lock.tryLock(kWaitMs))
        return;
    // A writer killed between making the lock file and writing its process id into it
    // leaves a lock file that tells nobody: the lock is held only for a moment, so one that
    // stays unreadable for the whole wait belongs to a dead writer.
    qint64 pid = 0;
    QString host, app;
    if (m_lock.error() == QLockFile::LockFailedError && !m_lock.getLockInfo(&pid, &host, &app)) {
        m_lock.removeStaleLockFile();
        if (m_lock.tryLock(kWaitMs))
            return;
    }
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        throw DataFileError(QStringLiteral("%1 is being changed by another program; try again later.")
                                .arg(path)
                                .toStdString());
    default:
        throw DataFileError(QStringLiteral("Cannot lock %1: the lock file %2 cannot be made.")
                                .arg(path, LockPath(path))
                                .toStdString());
    }
}

QString DataFileLock::LockPath(const QString& path)
{
    return path + QStringLiteral(".lock");
}

} // namespace zorb
