/*
 * Builds a station folder so that a cut-short run can always be finished or undone. Install first
 * refuses when either database already exists or a required source is missing. It then copies the
 * executables, data files, help pages and report designs into a hidden staging folder inside the
 * target, writes zorbp.ini and keld.ini only where the target has none, and creates the two empty
 * databases there, syncing every file to disk. Only then is the commit mark written, and
 * MoveStagedIntoPlace moves everything into the target, databases last, and removes the staging
 * folder. A failure before the mark removes staging, plus a target folder this run created.
 */
#include "tools/installer.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/durablefile.h"
#include "platform/fbdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zorb {

// Adds ".exe" only in Windows builds, so "keld" becomes "keld.exe" there and stays "keld"
// elsewhere.
QString ExecutableName(const QString& base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

QString DefaultInstallDataDir(const QString& installerDir)
{
    const QString beside = JoinPath(installerDir, QStringLiteral("data"));
    // A "data" folder beside the installer counts only when it holds zorb.dat; otherwise cleanPath
    // folds "<dir>/../data" into the parent's data folder, e.g. "/opt/z/bin/../data" gives
    // "/opt/z/data".
    if (QFileInfo::exists(JoinPath(beside, QStringLiteral("zorb.dat"))))
        return beside;
    return QDir::cleanPath(JoinPath(installerDir, QStringLiteral("../data")));
}

QStringList DefaultKeldIni(const QString& dir)
{
    // Only projectdir is computed: dir made absolute, cleaned and given native separators, so a
    // relative "st" run from /home/u gives projectdir=/home/u/st; BACKUP and BACKUPDIR are left
    // commented out.
    return {
        QStringLiteral("; keld.ini: settings of the backup tool beside it (the Mentés button starts it)."),
        QStringLiteral("; Lines starting with ; are comments."),
        QString(),
        QStringLiteral("[cfg]"),
        QStringLiteral("; archive names begin with project: zorb-<date>.zip, zorb-<slot>-<date>.zip"),
        QStringLiteral("project=zorb"),
        QStringLiteral("; shown in the window and written into each archive's comment"),
        QStringLiteral("projectname=zorb"),
        QStringLiteral("; folders to back up, separated by ','"),
        QStringLiteral("projectdir=") + QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(dir).absoluteFilePath())),
        QStringLiteral("; file masks, separated by ','; a mask starting with - leaves files out"),
        QStringLiteral(";BACKUP=*.*"),
        QStringLiteral("; folder the archives go to (asked for when missing; best on another disk)"),
        QStringLiteral(";BACKUPDIR="),
    };
}

QStringList DefaultStationIni()
{
    // Returned as lines that Install writes in code page 1250; a line starting with ";" is either
    // help text or an optional key left disabled.
    return {
        QStringLiteral("; zorbp.ini: settings of this weighbridge station."),
        QStringLiteral("; Lines starting with ; are comments. Paths without a folder are taken"),
        QStringLiteral("; relative to the program directory."),
        QString(),
        QStringLiteral("[prg]"),
        QStringLiteral("; language of the texts: hu, en or ro"),
        QStringLiteral("lang=hu"),
        QStringLiteral("; data directory (default: the program directory) and temp directory"),
        QStringLiteral(";datdir="),
        QStringLiteral(";tmpdir="),
        QStringLiteral("; program database and weighing database: a local file (default: zorb.fdb"),
        QStringLiteral("; and merleg.fdb in the data directory) or server:path on a Firebird server"),
        QStringLiteral(";zorbalias=dbserver:/data/zorb.fdb"),
        QStringLiteral(";merlegalias=dbserver:/data/merleg.fdb"),
        QStringLiteral("; account for a database server; better given in the environment as"),
        QStringLiteral("; ISC_USER and ISC_PASSWORD than written here"),
        QStringLiteral(";dbuser="),
        QStringLiteral("; seconds between two attempts to reach the database server again when it"),
        QStringLiteral("; went away while the program runs (default 5)"),
        QStringLiteral(";dbretry=5"),
        QStringLiteral("; print log: 1 on, 0 off"),
        QStringLiteral("prtlog=0"),
        QStringLiteral("; station prefix of new ticket numbers (up to 3 characters)"),
        QStringLiteral("pre="),
        QString(),
        QStringLiteral("[db]"),
        QStringLiteral("; further weighing databases offered at the home page, one per line:"),
        QStringLiteral("; name=database name"),
        QStringLiteral(";Company B=dbserver:/data/merleg-b.fdb"),
        QString(),
        QStringLiteral("[merleg]"),
        QStringLiteral("; indicator type: RINSTRUM, RINSTRUM2, EMX..., D400, EV2001, IQM, CARDINAL,"),
        QStringLiteral("; MASK..., NINCS (no scale); any other word is the simulated indicator"),
        QStringLiteral("type=SIMULATED"),
        QStringLiteral("; serial port and its settings (speed,parity,data bits,stop bits)"),
        QStringLiteral("com=COM1"),
        QStringLiteral("par=9600,N,8,1"),
        QStringLiteral("; 1: the indicator sends by itself, otherwise it is polled every time ms"),
        QStringLiteral("auto=1"),
        QStringLiteral("time=1000"),
        QStringLiteral("errcon=3"),
        QStringLiteral("merlegid=A"),
        QStringLiteral("; barrier: input line CTS, DSR or RLSD, output line DTR or RTS"),
        QStringLiteral("sorompo=0"),
        QStringLiteral(";sorompoin=CTS"),
        QStringLiteral(";sorompoout=DTR"),
        QStringLiteral("; camera snapshots: 1 on"),
        QStringLiteral("img1=0"),
        QStringLiteral("; automatic weighing threshold in kg (0: no automatic mode)"),
        QStringLiteral("automerlegel.kuszob=0"),
        QStringLiteral("; kg a standing vehicle's reading may move and still count as steady"),
        QStringLiteral("; (empty: one display division, as the indicator's readings show it)"),
        QStringLiteral("automerlegel.tures="),
        QString(),
        QStringLiteral("[merlsim]"),
        QStringLiteral("; 1: answer as an indicator on a second serial port"),
        QStringLiteral("merlsim=0"),
        QStringLiteral(";com=COM2"),
        QString(),
        QStringLiteral("[net]"),
        QStringLiteral("; 1: serve the weight over TCP on port"),
        QStringLiteral("on=0"),
        QStringLiteral("port=7807"),
    };
}

