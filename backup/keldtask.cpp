#include "backup/keldtask.h"

#include "common/dirs.h"
#include "backup/keldrun.h"
#include "common/text.h"
#include "common/worksplit.h"
#include "platform/fbfilecopy.h"
#include "platform/fbnames.h"
#include "platform/fileuse.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zorb {

namespace {

const QString kSection = QStringLiteral("cfg");

QString TextCannotOpenConfig() { return QStringLiteral("Nem tudom megnyitni a leírófájlt! (%1)"); }
QString TextIncompleteConfig() { return QStringLiteral("Hiányos a leírófájl!"); }
QString TextBackupRunning() { return QStringLiteral("%1 mentés folyamatban"); }
QString TextChooseFolder() { return QStringLiteral("Válassz egy mappát a %1 mentéshez!"); }
QString TextBackupFailed() { return QStringLiteral("A mentést nem tudtam elvégezni!"); }
QString TextDone() { return QStringLiteral("A feladatot sikeresen elvégeztük."); }
QString TextRestoreHint()
{
    return QStringLiteral("Az adatok visszatöltéséhez jelöld meg,\r\nmelyik korábbi mentést használjuk!");
}
QString TextRestoreRunning() { return QStringLiteral("Adatok visszatöltése folyamatban: %1"); }
QString TextRestoreQuestion()
{
    return QStringLiteral("Valóban betöltsem a mentést (%1)\r\nFELÜLÍRVA a jelenlegi adatokat?");
}
QString TextDamaged() { return QStringLiteral("Az archívumot (%1)\r\nsajnos nem tudom megnyitni, mert sérült."); }
QString TextRestoreFailed() { return QStringLiteral("Az adatok visszatöltését nem tudtam elvégezni! (%1)\r\n%2"); }
QString TextInUse()
{
    return QStringLiteral("Az adatok visszatöltését nem tudtam elvégezni,\r\nmert egy másik program használja:\r\n%1");
}
QString TextOutside() { return QStringLiteral("Az archívum (%1)\r\na projekt mappáján kívülre írna:\r\n%2"); }
QString TextTooLarge()
{
    return QStringLiteral("Az archívum (%1)\r\ngyanúsan nagyra bomlana ki: %2 → %3 (%4).\r\nNem töltöm vissza.");
}
QString TextNoSpace() { return QStringLiteral("Nincs elég szabad hely a visszatöltéshez: %1\r\n%2 kell, %3 szabad."); }
QString TextDiskFull() { return QStringLiteral("Betelt a lemez."); }
QString TextLocked() { return QStringLiteral("zárolva"); }
QString TextFolderInTheWay() { return QStringLiteral("Egy mappa van a fájl helyén."); }
QString TextFileInTheWay() { return QStringLiteral("Egy fájl van a mappa helyén."); }
QString TextNothingToBackUp() { return QStringLiteral("Nincs mentendő fájl (%1)."); }
QString TextAnotherRunAtWork() { return QStringLiteral("Egy másik keld most dolgozik az adatokon, a mentést most nem készítem el."); }
QString TextDatabaseNotCopied()
{
    return QStringLiteral("Az adatbázist nem tudtam a mentéshez zárolni és lemásolni:\r\n%1");
}

// A restore is refused when it would expand suspiciously: an entry, or the whole archive,
// that grows more than kMaxExpansion-fold and beyond kExpansionFloor. Deflate reaches about
// 1000:1 on zeros; database files and logs give 5:1 to 30:1 (an empty database 23:1).
constexpr qint64 kMaxExpansion = 100;
constexpr qint64 kExpansionFloor = qint64(64) << 20;

// One planned archive entry: a folder (no source) or a file.
struct PlannedEntry
{
    QString folderName; // a folder's entry name (a file's follows from its path)
    QString source;
    QString read;       // where the data is read from: source, or a copy of it
    ZipSourceStat stat; // as the folder walk saw the file

    QString name() const { return source.isEmpty() ? folderName : ArchiveEntryName(source); }
};

// The entries of a file list: each file once, each file's folder entry before its first
// file.
QList<PlannedEntry> PlanEntries(const QStringList& files, const QHash<QString, ZipSourceStat>& stats)
{
    QList<PlannedEntry> plan;
    plan.reserve(files.size() + files.size() / 8);
    QSet<QString> seenFiles, seenDirs;
    for (const QString& f : files) {
        if (seenFiles.contains(f))
            continue;
        seenFiles.insert(f);
        const QString name = ArchiveEntryName(f);
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) {
            const QString dir = name.left(slash + 1);
            if (!seenDirs.contains(dir)) {
                seenDirs.insert(dir);
                plan << PlannedEntry{dir, QString(), QString(), ZipSourceStat()};
            }
        }
        plan << PlannedEntry{QString(), f, f, stats.value(f)};
    }
    return plan;
}

