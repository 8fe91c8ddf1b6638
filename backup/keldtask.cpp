#include "backup/keldtask.h"

#include "common/dirs.h"
#include "common/text.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>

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
QString TextRestoreFailed() { return QStringLiteral("Az adatok visszatöltését nem tudtam elvégezni! (%1)"); }

// One planned archive entry: a folder (no source) or a file.
struct PlannedEntry
{
    QString name;
    QString source;
};

// The entries of a file list: each file once, each file's folder entry before its first
// file.
QList<PlannedEntry> PlanEntries(const QStringList& files)
{
    QList<PlannedEntry> plan;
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
                plan << PlannedEntry{dir, QString()};
            }
        }
        plan << PlannedEntry{name, f};
    }
    return plan;
}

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
        } else {
            m_ui.warning(TextBackupFailed());
        }
    }
    if (ok && !m_s.silend)
        m_ui.information(TextDone());
    return ok;
}

bool KeldTask::fail(const QString& why)
{
    m_error = why;
    return false;
}

bool KeldTask::backup()
{
    m_error.clear();
    m_archive.clear();
    const QDateTime now = m_clock();

    const QList<PlannedEntry> plan = PlanEntries(CollectFiles(m_s.projectDirs, SplitList(m_s.masks)));
    if (plan.isEmpty())
        return fail(QStringLiteral("no file to back up"));

    // Target folder: asked for unless SILENT and the folder exists.
    QString dir = m_s.backupDir;
    if (!(m_s.silent && !dir.isEmpty() && QFileInfo(dir).isDir())) {
        dir = m_ui.chooseFolder(TextChooseFolder().arg(m_s.projectName), m_s.backupDir);
        if (dir.isEmpty())
            return fail(QStringLiteral("no target folder chosen"));
        dir = WithoutTrailingSeparator(dir);
        m_s.backupDir = dir;
    }
    m_usedDir = dir;

    m_ui.setProgressRange(static_cast<int>(plan.size()));
    m_ui.setProgress(0);

    const BackupMode mode = BackupModeOf(m_s.mode);
    const int highest = HighestSlot(m_s.mode, m_s.rotalt);
    const int slot = mode == BackupMode::Rotation ? NextSlot(m_s.rotacio, highest) : 0;
    const QString name = m_s.project + QLatin1Char('-') + ArchiveSuffix(mode, slot, highest, now) + QStringLiteral(".zip");
    const QString target = JoinPath(dir, name);
    // The new archive is written and checked under a name of its own; the archives it
    // replaces stay until it is good.
    const QString temp = target + QStringLiteral(".tmp");

    ZipWriter zip;
    if (!zip.create(temp))
        return fail(zip.errorString());
    for (const PlannedEntry& e : plan) {
        const bool added = e.source.isEmpty() ? zip.addDirectory(e.name) : zip.addFile(e.name, e.source, 9);
        if (!added)
            return fail(zip.errorString());
    }
    const QString comment = BarsToLineBreaks(m_s.projectName + QLatin1Char(' ')
                                             + QLocale().toString(now, QLocale::ShortFormat));
    if (!comment.isEmpty())
        zip.setComment(comment);
    zip.setProgressHandler([this](qint64 written) { m_ui.setProgress(static_cast<int>(written)); });
    if (!zip.close()) {
        QFile::remove(temp);
        return fail(zip.errorString());
    }

    // Check: every entry reads back with its CRC, and the entries are the planned ones.
    {
        ZipReader check;
        bool good = check.open(temp);
        QString why = check.errorString();
        if (good) {
            const QList<ZipEntryInfo> entries = check.entries();
            good = entries.size() == plan.size()
                && std::equal(entries.begin(), entries.end(), plan.begin(),
                              [](const ZipEntryInfo& a, const PlannedEntry& b) { return a.name == b.name; });
            if (!good)
                why = QStringLiteral("the archive does not hold the listed files");
        }
        if (good) {
            good = check.verifyAll();
            why = check.errorString();
        }
        check.close();
        if (!good) {
            QFile::remove(temp);
            return fail(why);
        }
    }

    QString why;
    if (!ReplaceFile(temp, target, &why)) {
        QFile::remove(temp);
        return fail(why);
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

bool KeldTask::restore()
{
    m_error.clear();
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
    if (m_ui.ask(TextRestoreQuestion().arg(path)) != KeldUi::Answer::Yes)
        return false;

    const QString root = DriveRoot(m_s.projectDirs.first());

    // First every file is unpacked (and checked) beside its place under a temporary name;
    // only when all are good do they replace the present files.
    struct Unpacked
    {
        QString temp;
        QString target;
    };
    QList<Unpacked> unpacked;
    QStringList createdDirs;
    auto makeDir = [&createdDirs](const QString& d) {
        QStringList missing;
        for (QString p = d; !p.isEmpty() && !QFileInfo::exists(p);) {
            missing.prepend(p);
            const QString up = QFileInfo(p).path();
            if (up == p)
                break;
            p = up;
        }
        for (const QString& m : std::as_const(missing)) {
            if (!QDir().mkdir(m))
                return false;
            createdDirs << m;
        }
        return QFileInfo(d).isDir();
    };
    auto rollBack = [&]() {
        for (const Unpacked& u : std::as_const(unpacked))
            QFile::remove(u.temp);
        for (auto it = createdDirs.crbegin(); it != createdDirs.crend(); ++it)
            QDir().rmdir(*it);
    };

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ZipEntryInfo& e = entries.at(i);
        const QString target = QDir::cleanPath(root + e.name);
        if (e.isDir) {
            if (!makeDir(target)) {
                rollBack();
                m_error = QStringLiteral("cannot create %1").arg(target);
                m_ui.warning(TextRestoreFailed().arg(target));
                return false;
            }
            continue;
        }
        const QString parent = QFileInfo(target).path();
        QTemporaryFile tmp(QDir(parent).filePath(QStringLiteral(".keld-XXXXXX")));
        tmp.setAutoRemove(false);
        bool ok = makeDir(parent) && tmp.open();
        if (ok) {
            unpacked << Unpacked{tmp.fileName(), target};
            const bool read = zip.readEntry(i, &tmp);
            if (!read) {
                m_error = zip.errorString();
                // A read error here is bad data in the archive, unless the disk failed.
                const bool diskError = tmp.error() != QFileDevice::NoError;
                tmp.close();
                rollBack();
                if (!diskError)
                    m_ui.warning(TextDamaged().arg(path));
                else
                    m_ui.warning(TextRestoreFailed().arg(target));
                return false;
            }
            ok = tmp.flush();
            if (ok && e.modified.isValid())
                tmp.setFileTime(e.modified, QFileDevice::FileModificationTime);
            ok = ok && tmp.error() == QFileDevice::NoError;
            tmp.close();
        }
        if (!ok) {
            m_error = QStringLiteral("cannot write %1").arg(target);
            rollBack();
            m_ui.warning(TextRestoreFailed().arg(target));
            return false;
        }
        // The new file keeps the access rights of the one it replaces.
        const QFileInfo old(target);
        QFile::setPermissions(tmp.fileName(),
                              old.exists() ? old.permissions()
                                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    zip.close();

    for (qsizetype i = 0; i < unpacked.size(); ++i) {
        QString why;
        if (!ReplaceFile(unpacked.at(i).temp, unpacked.at(i).target, &why)) {
            for (qsizetype k = i; k < unpacked.size(); ++k)
                QFile::remove(unpacked.at(k).temp);
            m_error = why;
            m_ui.warning(TextRestoreFailed().arg(unpacked.at(i).target));
            return false;
        }
    }
    return true;
}

} // namespace zorb
