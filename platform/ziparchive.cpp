/*
 * Writes, reads and verifies zip archives. ZipWriter only queues entries, with their names packed
 * into one byte array, until close(). close() then writes the entries: PackAhead workers read and
 * deflate small files in memory a few entries ahead, while the writer thread streams larger ones
 * straight into the output and patches their local header by seeking back. It then appends the
 * central directory and end records, with zip64 records where counts, sizes or offsets need them,
 * and commits the QSaveFile only if all of this succeeded. ZipReader wraps libzip to list entries
 * and unpack one into a QIODevice, refusing more bytes than an entry declares; CheckWrittenArchive
 * rereads a finished archive without libzip, over two threads, checking every header, size and
 * CRC.
 */
#include "platform/ziparchive.h"

#include "common/worksplit.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <zip.h>
#include <zlib.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorb {

namespace {

// A libzip source over a file on disk: opened when libzip asks for its data.
zip_source_t* ArchiveFileSource(const QString& path, zip_error_t* error)
{
#ifdef _WIN32
    // Offset 0 and length -1 make the source cover the whole file; on Windows libzip is given the
    // path as UTF-16.
    return zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, error);
#else
    // Elsewhere the path is converted with Qt's file name encoding before libzip opens it.
    return zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, error);
#endif
}

QString ErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Turns a bare libzip error code into its message, for failures this code detects itself, such as
// ZIP_ER_INCONS in the archive check.
QString ErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString s = ErrorText(&e);
    zip_error_fini(&e);
    return s;
}

