// The installer: what it places in the new program directory and that it never touches an
// existing database.

#include "common/inifile.h"
#include "platform/fbdatabase.h"
#include "tools/installer.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The fixture builds fake sources in a temporary folder: bin holds the two executables, and data
// holds three data files and every required report design. Each file's content is "program",
// "data" or "design" plus its name, so a copy can be checked byte for byte. The target "station"
// is only a path; Install has to create it.
class Installer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sources.programDir = QDir(tmp.path()).filePath(QStringLiteral("bin"));
        sources.dataDir = QDir(tmp.path()).filePath(QStringLiteral("data"));
        // ExecutableName gives the platform's file name for each program, and tests use the same
        // call to find the copies.
        for (const char* exe : {"zorb", "keld"})
            ASSERT_TRUE(testutil::writeBytes(
                QDir(sources.programDir).filePath(ExecutableName(QString::fromLatin1(exe))),
                QByteArray("program ") + exe));
        for (const char* f : {"zorb.dat", "zorb.up", "merleg.up"})
            ASSERT_TRUE(testutil::writeBytes(QDir(sources.dataDir).filePath(QString::fromLatin1(f)),
                                             QByteArray("data ") + f));
        // Every name RequiredReportDesigns returns is written as data/reports/<name>.zrp, so the
        // sources start out complete.
        for (const QString& design : RequiredReportDesigns())
            ASSERT_TRUE(testutil::writeBytes(Design(design), QByteArray("design ") + design.toUtf8()));
        target = QDir(tmp.path()).filePath(QStringLiteral("station"));
    }

    // Gives the source path of a report design.
    QString Design(const QString& name) const
    {
        return QDir(sources.dataDir).filePath(QStringLiteral("reports/") + name + QStringLiteral(".zrp"));
    }

    // Gives a path inside the target folder.
    QString In(const char* name) const { return QDir(target).filePath(QString::fromLatin1(name)); }

    // The temporary folder, and with it sources and target, is deleted when the fixture ends.
    QTemporaryDir tmp;
    InstallSources sources;
    QString target;
};

TEST_F(Installer, MakesAProgramDirectoryWithEmptyDatabases)
{
    const InstallResult r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    // After a successful run the staging folder .zorb-install.tmp is gone.
    EXPECT_FALSE(QFileInfo::exists(In(".zorb-install.tmp")));
    for (const char* f : {"zorb.dat", "zorb.up", "merleg.up"})
        EXPECT_EQ(testutil::readBytes(In(f)), QByteArray("data ") + f) << f;
    for (const char* exe : {"zorb", "keld"})
        EXPECT_EQ(testutil::readBytes(QDir(target).filePath(ExecutableName(QString::fromLatin1(exe)))),
                  QByteArray("program ") + exe);
    // zorb.lgo is absent because the sources here have no such file.
    EXPECT_FALSE(QFileInfo::exists(In("zorb.lgo"))); // optional, not built here
    // The station prints with the designs of its reports/ folder.
    for (const QString& design : RequiredReportDesigns())
        EXPECT_EQ(testutil::readBytes(QDir(target).filePath(QStringLiteral("reports/") + design + QStringLiteral(".zrp"))),
                  QByteArray("design ") + design.toUtf8())
            << qPrintable(design);

    // The station ini is written with language hu and a non-empty merleg type, and its db section
    // has no keys.
    const IniFile ini(In("zorbp.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("prg"), QStringLiteral("lang")), QStringLiteral("hu"));
    EXPECT_FALSE(ini.readString(QStringLiteral("merleg"), QStringLiteral("type")).isEmpty());
    EXPECT_TRUE(ini.sectionKeys(QStringLiteral("db")).isEmpty());

    // The backup button's tool finds its settings beside itself: this folder, as "zorb".
    const IniFile keld(In("keld.ini"));
    // The projectdir stored in keld.ini must name the target. Both sides are normalized with
    // fromNativeSeparators and cleanPath, so separator style does not matter.
    EXPECT_EQ(keld.readString(QStringLiteral("cfg"), QStringLiteral("project")), QStringLiteral("zorb"));
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(keld.readString(QStringLiteral("cfg"), QStringLiteral("projectdir")))),
              QDir::cleanPath(QFileInfo(target).absoluteFilePath()));

    // Both new databases must have WIN1250 as default character set. TRIM removes the padding of
    // the system column before comparing.
    for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
        fb::Database d;
        d.attach(In(db));
        fb::Statement st(d.transaction());
        st.prepare(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toString(), QStringLiteral("WIN1250")) << db;
        st.close();
        d.close();
    }
}

