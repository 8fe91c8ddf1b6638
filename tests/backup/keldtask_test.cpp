/*
 * End-to-end tests of KeldTask built on keldtestutil fixtures. Project builds a project with its
 * ini and data folder; Restorable adds an archive and data changed since. ScriptedUi plays the
 * user, answering from preset fields and recording each window event as a "kind:text" string.
 * RunKeld starts and runs a task with a given command line, while MakeTask builds one for tests
 * that call `start` and `run` themselves. The tests cover settings from the ini and command line,
 * then backups (content, masks, rotation, daily names, target folder, failures), then restores
 * (confirmation, cancelling, damage, unsafe names, failure half-way).
 */
#include "backup/keldtask.h"
#include "keldtestutil.h"
#include "platform/ziparchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace zorb;
using namespace kt;


TEST(KeldStart, CommandLineAndKeysInOrder)
{
    struct Case
    {
        QStringList keys;
        QStringList args;
        bool silent;
        bool silend;
        QString masks;
        QString backupDir;
    };
    // Switches take "/" or "-", "=" or ":", and any case. A bare switch or the value "1" turns a
    // flag on, and an explicit value wins over presence in either direction. BACKUPDIR beats
    // lastbackupdir, the command line beats both, a trailing "/" is dropped, and `/last` makes
    // lastbackupdir win.
    const Case cases[] = {
        {{}, {}, false, false, "*.*", ""},
        {{"SILENT=1", "SILEND=1"}, {}, true, true, "*.*", ""},
        {{}, {"/silent", "-SILEND"}, true, true, "*.*", ""},
        {{"SILENT=0"}, {"/silent"}, false, false, "*.*", ""},      // the key's value counts before presence
        {{"SILENT=1"}, {"/silent=0"}, false, false, "*.*", ""},
        {{}, {"-silent:yes"}, false, false, "*.*", ""},            // only "1" switches on
        {{"BACKUP=*.fdb", "BACKUPDIR=/cfg/dir", "lastbackupdir=/last"}, {}, false, false, "*.fdb", "/cfg/dir"},
        {{"BACKUP=*.fdb", "BACKUPDIR=/cfg/dir"}, {"/backup:*.ini", "/backupdir=/cmd/"}, false, false, "*.ini", "/cmd"},
        {{"lastbackupdir=/last/"}, {}, false, false, "*.*", "/last"},
        {{"BACKUPDIR=/cfg/dir", "lastbackupdir=/last"}, {"/last", "/backupdir=/cmd"}, false, false, "*.*", "/last"},
    };
    for (const Case& c : cases) {
        Project p;
        p.setKeys(c.keys);
        ScriptedUi ui;
        KeldTask task = MakeTask(ui, p, c.args);
        ASSERT_TRUE(task.start()) << c.keys.join(' ').toStdString();
        const KeldSettings& s = task.settings();
        const std::string what = (c.keys.join(' ') + " | " + c.args.join(' ')).toStdString();
        EXPECT_EQ(s.silent, c.silent) << what;
        EXPECT_EQ(s.silend, c.silend) << what;
        EXPECT_EQ(s.masks, c.masks) << what;
        EXPECT_EQ(s.backupDir, c.backupDir) << what;
        // `rotacio` is -1 while the key is absent, which the rotation rules treat as no slot used
        // yet.
        EXPECT_EQ(s.project, QStringLiteral("zorb"));
        EXPECT_EQ(s.projectName, QStringLiteral("Mérleg"));
        EXPECT_EQ(s.keldName, QStringLiteral("Mérleg mentés"));
        EXPECT_EQ(s.rotalt, 7);
        EXPECT_EQ(s.rotacio, -1);
        // Starting shows nothing to the user.
        EXPECT_TRUE(ui.events.isEmpty());
    }
}

