/*
 * Collects camera pictures for one measurement, with helpers that check, empty and move photo
 * folders. Begin empties the camera folder (only when the folder pair passes PhotoFoldersUsable),
 * raises the trigger line and starts a timer. Each tick moves new files into the archive, appends
 * their names to m_photoList and ends the collection once photoCount names are there or
 * photoWaitMs has passed. Finish waits on m_photoWait, which endCollection signals, forces the end
 * if the timer still runs, and returns the list.
 */
#include "scale/camera.h"

#include "scale/tserial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace zorb {

namespace {

// Either separator, '/' inside.
QString slashed(const QString& path)
{
    QString p = path;
    // For example "c:\kepek\" becomes "c:/kepek/".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString withoutTrailingSeparator(const QString& path)
{
    QString p = slashed(path);
    // Only one trailing separator goes: "c:/kepek//" keeps one.
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QStringList nameFilters(const QString& mask)
{
    QStringList out;
    // "*.jpg; *.png" gives "*.jpg" and "*.png"; an empty mask or ";;" falls back to "*".
    for (QString m : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        m = m.trimmed();
        // "*.*" is every file, with or without an extension.
        out << (m == QLatin1String("*.*") ? QStringLiteral("*") : m);
    }
    if (out.isEmpty())
        out << QStringLiteral("*");
    return out;
}

// Windows paths compare without letter case, other platforms exactly.
Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

void emptyTree(const QString& dir, bool keepTop)
{
    QDir d(dir);
    // No QDir::System: devices, sockets and pipes are not ours to delete; links are not
    // followed out of the tree.
    const auto files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& f : files) {
        // A read-only file is made writable so the remove can succeed; a remove that still fails
        // is ignored.
        if (!f.isWritable())
            QFile::setPermissions(f.filePath(), f.permissions() | QFile::WriteOwner | QFile::WriteUser);
        QFile::remove(f.filePath());
    }
    const auto dirs = d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // keepTop is passed down, so with true every subfolder stays, emptied; with false each is
    // removed after emptying. A failing rmdir, for example over a skipped special file, is
    // ignored.
    for (const QFileInfo& sub : dirs)
        emptyTree(sub.filePath(), keepTop);
    if (!keepTop)
        d.rmdir(d.absolutePath());
}

void moveTree(const QString& source, const QString& target, const QString& prefix, const QStringList& filters,
              QStringList& names)
{
    QDir src(source);
    const auto files = src.entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& f : files) {
        // An existing archive file is never overwritten: "a.jpg" becomes "a_(1).jpg".
        const QString to = UniqueFileName(target + QLatin1Char('/') + f.fileName());
        if (!QFile::copy(f.filePath(), to))
            continue; // still being written or locked: the next tick tries again
        if (!QFile::remove(f.filePath())) {
            QFile::remove(to); // the picture stays in one place only
            continue;
        }
        QString name = to;
        // With target "c:/kepek" and prefix "c:/kepek", "c:/kepek/2024/a.jpg" is stored as
        // "/2024/a.jpg"; with prefix "c:/kepek/" it is "2024/a.jpg".
        if (!prefix.isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive))
            name = name.mid(prefix.size());
        if (!name.isEmpty())
            names << QDir::toNativeSeparators(name);
    }
    const auto dirs = src.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                        QDir::Name);
    for (const QFileInfo& sub : dirs) {
        const QString to = target + QLatin1Char('/') + sub.fileName();
        // The throw ends the whole move; files moved before it stay in the archive.
        if (!QFileInfo(to).isDir() && !QDir().mkpath(to))
            throw std::runtime_error("The photo folder cannot be created: " +
                                     QDir::toNativeSeparators(to).toStdString());
        moveTree(sub.filePath(), to, prefix, filters, names);
    }
}

} // namespace

bool SafePhotoFolder(const QString& dir)
{
    const QString p = withoutTrailingSeparator(dir.trimmed());
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return false;
    // Both the QDir root test and the literal "/" are checked on the cleaned path.
    return !QDir(QDir::cleanPath(p)).isRoot() && QDir::cleanPath(p) != QLatin1String("/");
}

bool PhotoFoldersUsable(const QString& source, const QString& target)
{
    if (!SafePhotoFolder(source) || !SafePhotoFolder(target))
        return false;
    // The '/' appended to the source keeps "c:/camera" from counting as inside "c:/cam", while
    // "c:/cam/arch" is refused.
    const QString s = QDir::cleanPath(slashed(source));
    const QString t = QDir::cleanPath(slashed(target));
    // Emptying the camera's folder must never reach the archive.
    return t.compare(s, pathCase()) != 0 && !t.startsWith(s + QLatin1Char('/'), pathCase());
}

void EmptyDirectory(const QString& dir, bool keepTop)
{
    if (!SafePhotoFolder(dir))
        return;
    const QString p = withoutTrailingSeparator(dir);
    if (!QFileInfo(p).isDir())
        return;
    emptyTree(p, keepTop);
}

QString UniqueFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString stem = path;
    // suffix is the part after the last dot: "a.tar.gz" becomes "a.tar_(1).gz", and "a" becomes
    // "a_(1)".
    if (!suffix.isEmpty())
        stem.chop(suffix.size() + 1);
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral("_(") + QString::number(n) + QLatin1Char(')') + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString MoveNewFiles(const QString& source, const QString& target, const QString& prefix, const QString& mask)
{
    if (!PhotoFoldersUsable(source, target))
        return {};
    const QString src = withoutTrailingSeparator(source);
    if (!QFileInfo(src).isDir())
        return {};
    QStringList names;
    moveTree(src, withoutTrailingSeparator(target), slashed(prefix), nameFilters(mask), names);
    names.removeAll(QString());
    return names.join(QLatin1Char(','));
}