// A database file already in the target stops the run. The error names the file, its bytes are
// untouched, and nothing else is created.
TEST_F(Installer, RefusesAnExistingDatabaseAndChangesNothing)
{
    ASSERT_TRUE(testutil::writeBytes(In("merleg.fdb"), QByteArray("precious")));
    const InstallResult r = Install(target, sources);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("merleg.fdb")));
    EXPECT_EQ(testutil::readBytes(In("merleg.fdb")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(In("zorb.fdb")));
    EXPECT_FALSE(QFileInfo::exists(In("zorbp.ini")));
    EXPECT_FALSE(QFileInfo::exists(In(".zorb-install.tmp")));
}

// Each required design is removed in turn. The error is exactly "Missing " plus the native path,
// and the target folder is never created. The file is restored before the next round, and the
// final run with everything present succeeds.
TEST_F(Installer, RefusesADataFolderWithoutTheReportDesigns)
{
    // A station that could close a ticket but not print it is not made.
    for (const char* design : {"rvmerlegjegy", "rvlista-portrait"}) {
        const QString path = Design(QString::fromLatin1(design));
        const QByteArray bytes = testutil::readBytes(path);
        ASSERT_TRUE(QFile::remove(path));
        const InstallResult r = Install(target, sources);
        EXPECT_FALSE(r.ok) << design;
        EXPECT_EQ(r.error, QStringLiteral("Missing ") + QDir::toNativeSeparators(path));
        EXPECT_FALSE(QFileInfo::exists(target)) << design;
        ASSERT_TRUE(testutil::writeBytes(path, bytes));
    }
    EXPECT_TRUE(Install(target, sources).ok);
}

// A folder named zorbhlp.ind in the data sources makes that copy fail after earlier files are
// made. The target folder, created by this run, is removed entirely.
TEST_F(Installer, AFailureHalfWayLeavesNothingBehind)
{
    // zorbhlp.ind that cannot be copied (a folder): the executables and zorb.dat are
    // already made by then.
    ASSERT_TRUE(QDir().mkpath(QDir(sources.dataDir).filePath(QStringLiteral("zorbhlp.ind"))));
    InstallResult r = Install(target, sources);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("zorbhlp.ind"))) << qPrintable(r.error);
    EXPECT_FALSE(QFileInfo::exists(target)); // the folder it made is gone too

    // In a folder that was there: only what was there before stays.
    ASSERT_TRUE(testutil::writeBytes(In("zorbp.ini"), QByteArray("[prg]\r\nlang=en\r\n")));
    // When the target existed before the run, a failure removes only what the run added, so
    // zorbp.ini is the sole entry left.
    r = Install(target, sources);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("zorbp.ini")});

    // With the obstruction gone the run succeeds, and the pre-existing zorbp.ini keeps its
    // lang=en.
    ASSERT_TRUE(QDir(QDir(sources.dataDir).filePath(QStringLiteral("zorbhlp.ind"))).removeRecursively());
    r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_TRUE(QFileInfo::exists(In("merleg.fdb")));
    EXPECT_EQ(IniFile(In("zorbp.ini")).readString(QStringLiteral("prg"), QStringLiteral("lang")),
              QStringLiteral("en"));
}