TEST(KeldStart, MissingOrIncompleteConfigurationStops)
{
    {
        ScriptedUi ui;
        // A missing ini stops `start` with an event that names the path.
        KeldTask task(ui, CommandLineOptions(QStringList()), QStringLiteral("/nonexistent/keld.ini"));
        EXPECT_FALSE(task.start());
        EXPECT_EQ(ui.events, QStringList{QStringLiteral("stop:Nem tudom megnyitni a leírófájlt! (/nonexistent/keld.ini)")});
    }
    // One case removes the project line entirely; the other empties projectdir's value. Both count
    // as incomplete.
    for (const char* emptied : {"project=zorb", "projectdir="}) {
        Project p;
        QString text = p.iniText();
        const QString key = QString::fromUtf8(emptied);
        if (key.endsWith(QLatin1Char('=')))
            text.replace(QRegularExpression(QStringLiteral("projectdir=[^\r]*")), key);
        else
            text.remove(key);
        // Written back through `ToCp1250`, the encoding the fixture's ini uses.
        testutil::writeBytes(p.ini, ToCp1250(text));
        ScriptedUi ui;
        KeldTask task = MakeTask(ui, p, {});
        EXPECT_FALSE(task.start()) << emptied;
        EXPECT_EQ(ui.events, QStringList{QStringLiteral("stop:Hiányos a leírófájl!")}) << emptied;
    }
}

TEST(KeldBackup, DatedArchiveIsCompleteAndReadableByOtherTools)
{
    Project p;
    ScriptedUi ui;
    ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out)));

    const QString archive = p.out + QStringLiteral("/zorb-2024-05-01-1730.zip");
    // The target holds only the dated archive: no temporary file is left beside it.
    EXPECT_EQ(p.outFiles(), QStringList{QStringLiteral("zorb-2024-05-01-1730.zip")});
    EXPECT_TRUE(kt::UnzipTestPasses(archive));

    // `d` is the project's entry prefix. Folder entries end in "/", the root folder comes first,
    // and each folder precedes its files.
    const QString d = p.entry(QString()) + QLatin1Char('/');
    const QStringList expected = {
        d, d + "merleg.fdb", d + "zorb.fdb", d + "log/", d + "log/zorb.log",
        d + "photo/2024/", d + "photo/2024/kép 1.jpg", d + "temp/", d + "temp/work_temp.fdb",
    };
    const kt::PythonView py = kt::ReadWithPython(archive);
    ASSERT_TRUE(py.ok);
    EXPECT_EQ(py.names, expected);
    EXPECT_TRUE(py.badEntry.isEmpty());
    // In the zip format, method 0 is stored and 8 is deflated: folders are stored and files
    // compressed.
    for (qsizetype i = 0; i < py.names.size(); ++i)
        EXPECT_EQ(py.methods.value(i), py.names.at(i).endsWith('/') ? 0 : 8) << py.names.at(i).toStdString();
    // The archive comment is the project name plus the short date in the current default locale,
    // as UTF-8.
    EXPECT_EQ(py.comment, (QStringLiteral("Mérleg ") + QLocale().toString(kMay1, QLocale::ShortFormat)).toUtf8());
    EXPECT_EQ(EntryData(archive, d + "zorb.fdb"), p.read(QStringLiteral("zorb.fdb")));

    // window texts and the progress bar: 0 .. number of entries, rising with each entry
    EXPECT_EQ(ui.events, QStringList({"status:Mérleg mentés folyamatban", "status:" + kDone, "info:" + kDone}));
    EXPECT_TRUE(ui.progressVisible);
    // The maximum equals the number of entries, 9 here. The values never fall and end at 9, and at
    // least one lies strictly between 0 and 9, so progress is not a single jump.
    EXPECT_EQ(ui.progressMax, expected.size());
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
    EXPECT_EQ(ui.progress.back(), expected.size());
    EXPECT_GT(std::count_if(ui.progress.begin(), ui.progress.end(), [](int v) { return v > 0 && v < 9; }), 0);

    // the ini gets lastbackupdir in its section; every other line stays as it was
    const QString ini = p.iniText();
    // The ini keeps its comment line, key order and CRLF ends. `lastbackupdir` is added at the end
    // of [cfg], before the blank line and [other].
    EXPECT_TRUE(ini.startsWith(QStringLiteral("; Backup of the weighbridge data\r\n[cfg]\r\nproject=zorb\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("; the data folders\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("lastbackupdir=") + p.out + QStringLiteral("\r\n\r\n[other]\r\nkeep=this")));
    // Dated mode writes no `rotacio`.
    EXPECT_EQ(IniKey(p, QStringLiteral("rotacio")), QStringLiteral("<missing>"));
}