// Passes positions on to the window only when the percentage it shows changes (and the
// last one always): a repaint per entry would cost more than the entry itself. During a
// long step (a large file, the check) the same position goes again now and then, so that
// the window keeps answering.
class ProgressSteps
{
public:
    ProgressSteps(KeldUi& ui, qint64 maximum) : m_ui(ui), m_max(maximum) {}
    void set(qint64 value)
    {
        const int percent = m_max > 0 ? static_cast<int>(value * 100 / m_max) : 100;
        const bool due = m_shown.isValid() && m_shown.elapsed() >= 200;
        if ((value == m_last || (percent == m_percent && value != m_max)) && !due)
            return;
        m_percent = percent;
        m_last = value;
        m_shown.start();
        m_ui.setProgress(static_cast<int>(value));
    }

private:
    KeldUi& m_ui;
    qint64 m_max;
    int m_percent = -1;
    qint64 m_last = -1;
    QElapsedTimer m_shown;
};

// How a database file of the sources is reached for its backup lock: through the server
// that zorbp.ini names it on ("host:path", with the server account as the weighbridge
// program uses it), otherwise on the embedded engine.
class DatabaseRoutes
{
public:
    struct Route
    {
        QString connectName;
        fb::DbAccount account;
    };

    // The zorbp.ini files in folders (the configuration's folder, the program's).
    explicit DatabaseRoutes(const QStringList& folders)
    {
        QSet<QString> seen;
        for (const QString& folder : folders) {
            const QString path = QFileInfo(JoinPath(folder, QStringLiteral("zorbp.ini"))).absoluteFilePath();
            if (seen.contains(path) || !QFileInfo(path).isFile())
                continue;
            seen.insert(path);
            const IniFile ini(path);
            const fb::DbAccount account = fb::ServerAccount(ini);
            QStringList names = {ini.readString(QStringLiteral("prg"), QStringLiteral("zorbalias")),
                                 ini.readString(QStringLiteral("prg"), QStringLiteral("merlegalias"))};
            names += ini.sectionValues(QStringLiteral("db"));
            for (const QString& n : std::as_const(names)) {
                const QString name = n.trimmed();
                if (name.isEmpty() || fb::IsLocalDatabaseName(name))
                    continue;
                const QString file = name.mid(name.indexOf(QLatin1Char(':')) + 1);
                m_servers << Server{Comparable(file), name, account};
            }
        }
    }

    Route routeOf(const QString& file) const
    {
        const QString key = Comparable(file);
        for (const Server& s : m_servers) {
            if (s.file == key)
                return Route{fb::ResolveServerName(s.name), s.account};
        }
        // The embedded engine takes the user name as it is given: the owner's rights are
        // needed for the backup lock.
        return Route{file, fb::DbAccount{QStringLiteral("SYSDBA"), QString()}};
    }

private:
    struct Server
    {
        QString file;
        QString name;
        fb::DbAccount account;
    };

    static QString Comparable(const QString& path)
    {
        const QFileInfo fi(QDir::fromNativeSeparators(path));
        QString p = fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
#ifdef Q_OS_WIN
        p = p.toLower();
#endif
        return p;
    }

    QList<Server> m_servers;
};

// The database copies of one backup, removed when it ends.
struct DatabaseCopies
{
    QStringList files;
    ~DatabaseCopies()
    {
        for (const QString& f : std::as_const(files))
            QFile::remove(f);
    }
};

} // namespace

KeldTask::KeldTask(KeldUi& ui, const CommandLineOptions& options, const QString& defaultConfigPath)
    : m_ui(ui), m_options(options), m_defaultConfig(defaultConfigPath),
      m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString KeldTask::ArchiveFilter(const QString& project)
{
    return QStringLiteral("Archívumok (%1*.zip %1*.ZIP)").arg(project);
}

// The command-line value first, then the key of section "cfg", then def.
QString KeldTask::optionOrKey(const QString& name, const QString& def) const
{
    const QString v = m_options.value(name);
    if (!v.isEmpty())
        return v;
    const QString k = m_ini.readString(kSection, name);
    if (!k.isEmpty())
        return k;
    return def;
}

// A value found as above switches on only when it is "1"; with no value anywhere the
// switch is on when the option is on the command line.
bool KeldTask::switchValue(const QString& name) const
{
    const QString v = optionOrKey(name, QString());
    if (v.isEmpty())
        return m_options.has(name);
    return v == QLatin1String("1");
}