QStringList RequiredReportDesigns()
{
    // Base names only: callers add ".zrp" under reports/ of the data folder, e.g. rvlista becomes
    // <dataDir>/reports/rvlista.zrp.
    return {QStringLiteral("rvmerlegjegy"), QStringLiteral("rvszallito"),    QStringLiteral("rvszaritas"),
            QStringLiteral("rvelszamolas"), QStringLiteral("rvlista"), QStringLiteral("rvlista-portrait")};
}

QString InstallStagingName()
{
    // Install and MoveStagedIntoPlace both find the staging folder and its commit mark through
    // this name, so it must stay the same between an interrupted run and the next.
    return QStringLiteral(".zorb-install.tmp");
}

namespace {

// An empty file whose presence in the staging folder means every staged file was written and
// synced; it is never moved and goes away with the staging folder.
const QString kCommitMark = QStringLiteral(".complete");

// Every file under staging, as paths relative to it (the commit mark left out), databases
// last: after a cut-short move a database is in place only with everything else there.
QStringList StagedFiles(const QString& staging)
{
    QStringList files;
    QStringList databases;
    // QDir::Hidden is needed so dot-named files are listed too; subfolders such as hlp/ and
    // reports/ are walked and returned with their relative paths.
    QDirIterator it(staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(staging);
    while (it.hasNext()) {
        const QString rel = base.relativeFilePath(it.next());
        if (rel == kCommitMark)
            continue;
        (rel.endsWith(QStringLiteral(".fdb")) ? databases : files).append(rel);
    }
    // Sorting gives the same move order on every run; databases are appended after all other
    // files.
    files.sort();
    databases.sort();
    return files + databases;
}

// The commit: move every staged file into dir (replacing what is there), then remove the
// staging folder. Runs again after an interruption: a file already moved is no longer staged.
bool MoveStagedIntoPlace(const QString& staging, const QString& dir, QString* error)
{
    // The list is taken afresh on each call, so a rerun after an interruption sees only the files
    // still left in staging.
    for (const QString& rel : StagedFiles(staging)) {
        const QString from = JoinPath(staging, rel);
        const QString to = JoinPath(dir, rel);
        // An existing database in the target stops the move here too; files moved before it stay
        // in the target and the rest stay staged.
        if (rel.endsWith(QStringLiteral(".fdb")) && QFileInfo::exists(to)) {
            *error = QStringLiteral("%1 already exists; an existing database is never overwritten.")
                         .arg(QDir::toNativeSeparators(to));
            return false;
        }
        // Parent folders such as hlp/<sub> are created first, since the target may not have them
        // yet; ReplaceFile fills error when it fails.
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !ReplaceFile(from, to, error))
            return false;
    }
    // Given a path inside dir, so the folder concerned is dir itself, which now holds the moved
    // top-level files.
    SyncFolderOf(JoinPath(dir, QStringLiteral("zorb.fdb")));
    // The folders left empty first, the commit mark last: cut short in between, the next
    // run still finds the mark (and has nothing left to move).
    const QDir base(staging);
    // Subfolders emptied by the moves are removed recursively, while the commit mark at the
    // staging root is left for RemovePath to take with the folder.
    for (const QString& sub : base.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(base.filePath(sub)).removeRecursively();
    if (!RemovePath(staging)) {
        *error = QStringLiteral("Cannot remove %1").arg(QDir::toNativeSeparators(staging));
        return false;
    }
    return true;
}

// Copies src to dst (a new file in the staging folder) with the executable bits, and
// writes it to the disk.
bool CopyStaged(const QString& src, const QString& dst, QString* error)
{
    // QFile::copy does not overwrite an existing file; in a freshly made staging folder every
    // destination is new.
    if (!QDir().mkpath(QFileInfo(dst).absolutePath()) || !QFile::copy(src, dst)) {
        *error = QStringLiteral("Cannot copy %1 to %2")
                     .arg(QDir::toNativeSeparators(src), QDir::toNativeSeparators(dst));
        return false;
    }
    // Copying the permissions keeps zorb and keld executable after the move.
    QFile::setPermissions(dst, QFile::permissions(src));
    // Each file is synced before the commit mark exists, so a mark is never on disk while staged
    // data may still be only in the cache.
    if (!SyncFile(dst)) {
        *error = QStringLiteral("Cannot write %1 to the disk").arg(QDir::toNativeSeparators(dst));
        return false;
    }
    return true;
}

} // namespace

InstallResult Install(const QString& target, const InstallSources& sources)
{
    InstallResult r;
    // Made absolute so the staging, mark and database paths stay valid for a relative target that
    // does not exist yet.
    const QString dir = QDir(target).absolutePath();
    const QString staging = JoinPath(dir, InstallStagingName());
    const QString mark = JoinPath(staging, kCommitMark);
    const QString zorbDb = JoinPath(dir, QStringLiteral("zorb.fdb"));
    const QString merlegDb = JoinPath(dir, QStringLiteral("merleg.fdb"));

    // What an interrupted installation left: finished when it had got as far as its commit
    // mark, otherwise removed.
    if (QFileInfo::exists(mark)) {
        // A mark means an earlier run passed its commit, so only the move is repeated and the
        // result reports just that step.
        if (!MoveStagedIntoPlace(staging, dir, &r.error))
            return r;
        r.done.append(QStringLiteral("finished the interrupted installation"));
        r.ok = true;
        return r;
    }
    // Without a mark the staging content may be incomplete, so it is discarded whole before a
    // fresh installation.
    if (QFileInfo::exists(staging)) {
        if (!RemovePath(staging)) {
            r.error = QStringLiteral("Cannot remove %1").arg(QDir::toNativeSeparators(staging));
            return r;
        }
        r.done.append(QStringLiteral("removed the remains of an interrupted installation"));
    }

    // Checked before anything is created, so a refusal leaves the target untouched.
    for (const QString& db : {zorbDb, merlegDb}) {
        if (QFileInfo::exists(db)) {
            r.error = QStringLiteral("%1 already exists; an existing database is never "
                                     "overwritten.")
                          .arg(QDir::toNativeSeparators(db));
            return r;
        }
    }

    // from is the source folder, name is the file name used both there and at the target root, and
    // required decides whether its absence stops the installation.
    struct Item
    {
        QString from;
        QString name;
        bool required;
    };
    // zorb.lgo and zorbhlp.ind are optional: copied when present and skipped without a note
    // otherwise.
    const QList<Item> items = {
        {sources.programDir, ExecutableName(QStringLiteral("zorb")), true},
        {sources.programDir, ExecutableName(QStringLiteral("keld")), true},
        {sources.dataDir, QStringLiteral("zorb.dat"), true},
        {sources.dataDir, QStringLiteral("zorb.lgo"), false},
        {sources.dataDir, QStringLiteral("zorbhlp.ind"), false},
        {sources.dataDir, QStringLiteral("zorb.up"), true},
        {sources.dataDir, QStringLiteral("merleg.up"), true},
    };
    QStringList required;
    for (const Item& item : items)
        if (item.required)
            required << JoinPath(item.from, item.name);
    for (const QString& design : RequiredReportDesigns())
        required << JoinPath(JoinPath(sources.dataDir, QStringLiteral("reports")), design + QStringLiteral(".zrp"));
    // Every required source is checked before the staging folder is made, so a missing one leaves
    // the target as it was.
    for (const QString& path : required) {
        if (!QFileInfo::exists(path)) {
            r.error = QStringLiteral("Missing %1").arg(QDir::toNativeSeparators(path));
            return r;
        }
    }

    // Everything is made in the staging folder inside the target; a failure removes it
    // (and the target folder when this run made it), so nothing is left behind.
    const bool madeDir = !QFileInfo::exists(dir);
    // madeDir is taken before this call, because mkpath also creates dir when it is missing.
    if (!QDir().mkpath(staging)) {
        r.error = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(staging));
        return r;
    }
    // Returns the same result object with ok cleared, keeping the error text the failing step set.
    const auto fail = [&](InstallResult& res) -> InstallResult& {
        RemovePath(staging);
        // rmdir removes only an empty folder, so nothing else in dir can be deleted.
        if (madeDir)
            QDir().rmdir(dir); // only when empty
        res.ok = false;
        return res;
    };