TEST(KeldBackup, SilendLeavesOutTheFinalBox)
{
    Project p;
    ScriptedUi ui;
    ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out, {QStringLiteral("/silend")})));
    // With /silend no `info:` event comes at all.
    EXPECT_TRUE(ui.startingWith(QStringLiteral("info:")).isEmpty());
}

TEST(KeldBackup, MasksChooseTheFiles)
{
    Project p;
    ScriptedUi ui;
    ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out, {QStringLiteral("/backup=*.fdb,-*temp*.fdb")})));
    const QString d = p.entry(QString()) + QLatin1Char('/');
    // Folders holding no chosen file get no entry: `log/` and `temp/` are missing, while the root
    // stays.
    EXPECT_EQ(kt::ReadWithPython(p.out + QStringLiteral("/zorb-2024-05-01-1730.zip")).names,
              QStringList({d, d + "merleg.fdb", d + "zorb.fdb"}));
}

TEST(KeldBackup, RotationSlots)
{
    struct Case
    {
        const char* mode;
        QStringList keys;
        QStringList before; // archives already in the target folder
        QStringList after;
        const char* rotacio;
    };
    // Second row: `rotacio` 3 steps to slot 4, so r4 is added next to the r3 archive. Last row:
    // ROT12 with `rotacio` 2 writes slot 3, replacing the old "r 3" archive, while r13, past the
    // highest slot, stays.
    const Case cases[] = {
        {"/mode=rot7", {}, {}, {"zorb-r0-24-05-01.zip"}, "0"},
        {"-MODE:ROT7", {"rotacio=3"}, {"zorb-r3-24-04-28.zip"}, {"zorb-r3-24-04-28.zip", "zorb-r4-24-05-01.zip"}, "4"},
        // after slot 7 comes slot 0 again: the older slot-0 archive goes, other slots stay
        {"/mode:rot7", {"rotacio=7"}, {"zorb-r0-24-04-20.zip", "zorb-r1-24-04-21.zip", "zorb-r0-24-03-01.zip"},
         {"zorb-r0-24-05-01.zip", "zorb-r1-24-04-21.zip"}, "0"},
        // rotalt is the highest slot when MODE has no number
        {"/mode=rot", {"rotalt=2", "rotacio=2"}, {}, {"zorb-r0-24-05-01.zip"}, "0"},
        {"/mode=ROT12", {"rotacio=2"}, {"zorb-r 3-24-01-01.zip", "zorb-r13-24-01-01.zip"},
         {"zorb-r 3-24-05-01.zip", "zorb-r13-24-01-01.zip"}, "3"},
    };
    for (const Case& c : cases) {
        Project p;
        p.setKeys(c.keys);
        for (const QString& f : c.before)
            testutil::writeBytes(p.out + QLatin1Char('/') + f, "older archive");
        ScriptedUi ui;
        ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out, {QString::fromUtf8(c.mode)}))) << c.mode;
        EXPECT_EQ(p.outFiles(), c.after) << c.mode;
        // `rotacio` in the ini becomes the slot just written.
        EXPECT_EQ(IniKey(p, QStringLiteral("rotacio")), QString::fromUtf8(c.rotacio)) << c.mode;
    }
}

