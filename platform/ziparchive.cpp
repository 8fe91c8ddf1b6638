#include "platform/ziparchive.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <zip.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace zorb {

namespace {

// A libzip source over a file on disk: opened when libzip asks for its data.
zip_source_t* ArchiveFileSource(const QString& path, zip_error_t* error)
{
#ifdef _WIN32
    return zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, error);
#else
    return zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, error);
#endif
}

QString ErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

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
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Writer

struct ZipWriter::Private
{
    zip_t* za = nullptr;
    QString path;
    QString error;
    QString failedFile;
    QString failedReason; // why failedFile could not be read
    qint64 written = 0; // entries written so far during close()
    std::function<void(qint64)> progress;
    QByteArray comment;
    bool hasComment = false;

    void sourceFailed(const QString& path, const QString& reason)
    {
        failedFile = path;
        failedReason = reason;
    }

    void entryDone(qint64 index)
    {
        if (index + 1 > written)
            written = index + 1;
        if (progress)
            progress(written);
    }
};

namespace {

// The data of one file entry. libzip asks for it during zip_close(); when the source is
// closed, the entry (and the folder entries queued before it) have been written.
struct FileSource
{
    ZipWriter::Private* owner = nullptr;
    qint64 index = -1;
    QString path;
    std::unique_ptr<QFile> file; // only while libzip reads the data
    ZipSourceStat stat;
    zip_error_t error;
};

zip_int64_t FileSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* s = static_cast<FileSource*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->file = std::make_unique<QFile>(s->path);
        if (!s->file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            zip_error_set(&s->error, ZIP_ER_OPEN, EACCES);
            s->owner->sourceFailed(s->path, s->file->errorString());
            s->file.reset();
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = s->file ? s->file->read(static_cast<char*>(data), static_cast<qint64>(len)) : -1;
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, EIO);
            s->owner->sourceFailed(s->path, s->file ? s->file->errorString() : QStringLiteral("not open"));
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        s->file.reset();
        s->owner->entryDone(s->index);
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
        if (!st)
            return -1;
        if (s->stat.size < 0) {
            // Looked at once; libzip asks several times.
            const QFileInfo fi(s->path);
            if (!fi.exists() || fi.isDir()) {
                zip_error_set(&s->error, ZIP_ER_NOENT, ENOENT);
                s->owner->sourceFailed(s->path, fi.exists() ? QStringLiteral("Is a folder")
                                                             : QStringLiteral("No such file or directory"));
                return -1;
            }
            s->stat.size = fi.size();
            s->stat.modified = fi.lastModified().toSecsSinceEpoch();
        }
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->stat.size);
        st->mtime = static_cast<time_t>(s->stat.modified);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_SEEK: {
        if (!s->file) {
            zip_error_set(&s->error, ZIP_ER_SEEK, EIO);
            return -1;
        }
        const zip_int64_t pos = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(s->file->pos()), static_cast<zip_uint64_t>(s->stat.size), data, len, &s->error);
        if (pos < 0)
            return -1;
        if (!s->file->seek(pos)) {
            zip_error_set(&s->error, ZIP_ER_SEEK, EIO);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return s->file ? s->file->pos() : 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

void WriteProgress(zip_t*, double, void* userdata)
{
    auto* d = static_cast<ZipWriter::Private*>(userdata);
    if (d->progress)
        d->progress(d->written);
}

} // namespace

ZipWriter::ZipWriter() : d(std::make_unique<Private>()) {}

ZipWriter::~ZipWriter()
{
    discard();
}

namespace {
// Opens the archive at path through our file source; nullptr and the reason on failure.
zip_t* OpenArchive(const QString& path, int flags, QString& errorText)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* za = nullptr;
    zip_source_t* src = ArchiveFileSource(path, &error);
    if (src)
        za = zip_open_from_source(src, flags, &error);
    if (!za) {
        errorText = ErrorText(&error);
        if (src)
            zip_source_free(src);
    }
    zip_error_fini(&error);
    return za;
}
} // namespace

bool ZipWriter::create(const QString& path)
{
    discard();
    d->path = path;
    d->error.clear();
    d->failedFile.clear();
    d->failedReason.clear();
    d->written = 0;
    d->hasComment = false;
    d->za = OpenArchive(path, ZIP_CREATE | ZIP_TRUNCATE, d->error);
    return d->za != nullptr;
}

bool ZipWriter::addDirectory(const QString& name)
{
    if (!d->za)
        return false;
    const QByteArray n = WithoutTrailingSlash(name).toUtf8() + '/';
    if (zip_dir_add(d->za, n.constData(), ZIP_FL_ENC_UTF_8) < 0) {
        d->error = ErrorText(zip_get_error(d->za));
        return false;
    }
    return true;
}

