// Restores that must not go ahead, or must be undone: entries leaving the project folder,
// a file that cannot be put in place, files other programs hold, archives too large for
// the disk or expanding absurdly, and a disk that fills up on the way.

#include "backup/keldtask.h"
#include "keldtestutil.h"
#include "platform/fileuse.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

using namespace zorb;
using namespace kt;

namespace {

// Builds the warning given when a file cannot be put in place: the path in parentheses ends the
// first line, and the reason follows after a CRLF.
QString Failed(const QString& file, const QString& why)
{
    return QStringLiteral("Az adatok visszatöltését nem tudtam elvégezni! (%1)\r\n%2").arg(file, why);
}

// Builds the start of the warning about files another program holds; `%1` receives the held file's
// line, which ends with details of the holding process.
QString InUse(const QString& lines)
{
    return QStringLiteral(
               "Az adatok visszatöltését nem tudtam elvégezni,\r\nmert egy másik program használja:\r\n%1")
        .arg(lines);
}

// An archive written by Python's zipfile: entries as (name, data); data "zeros:N" is N
// zero bytes, streamed.
bool WriteArchive(const QString& archive, const QList<std::pair<QString, QByteArray>>& entries)
{
    // The script takes the archive path, then name/source pairs. Plain data is read from a source
    // file; `zeros:N` is written in pieces of at most 1 MiB, so N bytes never sit in memory at
    // once. `force_zip64` lets a streamed entry grow past the 32-bit size limit.
    static const char* script = "import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                "args = sys.argv[2:]\n"
                                "for name, src in zip(args[0::2], args[1::2]):\n"
                                "    if src.startswith('zeros:'):\n"
                                "        with z.open(name, 'w', force_zip64=True) as f:\n"
                                "            left = int(src[6:])\n"
                                "            while left > 0:\n"
                                "                n = min(left, 1 << 20)\n"
                                "                f.write(bytes(n))\n"
                                "                left -= n\n"
                                "    else:\n"
                                "        z.writestr(name, open(src, 'rb').read())\n"
                                "z.close()\n";
    // Holds one source file per plain entry and is removed when the function returns, which is
    // after python3 has finished.
    QTemporaryDir tmp;
    QStringList args{QStringLiteral("-c"), QString::fromLatin1(script), archive};
    int n = 0;
    for (const auto& [name, data] : entries) {
        args << name;
        if (data.startsWith("zeros:")) {
            args << QString::fromLatin1(data);
        } else {
            // Numbering the sources 0, 1, 2… keeps them apart even when two entries share a name
            // or a name holds characters unfit for a file name.
            const QString src = tmp.filePath(QString::number(n++));
            testutil::writeBytes(src, data);
            args << src;
        }
    }
    // Success only when python3 exits with code 0.
    return Run(QStringLiteral("python3"), args) == 0;
}

// Lines of a result that a forked copy hands back.
QByteArray Pack(const QStringList& lines)
{
    // QDataStream turns the list into raw bytes that the forked child can hand back; `Unpack`
    // reads them with the same default stream version.
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << lines;
    return out;
}

QStringList Unpack(const QByteArray& bytes)
{
    QStringList lines;
    QDataStream s(bytes);
    s >> lines;
    return lines;
}

// Bytes that do not compress.
QByteArray Noise(qsizetype size)
{
    QByteArray out(size, 0);
    // The fixed seed makes every call return the same bytes for a given size. The top 8 bits of
    // the linear congruential state are taken because its low bits repeat with short periods.
    quint32 x = 12345;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// Every file under dir with its content, as "relative path=content" (content cut short).
QStringList Tree(const QString& dir)
{
    QStringList out;
    // Hidden files are included so leftovers named with a leading dot still show. Folders are not
    // listed, so an empty folder left behind does not appear.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Only the first 20 bytes are kept, enough to tell contents apart in a failure message,
        // for example `merleg.fdb=changed since`.
        out << QDir(dir).relativeFilePath(f) + QLatin1Char('=') +
                QString::fromLatin1(testutil::readBytes(f).left(20));
    }
    // Sorting makes the list independent of the order the file system yields entries, so snapshots
    // from two moments compare equal.
    out.sort();
    return out;
}

} // namespace