QString PhotoPath(const QString& targetDir, const QString& name)
{
    const QString dir = withoutTrailingSeparator(targetDir);
    const QString n = slashed(name);
    // Dir "c:/kepek" with "\2024\a.jpg" gives "c:/kepek/2024/a.jpg"; "2024/a.jpg" gets a '/' in
    // between.
    const QString full = n.startsWith(QLatin1Char('/')) ? dir + n : dir + QLatin1Char('/') + n;
    return QDir::toNativeSeparators(full);
}

QStringList SplitPhotoList(const QString& list)
{
    QStringList out;
    // Entries are trimmed: " a.jpg, ,b.jpg" gives "a.jpg" and "b.jpg".
    for (const QString& n : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// ---------------------------------------------------------------------------------------

TCamera::TCamera(Tserial& link, QObject* parent) : QObject(parent), m_link(link)
{
    connect(&m_imgTimer, &QTimer::timeout, this, &TCamera::imgTimerTimer);
}

TCamera::~TCamera()
{
    m_imgTimer.stop();
}

bool TCamera::Enabled() const
{
    return m_link.config().cameraOn;
}

void TCamera::SetCameraTrigger(bool on)
{
    const LinkConfig& c = m_link.config();
    // With the camera off the trigger line is left untouched and nothing is logged.
    if (!c.cameraOn)
        return;
    m_link.SetLine(on, c.cameraInvert, c.cameraLine, QStringLiteral("IMGSIGNAL"));
}

void TCamera::Begin(const QDateTime& measureStart)
{
    (void)measureStart; // timed on the monotonic clock from now, a moment after it
    if (!Enabled())
        return;
    const LinkConfig& c = m_link.config();
    // The list and clock restart per measurement; emptying the camera folder first keeps earlier
    // pictures out of this list.
    m_photoList.clear();
    m_sinceStart.start();
    if (PhotoFoldersUsable(c.photoSourceDir, c.photoTargetDir))
        EmptyDirectory(c.photoSourceDir, true);
    SetCameraTrigger(true);
    // A zero or negative cycle still gives a 1 ms timer.
    m_imgTimer.setInterval(qMax(1, c.photoCycleMs));
    m_imgTimer.start();
}

QString TCamera::Finish(const QDateTime& measureStart)
{
    (void)measureStart;
    if (!Enabled())
        return {};
    if (m_imgTimer.isActive()) {
        const LinkConfig& c = m_link.config();
        // photoWaitMs 5000, 3000 elapsed, cycle 500: the wait is 2000 + 1000 + 1000 = 4000 ms.
        const qint64 left = qMax<qint64>(0, c.photoWaitMs - m_sinceStart.elapsed());
        // The collection ends itself by the time limit; the wait's own limit is a backstop.
        m_photoWait.WaitFor(int(left) + 2 * qMax(1, c.photoCycleMs) + 1000);
        // If the timer still runs after the wait, the trigger drops and the collection ends here,
        // with collectionEnded emitted as on a normal end.
        if (m_imgTimer.isActive()) {
            SetCameraTrigger(false);
            endCollection();
        }
    }
    return m_photoList;
}

void TCamera::endCollection()
{
    m_imgTimer.stop();
    // Signal releases Finish's wait before listeners get the final list.
    m_photoWait.Signal(1);
    emit collectionEnded(m_photoList);
}

void TCamera::imgTimerTimer()
{
    const LinkConfig& c = m_link.config();
    QString names;
    try {
        // The archive folder is both target and prefix, so stored names are relative to it.
        names = MoveNewFiles(c.photoSourceDir, c.photoTargetDir, c.photoTargetDir, c.photoMask);
    } catch (const std::exception& e) {
        // The collection stops at this tick; the time limit still ends it.
        if (m_error)
            m_error(e);
        else
            qWarning("%s", e.what());
        return;
    }
    // Every tick is logged, an empty one as "img=|".
    m_link.LogLine(QStringLiteral("img=") + names + QLatin1Char('|'));

    if (!names.isEmpty()) {
        SetCameraTrigger(false); // the line drops once the first picture is there
        m_photoList = m_photoList.isEmpty() ? names : m_photoList + QLatin1Char(',') + names;
        // photoCount 2: a first tick bringing "a.jpg" and a second bringing "b.jpg,c.jpg" give
        // three names, so the second tick ends the collection.
        if (SplitPhotoList(m_photoList).size() >= c.photoCount) {
            endCollection();
            return;
        }
    }
    // Also reached after a tick that brought too few pictures: the time limit ends the collection
    // with what has come.
    if (m_sinceStart.elapsed() > c.photoWaitMs) {
        SetCameraTrigger(false);
        endCollection();
        // The message appears only when not a single picture came; the translation falls back to
        // the default text.
        if (m_photoList.isEmpty()) {
            const QString def = QStringLiteral("A kamera nem készített képet!");
            const QString text = m_translate ? m_translate(QStringLiteral("meres.noimg"), def) : def;
            if (m_message)
                m_message(text);
            else
                qWarning("%s", qUtf8Printable(text));
        }
    }
}

} // namespace zorb