TEST(KeldBackup, DailyArchiveIsReplacedOnTheSameWeekday)
{
    // The default locale is made English so that the weekday in the name is fixed; the previous
    // default is saved and put back afterwards.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Project p;
    const QString archive = p.out + QStringLiteral("/zorb-Monday.zip");
    const QString merleg = p.entry(QStringLiteral("merleg.fdb"));
    {
        ScriptedUi ui;
        // Two runs seven days apart fall on the same weekday, so the second run writes the same
        // name.
        ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out, {QStringLiteral("/mode=napi")}),
                            QDateTime(QDate(2024, 5, 6), QTime(8, 0))));
        EXPECT_EQ(EntryData(archive, merleg), QByteArray("weighing database"));
    }
    p.file(QStringLiteral("merleg.fdb"), "a week later");
    {
        ScriptedUi ui;
        ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out, {QStringLiteral("/mode=NAPI")}),
                            QDateTime(QDate(2024, 5, 13), QTime(8, 0))));
    }
    QLocale::setDefault(before);
    // A single archive remains; it holds the newer content and is still readable by unzip.
    EXPECT_EQ(p.outFiles(), QStringList{QStringLiteral("zorb-Monday.zip")});
    EXPECT_EQ(EntryData(archive, merleg), QByteArray("a week later"));
    EXPECT_TRUE(kt::UnzipTestPasses(archive));
}

TEST(KeldBackup, TargetFolderIsAskedUnlessSilentAndPresent)
{
    struct Case
    {
        QStringList args;  // {BACKUPDIR} is the output folder, {MISSING} one that does not exist
        bool asked;
        bool chooseOther;  // the dialog's answer: another folder (else cancel)
        bool ok;
    };
    // Silent with an existing target asks nothing. Without silent the dialog comes even for an
    // existing target. A silent run with a missing target, or with none at all, asks after all.
    // Cancelling fails the backup.
    const Case cases[] = {
        {{"/silent", "/backupdir={BACKUPDIR}"}, false, false, true},
        {{"/backupdir={BACKUPDIR}"}, true, true, true},
        {{"/silent", "/backupdir={MISSING}"}, true, true, true}, // SILENT with a lost target: asked after all
        {{"/silent"}, true, true, true},                         // no target at all
        {{"/backupdir={BACKUPDIR}"}, true, false, false},        // cancel: the backup fails
    };
    for (const Case& c : cases) {
        Project p;
        const QString other = p.tmp.filePath(QStringLiteral("chosen"));
        const QString missing = p.tmp.filePath(QStringLiteral("gone"));
        QDir().mkpath(other);
        QStringList args;
        for (QString a : c.args)
            args << a.replace(QStringLiteral("{BACKUPDIR}"), p.out).replace(QStringLiteral("{MISSING}"), missing);
        const std::string what = args.join(' ').toStdString();
        ScriptedUi ui;
        if (c.chooseOther)
            ui.folderAnswer = other + QLatin1Char('/');
        EXPECT_EQ(RunKeld(ui, p, args), c.ok) << what;

        const QStringList asked = ui.startingWith(QStringLiteral("folder:"));
        EXPECT_EQ(asked.size(), c.asked ? 1 : 0) << what;
        if (c.asked) {
            // Only the fixed prompt and the "|" after it are checked; the rest is left open.
            EXPECT_TRUE(asked.value(0).startsWith(QStringLiteral("Válassz egy mappát a Mérleg mentéshez!|"))) << what;
        }
        const QString used = c.asked ? other : p.out;
        if (c.ok) {
            EXPECT_EQ(QDir(used).entryList(QDir::Files), QStringList{QStringLiteral("zorb-2024-05-01-1730.zip")}) << what;
            EXPECT_EQ(IniKey(p, QStringLiteral("lastbackupdir")), used) << what;
        } else {
            EXPECT_TRUE(QDir(used).entryList(QDir::Files).isEmpty()) << what;
            EXPECT_TRUE(p.outFiles().isEmpty()) << what;
            EXPECT_EQ(IniKey(p, QStringLiteral("lastbackupdir")), QStringLiteral("<missing>")) << what;
            EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")), QStringList{kFailed}) << what;
            EXPECT_TRUE(ui.startingWith(QStringLiteral("info:")).isEmpty()) << what;
            EXPECT_FALSE(ui.events.contains(QStringLiteral("status:") + kDone)) << what;
        }
    }
}