TEST(KeldRestore, EntriesLeavingTheProjectFolderAreRefused)
{
    // The two link cases need symbolic links, so they run only on Unix.
    enum class Way { BesideTheProject, ThroughALinkedFolder, OverALinkedFile };
    std::vector<Way> ways = {Way::BesideTheProject};
#ifdef Q_OS_UNIX
    ways.push_back(Way::ThroughALinkedFolder);
    ways.push_back(Way::OverALinkedFile);
#endif
    for (Way way : ways) {
        Restorable p;
        // The outside folder lies in the fixture's temporary folder next to the data folder; its
        // victim file must keep its content.
        const QString outside = p.tmp.filePath(QStringLiteral("outside"));
        QDir().mkpath(outside);
        testutil::writeBytes(outside + QStringLiteral("/victim.txt"), "victim");
        QString entry, lands;
        switch (way) {
        case Way::BesideTheProject: // a plain relative name, no "..": next to the data folder
            // Entry names are paths with the root removed. Dropping the leading "/" from
            // `/tmp/x/outside/keld_outside.txt` gives `tmp/x/outside/keld_outside.txt`, a plain
            // relative name that leads back to the outside folder.
            entry = QDir::cleanPath(outside + QStringLiteral("/keld_outside.txt")).mid(1);
            lands = outside + QStringLiteral("/keld_outside.txt");
            break;
        case Way::ThroughALinkedFolder:
            // The entry name stays inside the project; only resolving the link in `photo/out`
            // shows that writing it would land in the outside folder.
            ASSERT_TRUE(QFile::link(outside, p.path(QStringLiteral("photo/out"))));
            entry = p.entry(QStringLiteral("photo/out/keld_outside.txt"));
            lands = outside + QStringLiteral("/keld_outside.txt");
            break;
        case Way::OverALinkedFile:
            // `log/zorb.log` becomes a link to the victim, so writing that entry would overwrite
            // the victim through the link.
            ASSERT_TRUE(
                QFile::link(outside + QStringLiteral("/victim.txt"), p.path(QStringLiteral("log/zorb.log"))));
            entry = p.entry(QStringLiteral("log/zorb.log"));
            lands = outside + QStringLiteral("/victim.txt");
            break;
        }
        const QString archive = p.out + QStringLiteral("/zorb-outside.zip");
        // A good entry comes with the bad one; the whole archive is refused, so `merleg.fdb` keeps
        // the content the fixture gave it.
        ASSERT_TRUE(
            WriteArchive(archive, {{p.entry(QStringLiteral("merleg.fdb")), "good"}, {entry, "evil"}}));

        ScriptedUi ui;
        ui.archiveAnswer = archive;
        EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")})) << int(way);
        // The warning names the archive and the absolute target path. It comes before the
        // confirmation, which is why no `ask:` event exists.
        EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")),
                  QStringList{QStringLiteral("Az archívum (%1)\r\na projekt mappáján kívülre írna:\r\n%2")
                                  .arg(archive, QFileInfo(lands).absoluteFilePath())})
            << int(way);
        EXPECT_TRUE(ui.startingWith(QStringLiteral("ask:")).isEmpty()) << int(way);
        EXPECT_EQ(p.read(QStringLiteral("merleg.fdb")), QByteArray("changed since")) << int(way);
        // Only the victim with its old content: no new file appeared and nothing was overwritten.
        EXPECT_EQ(Tree(outside), QStringList{QStringLiteral("victim.txt=victim")}) << int(way);
        EXPECT_TRUE(Leftovers(p.data).isEmpty()) << int(way);
    }
}