bool ZipWriter::addFile(const QString& name, const QString& sourcePath, int level, const ZipSourceStat& known)
{
    if (!d->za)
        return false;
    auto* s = new FileSource;
    s->owner = d.get();
    s->path = sourcePath;
    s->stat = known;
    zip_error_init(&s->error);
    s->index = zip_get_num_entries(d->za, 0);
    zip_source_t* src = zip_source_function(d->za, FileSourceCallback, s);
    if (!src) {
        zip_error_fini(&s->error);
        delete s;
        d->error = ErrorText(zip_get_error(d->za));
        return false;
    }
    const QByteArray n = name.toUtf8();
    const zip_int64_t idx = zip_file_add(d->za, n.constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        d->error = ErrorText(zip_get_error(d->za));
        zip_source_free(src); // frees s as well
        return false;
    }
    s->index = idx;
    if (zip_set_file_compression(d->za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level)) < 0) {
        d->error = ErrorText(zip_get_error(d->za));
        return false;
    }
    return true;
}

void ZipWriter::setComment(const QString& comment)
{
    d->comment = comment.toUtf8();
    d->hasComment = true;
}

qint64 ZipWriter::entryCount() const
{
    return d->za ? zip_get_num_entries(d->za, 0) : 0;
}

void ZipWriter::setProgressHandler(std::function<void(qint64)> handler)
{
    d->progress = std::move(handler);
}

bool ZipWriter::close()
{
    if (!d->za)
        return false;
    if (d->hasComment) {
        const QByteArray c = d->comment.left(0xFFFF);
        if (zip_set_archive_comment(d->za, c.constData(), static_cast<zip_uint16_t>(c.size())) < 0) {
            d->error = ErrorText(zip_get_error(d->za));
            discard();
            return false;
        }
    }
    zip_register_progress_callback_with_state(d->za, 0.01, WriteProgress, nullptr, d.get());
    d->written = 0;
    if (zip_close(d->za) < 0) {
        d->error = ErrorText(zip_get_error(d->za));
        if (!d->failedFile.isEmpty())
            d->error += QStringLiteral(" (%1)").arg(d->failedFile);
        discard();
        return false;
    }
    d->za = nullptr;
    return true;
}

void ZipWriter::discard()
{
    if (d->za) {
        zip_discard(d->za);
        d->za = nullptr;
    }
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
    if (!d->failedFile.isEmpty() && !d->failedReason.isEmpty())
        return d->failedReason;
    return d->error;
}

// ---------------------------------------------------------------------------------------
// Reader

struct ZipReader::Private
{
    zip_t* za = nullptr;
    QString path;
    QString error;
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
    if (!QFileInfo(path).isFile()) {
        d->error = ErrorText(ZIP_ER_NOENT);
        return false;
    }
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
    if (!d->za)
        return info;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d->za, static_cast<zip_uint64_t>(index), 0, &st) < 0)
        return info;
    if (st.valid & ZIP_STAT_NAME)
        info.name = QString::fromUtf8(st.name);
    info.isDir = info.name.endsWith(QLatin1Char('/'));
    if (st.valid & ZIP_STAT_SIZE)
        info.size = static_cast<qint64>(st.size);
    if (st.valid & ZIP_STAT_COMP_SIZE)
        info.compressedSize = static_cast<qint64>(st.comp_size);
    if (st.valid & ZIP_STAT_CRC)
        info.crc = st.crc;
    if (st.valid & ZIP_STAT_MTIME)
        info.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime));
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
    d->outputFailed = false;
    if (!d->za)
        return false;
    const ZipEntryInfo info = entry(index);
    zip_file_t* f = zip_fopen_index(d->za, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
        d->error = ErrorText(zip_get_error(d->za)) + QStringLiteral(" (%1)").arg(info.name);
        return false;
    }
    std::vector<char>& buf = d->buffer;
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
        if (out && !WriteAll(out, buf.data(), n)) {
            d->error = out->errorString() + QStringLiteral(" (%1)").arg(info.name);
            d->outputFailed = true;
            ok = false;
            break;
        }
    }
    const int closeError = zip_fclose(f);
    if (ok && closeError != 0) {
        d->error = ErrorText(closeError) + QStringLiteral(" (%1)").arg(info.name);
        ok = false;
    }
    if (ok && total != info.size) {
        d->error = ErrorText(ZIP_ER_INCONS) + QStringLiteral(" (%1)").arg(info.name);
        ok = false;
    }
    return ok;
}

bool ZipReader::verifyAll()
{
    const qint64 n = entryCount();
    // Many entries: a second reader of its own checks every other one on another core.
    constexpr qint64 kShared = 256;
    std::atomic<bool> stop{false};
    QString otherError;
    std::thread other;
    const bool shared = n >= kShared && QThread::idealThreadCount() > 1 && !d->path.isEmpty();
    if (shared) {
        other = std::thread([&] {
            ZipReader second;
            bool ok = second.open(d->path);
            for (qint64 i = 1; ok && i < n && !stop; i += 2)
                ok = second.readEntry(i, nullptr);
            if (!ok) {
                otherError = second.errorString();
                stop = true;
            }
        });
    }
    bool ok = true;
    for (qint64 i = 0; ok && i < n && !stop; i += shared ? 2 : 1)
        ok = readEntry(i, nullptr);
    if (!ok)
        stop = true;
    if (other.joinable())
        other.join();
    if (ok && !otherError.isEmpty()) {
        d->error = otherError;
        ok = false;
    }
    return ok && isOpen();
}

QString ZipReader::errorString() const
{
    return d->error;
}

bool ZipReader::outputFailed() const
{
    return d->outputFailed;
}

} // namespace zorb
