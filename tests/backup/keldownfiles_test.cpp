// keld's own files: its backup folder and its temporary files are never backed up, and
// what a killed run leaves behind goes at the next run, while the files of a keld that
// runs right now stay.

#include "backup/keldtask.h"
#include "keldtestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

using namespace zorb;
using namespace kt;

namespace {

const QDateTime kLater(QDate(2024, 5, 2), QTime(8, 15));

QStringList KeldNames(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names) {
        if (n.contains(QLatin1String(".keld-")) || n.contains(QLatin1String(".zip.tmp")))
            out << n;
    }
    return out;
}

// Makes a file look untouched for days.
void Age(const QString& path, int days)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

} // namespace

TEST(KeldBackup, BackupFolderInTheProjectIsNotBackedUp)
{
    struct Case
    {
        const char* what;
        QString folder; // the backup folder, relative to the data folder
    };
    const Case cases[] = {
        {"a folder inside the project", QStringLiteral("mentes")},
        {"the project folder itself", QString()},
    };
    for (const Case& c : cases) {
        Project p;
        p.file(QStringLiteral("other.zip"), "not one of ours");
        const QString dir = c.folder.isEmpty() ? p.data : p.path(c.folder);
        QDir().mkpath(dir);
        ScriptedUi first;
        ASSERT_TRUE(RunKeld(first, p, SilentTo(dir))) << c.what;
        ScriptedUi second;
        KeldTask task = MakeTask(second, p, SilentTo(dir), kLater);
        ASSERT_TRUE(task.start() && task.run()) << c.what;

        const QString firstArchive = dir + QStringLiteral("/zorb-2024-05-01-1730.zip");
        const PythonView py = ReadWithPython(task.archivePath());
        ASSERT_TRUE(py.ok) << c.what;
        const QString d = p.entry(QString()) + QLatin1Char('/');
        EXPECT_TRUE(py.names.contains(d + QStringLiteral("merleg.fdb"))) << c.what;
        EXPECT_TRUE(py.names.contains(d + QStringLiteral("other.zip"))) << c.what;
        EXPECT_FALSE(py.names.contains(QDir::cleanPath(firstArchive).mid(1))) << c.what;
        EXPECT_TRUE(KeldNames(py.names).isEmpty()) << c.what;
        // the archive does not grow from one run to the next
        EXPECT_LT(QFileInfo(task.archivePath()).size(), QFileInfo(firstArchive).size() * 11 / 10) << c.what;
        EXPECT_TRUE(Leftovers(p.data).isEmpty()) << c.what;
    }
}

#ifdef Q_OS_LINUX

TEST(KeldLeftovers, KilledBackupLeavesNothingAfterTheNextRun)
{
    Project p;
    {
        // killed while the archive is being written
        Forked child([&](Forked&) {
            ScriptedUi ui;
            ui.onProgress = [](int written) {
                if (written >= 2)
                    raise(SIGKILL);
            };
            RunKeld(ui, p, SilentTo(p.out));
            return QByteArray("not killed");
        });
        ASSERT_EQ(child.wait(), SIGKILL);
    }
    ASSERT_FALSE(Leftovers(p.out).isEmpty()); // its lock and the half-written archive

    ScriptedUi ui;
    KeldTask task = MakeTask(ui, p, SilentTo(p.out), kLater);
    ASSERT_TRUE(task.start() && task.run()) << task.lastError().toStdString();
    EXPECT_EQ(p.outFiles(), QStringList{QStringLiteral("zorb-2024-05-02-0815.zip")});
    EXPECT_TRUE(UnzipTestPasses(task.archivePath()));
}