bool KeldTask::start()
{
    m_s = KeldSettings();
    m_s.configPath = m_options.value(QStringLiteral("CFG"));
    if (m_s.configPath.isEmpty())
        m_s.configPath = m_defaultConfig;
    if (!QFileInfo(m_s.configPath).isFile() || !m_ini.load(m_s.configPath)) {
        m_ui.stop(TextCannotOpenConfig().arg(m_s.configPath));
        return false;
    }
    m_s.restore = m_options.has(QStringLiteral("RESTORE"));
    m_s.mode = m_options.value(QStringLiteral("MODE")).toUpper();
    m_s.silent = switchValue(QStringLiteral("SILENT"));
    m_s.silend = switchValue(QStringLiteral("SILEND"));

    const QString last = m_ini.readString(kSection, QStringLiteral("lastbackupdir"));
    m_s.backupDir = WithoutTrailingSeparator(
        m_options.has(QStringLiteral("LAST")) ? last : optionOrKey(QStringLiteral("BACKUPDIR"), last));
    m_s.masks = optionOrKey(QStringLiteral("BACKUP"), QStringLiteral("*.*"));

    m_s.project = m_ini.readString(kSection, QStringLiteral("project"));
    m_s.projectName = m_ini.readString(kSection, QStringLiteral("projectname"));
    for (const QString& dir : SplitList(m_ini.readString(kSection, QStringLiteral("projectdir"))))
        m_s.projectDirs << WithoutTrailingSeparator(dir);
    m_s.rotalt = m_ini.readInteger(kSection, QStringLiteral("rotalt"), 7);
    m_s.rotacio = m_ini.readInteger(kSection, QStringLiteral("rotacio"), -1);
    if (m_s.project.isEmpty() || m_s.projectDirs.isEmpty()) {
        m_ui.stop(TextIncompleteConfig());
        return false;
    }
    m_s.keldName = m_ini.readString(kSection, QStringLiteral("keldname"), QStringLiteral("KELD"));
    return true;
}

bool KeldTask::run()
{
    bool ok = false;
    if (m_s.restore) {
        m_ui.setProgressVisible(false);
        m_ui.information(TextRestoreHint());
        m_ui.setStatus(TextRestoreRunning().arg(m_s.projectName));
        ok = restore();
    } else {
        m_ui.setStatus(TextBackupRunning().arg(m_s.projectName));
        m_ui.setProgressVisible(true);
        ok = backup();
        if (ok) {
            m_ui.setStatus(TextDone());
            m_ini.writeString(kSection, QStringLiteral("lastbackupdir"), m_usedDir);
        } else if (m_failedFile.isEmpty() && m_failReason.isEmpty()) {
            m_ui.warning(TextBackupFailed());
        } else {
            m_ui.warning(TextBackupFailed() + QStringLiteral("\r\n") + m_failedFile + QStringLiteral("\r\n")
                         + m_failReason);
        }
    }
    if (ok && !m_s.silend)
        m_ui.information(TextDone());
    return ok;
}

bool KeldTask::fail(const QString& file, const QString& reason)
{
    m_failedFile = file;
    m_failReason = reason;
    m_error = file.isEmpty() ? reason : file + QStringLiteral(": ") + reason;
    return false;
}

namespace {

// keld's files at the top of the backup folder: its own and the temporary archives of
// older versions.
QStringList KeldFilesIn(const QString& dir)
{
    QStringList found;
    if (dir.isEmpty())
        return found;
    const QFileInfoList present = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : present) {
        if (IsKeldFileName(fi.fileName()) || IsOldTempArchiveName(fi.fileName()))
            found << fi.absoluteFilePath();
    }
    return found;
}

} // namespace