TEST(KeldRestore, FailureWhileReplacingPutsEveryReplacedFileBack)
{
    // `name` is relative to the data folder, `folder` puts a folder with a file where the entry
    // should go, and `reason` is the expected second line of the warning.
    struct Case
    {
        const char* what;
        QString name; // relative to the data folder: the last entry, which cannot be put in place
        bool folder; // a folder stands at its place
        QString reason;
    };
    std::vector<Case> cases = {
        {"a folder in the way", QStringLiteral("zz_in_the_way"), true,
         QStringLiteral("Egy mappa van a fájl helyén.")},
    };
#ifdef Q_OS_LINUX
    // 300 characters exceed the 255-byte name limit of common Linux file systems; creating the
    // file fails with ENAMETOOLONG, whose text is the expected reason.
    cases.push_back(
        {"a name too long", QString(300, QLatin1Char('n')), false, QStringLiteral("File name too long")});
#endif
    for (const Case& c : cases) {
        Restorable p;
        if (c.folder)
            p.file(c.name + QStringLiteral("/keep.txt"), "keep");
        const QString archive = p.out + QStringLiteral("/zorb-later.zip");
        // The blocked entry comes last, so the three other files are already replaced when it
        // fails; the checks below show they were swapped back.
        ASSERT_TRUE(WriteArchive(archive,
                                 {{p.entry(QStringLiteral("merleg.fdb")), "new merleg"},
                                  {p.entry(QStringLiteral("zorb.fdb")), "new zorb"},
                                  {p.entry(QStringLiteral("log/zorb.log")), "new log"},
                                  {p.entry(c.name), "cannot be placed"}}));
        // Taken after the folder case has made its folder, so `before` holds
        // `zz_in_the_way/keep.txt`.
        const QStringList before = Tree(p.data);

        ScriptedUi ui;
        ui.archiveAnswer = archive;
        EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")})) << c.what;
        EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")), QStringList{Failed(p.path(c.name), c.reason)})
            << c.what;
        // all or nothing: the files replaced before the failure are the old ones again
        EXPECT_EQ(Tree(p.data), before) << c.what;
        // `Tree` shows only 20 bytes; reading the whole file checks that all 200000 bytes of the
        // old `zorb.fdb` came back.
        EXPECT_EQ(p.read(QStringLiteral("zorb.fdb")), QByteArray(200000, 'z')) << c.what;
        EXPECT_TRUE(p.unchanged()) << c.what;
    }
}

TEST(KeldRestore, ManyFilesComeBackAllOrNone)
{
    // Enough files for the unpacking to be shared between two threads: they all come back,
    // and damage in either share leaves nothing of the restore behind.
    Restorable p;
    // The list holds `merleg.fdb` plus 600 pictures, 100 per folder `pics/0` to `pics/5`, with
    // lengths varying by `i % 50`. For example, i=123 gives `pics/1/p123.jpg` holding "picture
    // 123" followed by " data;" 23 times.
    QList<std::pair<QString, QByteArray>> many = {{p.entry(QStringLiteral("merleg.fdb")), "restored merleg"}};
    for (int i = 0; i < 600; ++i)
        many.append({p.entry(QStringLiteral("pics/%1/p%2.jpg").arg(i / 100).arg(i)),
                     "picture " + QByteArray::number(i) + QByteArray(" data;").repeated(i % 50)});
    const QString archive = p.out + QStringLiteral("/zorb-many.zip");
    ASSERT_TRUE(WriteArchive(archive, many));
    // The intact bytes are kept so that each damaged copy, and the final good run, start from
    // them.
    const QByteArray good = testutil::readBytes(archive);
    const QStringList before = Tree(p.data);

    // Entries 10 and 590 lie near the two ends of the list, so each half of the unpacking gets a
    // damaged entry in one of the runs.
    for (const int damaged : {10, 590}) {
        const QByteArray name = p.entry(QStringLiteral("pics/%1/p%2.jpg").arg(damaged / 100).arg(damaged)).toUtf8();
        // The first occurrence of the name is in its local header, which comes before the central
        // directory's copy of the name.
        const qsizetype nameAt = good.indexOf(name);
        // A local file header is 30 bytes long before the name, so the name cannot start earlier.
        ASSERT_GE(nameAt, 30);
        // The extra-field length is the little-endian 16-bit field just before the name, at header
        // offsets 28–29; bytes 0x1c 0x00, for example, give 28.
        const int extra = static_cast<uchar>(good[nameAt - 2]) | static_cast<uchar>(good[nameAt - 1]) << 8;
        QByteArray bad = good;
        // Data starts after the name and the extra field; +2 picks a byte inside the compressed
        // data, so the headers stay readable and the damage is found only while unpacking.
        const qsizetype data = nameAt + name.size() + extra + 2;
        bad[data] = static_cast<char>(bad[data] ^ 0x10);
        // Each run starts again from `good`, so only one entry is damaged per run.
        testutil::writeBytes(archive, bad);

        ScriptedUi ui;
        ui.archiveAnswer = archive;
        EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")})) << damaged;
        EXPECT_EQ(ui.startingWith(QStringLiteral("warning:")), QStringList{Damaged(archive)}) << damaged;
        EXPECT_EQ(Tree(p.data), before) << damaged;
        // `pics` did not exist before, and `Tree` lists only files, so this check also catches
        // empty folders the restore left behind.
        EXPECT_FALSE(QFileInfo::exists(p.path(QStringLiteral("pics")))) << damaged;
        EXPECT_TRUE(p.unchanged()) << damaged;
    }

    testutil::writeBytes(archive, good);
    ScriptedUi ui;
    ui.archiveAnswer = archive;
    ASSERT_TRUE(RunKeld(ui, p, {QStringLiteral("/restore")}));
    EXPECT_EQ(p.read(QStringLiteral("merleg.fdb")), QByteArray("restored merleg"));
    for (const int i : {0, 299, 599}) {
        // Index 0 holds `merleg.fdb`, so picture i sits at i + 1.
        const auto& [entry, bytes] = many.at(i + 1);
        EXPECT_EQ(p.read(QStringLiteral("pics/%1/p%2.jpg").arg(i / 100).arg(i)), bytes) << i;
    }
    // `Tree` counts files only: exactly the 600 pictures.
    EXPECT_EQ(Tree(p.path(QStringLiteral("pics"))).size(), 600);
    EXPECT_TRUE(Leftovers(p.data).isEmpty());
}