TEST(KeldLeftovers, KilledRestoreIsUndoneByTheNextRun)
{
    // 9 entries: 5 files and 4 folders unpacked (steps 1-9), then the 5 files replace the
    // present ones (steps 10-14): merleg.fdb, zorb.fdb, log/zorb.log (a new file), ...
    struct Case
    {
        const char* what;
        int killAt;
    };
    const Case cases[] = {
        {"while unpacking", 3},
        {"while replacing, after three files", 12},
    };
    for (const Case& c : cases) {
        Restorable p;
        {
            Forked child([&](Forked&) {
                ScriptedUi ui;
                ui.archiveAnswer = p.archive;
                ui.onProgress = [&](int step) {
                    if (step == c.killAt)
                        raise(SIGKILL);
                };
                RunKeld(ui, p, {QStringLiteral("/restore")});
                return QByteArray("not killed");
            });
            ASSERT_EQ(child.wait(), SIGKILL) << c.what;
        }
        ASSERT_FALSE(Leftovers(p.data).isEmpty()) << c.what;

        // The next run (a backup) puts back what the killed restore had replaced, and
        // backs up the data as it was before.
        ScriptedUi ui;
        KeldTask task = MakeTask(ui, p, SilentTo(p.out), kLater);
        ASSERT_TRUE(task.start() && task.run()) << c.what;
        EXPECT_TRUE(p.unchanged()) << c.what;
        EXPECT_EQ(EntryData(task.archivePath(), p.entry(QStringLiteral("merleg.fdb"))),
                  QByteArray("changed since"))
            << c.what;
        EXPECT_TRUE(KeldNames(ReadWithPython(task.archivePath()).names).isEmpty()) << c.what;
    }
}

TEST(KeldLeftovers, FilesOfAKeldRunningNowStay)
{
    Restorable p;
    Forked other([&](Forked& self) {
        ScriptedUi ui;
        ui.archiveAnswer = p.archive;
        ui.onProgress = [&](int step) {
            if (step == 3) {
                self.tell("unpacking");
                self.waitForGo();
            }
        };
        return QByteArray(RunKeld(ui, p, {QStringLiteral("/restore")}) ? "restored" : "failed");
    });
    ASSERT_EQ(other.next(), QByteArray("unpacking"));
    const QStringList live = Leftovers(p.data);
    // its lock (and what it unpacked beside the files it replaces; a new file is made
    // right at its place)
    ASSERT_EQ(live.filter(QStringLiteral(".lock")).size(), 1) << live.join(' ').toStdString();

    // A backup meanwhile would take half old, half new files: it fails and says why, and
    // the other run's files stay.
    const QStringList archivesBefore = QDir(p.out).entryList(QDir::Files);
    ScriptedUi ui;
    KeldTask task = MakeTask(ui, p, SilentTo(p.out), kLater);
    ASSERT_TRUE(task.start());
    EXPECT_FALSE(task.run());
    EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")),
              QStringList{kFailed + QStringLiteral("\r\n") + QDir::toNativeSeparators(p.data)
                          + QStringLiteral("\r\nEgy másik keld most dolgozik az adatokon, a mentést most nem készítem el.")});
    EXPECT_EQ(Leftovers(p.data), live);
    EXPECT_EQ(QDir(p.out).entryList(QDir::Files), archivesBefore);

    other.go();
    EXPECT_EQ(other.result(), QByteArray("restored"));
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(p.read(QStringLiteral("merleg.fdb")), QByteArray("weighing database"));
    EXPECT_TRUE(Leftovers(p.data).isEmpty());
}

TEST(KeldLeftovers, OlderVersionsFilesGoWhenOldAndUnused)
{
    Project p;
    struct Case
    {
        QString path;
        int days; // untouched for
        bool held; // open in another process
        bool goes;
    };
    const Case cases[] = {
        {p.path(QStringLiteral("log/.keld-Ab3dE9")), 2, false, true}, // an unpacked file
        {p.path(QStringLiteral("photo/.keld-Zz9yX1")), 0, false, false}, // maybe a restore running now
        {p.out + QStringLiteral("/zorb-2024-04-30-1200.zip.tmp.Xy12Ab"), 2, false,
         true}, // libzip's temporary file
        {p.out + QStringLiteral("/zorb-2024-04-29-1200.zip.tmp"), 2, true, false},
    };
    std::vector<std::unique_ptr<QProcess>> holders;
    for (const Case& c : cases) {
        testutil::writeBytes(c.path, QByteArray(1000, 'x'));
        Age(c.path, c.days);
        if (c.held) {
            auto h = std::make_unique<QProcess>();
            h->start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo ready; read line"),
                      QStringLiteral("sh"), c.path});
            ASSERT_TRUE(h->waitForReadyRead(10000));
            holders.push_back(std::move(h));
        }
    }
    ScriptedUi ui;
    KeldTask task = MakeTask(ui, p, SilentTo(p.out));
    ASSERT_TRUE(task.start() && task.run());
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(c.path), !c.goes) << c.path.toStdString();
    EXPECT_TRUE(KeldNames(ReadWithPython(task.archivePath()).names).isEmpty());
    for (auto& h : holders) {
        h->closeWriteChannel();
        h->waitForFinished(5000);
    }
}

#endif