// A staging folder without a .complete mark is treated as unfinished. It is removed, the run
// reports this in done, and a new installation is made from scratch.
TEST_F(Installer, TheRemainsOfAKilledRunAreRemovedBeforeANewInstallation)
{
    // Killed before its commit mark: a half-made staging folder.
    ASSERT_TRUE(testutil::writeBytes(In(".zorb-install.tmp/zorb"), QByteArray("half")));
    ASSERT_TRUE(testutil::writeBytes(In(".zorb-install.tmp/merleg.fdb"), QByteArray("half a database")));
    const InstallResult r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_TRUE(r.done.contains(QStringLiteral("removed the remains of an interrupted installation")));
    EXPECT_FALSE(QFileInfo::exists(In(".zorb-install.tmp")));
    EXPECT_EQ(testutil::readBytes(In("zorb")), QByteArray("program zorb"));
    // Attaching merleg.fdb succeeds, so it is a real new database and not the staged "half a
    // database" bytes.
    fb::Database d;
    d.attach(In("merleg.fdb"));
    d.close();
}

// A full installation is made in "made" and then split. zorb.dat and zorb.fdb go straight into the
// target, the rest goes into staging, and the .complete mark is added. The run must finish this
// instead of restarting, and report only that.
TEST_F(Installer, AKilledRunThatGotPastItsCommitMarkIsFinished)
{
    // Killed while moving into place: zorb.dat and zorb.fdb are moved, the rest is staged.
    ASSERT_TRUE(Install(QDir(tmp.path()).filePath(QStringLiteral("made")), sources).ok);
    const QDir made(QDir(tmp.path()).filePath(QStringLiteral("made")));
    const QString staging = In(".zorb-install.tmp");
    for (const QString& f : made.entryList(QDir::Files)) {
        const bool moved = f == QLatin1String("zorb.dat") || f == QLatin1String("zorb.fdb");
        ASSERT_TRUE(QDir().mkpath(moved ? target : staging));
        ASSERT_TRUE(QFile::copy(made.filePath(f), QDir(moved ? target : staging).filePath(f)));
    }
    ASSERT_TRUE(testutil::writeBytes(QDir(staging).filePath(QStringLiteral(".complete")), QByteArray()));

    const InstallResult r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(r.done, QStringList{QStringLiteral("finished the interrupted installation")});
    EXPECT_FALSE(QFileInfo::exists(staging));
    // The comparison is by file names only.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), made.entryList(QDir::Files));
    // Now it is an installation like any other: a further run refuses its databases.
    EXPECT_FALSE(Install(target, sources).ok);
}

// The test is Unix-only and needs root. A 2200000-byte tmpfs mounted on the target cannot hold two
// databases of about 1.5 MB each, so the run fails on an .fdb and the mount point is left empty.
TEST_F(Installer, AFullDiskLeavesNothingBehindAndTheNextRunWorks)
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // The sources are a few bytes; the two empty databases take about 1.5 MB each.
    ASSERT_TRUE(QDir().mkpath(target));
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=2200000"), QStringLiteral("tmpfs"), target}) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const InstallResult full = Install(target, sources);
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.error.contains(QStringLiteral(".fdb"))) << qPrintable(full.error);
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});

    // Remounting at 8000000 bytes lets the next run succeed. The final umount's result is not
    // checked.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"),
                                {QStringLiteral("-o"), QStringLiteral("remount,size=8000000"), target}),
              0);
    const InstallResult r = Install(target, sources);
    EXPECT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_TRUE(QFileInfo::exists(In("zorb.fdb")));
    QProcess::execute(QStringLiteral("umount"), {target});
#else
    GTEST_SKIP() << "needs a small file system";
#endif
}

// Both existing ini files are kept as they are. keld.ini keeps its project "site" even though its
// projectdir is not the target.
TEST_F(Installer, KeepsAnExistingStationIni)
{
    ASSERT_TRUE(testutil::writeBytes(In("zorbp.ini"), QByteArray("[prg]\r\nlang=ro\r\n")));
    ASSERT_TRUE(testutil::writeBytes(In("keld.ini"), QByteArray("[cfg]\r\nproject=site\r\nprojectdir=/data\r\n")));
    const InstallResult r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(IniFile(In("zorbp.ini")).readString(QStringLiteral("prg"), QStringLiteral("lang")),
              QStringLiteral("ro"));
    EXPECT_EQ(IniFile(In("keld.ini")).readString(QStringLiteral("cfg"), QStringLiteral("project")),
              QStringLiteral("site"));
}

} // namespace