QString WithoutTrailingSlash(QString name)
{
    // Removes every trailing slash, so "a//" becomes "a"; addDirectory then appends exactly one.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Writer
//
// The archive is written here, not by libzip: libzip keeps every queued entry's state
// until the end and goes back through a buffered stream to fill in each local header,
// which on many small files costs more than compressing them. Here each file is packed
// whole in memory when it packs small (and its header written once, complete), larger
// ones stream out and get their header completed with one write; only a compact record
// per entry stays for the central directory. The result is an ordinary zip archive as
// libzip wrote it: version made by 6.3 on Unix, deflate, UTF-8 names marked as such,
// zip64 fields where sizes or offsets need them.

namespace {

// Record signatures of the zip format, written with Put32 so they appear little-endian in the
// file.
constexpr quint32 kLocalHeaderSig = 0x04034b50;
constexpr quint32 kCentralHeaderSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kZip64EndSig = 0x06064b50;
constexpr quint32 kZip64LocatorSig = 0x07064b50;
// A 32-bit size, offset or count field holding this value means the real one is in a zip64 record;
// values at or above it are always moved there.
constexpr quint64 kMax32 = 0xFFFFFFFFu;
constexpr quint16 kMadeBy = (3 << 8) | 63; // Unix, 6.3
// A file that may grow past 4 GB while it is packed gets the zip64 sizes in its local
// header from the start (deflate adds at most a few bytes per 16 KB).
constexpr qint64 kZip64From = 0xF0000000;
// Files up to this size are read and packed whole (ahead, on worker threads); larger ones
// stream into the archive as they are read.
constexpr qint64 kPackedInMemory = 1 << 20;
// Size of each read from a source file, and so of the Deflater input buffer.
constexpr qint64 kReadChunk = 128 * 1024;
// Pending output goes to the file once it reaches this size; whole packed files at least this
// large skip the pending buffer.
constexpr qsizetype kOutputChunk = 512 * 1024;

// Little-endian, as every zip field: Put16(b, 0x1234) appends 0x34 then 0x12; bits above 16 are
// dropped.
void Put16(QByteArray& b, quint32 v)
{
    const char c[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    b.append(c, 2);
}

void Put32(QByteArray& b, quint32 v)
{
    const char c[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    b.append(c, 4);
}

void Put64(QByteArray& b, quint64 v)
{
    // The low 32 bits come first, matching the little-endian order of the smaller writers.
    Put32(b, quint32(v & kMax32));
    Put32(b, quint32(v >> 32));
}

// MS-DOS date (high word) and time (low word) of a moment in local time, within the
// years the format has (1980 to 2107).
quint32 DosDateTime(qint64 secsSinceEpoch)
{
    // The date word holds years since 1980 in bits 9 to 15, the month in 5 to 8 and the day in 0
    // to 4; here year offset 0, month 1, day 1, with a zero time word.
    constexpr quint32 kEarliest = (0 << 9 | 1 << 5 | 1) << 16;                     // 1980-01-01 00:00
    // The seconds field counts two-second steps, so its highest value 29 stands for 58 seconds;
    // 127 is the largest year offset seven bits hold.
    constexpr quint32 kLatest = (127u << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29); // 2107-12-31 23:59:58
    const time_t t = static_cast<time_t>(secsSinceEpoch);
    struct tm tm = {};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0)
        return kEarliest;
#else
    if (!localtime_r(&t, &tm))
        return kEarliest;
#endif
    // tm_year counts from 1900, so values below 80 lie before 1980 and clamp to the earliest time,
    // as a failed conversion does.
    if (tm.tm_year < 80)
        return kEarliest;
    if (tm.tm_year > 80 + 127)
        return kLatest;
    const quint32 date = quint32(tm.tm_year - 80) << 9 | quint32(tm.tm_mon + 1) << 5 | quint32(tm.tm_mday);
    // Odd seconds round down: 59 seconds are stored as 29 and read back as 58.
    const quint32 time = quint32(tm.tm_hour) << 11 | quint32(tm.tm_min) << 5 | quint32(tm.tm_sec / 2);
    return date << 16 | time;
}

bool IsAscii(const QByteArray& name)
{
    for (const char c : name) {
        // Any byte from 0x80 up marks the name as non-ASCII; Flags then sets the UTF-8 name bit
        // for it.
        if (static_cast<uchar>(c) >= 0x80)
            return false;
    }
    return true;
}

// A file being read for the archive.
class SourceFile
{
public:
    // Closing in the destructor releases the file on every early return of the readers.
    ~SourceFile() { close(); }

    bool open(const QString& path, QString* why)
    {
#ifdef _WIN32
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            *why = m_file.errorString();
            return false;
        }
#else
        const QByteArray name = QFile::encodeName(path);
        do {
            // O_CLOEXEC keeps the descriptor out of child processes; the open is retried while a
            // signal interrupts it.
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) {
            *why = qt_error_string(errno);
            return false;
        }
#endif
        return true;
    }

    // Bytes read, 0 at the end, -1 on failure.
    qint64 read(char* data, qint64 max, QString* why)
    {
#ifdef _WIN32
        const qint64 n = m_file.read(data, max);
        if (n < 0)
            *why = m_file.errorString();
        return n;
#else
        ssize_t n;
        do {
            // A read interrupted by a signal is retried; a short count does not by itself mean the
            // end of the file.
            n = ::read(m_fd, data, static_cast<size_t>(max));
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            *why = qt_error_string(errno);
        return n;
#endif
    }

    void close()
    {
#ifdef _WIN32
        m_file.close();
#else
        // The descriptor is reset to -1, so a second close, such as the destructor's after an
        // explicit one, does nothing.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#endif
    }

private:
#ifdef _WIN32
    QFile m_file;
#else
    int m_fd = -1;
#endif
};

// Deflate of one entry at a time, with its buffers kept from entry to entry.
struct Deflater
{
    z_stream zs = {};
    // addFile only accepts levels 1 to 9, so 0 can mark that no stream exists and that deflateEnd
    // must not be called.
    int level = 0; // the level zs was made for, 0: none
    std::vector<char> input;
    QByteArray scratch; // a whole file's packed data before it gets a buffer of its size

    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        if (level)
            deflateEnd(&zs);
    }

    bool start(int entryLevel)
    {
        // The input buffer is allocated on first use and kept for every later entry.
        if (input.empty())
            input.resize(kReadChunk);
        // The same level reuses the stream through deflateReset; a different one ends the old
        // stream and initialises a new one.
        if (level == entryLevel)
            return deflateReset(&zs) == Z_OK;
        if (level)
            deflateEnd(&zs);
        level = 0;
        zs = {};
        // Negative window bits give raw deflate data without the zlib header and checksum, the
        // form zip stores; on failure level stays 0, so the destructor skips deflateEnd.
        if (deflateInit2(&zs, entryLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        level = entryLevel;
        return true;
    }

    // Packs what zs holds (and, with finish, ends the stream) onto target.
    bool pack(QByteArray& target, bool finish)
    {
        int rc;
        do {
            // Each round grows target by deflateBound of the pending input plus 64 bytes, at least
            // 64 KB, so a finishing call usually ends in one round; target is then cut back to
            // what deflate produced.
            const qsizetype room = std::max<qsizetype>(qsizetype(deflateBound(&zs, zs.avail_in)) + 64, 64 * 1024);
            const qsizetype at = target.size();
            target.resize(at + room);
            zs.next_out = reinterpret_cast<Bytef*>(target.data() + at);
            zs.avail_out = static_cast<uInt>(room);
            rc = deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH);
            target.resize(at + room - qsizetype(zs.avail_out));
            if (rc == Z_STREAM_ERROR)
                return false;
        } while (zs.avail_out == 0 || (finish && rc != Z_STREAM_END));
        return true;
    }
};

// One file's data read, checked and packed.
struct PackedFile
{
    // Pending: not packed yet; Done: packed, or a folder with nothing to pack; Failed: open, read
    // or deflate failed, why says which; Large: left for the writer to stream.
    enum State { Pending, Done, Failed, Large };
    // Index -1 marks an empty PackAhead slot, since no entry has that index.
    qsizetype index = -1; // the entry it belongs to
    State state = Pending;
    // Chooses between the "Can't open file" and "Read error" messages in readFailed.
    bool openFailed = false;
    QString why;
    QByteArray packed;
    quint32 crc = 0;
    quint64 size = 0;
};

// Reads a file and packs it whole into out.packed; Large (and nothing packed) when it
// turns out bigger than limit.
void PackWhole(Deflater& z, const QString& path, qint64 expectedSize, int level, qint64 limit, PackedFile& out)
{
    SourceFile src;
    if (!src.open(path, &out.why)) {
        out.state = PackedFile::Failed;
        out.openFailed = true;
        return;
    }
    if (!z.start(level)) {
        out.state = PackedFile::Failed;
        out.why = QStringLiteral("Compression error");
        return;
    }
    // The scratch buffer is reused from file to file; only its contents are cleared, so its
    // capacity stays.
    z.scratch.resize(0);
    quint32 crc = static_cast<quint32>(crc32_z(0, nullptr, 0));
    quint64 size = 0;
    for (bool end = false; !end;) {
        // One byte more than the file should still hold: a short read at the expected
        // size is its end, without a second read to see it.
        const qint64 expected = std::max<qint64>(expectedSize - qint64(size), 0);
        // Example: expectedSize 1000 with nothing read yet asks for 1001 bytes; a read of 1000 is
        // short and reaches the expected size, so it ends the loop, while a file that grew returns
        // all 1001 and the loop goes on.
        const qint64 ask = std::min<qint64>(kReadChunk, expected + 1);
        const qint64 n = src.read(z.input.data(), ask, &out.why);
        if (n < 0) {
            out.state = PackedFile::Failed;
            return;
        }
        // A read of 0 also ends the loop, so a file shorter than expected is packed as it now is.
        end = n == 0 || (n < ask && qint64(size) + n >= expectedSize);
        crc = static_cast<quint32>(crc32_z(crc, reinterpret_cast<const Bytef*>(z.input.data()), size_t(n)));
        size += quint64(n);
        // Workers pass four times kPackedInMemory as limit, so a small file that grew beyond that
        // is dropped here and streamed by the writer instead.
        if (qint64(size) > limit) {
            out.state = PackedFile::Large;
            out.packed.clear();
            return;
        }
        z.zs.next_in = reinterpret_cast<Bytef*>(z.input.data());
        z.zs.avail_in = static_cast<uInt>(n);
        if (!z.pack(z.scratch, end)) {
            out.state = PackedFile::Failed;
            out.why = QStringLiteral("Compression error");
            return;
        }
    }
    // Copying out of scratch leaves the large buffer with the Deflater and gives the result
    // storage of exactly the packed size.
    out.packed = QByteArray(z.scratch.constData(), z.scratch.size());
    out.crc = crc;
    out.size = size;
    out.state = PackedFile::Done;
}

} // namespace

struct ZipWriter::Private
{
    // One entry: what to write, then where and what was written.
    struct Entry
    {
        // Set by addFile and empty for folders; writeEntries clears every one once all entries are
        // written.
        QString source; // released once written
        // A size below 0 means unknown: PackAhead then leaves the file to writeStreamed, which
        // takes size and time from the file itself.
        ZipSourceStat stat;
        // Offset, sizes and CRC are filled in when the entry is written and used again for its
        // central header.
        quint64 offset = 0;
        quint64 packedSize = 0;
        quint64 size = 0;
        // A 32-bit offset, which is why addEntry keeps all names together under 4 GB.
        quint32 nameAt = 0; // the name (UTF-8, folders with the trailing "/") in names
        quint16 nameLength = 0;
        quint8 level = 9;
        bool isDir = false;
        // Set when the local header carries a zip64 extra field with both sizes; the central
        // header then also declares version 45.
        bool zip64Local = false;
        bool asciiName = true;
        quint32 dosTime = 0;
        quint32 crc = 0;
    };

    std::unique_ptr<QSaveFile> file;
    QString path;
    QString error;
    QString failedFile;
    QString failedReason; // why failedFile could not be read
    qint64 written = 0;   // entries written so far during close()
    // Called with the number of entries written, after each entry and repeatedly with the same
    // count while a large file streams.
    std::function<void(qint64)> progress;
    QByteArray comment;
    bool hasComment = false;
    std::vector<Entry> entries;
    QByteArray names; // every entry's name, one after the other

    QByteArrayView nameOf(const Entry& e) const { return QByteArrayView(names.constData() + e.nameAt, e.nameLength); }

    bool addEntry(Entry e, const QByteArray& name)
    {
        // Names longer than 65535 bytes do not fit the 16-bit length fields; duplicate names are
        // not rejected.
        if (name.size() > 0xFFFF || names.size() + name.size() > qsizetype(kMax32)) {
            error = QStringLiteral("Invalid argument");
            return false;
        }
        e.nameAt = quint32(names.size());
        e.nameLength = quint16(name.size());
        e.asciiName = IsAscii(name);
        names += name;
        entries.push_back(std::move(e));
        return true;
    }

    // While close() writes:
    QByteArray out;     // archive bytes not yet handed to the file
    quint64 outPos = 0; // archive offset of out's first byte

    void sourceFailed(const QString& p, const QString& reason)
    {
        failedFile = p;
        failedReason = reason;
    }

    // Archive offset at which the next appended byte will land.
    quint64 position() const { return outPos + quint64(out.size()); }

    // Writes all of bytes (a write may take only part: the next one then says why not).
    bool writeFully(QByteArrayView bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            // An unbuffered write may take only part of the bytes; the loop writes the rest, and a
            // count of 0 or less stops with the file's error.
            const qint64 n = file->write(bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                error = file->errorString();
                return false;
            }
            done += qsizetype(n);
        }
        return true;
    }

    bool flushOut()
    {
        if (out.isEmpty())
            return true;
        if (!writeFully(out))
            return false;
        // outPos moves past the written bytes, so position() is unchanged by the flush.
        outPos += quint64(out.size());
        out.clear();
        return true;
    }

    // Writes only once at least kOutputChunk bytes are pending, so small headers and files reach
    // the file in large writes.
    bool flushIfFull() { return out.size() < kOutputChunk || flushOut(); }

    static quint16 Flags(const Entry& e)
    {
        // Bits 1 and 2 tell how hard deflate worked: levels 8 and 9 set 0x0002, level 2 sets
        // 0x0004, level 1 sets 0x0006, levels 3 to 7 and folders neither; 0x0800 marks a UTF-8
        // name.
        const quint16 speed = e.isDir ? 0 : e.level >= 8 ? 0x0002 : e.level == 2 ? 0x0004 : e.level == 1 ? 0x0006 : 0;
        return speed | (e.asciiName ? 0 : 0x0800);
    }

    void appendLocalHeader(const Entry& e)
    {
        Put32(out, kLocalHeaderSig);
        // Version needed: 45 with zip64 fields, 10 for a folder, 20 for deflated data.
        Put16(out, e.zip64Local ? 45 : e.isDir ? 10 : 20);
        Put16(out, Flags(e));
        // Method 0, stored, for folders, which have no data; 8, deflate, for files.
        Put16(out, e.isDir ? 0 : 8);
        Put32(out, e.dosTime);
        Put32(out, e.crc);
        // With zip64Local both 32-bit sizes hold 0xFFFFFFFF and the real ones follow in the extra
        // field.
        Put32(out, e.zip64Local ? kMax32 : quint32(e.packedSize));
        Put32(out, e.zip64Local ? kMax32 : quint32(e.size));
        Put16(out, e.nameLength);
        // 20 bytes of extra field: its 4-byte id and length, then the two 8-byte sizes,
        // uncompressed first.
        Put16(out, e.zip64Local ? 20 : 0);
        out += nameOf(e);
        if (e.zip64Local) {
            Put16(out, 0x0001);
            Put16(out, 16);
            Put64(out, e.size);
            Put64(out, e.packedSize);
        }
    }

    bool readFailed(const Entry& e, const PackedFile& p)
    {
        // Keeps the path and the system's reason for failedFile() and failureReason(); always
        // returns false, so callers can return its result.
        sourceFailed(e.source, p.why);
        error = (p.openFailed ? QStringLiteral("Can't open file (%1)") : QStringLiteral("Read error (%1)")).arg(e.source);
        return false;
    }

    // A file packed whole: header and data.
    bool writePacked(Entry& e, const PackedFile& p)
    {
        e.dosTime = DosDateTime(e.stat.modified);
        e.offset = position();
        e.crc = p.crc;
        e.size = p.size;
        e.packedSize = quint64(p.packed.size());
        // The header is written once and complete, so zip64 is chosen here from the size already
        // known.
        e.zip64Local = e.size >= kMax32;
        appendLocalHeader(e);
        // Packed data of at least kOutputChunk bytes skips the copy into out: what is pending goes
        // first so the order holds, then the data goes straight to the file and outPos moves past
        // it.
        if (p.packed.size() >= kOutputChunk) {
            if (!flushOut())
                return false;
            if (!writeFully(p.packed))
                return false;
            outPos += quint64(p.packed.size());
            return true;
        }
        out += p.packed;
        return flushIfFull();
    }

    // A large file: packed as it is read, straight into the archive; its header is
    // completed afterwards.
    bool writeStreamed(Entry& e, Deflater& z)
    {
        PackedFile p;
        // Without a known size the file is looked at now: a missing path or a folder fails as a
        // failed open does, otherwise its size and modification time fill the stat.
        if (e.stat.size < 0) {
            const QFileInfo fi(e.source);
            if (!fi.exists() || fi.isDir()) {
                p.why = fi.exists() ? QStringLiteral("Is a folder") : QStringLiteral("No such file or directory");
                p.openFailed = true;
                return readFailed(e, p);
            }
            e.stat.size = fi.size();
            e.stat.modified = fi.lastModified().toSecsSinceEpoch();
        }
        SourceFile src;
        if (!src.open(e.source, &p.why)) {
            p.openFailed = true;
            return readFailed(e, p);
        }
        if (!z.start(e.level)) {
            error = QStringLiteral("Compression error");
            return false;
        }
        e.dosTime = DosDateTime(e.stat.modified);
        e.offset = position();
        // The header cannot grow afterwards, so a file already near 4 GB gets the zip64 extra
        // field now; CRC and sizes go out as zeros and are patched below.
        e.zip64Local = e.stat.size >= kZip64From;
        e.crc = 0;
        e.size = e.packedSize = 0;
        appendLocalHeader(e);
        quint32 crc = static_cast<quint32>(crc32_z(0, nullptr, 0));
        quint64 size = 0;
        const quint64 dataAt = position();
        for (bool end = false; !end;) {
            // Reading goes on until a read returns 0, not just up to the stat size, so a file that
            // grew is packed whole.
            const qint64 n = src.read(z.input.data(), kReadChunk, &p.why);
            if (n < 0)
                return readFailed(e, p);
            end = n == 0;
            crc = static_cast<quint32>(crc32_z(crc, reinterpret_cast<const Bytef*>(z.input.data()), size_t(n)));
            size += quint64(n);
            z.zs.next_in = reinterpret_cast<Bytef*>(z.input.data());
            z.zs.avail_in = static_cast<uInt>(n);
            if (!z.pack(out, end)) {
                error = QStringLiteral("Compression error");
                return false;
            }
            // Pending output is flushed every 512 KB, so memory stays bounded for any file size.
            if (!flushIfFull())
                return false;
            // Progress is reported with the unchanged entry count, so the caller hears from the
            // writer during a long file.
            if (progress)
                progress(written);
        }
        e.crc = crc;
        e.size = size;
        e.packedSize = position() - dataAt;
        // A header written without zip64 fields cannot describe 4 GB or more, so the entry fails.
        if (!e.zip64Local && (e.size >= kMax32 || e.packedSize >= kMax32)) {
            p.why = QStringLiteral("The file grew past 4 GB while it was read");
            return readFailed(e, p);
        }
        // The header's CRC and sizes, now that they are known.
        if (!flushOut())
            return false;
        // After the flush the file's position equals outPos; the patch seeks back into the header
        // and then returns to outPos.
        QByteArray fix;
        Put32(fix, e.crc);
        Put32(fix, e.zip64Local ? kMax32 : quint32(e.packedSize));
        Put32(fix, e.zip64Local ? kMax32 : quint32(e.size));
        // Offset 14 of the local header is its CRC, followed by the packed and the uncompressed
        // size, 12 bytes in all.
        bool ok = file->seek(qint64(e.offset) + 14) && writeFully(fix);
        if (ok && e.zip64Local) {
            QByteArray sizes;
            Put64(sizes, e.size);
            Put64(sizes, e.packedSize);
            // The zip64 extra field starts after the 30-byte header and the name; 4 more bytes
            // skip its id and length.
            ok = file->seek(qint64(e.offset) + 30 + e.nameLength + 4) && writeFully(sizes);
        }
        // Returning to the end of the written data makes later output append instead of
        // overwriting the header.
        ok = ok && file->seek(qint64(outPos));
        if (!ok && error.isEmpty())
            error = file->errorString();
        return ok;
    }

    void appendCentralHeader(const Entry& e)
    {
        // Only values that overflow 32 bits go into the extra field, in the order size, packed
        // size, offset, the order ReadZip64Extra reads them in.
        const bool bigSize = e.size >= kMax32, bigPacked = e.packedSize >= kMax32, bigOffset = e.offset >= kMax32;
        QByteArray extra;
        if (bigSize)
            Put64(extra, e.size);
        if (bigPacked)
            Put64(extra, e.packedSize);
        if (bigOffset)
            Put64(extra, e.offset);
        // A local header with zip64 fields makes the central one declare version 45 even when
        // every value fits.
        const bool zip64 = e.zip64Local || !extra.isEmpty();
        Put32(out, kCentralHeaderSig);
        Put16(out, kMadeBy);
        Put16(out, zip64 ? 45 : 20);
        Put16(out, Flags(e));
        Put16(out, e.isDir ? 0 : 8);
        Put32(out, e.dosTime);
        Put32(out, e.crc);
        Put32(out, bigPacked ? kMax32 : quint32(e.packedSize));
        Put32(out, bigSize ? kMax32 : quint32(e.size));
        Put16(out, e.nameLength);
        // The extra length includes the 4 bytes of the record's id and length.
        Put16(out, extra.isEmpty() ? 0 : quint32(extra.size() + 4));
        Put16(out, 0); // comment
        Put16(out, 0); // disk
        Put16(out, 0); // internal attributes
        // Unix permissions in the high 16 bits of the external attributes: octal 040777 for
        // folders, 0100666 for files.
        Put32(out, (e.isDir ? 0040777u : 0100666u) << 16);
        Put32(out, bigOffset ? kMax32 : quint32(e.offset));
        out += nameOf(e);
        if (!extra.isEmpty()) {
            Put16(out, 0x0001);
            Put16(out, quint32(extra.size()));
            out += extra;
        }
    }

    bool writeEntries();
    bool writeDirectory();
};

namespace {

// Small files are read and packed on worker threads, a few entries ahead of the one
// being written; the writer takes them in order. Large ones are left to the writer.
class PackAhead
{
public:
    PackAhead(const std::vector<ZipWriter::Private::Entry>& entries) : m_entries(entries), m_slots(kSlots)
    {
        // Between 1 and 4 workers, started here, so packing begins as soon as the writer creates
        // this object.
        const int workers = std::clamp(QThread::idealThreadCount(), 1, 4);
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }

    ~PackAhead()
    {
        {
            // Stop is set under the lock so no worker testing mayGo misses it; a worker in the
            // middle of a batch finishes it first.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    // The entry's packed data (waits for it); the entry after it may be packed then.
    PackedFile take(qsizetype index)
    {
        std::unique_lock lock(m_mutex);
        // The slot is the index modulo 64; the wait ends once a worker has stored this very entry
        // there.
        PackedFile& slot = m_slots[size_t(index) % kSlots];
        if (!(slot.index == index && slot.state != PackedFile::Pending)) {
            m_writerWaits = true;
            m_ready.wait(lock, [&] { return slot.index == index && slot.state != PackedFile::Pending; });
            m_writerWaits = false;
        }
        PackedFile p = std::move(slot);
        slot = PackedFile();
        // Advancing m_taken and lowering m_inFlight widens the window; idle workers are woken only
        // when some wait for it.
        m_taken = index + 1;
        m_inFlight -= Cost(m_entries[size_t(index)]);
        const bool wake = m_idleWorkers > 0;
        lock.unlock();
        if (wake)
            m_room.notify_all();
        return p;
    }

private:
    // Workers stay fewer than 64 entries ahead of the writer, so every untaken entry has a slot of
    // its own.
    static constexpr size_t kSlots = 64;
    static constexpr qint64 kMaxInFlight = 8 << 20; // bytes of files read ahead
    static constexpr qint64 kSmall = kPackedInMemory;
    // A worker claims up to 16 entries, or 256 KB of small files, at a time.
    static constexpr qsizetype kBatch = 16;
    static constexpr qint64 kBatchBytes = 256 * 1024;

    // Folders, files of unknown size and files over 1 MB are not packed by workers and cost
    // nothing in the byte budget.
    static bool IsSmall(const ZipWriter::Private::Entry& e) { return !e.isDir && e.stat.size >= 0 && e.stat.size <= kSmall; }
    static qint64 Cost(const ZipWriter::Private::Entry& e) { return IsSmall(e) ? e.stat.size : 0; }

    void work()
    {
        Deflater z;
        std::vector<PackedFile> batch;
        for (;;) {
            qsizetype first, last; // a few entries at a time: fewer hand-overs
            {
                std::unique_lock lock(m_mutex);
                // A worker may claim the next entry while it lies within 64 of the writer and
                // within the 8 MB budget; the entry the writer takes next is allowed even over
                // budget. Stop or the end of the list also ends the wait, for the return below.
                const auto mayGo = [&] {
                    if (m_stop || m_next >= qsizetype(m_entries.size()))
                        return true;
                    const qint64 cost = Cost(m_entries[size_t(m_next)]);
                    return m_next < m_taken + qsizetype(kSlots) && (m_next == m_taken || m_inFlight + cost <= kMaxInFlight);
                };
                if (!mayGo()) {
                    ++m_idleWorkers;
                    m_room.wait(lock, mayGo);
                    --m_idleWorkers;
                }
                if (m_stop || m_next >= qsizetype(m_entries.size()))
                    return;
                // At least one entry is claimed; more are added while the batch stays under 16
                // entries and 256 KB and inside window and budget, each cost counted when claimed.
                first = last = m_next;
                qint64 batchCost = 0;
                do {
                    const qint64 cost = Cost(m_entries[size_t(last)]);
                    m_inFlight += cost;
                    batchCost += cost;
                    ++last;
                } while (last < qsizetype(m_entries.size()) && last - first < kBatch && batchCost < kBatchBytes
                         && last < m_taken + qsizetype(kSlots)
                         && m_inFlight + Cost(m_entries[size_t(last)]) <= kMaxInFlight);
                m_next = last;
            }
            batch.clear();
            // Packing runs outside the lock; folders become Done and large or unsized files Large
            // without touching the file.
            for (qsizetype i = first; i < last; ++i) {
                const ZipWriter::Private::Entry& e = m_entries[size_t(i)];
                PackedFile& p = batch.emplace_back();
                if (e.isDir)
                    p.state = PackedFile::Done;
                else if (!IsSmall(e))
                    p.state = PackedFile::Large;
                else
                    PackWhole(z, e.source, e.stat.size, e.level, 4 * kSmall, p);
                p.index = i;
            }
            bool wake;
            {
                // Results go into their slots together under the lock, and the writer is woken
                // only if it is waiting.
                std::lock_guard lock(m_mutex);
                for (PackedFile& p : batch)
                    m_slots[size_t(p.index) % kSlots] = std::move(p);
                wake = m_writerWaits;
            }
            if (wake)
                m_ready.notify_one();
        }
    }

    const std::vector<ZipWriter::Private::Entry>& m_entries;
    std::vector<PackedFile> m_slots;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_ready; // the writer waits here for its next entry
    std::condition_variable m_room;  // workers wait here for room ahead of the writer
    bool m_writerWaits = false;
    int m_idleWorkers = 0;
    qsizetype m_next = 0;  // the next entry to pack
    qsizetype m_taken = 0; // entries the writer has taken
    qint64 m_inFlight = 0;
    bool m_stop = false;
};

} // namespace

bool ZipWriter::Private::writeEntries()
{
    // Room for a full chunk plus some headers, so appends before a flush seldom reallocate.
    out.reserve(kOutputChunk + 64 * 1024);
    // Folders carry the time of writing, as they have no source file.
    const quint32 now = DosDateTime(QDateTime::currentSecsSinceEpoch());
    // The writer's own Deflater for streamed files; each worker has another.
    Deflater large;
    // Workers start here and are joined when this function returns, early failure returns
    // included.
    PackAhead ahead(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        // Every entry is taken, folders and large files too, so the workers' window moves on.
        const PackedFile p = ahead.take(qsizetype(i));
        if (e.isDir) {
            e.dosTime = now;
            e.offset = position();
            e.crc = 0;
            appendLocalHeader(e);
            if (!flushIfFull())
                return false;
        } else if (p.state == PackedFile::Failed) {
            return readFailed(e, p);
        } else if (p.state == PackedFile::Large ? !writeStreamed(e, large) : !writePacked(e, p)) {
            return false;
        }
        written = qint64(i) + 1;
        if (progress)
            progress(written);
    }
    // Source paths are released only after the last entry, since the workers read the entries
    // until then.
    for (Entry& e : entries)
        e.source = QString();
    return true;
}

bool ZipWriter::Private::writeDirectory()
{
    const quint64 directoryAt = position();
    for (const Entry& e : entries) {
        appendCentralHeader(e);
        if (!flushIfFull())
            return false;
    }
    const quint64 directorySize = position() - directoryAt;
    const quint64 count = entries.size();
    // Zip64 end records are added when the count needs more than 16 bits or the directory's offset
    // or size more than 32; a count of 0xFFFF already counts, since 0xFFFF marks a zip64 value in
    // the 16-bit fields.
    if (count >= 0xFFFF || directoryAt >= kMax32 || directorySize >= kMax32) {
        const quint64 zip64End = position();
        Put32(out, kZip64EndSig);
        // Record size counted after this field: 56 bytes minus the 12 of signature and size.
        Put64(out, 44);
        Put16(out, kMadeBy);
        Put16(out, 45);
        // This disk and the directory's disk are both 0; the archive is a single file.
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, count);
        Put64(out, count);
        Put64(out, directorySize);
        Put64(out, directoryAt);
        Put32(out, kZip64LocatorSig);
        Put32(out, 0);
        // The locator holds the zip64 end record's offset and a total of one disk.
        Put64(out, zip64End);
        Put32(out, 1);
    }
    // The comment's length field has 16 bits, so at most 65535 bytes of it are written.
    const QByteArray c = hasComment ? comment.left(0xFFFF) : QByteArray();
    Put32(out, kEndSig);
    Put16(out, 0);
    Put16(out, 0);
    // Example: 70000 entries write 0xFFFF here and the true count in the zip64 end record.
    Put16(out, count >= 0xFFFF ? 0xFFFF : quint32(count));
    Put16(out, count >= 0xFFFF ? 0xFFFF : quint32(count));
    Put32(out, directorySize >= kMax32 ? kMax32 : quint32(directorySize));
    Put32(out, directoryAt >= kMax32 ? kMax32 : quint32(directoryAt));
    Put16(out, quint32(c.size()));
    out += c;
    return flushOut();
}

ZipWriter::ZipWriter() : d(std::make_unique<Private>()) {}

ZipWriter::~ZipWriter()
{
    // An archive still open is cancelled, so the file at its path is left as it was.
    discard();
}

bool ZipWriter::create(const QString& path)
{
    discard();
    d->path = path;
    d->error.clear();
    d->failedFile.clear();
    d->failedReason.clear();
    d->written = 0;
    d->hasComment = false;
    d->entries.clear();
    d->names.clear();
    d->file = std::make_unique<QSaveFile>(path);
    // Without the fallback, opening fails when no temporary file can be made beside the target,
    // rather than writing into the target directly.
    d->file->setDirectWriteFallback(false);
    if (!d->file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        d->error = d->file->errorString();
        d->file.reset();
        return false;
    }
    return true;
}

bool ZipWriter::addDirectory(const QString& name)
{
    // Without create() nothing is queued, and no error text is set.
    if (!d->file)
        return false;
    Private::Entry e;
    e.isDir = true;
    // Folder names get exactly one trailing slash; nothing is written until close().
    return d->addEntry(std::move(e), WithoutTrailingSlash(name).toUtf8() + '/');
}

bool ZipWriter::addFile(const QString& name, const QString& sourcePath, int level, const ZipSourceStat& known)
{
    if (!d->file)
        return false;
    if (name.isEmpty() || level < 1 || level > 9) {
        d->error = QStringLiteral("Invalid argument");
        return false;
    }
    Private::Entry e;
    e.source = sourcePath;
    // The caller's stat lets workers pack the file without a stat of their own; an unknown size
    // leaves it to the writer.
    e.stat = known;
    e.level = quint8(level);
    return d->addEntry(std::move(e), name.toUtf8());
}

void ZipWriter::reserve(qsizetype entries, qsizetype nameBytes)
{
    // Only capacity hints for the entry list and the name bytes.
    d->entries.reserve(size_t(entries));
    d->names.reserve(nameBytes);
}

void ZipWriter::setComment(const QString& comment)
{
    d->comment = comment.toUtf8();
    d->hasComment = true;
}

qint64 ZipWriter::entryCount() const
{
    // 0 when no archive is being built, also after close().
    return d->file ? qint64(d->entries.size()) : 0;
}

void ZipWriter::setProgressHandler(std::function<void(qint64)> handler)
{
    d->progress = std::move(handler);
}

bool ZipWriter::close()
{
    if (!d->file)
        return false;
    // All writing happens here: entries, then the directory, then the commit that puts the file in
    // place.
    d->written = 0;
    d->out.clear();
    d->outPos = 0;
    bool ok = d->writeEntries() && d->writeDirectory();
    if (ok && !d->file->commit()) {
        d->error = d->file->errorString();
        ok = false;
    }
    // The failing source file's path is appended unless the message already names it.
    if (!ok && !d->failedFile.isEmpty() && !d->error.contains(d->failedFile))
        d->error += QStringLiteral(" (%1)").arg(d->failedFile);
    // A failed archive is cancelled, so it never replaces an existing file.
    if (!ok)
        discard();
    d->file.reset();
    // Assigning empty containers frees their memory; the next archive needs a new create().
    d->entries = {};
    d->names = QByteArray();
    d->out = QByteArray();
    return ok;
}

void ZipWriter::discard()
{
    if (d->file) {
        d->file->cancelWriting();
        d->file.reset();
    }
    d->entries.clear();
}

QString ZipWriter::errorString() const
{
    return d->error;
}

QString ZipWriter::failedFile() const
{
    return d->failedFile;
}

QString ZipWriter::failureReason() const
{
    // The reason a source file could not be read when there is one, otherwise the general error.
    if (!d->failedFile.isEmpty() && !d->failedReason.isEmpty())
        return d->failedReason;
    return d->error;
}

namespace {
// Opens the archive at path through libzip's file source; nullptr and the reason on
// failure.
zip_t* OpenArchive(const QString& path, int flags, QString& errorText)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* za = nullptr;
    zip_source_t* src = ArchiveFileSource(path, &error);
    if (src)
        za = zip_open_from_source(src, flags, &error);
    // If libzip did not open the archive, the source is freed here.
    if (!za) {
        errorText = ErrorText(&error);
        if (src)
            zip_source_free(src);
    }
    zip_error_fini(&error);
    return za;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Reader

struct ZipReader::Private
{
    zip_t* za = nullptr;
    QString path;
    QString error;
    // Set by readEntry when writing to the output device failed, as opposed to a damaged archive.
    bool outputFailed = false;
    std::vector<char> buffer; // the read buffer of every entry, made at the first read
};

namespace {

// Writes everything, or fails with the device's error: a file on a full disk first takes
// what still fits and refuses only the next write.
bool WriteAll(QIODevice* out, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = out->write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

ZipReader::ZipReader() : d(std::make_unique<Private>()) {}

ZipReader::~ZipReader()
{
    close();
}

bool ZipReader::open(const QString& path)
{
    close();
    d->error.clear();
    // A missing path or a folder gets libzip's no-such-file message without asking libzip.
    if (!QFileInfo(path).isFile()) {
        d->error = ErrorText(ZIP_ER_NOENT);
        return false;
    }
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it.
    d->za = OpenArchive(path, ZIP_RDONLY | ZIP_CHECKCONS, d->error);
    d->path = d->za ? path : QString();
    return d->za != nullptr;
}

void ZipReader::close()
{
    if (d->za) {
        zip_discard(d->za); // read only: nothing to write
        d->za = nullptr;
    }
}

bool ZipReader::isOpen() const
{
    return d->za != nullptr;
}

qint64 ZipReader::entryCount() const
{
    return d->za ? zip_get_num_entries(d->za, 0) : 0;
}

ZipEntryInfo ZipReader::entry(qint64 index) const
{
    ZipEntryInfo info;
    // Without an open archive, or for an index libzip rejects, the default info comes back.
    if (!d->za)
        return info;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d->za, static_cast<zip_uint64_t>(index), 0, &st) < 0)
        return info;
    if (st.valid & ZIP_STAT_NAME)
        info.name = QString::fromUtf8(st.name);
    // Folders are recognised only by a trailing slash in the name.
    info.isDir = info.name.endsWith(QLatin1Char('/'));
    if (st.valid & ZIP_STAT_SIZE)
        info.size = static_cast<qint64>(st.size);
    if (st.valid & ZIP_STAT_COMP_SIZE)
        info.compressedSize = static_cast<qint64>(st.comp_size);
    if (st.valid & ZIP_STAT_CRC)
        info.crc = st.crc;
    if (st.valid & ZIP_STAT_MTIME)
        info.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime), Qt::UTC);
    return info;
}

QList<ZipEntryInfo> ZipReader::entries() const
{
    QList<ZipEntryInfo> list;
    const qint64 n = entryCount();
    list.reserve(n);
    for (qint64 i = 0; i < n; ++i)
        list << entry(i);
    return list;
}

QString ZipReader::comment() const
{
    if (!d->za)
        return {};
    int len = 0;
    const char* c = zip_get_archive_comment(d->za, &len, 0);
    return c ? QString::fromUtf8(c, len) : QString();
}

bool ZipReader::readEntry(qint64 index, QIODevice* out)
{
    // Reset on every call, so outputFailed() describes only the last one.
    d->outputFailed = false;
    if (!d->za)
        return false;
    // The declared size is read first, to bound the data below.
    const ZipEntryInfo info = entry(index);
    zip_file_t* f = zip_fopen_index(d->za, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
        d->error = ErrorText(zip_get_error(d->za)) + QStringLiteral(" (%1)").arg(info.name);
        return false;
    }
    std::vector<char>& buf = d->buffer;
    // One 256 KB buffer, made on the first call, serves every later entry.
    if (buf.empty())
        buf.resize(256 * 1024);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
        if (n < 0) {
            d->error = ErrorText(zip_file_get_error(f)) + QStringLiteral(" (%1)").arg(info.name);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (total + n > info.size) {
            // More data than the entry declares: the archive is damaged (or built to
            // fill the disk); nothing beyond the declared size is written.
            d->error = ErrorText(ZIP_ER_INCONS) + QStringLiteral(" (%1)").arg(info.name);
            ok = false;
            break;
        }
        total += n;
        // out may be null: the entry is then only unpacked and counted.
        if (out && !WriteAll(out, buf.data(), n)) {
            d->error = out->errorString() + QStringLiteral(" (%1)").arg(info.name);
            d->outputFailed = true;
            ok = false;
            break;
        }
    }
    // The entry is closed on every path; its error counts only when nothing failed before.
    const int closeError = zip_fclose(f);
    if (ok && closeError != 0) {
        d->error = ErrorText(closeError) + QStringLiteral(" (%1)").arg(info.name);
        ok = false;
    }
    // Fewer bytes than declared is also reported as an inconsistent archive.
    if (ok && total != info.size) {
        d->error = ErrorText(ZIP_ER_INCONS) + QStringLiteral(" (%1)").arg(info.name);
        ok = false;
    }
    return ok;
}

QString ZipReader::errorString() const
{
    return d->error;
}

bool ZipReader::outputFailed() const
{
    return d->outputFailed;
}

// ---------------------------------------------------------------------------------------
// Check of a written archive

namespace {

// Little-endian readers matching Put16, Put32 and Put64.
quint16 Get16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
quint32 Get32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint64 Get64(const uchar* p) { return quint64(Get32(p)) | quint64(Get32(p + 4)) << 32; }

// The archive read from front to back through one buffer.
class SequentialFile
{
public:
    // A 512 KB buffer bounds the n peek() can give; a central header with the longest name, extra
    // field and comment still fits.
    explicit SequentialFile(QFile& file) : m_file(file), m_buffer(512 * 1024) {}

    quint64 position() const { return m_bufferAt + quint64(m_at); }

    // At least n (≤ the buffer) bytes from the position on; nullptr at the end of the file.
    const uchar* peek(qsizetype n)
    {
        // Refills only when fewer than n bytes are buffered; the pointer stays valid until the
        // next fill or seek.
        if (m_size - m_at < n && !fill(n))
            return nullptr;
        return reinterpret_cast<const uchar*>(m_buffer.data() + m_at);
    }
    // What is buffered from the position on (reads more when nothing is).
    qsizetype available()
    {
        if (m_size == m_at)
            fill(1);
        return m_size - m_at;
    }
    // Moves within the buffer without reading; callers skip only bytes they have peeked.
    void skip(qsizetype n) { m_at += n; }
    bool seek(quint64 pos)
    {
        // A target inside or just past the buffered bytes only moves the read position; any other
        // drops the buffer and seeks the file.
        if (pos >= m_bufferAt && pos <= m_bufferAt + quint64(m_size)) {
            m_at = qsizetype(pos - m_bufferAt);
            return true;
        }
        if (!m_file.seek(qint64(pos)))
            return false;
        m_bufferAt = pos;
        m_at = m_size = 0;
        return true;
    }

private:
    bool fill(qsizetype n)
    {
        // Unread bytes move to the front, then reads continue until n bytes are there; false at
        // end of file or on a read error.
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, size_t(m_size - m_at));
        m_bufferAt += quint64(m_at);
        m_size -= m_at;
        m_at = 0;
        while (m_size < n) {
            const qint64 got = m_file.read(m_buffer.data() + m_size, qint64(m_buffer.size()) - m_size);
            if (got <= 0)
                return false;
            m_size += qsizetype(got);
        }
        return true;
    }

    QFile& m_file;
    std::vector<char> m_buffer;
    quint64 m_bufferAt = 0; // file offset of the buffer's first byte
    qsizetype m_at = 0;     // position in the buffer
    qsizetype m_size = 0;   // bytes in the buffer
};

struct CheckedEntry
{
    quint64 offset = 0;
    quint64 packedSize = 0;
    quint64 size = 0;
    quint32 crc = 0;
    quint16 method = 0;
    // Only a hash of the name is kept per entry; local header names are compared by their hash.
    size_t nameHash = 0;
};

// The values of a zip64 extra field that stand for the ones at their limit.
bool ReadZip64Extra(const uchar* extra, quint32 length, quint64* size, quint64* packed, quint64* offset)
{
    for (quint32 at = 0; at + 4 <= length;) {
        const quint16 id = Get16(extra + at), n = Get16(extra + at + 2);
        // Each extra record is an id and a length followed by its data; a record running past the
        // field fails.
        if (at + 4 + n > length)
            return false;
        if (id == 0x0001) {
            const uchar* v = extra + at + 4;
            quint32 used = 0;
            // Only fields still at 0xFFFFFFFF take a value, 8 bytes each, in the order size,
            // packed size, offset; a null pointer is skipped. Example: size and offset at the
            // limit take bytes 0 to 7 and 8 to 15.
            for (quint64* field : {size, packed, offset}) {
                if (field && *field == kMax32) {
                    if (used + 8 > n)
                        return false;
                    *field = Get64(v + used);
                    used += 8;
                }
            }
            return true;
        }
        at += 4 + n;
    }
    // Without a zip64 record the values stay as they were.
    return true;
}

// Checks entries [from, to) of an archive: each local header as the directory says, each
// entry's data unpacked against its size and CRC. end: where the last one ends.
bool CheckEntries(const QString& path, const std::vector<CheckedEntry>& entries, size_t from, size_t to,
                  quint64* end, QString* why, const std::function<void()>& stillWorking = {})
{
    auto bad = [why](const QString& reason) {
        *why = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return bad(file.errorString());
    SequentialFile in(file);
    z_stream zs = {};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return bad(QStringLiteral("Decompression error"));
    struct Ender
    {
        z_stream* z;
        // Ends the inflate stream on every return.
        ~Ender() { inflateEnd(z); }
    } ender{&zs};
    std::vector<char> unpacked(128 * 1024);
    // Entries must lie in increasing order, each starting at or after the end of the previous
    // one's data.
    quint64 previousEnd = from < entries.size() ? entries[from].offset : 0;
    for (size_t i = from; i < to; ++i) {
        const CheckedEntry& e = entries[i];
        if (stillWorking && (i - from) % 64 == 0)
            stillWorking();
        if (e.offset < previousEnd || !in.seek(e.offset))
            return bad(ErrorText(ZIP_ER_INCONS));
        // The fixed part of a local header is 30 bytes: flags at 6, method at 8, CRC at 14, sizes
        // at 18 and 22, name and extra lengths at 26 and 28.
        const uchar* h = in.peek(30);
        if (!h || Get32(h) != kLocalHeaderSig)
            return bad(ErrorText(ZIP_ER_INCONS));
        const quint16 flags = Get16(h + 6);
        const quint32 nameLength = Get16(h + 26), extraLength = Get16(h + 28);
        quint64 size = Get32(h + 22), packed = Get32(h + 18);
        const quint32 crc = Get32(h + 14);
        // The whole header with name and extra field is peeked, so zip64 sizes can replace the
        // 32-bit ones.
        h = in.peek(30 + nameLength + extraLength);
        if (!h || !ReadZip64Extra(h + 30 + nameLength, extraLength, &size, &packed, nullptr))
            return bad(ErrorText(ZIP_ER_INCONS));
        const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char*>(h + 30), nameLength);
        const bool described = !(flags & 0x0008); // sizes in the header, not after the data
        // Method and name must match the directory; CRC and sizes only when the header states
        // them.
        if (Get16(h + 8) != e.method || qHash(name) != e.nameHash
            || (described && (crc != e.crc || size != e.size || packed != e.packedSize)))
            return bad(ErrorText(ZIP_ER_INCONS) + QStringLiteral(" (%1)").arg(QString::fromUtf8(name)));
        const QString entryName = QString::fromUtf8(name);
        in.skip(30 + nameLength + extraLength);

        // The data length comes from the directory, not the local header.
        quint64 left = e.packedSize;
        quint64 got = 0;
        quint32 sum = static_cast<quint32>(crc32_z(0, nullptr, 0));
        bool ok = true;
        if (e.method == 0) {
            while (ok && left > 0) {
                // Stored data is checksummed as it passes, at most what is buffered each round.
                const qsizetype n = qsizetype(std::min<quint64>(left, quint64(in.available())));
                const uchar* p = n > 0 ? in.peek(n) : nullptr;
                if (!p) {
                    ok = false;
                    break;
                }
                sum = static_cast<quint32>(crc32_z(sum, p, size_t(n)));
                got += quint64(n);
                left -= quint64(n);
                in.skip(n);
            }
        } else {
            inflateReset(&zs);
            int rc = Z_OK;
            while (ok && rc != Z_STREAM_END) {
                // With no packed bytes left inflate gets no input and may still hand out what it
                // holds; needing more, it fails, which catches data that ends too soon.
                const qsizetype n = qsizetype(std::min<quint64>(left, quint64(in.available())));
                const uchar* p = n > 0 ? in.peek(n) : nullptr;
                zs.next_in = const_cast<Bytef*>(p);
                zs.avail_in = static_cast<uInt>(n);
                do {
                    zs.next_out = reinterpret_cast<Bytef*>(unpacked.data());
                    zs.avail_out = static_cast<uInt>(unpacked.size());
                    rc = inflate(&zs, Z_NO_FLUSH);
                    if (rc != Z_OK && rc != Z_STREAM_END) {
                        ok = false; // bad data, or (no input left) data that ends too soon
                        break;
                    }
                    const size_t produced = unpacked.size() - zs.avail_out;
                    got += produced;
                    // Stops as soon as more than the declared size comes out.
                    if (got > e.size) {
                        ok = false;
                        break;
                    }
                    sum = static_cast<quint32>(crc32_z(sum, reinterpret_cast<const Bytef*>(unpacked.data()), produced));
                } while (rc != Z_STREAM_END && zs.avail_out == 0);
                const qsizetype used = n - qsizetype(zs.avail_in);
                in.skip(used);
                left -= quint64(used);
                // Large entries also report progress after each input chunk.
                if (stillWorking && used > 0 && e.size > (1 << 20))
                    stillWorking();
            }
            // The deflate stream must end exactly at the declared packed size; trailing bytes
            // fail.
            ok = ok && left == 0;
        }
        if (!ok || got != e.size || sum != e.crc) {
            // A CRC error is reported only when the data unpacked cleanly to the right size;
            // anything else is an inconsistency.
            const QString reason = ok && got == e.size ? ErrorText(ZIP_ER_CRC) : ErrorText(ZIP_ER_INCONS);
            return bad(reason + QStringLiteral(" (%1)").arg(entryName));
        }
        // The next entry must start no earlier than this, and end reports the last one's value.
        previousEnd = in.position();
    }
    *end = previousEnd;
    return true;
}

} // namespace