    // At this point r.done holds at most the cleanup note; the steps gather in done and replace
    // r.done only on success, so a failed result reports just the cleanup.
    QStringList done = r.done; // what was cleared up first
    for (const Item& item : items) {
        const QString src = JoinPath(item.from, item.name);
        // Only an optional item can be absent here; required ones were checked above.
        if (!QFileInfo::exists(src))
            continue;
        // Items go to the staging root, e.g. zorb.dat to staging/zorb.dat and, after the commit,
        // to dir/zorb.dat.
        if (!CopyStaged(src, JoinPath(staging, item.name), &r.error))
            return fail(r);
        done.append(QStringLiteral("copied %1").arg(item.name));
    }

    // The help pages and manuals (hlp/) and the report designs (reports/), when the data
    // folder has them.
    for (const QString& folder : {QStringLiteral("hlp"), QStringLiteral("reports")}) {
        const QDir from(JoinPath(sources.dataDir, folder));
        if (!from.exists())
            continue;
        // The relative layout is kept, e.g. <dataDir>/hlp/a/b.htm becomes staging/hlp/a/b.htm; a
        // folder missing from the data folder is skipped without a note.
        QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString dst = JoinPath(JoinPath(staging, folder), from.relativeFilePath(src));
            if (!CopyStaged(src, dst, &r.error))
                return fail(r);
        }
        done.append(QStringLiteral("copied ") + folder);
    }

    const QString ini = JoinPath(dir, QStringLiteral("zorbp.ini"));
    // An existing ini is left out of staging, so the move cannot replace it.
    if (QFileInfo::exists(ini)) {
        done.append(QStringLiteral("kept the existing zorbp.ini"));
    } else {
        const QString staged = JoinPath(staging, QStringLiteral("zorbp.ini"));
        if (!WriteTextFile1250(staged, DefaultStationIni()) || !SyncFile(staged)) {
            r.error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(staged));
            return fail(r);
        }
        done.append(QStringLiteral("wrote zorbp.ini"));
    }

    const QString keldIni = JoinPath(dir, QStringLiteral("keld.ini"));
    if (QFileInfo::exists(keldIni)) {
        done.append(QStringLiteral("kept the existing keld.ini"));
    } else {
        const QString staged = JoinPath(staging, QStringLiteral("keld.ini"));
        // Given the final dir rather than staging, because projectdir must name the place the
        // files end up.
        if (!WriteTextFile1250(staged, DefaultKeldIni(dir)) || !SyncFile(staged)) {
            r.error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(staged));
            return fail(r);
        }
        done.append(QStringLiteral("wrote keld.ini"));
    }

    // Databases are created inside staging and reach dir only during the move, where they come
    // last.
    for (const QString& db : {zorbDb, merlegDb}) {
        const QString name = QFileInfo(db).fileName();
        const QString staged = JoinPath(staging, name);
        try {
            // Creating and closing happen in one try block, so a failure in either is reported
            // with the engine's text as the same error.
            fb::Database database;
            database.create(staged);
            database.close();
        } catch (const fb::FbError& e) {
            r.error = QStringLiteral("Cannot create %1: %2")
                          .arg(QDir::toNativeSeparators(db), e.text());
            return fail(r);
        }
        if (!SyncFile(staged)) {
            r.error = QStringLiteral("Cannot write %1 to the disk").arg(QDir::toNativeSeparators(staged));
            return fail(r);
        }
        done.append(QStringLiteral("created %1").arg(name));
    }

    // The commit point: from here on the installation is finished, by this run or, when it
    // is cut short, by the next one.
    {
        QFile m(mark);
        // Opening with WriteOnly creates the empty mark file; a failure here still counts as
        // before the commit, so staging is removed.
        if (!m.open(QIODevice::WriteOnly) || !m.flush()) {
            r.error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(mark));
            return fail(r);
        }
        m.close();
        // Syncing the staging folder makes the mark's existence durable before the first file
        // moves.
        SyncFolderOf(mark);
    }
    // After the mark, fail is not called: staging must survive so the next run finds the mark and
    // finishes the move.
    if (!MoveStagedIntoPlace(staging, dir, &r.error)) {
        r.error += QStringLiteral("; run the installer again to finish the installation");
        return r;
    }
    // done already starts with any cleanup note, so it replaces r.done whole.
    r.done = done;
    r.ok = true;
    return r;
}

} // namespace zorb