TEST(KeldRestore, ArchiveThatWouldExpandAbsurdlyIsRefused)
{
    // 100 MB of zeros packed into about 100 kB: more than 100-fold and above 64 MiB
    Restorable p;
    const QString archive = p.out + QStringLiteral("/zorb-bomb.zip");
    const QString bomb = p.entry(QStringLiteral("zeros.fdb"));
    ASSERT_TRUE(
        WriteArchive(archive, {{p.entry(QStringLiteral("merleg.fdb")), "good"}, {bomb, "zeros:104857600"}}));
    // Keeping the archive under 1 MiB makes the ratio certain: 104857600 bytes (100 × 1 MiB) from
    // under 1 MiB is more than 100-fold.
    ASSERT_LT(QFileInfo(archive).size(), 1 << 20);

    ScriptedUi ui;
    ui.archiveAnswer = archive;
    EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")}));
    const QStringList warnings = ui.startingWith(QStringLiteral("warning:"));
    ASSERT_EQ(warnings.size(), 1);
    // Only the start and the end of the warning are fixed; the part between holds sizes the test
    // leaves open. The end names the bomb entry.
    EXPECT_TRUE(warnings.at(0).startsWith(
        QStringLiteral("Az archívum (%1)\r\ngyanúsan nagyra bomlana ki: ").arg(archive)))
        << warnings.at(0).toStdString();
    EXPECT_TRUE(warnings.at(0).endsWith(QStringLiteral(" (%1).\r\nNem töltöm vissza.").arg(bomb)))
        << warnings.at(0).toStdString();
    EXPECT_TRUE(ui.startingWith(QStringLiteral("ask:")).isEmpty());
    // The zeros file is not written even in part, and the good entry is not restored either.
    EXPECT_FALSE(QFileInfo::exists(p.path(QStringLiteral("zeros.fdb"))));
    EXPECT_TRUE(p.unchanged());
}

#ifdef Q_OS_LINUX

TEST(KeldRestore, FileAnotherProgramHoldsIsNotReplaced)
{
    Restorable p;
    QProcess holder;
    // The shell opens the file on descriptor 3, prints a line, then blocks reading stdin, holding
    // the file open. The extra "sh" becomes $0, so $1 is the path.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo ready; read line"),
                  QStringLiteral("sh"), p.path(QStringLiteral("merleg.fdb"))});
    // Waiting for the printed line makes sure the file is open before the restore looks for
    // holders.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ScriptedUi ui;
    ui.archiveAnswer = p.archive;
    EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")}));
    const QStringList warnings = ui.startingWith(QStringLiteral("warning:"));
    ASSERT_EQ(warnings.size(), 1);
    // The line is the path, then " (" and details that end with the holder's pid; the program name
    // between them is not fixed here.
    EXPECT_TRUE(warnings.at(0).startsWith(InUse(p.path(QStringLiteral("merleg.fdb")) + QStringLiteral(" ("))))
        << warnings.at(0).toStdString();
    EXPECT_TRUE(warnings.at(0).endsWith(QStringLiteral("pid %1)").arg(holder.processId())))
        << warnings.at(0).toStdString();
    EXPECT_TRUE(p.unchanged());

    // once the program has let go, the restore goes ahead
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ScriptedUi again;
    again.archiveAnswer = p.archive;
    EXPECT_TRUE(RunKeld(again, p, {QStringLiteral("/restore")}));
    EXPECT_EQ(p.read(QStringLiteral("merleg.fdb")), QByteArray("weighing database"));
}