#ifdef Q_OS_LINUX
TEST(KeldBackup, UnreadableFileFailsAndKeepsThePreviousArchive)
{
    Project p;
    {
        ScriptedUi ui;
        // The first run writes the slot-0 archive into `p.out`.
        ASSERT_TRUE(RunKeld(ui, p, SilentTo(p.out, {QStringLiteral("/mode=rot7")}),
                            QDateTime(QDate(2024, 4, 24), QTime(8, 0))));
    }
    const QString previous = p.out + QStringLiteral("/zorb-r0-24-04-24.zip");
    ASSERT_TRUE(QFileInfo::exists(previous));
    // `rotacio` 7 makes slot 0 next again, so the next rot7 run into `p.out` would replace
    // `previous`.
    IniFile(p.ini).writeString(QStringLiteral("cfg"), QStringLiteral("rotacio"), QStringLiteral("7"));
    const QString lastDirBefore = IniKey(p, QStringLiteral("lastbackupdir"));

    // A listed file whose reading fails half-way (reading this process's memory at 0 gives EIO).
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), p.path(QStringLiteral("log/unreadable.fdb"))));
    ScriptedUi ui;
    // `/backupdir` sends this run to `p.tmp` instead of `p.out`.
    KeldTask task = MakeTask(ui, p, SilentTo(p.out, {QStringLiteral("/mode=rot7"), QStringLiteral("/backupdir=") + p.tmp.path()}));
    ASSERT_TRUE(task.start());
    // the target is the project's parent folder this time: keep the old archive where it is
    EXPECT_FALSE(task.run());
    // the warning names the file and the reason
    EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")),
              QStringList{kFailed + QStringLiteral("\r\n") + p.path(QStringLiteral("log/unreadable.fdb"))
                          + QStringLiteral("\r\nInput/output error")});
    EXPECT_TRUE(ui.startingWith(QStringLiteral("info:")).isEmpty());
    EXPECT_FALSE(ui.events.contains(QStringLiteral("status:") + kDone));
    EXPECT_TRUE(task.lastError().contains(QStringLiteral("unreadable.fdb"))) << task.lastError().toStdString();
    // No archive is left under the name this run would have written.
    EXPECT_FALSE(QFileInfo::exists(p.tmp.filePath(QStringLiteral("zorb-r0-24-05-01.zip"))));

    // Same target folder as before: the slot's previous archive survives the failure.
    ScriptedUi ui2;
    // Without the override, the target is `p.out` again, as `lastbackupdir` still names it.
    EXPECT_FALSE(RunKeld(ui2, p, SilentTo(p.out, {QStringLiteral("/mode=rot7")})));
    EXPECT_EQ(ui2.startingWith(QStringLiteral("warning:")).size(), 1);
    EXPECT_EQ(p.outFiles(), QStringList{QStringLiteral("zorb-r0-24-04-24.zip")});
    EXPECT_TRUE(kt::UnzipTestPasses(previous));
    EXPECT_EQ(IniKey(p, QStringLiteral("rotacio")), QStringLiteral("7"));
    EXPECT_EQ(IniKey(p, QStringLiteral("lastbackupdir")), lastDirBefore);
    // Neither failed run left temporary files under `p.tmp`.
    EXPECT_TRUE(Leftovers(p.tmp.path()).isEmpty()) << Leftovers(p.tmp.path()).join(' ').toStdString();
}
#endif