bool CheckWrittenArchive(const QString& path, qint64 expectedEntries,
                         const std::function<bool(qint64, const QString&)>& nameMatches, QString* why,
                         const std::function<void()>& stillWorking)
{
    auto bad = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return bad(file.errorString());
    const qint64 fileSize = file.size();
    // 22 bytes is the smallest end record, one with an empty comment.
    if (fileSize < 22)
        return bad(ErrorText(ZIP_ER_NOZIP));

    // The end record (with the comment after it) and, before it, the zip64 ones.
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 0xFFFF + 20 + 56);
    // The tail covers an end record with the longest comment plus the 20-byte zip64 locator and
    // 56-byte zip64 end record before it.
    if (!file.seek(fileSize - tailSize))
        return bad(file.errorString());
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return bad(file.errorString());
    const auto* t = reinterpret_cast<const uchar*>(tail.constData());
    qsizetype end = -1;
    // The search runs backwards and accepts a signature only when its comment length reaches
    // exactly the end of the file; a 10-byte comment puts the record 32 bytes before the end.
    for (qsizetype i = tail.size() - 22; i >= 0; --i) {
        if (Get32(t + i) == kEndSig && i + 22 + Get16(t + i + 20) == tail.size()) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return bad(ErrorText(ZIP_ER_NOZIP));
    // Entry count at 10, directory size at 12 and its offset at 16 of the end record.
    quint64 count = Get16(t + end + 10);
    quint64 directorySize = Get32(t + end + 12);
    quint64 directoryAt = Get32(t + end + 16);
    // Without zip64 records the directory must end where the end record starts.
    quint64 directoryEnd = quint64(fileSize - tailSize + end);
    // A zip64 locator sits directly before the end record; its offset 8 holds where the zip64 end
    // record starts.
    if (end >= 20 && Get32(t + end - 20) == kZip64LocatorSig) {
        const quint64 zip64End = Get64(t + end - 20 + 8);
        const qint64 at = qint64(zip64End) - (fileSize - tailSize);
        // The zip64 end record must lie inside the tail and end before the locator.
        if (zip64End > quint64(fileSize) || at < 0 || at + 56 > end - 20 || Get32(t + at) != kZip64EndSig)
            return bad(ErrorText(ZIP_ER_INCONS));
        // Count, size and offset come from offsets 32, 40 and 48 of the zip64 end record, which
        // then marks the directory's end.
        count = Get64(t + at + 32);
        directorySize = Get64(t + at + 40);
        directoryAt = Get64(t + at + 48);
        directoryEnd = zip64End;
    }
    // No gap may lie between the directory and the end records.
    if (directoryAt + directorySize != directoryEnd)
        return bad(ErrorText(ZIP_ER_INCONS));
    if (qint64(count) != expectedEntries)
        return bad(QStringLiteral("the archive does not hold the listed files"));

    // The central directory: a few values per entry, the names checked on the way.
    std::vector<CheckedEntry> entries;
    entries.reserve(size_t(count));
    {
        SequentialFile in(file);
        if (!in.seek(directoryAt))
            return bad(file.errorString());
        for (quint64 i = 0; i < count; ++i) {
            // A central header's fixed part is 46 bytes: method at 10, CRC at 16, sizes at 20 and
            // 24, name, extra and comment lengths at 28, 30 and 32, local header offset at 42.
            const uchar* h = in.peek(46);
            if (!h || Get32(h) != kCentralHeaderSig)
                return bad(ErrorText(ZIP_ER_INCONS));
            const quint32 nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
            CheckedEntry e;
            e.method = Get16(h + 10);
            e.crc = Get32(h + 16);
            e.packedSize = Get32(h + 20);
            e.size = Get32(h + 24);
            e.offset = Get32(h + 42);
            const qsizetype total = 46 + nameLength + extraLength + commentLength;
            h = in.peek(total);
            if (!h || !ReadZip64Extra(h + 46 + nameLength, extraLength, &e.size, &e.packedSize, &e.offset))
                return bad(ErrorText(ZIP_ER_INCONS));
            const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char*>(h + 46), nameLength);
            // The caller may check each name by its index; without a callback names are not
            // compared.
            if (nameMatches && !nameMatches(qint64(i), QString::fromUtf8(name)))
                return bad(QStringLiteral("the archive does not hold the listed files"));
            e.nameHash = qHash(name);
            // Only stored and deflated entries can be checked.
            if (e.method != 0 && e.method != 8)
                return bad(ErrorText(ZIP_ER_COMPNOTSUPP));
            in.skip(total);
            entries.push_back(e);
        }
        // The directory's headers must fill it exactly up to its end.
        if (in.position() != directoryEnd)
            return bad(ErrorText(ZIP_ER_INCONS));
    }
    // Each share opens its own handle, so this one is no longer needed.
    file.close();

    // The entries in two shares of about equal work, checked side by side.
    const size_t split = size_t(HalfOfTheWork(qsizetype(entries.size()), [&entries](qsizetype i) {
        // Each entry weighs its unpacked size plus 4096, so many small files still count as work.
        return qint64(entries[size_t(i)].size) + 4096;
    }));
    // A second thread is used only when the split leaves entries for it and more than one thread
    // can run.
    const bool shared = split < entries.size() && QThread::idealThreadCount() > 1;
    QString otherWhy;
    quint64 otherEnd = 0;
    bool otherOk = true;
    std::thread other;
    std::atomic<bool> otherDone{false};
    if (shared)
        other = std::thread([&] {
            // This share gets no stillWorking callback; only the calling thread invokes it.
            otherOk = CheckEntries(path, entries, split, entries.size(), &otherEnd, &otherWhy);
            otherDone = true;
        });
    quint64 firstEnd = 0;
    QString firstWhy;
    const bool firstOk =
        CheckEntries(path, entries, 0, shared ? split : entries.size(), &firstEnd, &firstWhy, stillWorking);
    // Once the first share is done, stillWorking is still called every 50 ms until the other
    // thread finishes.
    if (other.joinable()) {
        // (the window goes on answering while the other share ends)
        while (stillWorking && !otherDone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stillWorking();
        }
        other.join();
    }
    // The first share's failure is reported before the second's.
    if (!firstOk)
        return bad(firstWhy);
    if (!otherOk)
        return bad(otherWhy);
    // The first share must end no later than the second begins, and the last data must end before
    // the directory.
    if ((shared && firstEnd > entries[split].offset) || (shared ? otherEnd : firstEnd) > directoryAt)
        return bad(ErrorText(ZIP_ER_INCONS));
    return true;
}

} // namespace zorb