namespace {

// isql-fb on a database file: a second process with an embedded attachment. Its output
// comes when it ends (it is not a terminal).
struct Isql
{
    QProcess p;
    explicit Isql(const QString& database)
    {
        // Merged channels put error messages into the same output that callers search.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), database});
    }
    // Runs the statements and ends; everything it wrote.
    QByteArray finish(const QByteArray& sql)
    {
        // Closing the write channel ends isql-fb's input. The result of `waitForFinished` is not
        // checked, so `readAll` returns whatever was written up to that point.
        p.write(sql + "\nquit;\n");
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return p.readAll();
    }
};

int Rows(const QString& database)
{
    Isql q(database);
    // The prefix lets the count be found among isql-fb's other output; a line `ROWS=1` gives 1.
    const QByteArray out = q.finish("select 'ROWS=' || count(*) from t;");
    const qsizetype at = out.indexOf("ROWS=");
    // Gives -1 when the prefix is missing, for example when the query failed; otherwise the number
    // runs to the end of its line and is trimmed.
    return at < 0 ? -1 : out.mid(at + 5).split('\n').value(0).trimmed().toInt();
}

} // namespace

TEST(KeldRestore, DatabaseAttachedByAnotherProcessIsNotReplaced)
{
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    // A plain Project, not Restorable: the test backs up a real database of its own.
    Project p;
    const QString db = p.path(QStringLiteral("merleg.fdb"));
    // The fixture's `merleg.fdb` goes so that isql-fb can create a real database at that path.
    QFile::remove(db);
    {
        QProcess create;
        // Started without a database argument; the statements themselves create the database and
        // connect to it.
        create.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        create.write(QStringLiteral("create database '%1'; create table t (a integer); commit; quit;\n")
                         .arg(db)
                         .toUtf8());
        create.closeWriteChannel();
        ASSERT_TRUE(create.waitForFinished(30000));
    }
    // 0 rows shows the database works before it is backed up.
    ASSERT_EQ(Rows(db), 0);
    ScriptedUi backupUi;
    KeldTask backup = MakeTask(backupUi, p, SilentTo(p.out, {QStringLiteral("/silend")}));
    ASSERT_TRUE(backup.start() && backup.run());

    // Another process attaches (the engine locks the file) and keeps the database open.
    Isql engine(db);
    // Polled for up to 30 s, since the engine attaches only some time after its process starts.
    ASSERT_TRUE(testutil::waitFor([&] { return IsFileLocked(db); }, 30000));
    ScriptedUi ui;
    ui.archiveAnswer = backup.archivePath();
    EXPECT_FALSE(RunKeld(ui, p, {QStringLiteral("/restore")}));
    const QStringList warnings = ui.startingWith(QStringLiteral("warning:"));
    ASSERT_EQ(warnings.size(), 1);
    // Here the program name is fixed: isql-fb, then the engine process's pid.
    EXPECT_TRUE(
        warnings.at(0).startsWith(InUse(db + QStringLiteral(" (isql-fb, pid %1)").arg(engine.p.processId()))))
        << warnings.at(0).toStdString();

    // What the engine writes afterwards lands in the database that stayed in place.
    engine.finish("insert into t values (1); commit;");
    EXPECT_EQ(Rows(db), 1);

    // Nobody attached: the backup comes back, without the row.
    ScriptedUi again;
    again.archiveAnswer = backup.archivePath();
    EXPECT_TRUE(RunKeld(again, p, {QStringLiteral("/restore")}));
    // 0 rows: the backed-up database replaced the one holding the inserted row.
    EXPECT_EQ(Rows(db), 0);
}

namespace {

// A project whose data folder sits on a disk of its own of the given size, in a forked
// copy of this process; body runs there and returns the lines to check.
QStringList OnSmallDisk(const QString& folder, qint64 bytes, const std::function<QStringList()>& body)
{
    // The body runs in the child's copy of memory, so what it changes, and the mount, stay with
    // the child. If no disk can be mounted, the single line "no small disk" comes back, and
    // callers turn it into a skip.
    Forked child([&](Forked&) {
        if (!MountSmallDisk(folder, bytes))
            return Pack({QStringLiteral("no small disk")});
        return Pack(body());
    });
    return Unpack(child.result());
}

} // namespace