bool KeldTask::backup()
{
    m_error.clear();
    m_failedFile.clear();
    m_failReason.clear();
    m_archive.clear();
    const QDateTime now = m_clock();
    const QString configuredDir = m_s.backupDir;

    // Target folder: asked for unless SILENT and the folder exists.
    QString dir = m_s.backupDir;
    if (!(m_s.silent && !dir.isEmpty() && QFileInfo(dir).isDir())) {
        dir = m_ui.chooseFolder(TextChooseFolder().arg(m_s.projectName), m_s.backupDir);
        if (dir.isEmpty()) {
            m_error = QStringLiteral("no target folder chosen");
            return false;
        }
        dir = WithoutTrailingSeparator(dir);
        m_s.backupDir = dir;
    }
    m_usedDir = dir;

    // This run's temporary archive goes into the target folder; what killed runs left
    // there and in the project folders goes first.
    KeldRun run;
    run.mark(dir);
    const QStringList masks = SplitList(m_s.masks);
    QStringList keldFiles = KeldFilesIn(dir);
    QHash<QString, ZipSourceStat> stats;
    QStringList files = CollectFiles(m_s.projectDirs, masks, &keldFiles, &stats);
    if (!RemoveStaleKeldFiles(keldFiles, run.tag()).isEmpty()) {
        stats.clear();
        files = CollectFiles(m_s.projectDirs, masks, nullptr, &stats); // a killed restore may have been put back
    }
    // Another keld at work in the project folders (a restore unpacking into them): what
    // is there now is half old, half new, and no archive to rely on.
    if (const QStringList live = LiveRunsIn(m_s.projectDirs, run.tag()); !live.isEmpty())
        return fail(QDir::toNativeSeparators(QFileInfo(live.first()).path()), TextAnotherRunAtWork());
    const QStringList backupDirs = {dir, configuredDir, m_ini.readString(kSection, QStringLiteral("lastbackupdir"))};
    files = LeaveOutBackupFolders(files, backupDirs, m_s.projectDirs, m_s.project);

    QList<PlannedEntry> plan = PlanEntries(files, stats);
    stats = {};
    files = {};
    if (plan.isEmpty())
        return fail(m_s.projectDirs.join(QStringLiteral(", ")), TextNothingToBackUp().arg(m_s.masks));

    m_ui.setProgressRange(static_cast<int>(plan.size()));
    m_ui.setProgress(0);

    // A database file may be written by other programs while it is read: the archive
    // gets a copy taken under the database's backup lock instead, which opens as the
    // database did at that moment. When no such copy can be taken, nothing is written.
    DatabaseCopies copies;
    {
        ProgressSteps copying(m_ui, plan.size());
        const DatabaseRoutes routes({QFileInfo(m_s.configPath).absolutePath(), QFileInfo(m_defaultConfig).absolutePath()});
        for (PlannedEntry& e : plan) {
            if (e.source.isEmpty() || !e.source.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive)
                || !fb::IsDatabaseFile(e.source))
                continue;
            const DatabaseRoutes::Route route = routes.routeOf(e.source);
            const QString copy = run.tempPath(dir, QStringLiteral(".fdb"));
            QString why;
            if (!fb::CopyDatabaseInUse(e.source, route.connectName, route.account, copy, &why,
                                       [&copying] { copying.set(0); }))
                return fail(QDir::toNativeSeparators(e.source), TextDatabaseNotCopied().arg(why));
            copies.files << copy;
            e.read = copy;
            const qint64 modified = e.stat.size >= 0 ? e.stat.modified
                                                     : QFileInfo(e.source).lastModified().toSecsSinceEpoch();
            e.stat = ZipSourceStat{QFileInfo(copy).size(), modified};
        }
    }

    const BackupMode mode = BackupModeOf(m_s.mode);
    const int highest = HighestSlot(m_s.mode, m_s.rotalt);
    const int slot = mode == BackupMode::Rotation ? NextSlot(m_s.rotacio, highest) : 0;
    const QString name = m_s.project + QLatin1Char('-') + ArchiveSuffix(mode, slot, highest, now) + QStringLiteral(".zip");
    const QString target = JoinPath(dir, name);
    // The new archive is written and checked under a name of its own; the archives it
    // replaces stay until it is good.
    const QString temp = run.tempPath(dir, QLatin1Char('-') + name);

    ZipWriter zip;
    if (!zip.create(temp))
        return fail(target, zip.errorString());
    {
        qsizetype nameBytes = 0;
        for (const PlannedEntry& e : std::as_const(plan))
            nameBytes += e.source.isEmpty() ? e.folderName.size() : e.source.size(); // (mostly ASCII)
        zip.reserve(plan.size(), nameBytes);
    }
    for (const PlannedEntry& e : plan) {
        const bool added = e.source.isEmpty() ? zip.addDirectory(e.folderName) : zip.addFile(e.name(), e.read, 9, e.stat);
        if (!added)
            return fail(e.source.isEmpty() ? e.folderName : e.source, zip.errorString());
    }
    const QString comment = BarsToLineBreaks(m_s.projectName + QLatin1Char(' ')
                                             + QLocale().toString(now, QLocale::ShortFormat));
    if (!comment.isEmpty())
        zip.setComment(comment);
    ProgressSteps progress(m_ui, plan.size());
    zip.setProgressHandler([&progress](qint64 written) { progress.set(written); });
    if (!zip.close()) {
        QFile::remove(temp);
        QString failed = zip.failedFile();
        for (const PlannedEntry& e : std::as_const(plan)) {
            if (!failed.isEmpty() && e.read == failed && e.read != e.source)
                failed = e.source; // the copy of a database: its database is named
        }
        return fail(failed.isEmpty() ? target : QDir::toNativeSeparators(failed), zip.failureReason());
    }

    // Check: every entry reads back with its CRC, and the entries are the planned ones.
    {
        QString why;
        const bool good = CheckWrittenArchive(
            temp, plan.size(), [&plan](qint64 i, const QString& name) { return plan.at(i).name() == name; }, &why,
            [&progress, &plan] { progress.set(plan.size()); });
        if (!good) {
            QFile::remove(temp);
            return fail(target, why);
        }
    }

    QString why;
    if (!ReplaceFile(temp, target, &why)) {
        QFile::remove(temp);
        return fail(target, why);
    }
    m_archive = target;

    if (mode == BackupMode::Rotation) {
        // The older archives of this slot go now that the new one is in place.
        const QString pattern = m_s.project + QLatin1Char('-') + SlotText(slot, highest) + QStringLiteral("-*.zip");
        const QFileInfoList present = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& fi : present) {
            if (MatchesMask(fi.fileName(), pattern) && fi.fileName().compare(name, Qt::CaseInsensitive) != 0)
                QFile::remove(fi.absoluteFilePath());
        }
        m_s.rotacio = slot;
        m_ini.writeInteger(kSection, QStringLiteral("rotacio"), slot);
    }
    m_ui.setProgress(static_cast<int>(plan.size()));
    return true;
}