TEST(KeldBackup, NothingToBackUpIsAFailure)
{
    Project p;
    ScriptedUi ui;
    EXPECT_FALSE(RunKeld(ui, p, SilentTo(p.out, {QStringLiteral("/backup=*.none")})));
    EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")),
              QStringList{kFailed + QStringLiteral("\r\n") + p.data + QStringLiteral("\r\nNincs mentendő fájl (*.none).")});
    EXPECT_TRUE(p.outFiles().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Restore


TEST(KeldRestore, ConfirmedRestorePutsEveryFileBack)
{
    Restorable p;
    ASSERT_FALSE(p.archive.isEmpty());
    ScriptedUi ui;
    ui.archiveAnswer = p.archive;
    // Yes confirms overwriting the present data.
    ui.answer = KeldUi::Answer::Yes;
    ASSERT_TRUE(RunKeld(ui, p, {QStringLiteral("/restore"), QStringLiteral("/backupdir=") + p.out}));

    EXPECT_EQ(p.read(QStringLiteral("merleg.fdb")), QByteArray("weighing database"));
    EXPECT_EQ(p.read(QStringLiteral("log/zorb.log")), QByteArray("log line\r\n"));
    // The photo is checked by its size only: 5003 bytes.
    EXPECT_EQ(p.read(QStringLiteral("photo/2024/kép 1.jpg")).size(), 5003);
    EXPECT_TRUE(Leftovers(p.data).isEmpty());
    EXPECT_FALSE(ui.progressVisible);
    // The order is: the hint, the status, the file dialog with its filter and the start folder
    // from `/backupdir`, the confirmation naming the archive, and the final box.
    EXPECT_EQ(ui.events,
              QStringList({
                  QStringLiteral("info:Az adatok visszatöltéséhez jelöld meg,\r\nmelyik korábbi mentést használjuk!"),
                  QStringLiteral("status:Adatok visszatöltése folyamatban: Mérleg"),
                  QStringLiteral("archive:Archívumok (zorb*.zip zorb*.ZIP)|") + p.out,
                  QStringLiteral("ask:Valóban betöltsem a mentést (%1)\r\nFELÜLÍRVA a jelenlegi adatokat?").arg(p.archive),
                  QStringLiteral("info:") + kDone,
              }));
}

TEST(KeldRestore, NoCancelOrNoFileWritesNothing)
{
    struct Case { KeldUi::Answer answer; bool chooseFile; bool asked; };
    const Case cases[] = {
        {KeldUi::Answer::No, true, true},
        {KeldUi::Answer::Cancel, true, true},
        {KeldUi::Answer::Yes, false, false}, // file dialog cancelled
    };
    for (const Case& c : cases) {
        Restorable p;
        ScriptedUi ui;
        // An empty answer stands for a cancelled file dialog, so no question follows.
        ui.archiveAnswer = c.chooseFile ? p.archive : QString();
        ui.answer = c.answer;
        EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")}));
        EXPECT_TRUE(p.unchanged());
        EXPECT_EQ(ui.startingWith(QStringLiteral("ask:")).size(), c.asked ? 1 : 0);
        // only the hint: no final box, no warning
        EXPECT_EQ(ui.startingWith(QStringLiteral("info:")).size(), 1);
        EXPECT_TRUE(ui.startingWith(QStringLiteral("warning:")).isEmpty());
    }
    // a file that does not exist ends the same way
    Restorable p;
    ScriptedUi ui;
    // A chosen path that does not exist ends with neither a question nor a warning.
    ui.archiveAnswer = p.out + QStringLiteral("/zorb-none.zip");
    EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")}));
    EXPECT_TRUE(p.unchanged());
    EXPECT_TRUE(ui.startingWith(QStringLiteral("ask:")).isEmpty());
    EXPECT_TRUE(ui.startingWith(QStringLiteral("warning:")).isEmpty());
}

TEST(KeldRestore, DamagedArchiveWarnsAndWritesNothing)
{
    enum class Damage { Truncated, DataByte, NotZip };
    for (Damage damage : {Damage::Truncated, Damage::DataByte, Damage::NotZip}) {
        Restorable p;
        QByteArray bytes = testutil::readBytes(p.archive);
        switch (damage) {
        case Damage::Truncated:
            // Halving cuts off the central directory at the end of the zip, so the archive cannot
            // even be opened.
            bytes.truncate(bytes.size() / 2);
            break;
        case Damage::DataByte: {
            // a byte inside the compressed data of zorb.fdb: found only while unpacking
            const QByteArray name = p.entry(QStringLiteral("zorb.fdb")).toUtf8();
            const qsizetype at = bytes.indexOf(name);
            ASSERT_GT(at, 30);
            // The local header is 30 bytes before the name; its extra-field length sits at offsets
            // 28–29, little-endian.
            const qsizetype header = at - 30;
            const int extra = static_cast<uchar>(bytes[header + 28]) | (static_cast<uchar>(bytes[header + 29]) << 8);
            // XOR with 0x5a changes a byte 20 bytes into the compressed data while leaving the
            // headers intact.
            bytes[at + name.size() + extra + 20] = static_cast<char>(bytes[at + name.size() + extra + 20] ^ 0x5a);
            break;
        }
        case Damage::NotZip:
            bytes = "this is no archive";
            break;
        }
        testutil::writeBytes(p.archive, bytes);
        ScriptedUi ui;
        ui.archiveAnswer = p.archive;
        EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")})) << int(damage);
        // All three kinds give the same damaged-archive warning, and the only info box is the
        // hint.
        EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")), QStringList{Damaged(p.archive)}) << int(damage);
        EXPECT_TRUE(p.unchanged()) << int(damage);
        EXPECT_EQ(ui.startingWith(QStringLiteral("info:")).size(), 1) << int(damage);
    }
}

TEST(KeldRestore, EntriesOutsideTheRootAreRefused)
{
    // The names step out with "..", give an absolute Unix path, or give a drive path.
    for (const char* evil : {"../keld_evil.txt", "zorb/../../keld_evil.txt", "/tmp/keld_evil.txt", "c:/keld_evil.txt"}) {
        Restorable p;
        // an archive with one good entry and one that points outside
        const QString archive = p.out + QStringLiteral("/zorb-evil.zip");
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
            "z.writestr(sys.argv[2], b'good')\n"
            "z.writestr(zipfile.ZipInfo(sys.argv[3]), b'evil')\n"
            "z.close()\n");
        ASSERT_EQ(kt::Run(QStringLiteral("python3"),
                          {QStringLiteral("-c"), script, archive, p.entry(QStringLiteral("merleg.fdb")), QString::fromUtf8(evil)}),
                  0);
        ScriptedUi ui;
        ui.archiveAnswer = archive;
        EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")})) << evil;
        // Unlike the plain relative names of the outside-folder test, these names get the
        // damaged-archive warning, and it comes before any question.
        EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")), QStringList{Damaged(archive)}) << evil;
        EXPECT_TRUE(ui.startingWith(QStringLiteral("ask:")).isEmpty()) << evil;
        EXPECT_TRUE(p.unchanged()) << evil;
        // These are the three places an evil entry could have landed.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/keld_evil.txt")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/keld_evil.txt")));
        EXPECT_FALSE(QFileInfo::exists(p.tmp.filePath(QStringLiteral("../keld_evil.txt"))));
    }
}

TEST(KeldRestore, FailureHalfWayLeavesThePresentFiles)
{
    Restorable p;
    // "log" is a file now: the folder entry cannot be made, after two files were unpacked
    QDir(p.path(QStringLiteral("log"))).removeRecursively();
    p.file(QStringLiteral("log"), "in the way");
    ScriptedUi ui;
    ui.archiveAnswer = p.archive;
    EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")}));
    // The warning names the cleaned `log` path, with a reason about a file standing where the
    // folder should be.
    EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")),
              QStringList{QStringLiteral("Az adatok visszatöltését nem tudtam elvégezni! (%1)\r\n"
                                         "Egy fájl van a mappa helyén.")
                              .arg(QDir::cleanPath(p.path(QStringLiteral("log"))))});
    // `merleg.fdb` keeps its changed content: files unpacked before the failure were not put in
    // place.
    EXPECT_EQ(p.read(QStringLiteral("merleg.fdb")), QByteArray("changed since"));
    EXPECT_EQ(p.read(QStringLiteral("log")), QByteArray("in the way"));
    EXPECT_TRUE(Leftovers(p.data).isEmpty());
    // Only the hint is shown: no final box.
    EXPECT_EQ(ui.startingWith(QStringLiteral("info:")).size(), 1);
}