TEST(KeldRestore, RestoreThatDoesNotFitIsRefusedUpFront)
{
    // `128 << 10` is 131072 bytes (128 KiB), less than the ~205 kB to unpack.
    Restorable p; // about 205 kB to unpack
    const QStringList seen = OnSmallDisk(p.data, 128 << 10, [&] {
        // The small disk starts without the fixture's data files, so `merleg.fdb` is written again
        // inside the child; `Tree` then lists only what lies on the small disk.
        p.file(QStringLiteral("merleg.fdb"), "changed since");
        ScriptedUi ui;
        ui.archiveAnswer = p.archive;
        const bool ok = RunKeld(ui, p, {QStringLiteral("/restore")});
        // The lines are the result, the warnings, the questions, then the files; a size of 3 means
        // one warning, no question and one file.
        return QStringList{ok ? QStringLiteral("ok") : QStringLiteral("refused")} +
            ui.startingWith(QStringLiteral("warning:")) + ui.startingWith(QStringLiteral("ask:")) +
            Tree(p.data);
    });
    if (seen == QStringList{QStringLiteral("no small disk")})
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(seen.size(), 3) << seen.join('|').toStdString();
    EXPECT_EQ(seen.at(0), QStringLiteral("refused"));
    EXPECT_TRUE(
        seen.at(1).startsWith(QStringLiteral("Nincs elég szabad hely a visszatöltéshez: %1\r\n").arg(p.data)))
        << seen.at(1).toStdString();
    // nothing asked, nothing written
    EXPECT_EQ(seen.at(2), QStringLiteral("merleg.fdb=changed since"));
}

TEST(KeldRestore, DiskFillingUpOnTheWayIsReportedAsAFullDisk)
{
    Restorable p;
    // 1 MiB leaves room enough for the up-front space check to pass.
    const QStringList seen = OnSmallDisk(p.data, 1 << 20, [&] {
        p.file(QStringLiteral("merleg.fdb"), "changed since");
        ScriptedUi ui;
        ui.archiveAnswer = p.archive;
        // Another program fills the disk while the question is open.
        ui.onAsk = [&] {
            const qint64 free = QStorageInfo(p.data).bytesAvailable();
            // Leaves 64 KiB free, less than the 200000 bytes of `zorb.fdb`, so writing that file
            // runs out of space.
            p.file(QStringLiteral("filler.bin"), QByteArray(free - (64 << 10), 'f'));
        };
        const bool ok = RunKeld(ui, p, {QStringLiteral("/restore")});
        return QStringList{ok ? QStringLiteral("ok") : QStringLiteral("failed")} +
            ui.startingWith(QStringLiteral("warning:")) + Tree(p.data);
    });
    if (seen == QStringList{QStringLiteral("no small disk")})
        GTEST_SKIP() << "no mount namespace here";
    // Only the filler and the unchanged `merleg.fdb` remain: nothing of the restore is left on the
    // small disk.
    EXPECT_EQ(seen,
              QStringList({QStringLiteral("failed"),
                           Failed(p.path(QStringLiteral("zorb.fdb")), QStringLiteral("Betelt a lemez.")),
                           QStringLiteral("filler.bin=ffffffffffffffffffff"),
                           QStringLiteral("merleg.fdb=changed since")}));
}

TEST(KeldBackup, FullTargetDiskIsNamedInTheWarning)
{
    Project p;
    // 300000 noise bytes do not compress, so the archive cannot fit in 128 KiB.
    p.file(QStringLiteral("photo/noise.bin"), Noise(300000));
    // This time the small disk holds the target folder, not the data folder.
    const QStringList seen = OnSmallDisk(p.out, 128 << 10, [&] {
        ScriptedUi ui;
        const bool ok = RunKeld(ui, p, SilentTo(p.out));
        return QStringList{ok ? QStringLiteral("ok") : QStringLiteral("failed")} +
            ui.startingWith(QStringLiteral("warning:")) + Tree(p.out);
    });
    if (seen == QStringList{QStringLiteral("no small disk")})
        GTEST_SKIP() << "no mount namespace here";
    // The result line and one warning; an empty `Tree(p.out)` means no partial archive is left.
    ASSERT_EQ(seen.size(), 2) << seen.join('|').toStdString();
    EXPECT_EQ(seen.at(0), QStringLiteral("failed"));
    // The warning holds the fixed failure text, the archive's path, then somewhere after it the
    // system's text for ENOSPC.
    EXPECT_TRUE(seen.at(1).startsWith(kFailed + QStringLiteral("\r\n") + p.out +
                                      QStringLiteral("/zorb-2024-05-01-1730.zip\r\n")))
        << seen.at(1).toStdString();
    EXPECT_TRUE(seen.at(1).contains(QStringLiteral("No space left on device"))) << seen.at(1).toStdString();
}

#endif