namespace {

// Creates the missing folders of a path, remembering each one made (for taking them
// away again). False, with the reason, when one cannot be made.
bool MakeFolders(const QString& dir, QStringList& created, QString* why)
{
    QStringList missing;
    for (QString p = dir; !p.isEmpty();) {
        const QFileInfo fi(p);
        if (fi.exists() || fi.isSymLink()) {
            if (!fi.isDir()) {
                *why = TextFileInTheWay();
                return false;
            }
            break;
        }
        missing.prepend(p);
        const QString up = fi.path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString& m : std::as_const(missing)) {
        if (!QDir().mkdir(m)) {
            *why = QStringLiteral("A mappa nem hozható létre.");
            return false;
        }
        created << m;
    }
    return true;
}

// "path (holder)" lines of the files in use.
QString InUseLines(const QList<FileInUse>& used)
{
    QStringList lines;
    for (const FileInUse& u : used)
        lines << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(u.path),
                                               u.holder.isEmpty() ? TextLocked() : u.holder);
    return lines.join(QStringLiteral("\r\n"));
}

// True when a failed write most likely ran out of disk space.
bool DiskFull(const QFileDevice& file, qint64 stillToWrite)
{
    if (file.error() == QFileDevice::ResourceError)
        return true;
    const QStorageInfo volume(QFileInfo(file.fileName()).path());
    return volume.isValid() && volume.bytesAvailable() < stillToWrite;
}

} // namespace

bool KeldTask::restore()
{
    m_error.clear();
    // What killed runs left in the project folders and the backup folder goes first.
    KeldRun run;
    {
        QStringList keldFiles = KeldFilesIn(m_s.backupDir);
        for (const QString& d : std::as_const(m_s.projectDirs)) {
            if (QFileInfo(d).isDir())
                run.mark(d);
        }
        CollectFiles(m_s.projectDirs, {}, &keldFiles);
        RemoveStaleKeldFiles(keldFiles, run.tag());
    }

    const QString path = m_ui.chooseArchive(ArchiveFilter(m_s.project), m_s.backupDir);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;

    ZipReader zip;
    bool good = zip.open(path);
    m_error = zip.errorString();
    const QList<ZipEntryInfo> entries = zip.entries();
    for (const ZipEntryInfo& e : entries) {
        if (!IsSafeEntryName(e.name)) {
            // An entry that would land outside the data drive: not one of our archives.
            good = false;
            m_error = QStringLiteral("entry outside the restore root: %1").arg(e.name);
            break;
        }
    }
    if (!good) {
        m_ui.warning(TextDamaged().arg(path));
        return false;
    }

    // Where every entry goes: inside the project folder it came from, also after
    // following the links on the way (a link inside the folder may lead out of it).
    struct Placed
    {
        qsizetype entry;
        QString target;
        QString folder; // its project folder
        bool fresh = false; // nothing at its place: the file is unpacked right there
    };
    QList<Placed> placed;
    {
        QHash<QString, QString> cache, resolvedFolders;
        for (const QString& d : std::as_const(m_s.projectDirs))
            resolvedFolders.insert(d, ResolvedPath(d, &cache));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const ZipEntryInfo& e = entries.at(i);
            QString folder;
            const QString target = RestoreTarget(e.name, m_s.projectDirs, &folder);
            bool nothingThere = false;
            const QString resolved = target.isEmpty() ? QString() : ResolvedPath(target, &cache, &nothingThere);
            if (target.isEmpty() || !IsInsideFolder(resolved, resolvedFolders.value(folder))) {
                // (where it would have gone: below the drive of the first project folder)
                const QString where = target.isEmpty()
                    ? QDir::cleanPath(DriveRoot(m_s.projectDirs.first()) + e.name)
                    : resolved.isEmpty() ? target : resolved;
                m_error = QStringLiteral("entry outside the project folders: %1").arg(e.name);
                m_ui.warning(TextOutside().arg(path, QDir::toNativeSeparators(where)));
                return false;
            }
            placed << Placed{i, target, folder, nothingThere && !e.isDir}; // (looked at just now)
        }
    }

    // What the archive declares it holds: refused when it would grow absurdly or does
    // not fit on the disk.
    {
        const qint64 archiveSize = QFileInfo(path).size();
        qint64 total = 0;
        for (const ZipEntryInfo& e : entries) {
            total += e.size;
            if (e.size > kExpansionFloor && e.size > kMaxExpansion * std::max<qint64>(e.compressedSize, 1)) {
                m_error = QStringLiteral("entry expands too much: %1").arg(e.name);
                m_ui.warning(TextTooLarge().arg(path, QLocale().formattedDataSize(e.compressedSize),
                                                QLocale().formattedDataSize(e.size), e.name));
                return false;
            }
        }
        if (total > kExpansionFloor && total > kMaxExpansion * std::max<qint64>(archiveSize, 1)) {
            m_error = QStringLiteral("archive expands too much");
            m_ui.warning(TextTooLarge().arg(path, QLocale().formattedDataSize(archiveSize),
                                            QLocale().formattedDataSize(total), QFileInfo(path).fileName()));
            return false;
        }

        // The new files stand beside the present ones until all are unpacked.
        struct Volume
        {
            QStorageInfo info;
            qint64 need = 0;
        };
        QHash<QString, QString> rootOfDir; // folder of a target -> volume root
        QHash<QString, Volume> volumes;
        for (const Placed& p : std::as_const(placed)) {
            const ZipEntryInfo& e = entries.at(p.entry);
            if (e.isDir)
                continue;
            const QString dir = QFileInfo(p.target).path();
            auto it = rootOfDir.constFind(dir);
            if (it == rootOfDir.constEnd()) {
                QString existing = dir; // the volume of the nearest folder there is
                while (!QFileInfo(existing).isDir() && QFileInfo(existing).path() != existing)
                    existing = QFileInfo(existing).path();
                const QStorageInfo info(existing);
                it = rootOfDir.insert(dir, info.rootPath());
                if (!volumes.contains(info.rootPath()))
                    volumes.insert(info.rootPath(), Volume{info, 0});
            }
            Volume& v = volumes[*it];
            const qint64 block = std::max(v.info.blockSize(), 512);
            v.need += (e.size + block - 1) / block * block;
        }
        for (const Volume& v : std::as_const(volumes)) {
            if (v.info.isValid() && v.need > v.info.bytesAvailable()) {
                m_error = QStringLiteral("not enough space on %1").arg(v.info.rootPath());
                m_ui.warning(TextNoSpace().arg(QDir::toNativeSeparators(v.info.rootPath()),
                                               QLocale().formattedDataSize(v.need),
                                               QLocale().formattedDataSize(v.info.bytesAvailable())));
                return false;
            }
        }
    }

    if (m_ui.ask(TextRestoreQuestion().arg(path)) != KeldUi::Answer::Yes)
        return false;

    // A file whose place is empty (nothing there, not even a broken link) is unpacked
    // right at its place, noted in the journal as created; the others beside it.
    // The present files: none may be in use by another program (a database engine would
    // go on writing into the file it holds, and those rows would be lost).
    QStringList present;
    for (Placed& p : placed) {
        if (entries.at(p.entry).isDir || p.fresh)
            continue;
        const QFileInfo there(p.target);
        if (there.isFile())
            present << p.target;
        else
            p.fresh = !there.exists() && !there.isSymLink();
    }
    if (const QList<FileInUse> used = FilesInUse(present); !used.isEmpty()) {
        m_error = QStringLiteral("in use: %1").arg(used.first().path);
        m_ui.warning(TextInUse().arg(InUseLines(used)));
        return false;
    }

    // First every file is unpacked (and checked): a new one at its place, one that
    // replaces a present file beside it under a temporary name; only when all are good
    // do they replace the present files.
    struct Unpacked
    {
        qsizetype entry; // in the archive
        QString temp;
        QString target;
        QString folder;
        QString kept;        // the replaced file, kept until all are in place
        bool placed = false; // the new file is at target
    };
    QList<Unpacked> unpacked;
    QStringList createdDirs;
    auto removeCreatedDirs = [&createdDirs]() {
        for (auto it = createdDirs.crbegin(); it != createdDirs.crend(); ++it)
            QDir().rmdir(*it);
    };
    auto rollBack = [&]() {
        bool allBack = true;
        for (auto it = unpacked.rbegin(); it != unpacked.rend(); ++it) {
            if (!it->kept.isEmpty() && QFileInfo::exists(it->kept)) {
                // (a second link to the same file stays where it is: then it goes)
                if (ReplaceFile(it->kept, it->target))
                    QFile::remove(it->kept);
                else
                    allBack = false;
            } else if (it->placed) {
                QFile::remove(it->target);
            }
            QFile::remove(it->temp);
        }
        // A file that could not be put back stays in the journal: the next run tries again.
        if (allBack)
            run.clearJournals();
        removeCreatedDirs();
    };
    auto failAt = [&](const QString& file, const QString& why) {
        rollBack();
        m_error = file + QStringLiteral(": ") + why;
        m_ui.warning(TextRestoreFailed().arg(QDir::toNativeSeparators(file), why));
        return false;
    };

    // The project folders carry this run's lock (and journal) before anything is written.
    for (const QString& d : std::as_const(m_s.projectDirs)) {
        if (run.isMarked(d))
            continue;
        QString why;
        if (!MakeFolders(QDir::cleanPath(QFileInfo(d).absoluteFilePath()), createdDirs, &why))
            return failAt(d, why);
        if (!run.mark(d))
            return failAt(d, QStringLiteral("A mappába nem tudok írni."));
    }

    qsizetype files = 0;
    for (const Placed& p : std::as_const(placed))
        files += entries.at(p.entry).isDir ? 0 : 1;
    // The new files are in the journal before the first is made: a run killed while it
    // unpacks leaves nothing of them behind.
    bool anyFresh = false;
    for (const Placed& p : std::as_const(placed)) {
        if (p.fresh) {
            run.journalCreate(p.folder, p.target);
            anyFresh = true;
        }
    }
    if (anyFresh && !run.writeJournals())
        return failAt(m_s.projectDirs.first(), QStringLiteral("A napló nem írható."));
    const int steps = static_cast<int>(entries.size() + files);
    int step = 0;
    m_ui.setProgressRange(steps);
    ProgressSteps progress(m_ui, steps);
    // The folders first, and the name each file is unpacked under.
    QSet<QString> foldersThere; // made or found on the way, looked at once
    for (const Placed& p : std::as_const(placed)) {
        const bool isDir = entries.at(p.entry).isDir;
        const QString folder = isDir ? p.target : QFileInfo(p.target).path();
        QString why;
        if (!foldersThere.contains(folder)) {
            if (!MakeFolders(folder, createdDirs, &why))
                return failAt(folder, why);
            foldersThere.insert(folder);
        }
        if (isDir) {
            progress.set(++step);
            continue;
        }
        unpacked << Unpacked{p.entry, p.fresh ? p.target : run.tempPath(folder), p.target, p.folder, QString(), false};
    }

    // Then the files; many of them on two threads, each reading the archive on its own.
    // A failure stops both; the one of the earliest file is told.
    struct Failure
    {
        qsizetype at = -1;
        bool damaged = false; // the archive's fault, not the disk's
        QString reason;
    };
    Failure failure;
    std::mutex failureLock;
    std::atomic<bool> stop{false};
    std::atomic<int> unpackedCount{0};
    std::vector<char> created(size_t(unpacked.size()), 0);
    const auto failedAt = [&](qsizetype k, bool damaged, const QString& reason) {
        const std::lock_guard lock(failureLock);
        if (failure.at < 0 || k < failure.at)
            failure = Failure{k, damaged, reason};
        stop = true;
        return false;
    };
    const auto unpackOne = [&](ZipReader& reader, qsizetype k) {
        const Unpacked& u = std::as_const(unpacked).at(k);
        const ZipEntryInfo& e = entries.at(u.entry);
        const auto failed = [&](bool damaged, const QString& reason) { return failedAt(k, damaged, reason); };
        QFile file(u.temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(false, file.errorString());
        created[size_t(k)] = 1;
        if (!reader.readEntry(u.entry, &file)) {
            // A read error here is bad data in the archive, unless the disk failed.
            if (!reader.outputFailed() && file.error() == QFileDevice::NoError)
                return failed(true, reader.errorString());
            return failed(false, DiskFull(file, e.size) ? TextDiskFull() : file.errorString());
        }
        if (!file.flush())
            return failed(false, DiskFull(file, 1) ? TextDiskFull() : file.errorString());
        if (e.modified.isValid())
            file.setFileTime(e.modified, QFileDevice::FileModificationTime);
        file.close();
        if (file.error() != QFileDevice::NoError)
            return failed(false, DiskFull(file, 1) ? TextDiskFull() : file.errorString());
        ++unpackedCount;
        return true;
    };
    {
        constexpr qsizetype kShared = 256;
        // (making a file costs about as much as unpacking 8 KB)
        const qsizetype split = unpacked.size() >= kShared && QThread::idealThreadCount() > 1
            ? HalfOfTheWork(unpacked.size(),
                            [&](qsizetype k) { return entries.at(std::as_const(unpacked).at(k).entry).size + 8192; })
            : unpacked.size();
        std::thread other;
        if (split < unpacked.size()) {
            other = std::thread([&] {
                ZipReader second;
                if (!second.open(path)) {
                    failedAt(split, true, second.errorString());
                    return;
                }
                for (qsizetype k = split; k < unpacked.size() && !stop; ++k) {
                    if (!unpackOne(second, k))
                        break;
                }
            });
        }
        const int before = step;
        for (qsizetype k = 0; k < split && !stop; ++k) {
            if (!unpackOne(zip, k))
                break;
            step = before + unpackedCount;
            progress.set(step);
        }
        if (other.joinable())
            other.join();
        step = before + unpackedCount;
        progress.set(step);
    }
    zip.close();
    for (qsizetype k = 0; k < unpacked.size(); ++k)
        unpacked[k].placed = created[size_t(k)] && unpacked[k].temp == unpacked[k].target;
    if (failure.at >= 0) {
        if (failure.damaged) {
            m_error = failure.reason;
            rollBack();
            m_ui.warning(TextDamaged().arg(path));
            return false;
        }
        return failAt(unpacked.at(failure.at).target, failure.reason);
    }

    // Unpacking takes a while: look again whether a program has opened a file meanwhile.
    if (const QList<FileInUse> used = FilesInUse(present); !used.isEmpty()) {
        rollBack();
        m_error = QStringLiteral("in use: %1").arg(used.first().path);
        m_ui.warning(TextInUse().arg(InUseLines(used)));
        return false;
    }

    // Every new file takes its place; the old one is kept under a temporary name (a
    // second link to it where the file system allows) until all are in place, and put
    // back if any fails. The journal tells the steps before they are taken.
    // A new file gets the access rights of the one it replaces, a file of its own the usual
    // ones (which the system gives it already unless the process's mask says otherwise).
    const QFileDevice::Permissions usualRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const bool createdWithUsualRights =
        !unpacked.isEmpty() && QFileInfo(unpacked.first().temp).permissions() == usualRights;
    for (Unpacked& u : unpacked) {
        if (u.placed) {
            if (!createdWithUsualRights)
                QFile::setPermissions(u.target, usualRights);
            continue;
        }
        const QFileInfo old(u.target);
        const bool link = old.isSymLink(); // (asked first: one look answers the rest for a plain file or none)
        if (old.isDir() && !link)
            return failAt(u.target, TextFolderInTheWay());
        if (old.exists())
            QFile::setPermissions(u.temp, old.permissions());
        else if (!createdWithUsualRights)
            QFile::setPermissions(u.temp, usualRights);
        if (old.exists() || link) {
            u.kept = run.tempPath(old.path());
            run.journalReplace(u.folder, u.target, u.kept);
        } else {
            run.journalCreate(u.folder, u.target);
        }
    }
    if (!run.writeJournals())
        return failAt(m_s.projectDirs.first(), QStringLiteral("A napló nem írható."));
    for (Unpacked& u : unpacked) {
        QString why;
        if (u.placed) {
            progress.set(++step);
            continue;
        }
        if (!u.kept.isEmpty() && !LinkFile(u.target, u.kept) && !ReplaceFile(u.target, u.kept, &why))
            return failAt(u.target, why);
        if (!ReplaceFile(u.temp, u.target, &why))
            return failAt(u.target, why);
        u.placed = true;
        progress.set(++step);
    }
    // All in place: the journal goes first, then the kept old files.
    run.clearJournals();
    for (const Unpacked& u : std::as_const(unpacked)) {
        if (!u.kept.isEmpty())
            QFile::remove(u.kept);
    }
    return true;
}

} // namespace zorb
