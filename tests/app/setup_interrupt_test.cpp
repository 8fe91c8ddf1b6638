// "zorb -SETUP" interrupted at any moment and then run again gives the same databases as a
// set-up that was never interrupted: the real program killed (SIGKILL) at points spread over
// the whole run, and the disk filling up at several levels, for a new station (both
// databases built from the scripts, then setup.ini) and for an upgrade of a set-up station
// (statements appended to both scripts, which change the databases in place, and a
// setup.ini with statements that must not run twice).
//
// The sweep in CTest is representative; ZORB_SETUP_SWEEP=full runs the full one (32 kill
// points for each case, 8 disk levels each) and prints a line per point:
//   ZORB_SETUP_SWEEP=full build/tests/test_app --gtest_filter='SetupInterrupted*'

#include "setupstation.h"

#include "core/upgrade.h"
#include "support/testutil.h"
#include "tools/installer.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace setupstation;

namespace {

bool FullSweep()
{
    return qEnvironmentVariable("ZORB_SETUP_SWEEP") == QLatin1String("full");
}

// The setup.ini of a station's set-up (release 1) or of its upgrade (release 2):
// statements that collide when they run twice, a translation and options.
QStringList SetupIni(int release = 1)
{
    const bool first = release == 1;
    const QString a = first ? QStringLiteral("AT") : QStringLiteral("DE");
    const QString b = first ? QStringLiteral("SK") : QStringLiteral("PL");
    QStringList lines{
        QStringLiteral("[SQL.MERLEG]"),
        QStringLiteral("a=INSERT INTO TORSZAG (KOD, NEV, AKTIV) VALUES ('%1', 'Ország %1', 1)|"
                       "INSERT INTO TGKORSZAG (KOD, NEV, AKTIV) VALUES ('%1', 'Ország %1', 1)")
            .arg(a),
        QStringLiteral("b=UPDATE TORSZAG SET NEV = NEV || ' *' WHERE KOD = '%1'").arg(a),
        QStringLiteral("[MERLEG.TLANGHU.LANG]"),
        QStringLiteral("setup%1.cim=Beállítva").arg(release),
        QStringLiteral("[PAR]"),
    };
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("setup%1.opcio%2=%2=0").arg(release).arg(i);
    lines << QStringLiteral("[SQL.MERLEG]")
          << QStringLiteral("c=INSERT INTO TORSZAG (KOD, NEV, AKTIV) VALUES ('%1', 'Ország %1', 1)").arg(b);
    return lines;
}

// Release 2 of the schema: appended to the scripts of a set-up station. Plain CREATE and
// INSERT, and UPDATEs that change what they find: none of them survives running twice.
QStringList Release2Weighing()
{
    QStringList st{
        QStringLiteral("CREATE TABLE TR2A (ID INTEGER NOT NULL, NEV VARCHAR(50) NOT NULL, MEGJ VARCHAR(80), "
                       "CONSTRAINT PK_TR2A PRIMARY KEY (ID))"),
        QStringLiteral("CREATE INDEX IDX_TR2A_NEV ON TR2A (NEV)"),
        QStringLiteral("ALTER TABLE TCIKK ADD KOD2 VARCHAR(20)"),
        QStringLiteral("CREATE INDEX IDX_TCIKK_KOD2 ON TCIKK (KOD2)"),
        QStringLiteral("INSERT INTO TR2A (ID, NEV) VALUES (1, 'egy')"),
        QStringLiteral("INSERT INTO TR2A (ID, NEV) VALUES (2, 'kettő')"),
        QStringLiteral("UPDATE TR2A SET MEGJ = COALESCE(MEGJ, '') || '+'"),
        QStringLiteral("CREATE SEQUENCE GEN_TR2A_ID"),
        QStringLiteral("|CREATE TRIGGER TR2A_BI FOR TR2A ACTIVE BEFORE INSERT POSITION 0|AS|BEGIN|"
                       "  IF (NEW.ID IS NULL) THEN|    NEW.ID = NEXT VALUE FOR GEN_TR2A_ID;|END"),
        QStringLiteral("ALTER TABLE TMERLEG ADD R2 SMALLINT DEFAULT 0"),
        QStringLiteral("CREATE INDEX IDX_TMERLEG_R2 ON TMERLEG (R2)"),
    };
    for (const char* t : {"TR2B", "TR2C", "TR2D", "TR2E", "TR2F", "TR2G"}) {
        const QString n = QString::fromLatin1(t);
        st << QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, KOD VARCHAR(20) NOT NULL, "
                             "CONSTRAINT PK_%1 PRIMARY KEY (ID))")
                  .arg(n)
           << QStringLiteral("CREATE UNIQUE INDEX UX_%1_KOD ON %1 (KOD)").arg(n)
           << QStringLiteral("INSERT INTO %1 (ID, KOD) VALUES (1, '%1')").arg(n);
    }
    // Rows enough to make the database grow (for the full-disk cases).
    st << QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 4000) DO BEGIN "
                         "INSERT INTO TR2A (ID, NEV, MEGJ) VALUES (:I, 'sor ' || :I, LPAD('', 70, 'x')); "
                         "I = I + 1; END END")
       << QStringLiteral("UPDATE OR INSERT INTO VX (KOD, ERTEK) VALUES ('release', '2') MATCHING (KOD)");
    return st;
}

QStringList Release2Program()
{
    QStringList st{
        QStringLiteral("CREATE TABLE TR2P (KOD VARCHAR(20) NOT NULL, CONSTRAINT PK_TR2P PRIMARY KEY (KOD))"),
        QStringLiteral("ALTER TABLE TUSER ADD EMAIL VARCHAR(80)"),
        QStringLiteral(
            "INSERT INTO TUSER (USERID, USERNEV, AKTIV, FADMIN, FOPCIO) VALUES (100, 'R2', 1, 0, 0)"),
        QStringLiteral("UPDATE TPAR SET ERTEK = ERTEK || '+' WHERE KOD = 'prg.meret'"),
    };
    for (int i = 1; i <= 60; ++i) {
        st << QStringLiteral("UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('r2.k%1', 'szöveg %1') "
                             "MATCHING (KOD)")
                  .arg(i);
        if (i % 20 == 0)
            st << QStringLiteral("INSERT INTO TR2P (KOD) VALUES ('k%1')").arg(i);
    }
    st << QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
                         "INSERT INTO TR2P (KOD) VALUES ('sor' || LPAD(:I, 12, '0')); I = I + 1; END END");
    return st;
}

// A script file with statements appended.
void AppendToScript(const QString& path, const QStringList& statements)
{
    QByteArray bytes = testutil::readBytes(path);
    for (const QString& s : statements)
        bytes += EncodeStatement(s).toLatin1() + "\r\n";
    ASSERT_TRUE(testutil::writeBytes(path, bytes));
}

// The template installation (zorb-install into a folder) and the databases of a clean
// set-up and of a clean upgrade, made once for all tests.
struct Shared
{
    QTemporaryDir root;
    QString templateDir;
    QString upgradedTemplate; // a set-up station's databases and release 2's scripts
    QStringList setupReference;
    QStringList upgradeReference;
    QByteArray setupLog; // statement log of a clean set-up
    QByteArray upgradeLog; // and of a clean upgrade
    qint64 emptySize = 0, programSize = 0, weighingSize = 0;
    qint64 upgradedProgramSize = 0, upgradedWeighingSize = 0;
    int serial = 0;

    QString NewDir() { return QDir(root.path()).filePath(QStringLiteral("s%1").arg(++serial)); }
};

// The template installation only.
Shared& Installed()
{
    static std::unique_ptr<Shared> shared;
    if (shared)
        return *shared;
    shared = std::make_unique<Shared>();
    Shared& s = *shared;
    s.templateDir = QDir(s.root.path()).filePath(QStringLiteral("template"));
    const SetupRun install = Execute(Tool("zorb-install"), {s.templateDir}, s.root.path());
    EXPECT_EQ(install.code, 0) << qPrintable(install.err);
    s.emptySize = QFileInfo(QDir(s.templateDir).filePath(QStringLiteral("merleg.fdb"))).size();
    return s;
}

// The template installation and the clean set-up and upgrade.
// The template installation and a clean set-up of a new station.
Shared& SetUpReference()
{
    Shared& s = Installed();
    if (!s.setupReference.isEmpty())
        return s;
    Station st(s.templateDir, s.NewDir());
    WriteTextFile1250(st.In("setup.ini"), SetupIni());
    const SetupRun r = st.Setup();
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    s.setupLog = testutil::readBytes(st.Log());
    s.setupReference = DumpStation(st);
    s.programSize = QFileInfo(st.Data("zorb.fdb")).size();
    s.weighingSize = QFileInfo(st.Data("merleg.fdb")).size();

    // The upgrade template: this station's databases, the scripts with release 2.
    s.upgradedTemplate = QDir(s.root.path()).filePath(QStringLiteral("upgraded"));
    QDir().mkpath(s.upgradedTemplate);
    for (const char* f : {"zorb.fdb", "merleg.fdb"})
        QFile::copy(st.Data(f), QDir(s.upgradedTemplate).filePath(QString::fromLatin1(f)));
    const QString exe = QFileInfo(Tool("zorb")).fileName();
    LinkOrCopy(QDir(s.templateDir).filePath(exe), QDir(s.upgradedTemplate).filePath(exe));
    for (const char* f : {"zorb.dat", "zorbp.ini", "zorb.up", "merleg.up"})
        QFile::copy(QDir(s.templateDir).filePath(QString::fromLatin1(f)),
                    QDir(s.upgradedTemplate).filePath(QString::fromLatin1(f)));
    AppendToScript(QDir(s.upgradedTemplate).filePath(QStringLiteral("zorb.up")), Release2Program());
    AppendToScript(QDir(s.upgradedTemplate).filePath(QStringLiteral("merleg.up")), Release2Weighing());
    return s;
}

// All of the above and a clean upgrade of the set-up station to release 2.
Shared& UpgradeReference()
{
    Shared& s = SetUpReference();
    if (!s.upgradeReference.isEmpty())
        return s;
    Station st(s.upgradedTemplate, s.NewDir());
    WriteTextFile1250(st.In("setup.ini"), SetupIni(2));
    const SetupRun r = st.Setup();
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    s.upgradeLog = testutil::readBytes(st.Log());
    s.upgradedProgramSize = QFileInfo(st.Data("zorb.fdb")).size();
    s.upgradedWeighingSize = QFileInfo(st.Data("merleg.fdb")).size();
    s.upgradeReference = DumpStation(st);
    EXPECT_NE(s.upgradeReference, s.setupReference);
    return s;
}

// Where a killed run was stopped, from what it left.
QString Phase(const Station& st, const SetupRun& killed)
{
    if (!killed.killed)
        return QStringLiteral("had ended");
    for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
        if (QFileInfo::exists(NewDatabaseBuildName(st.Data(db))))
            return QStringLiteral("building ") + QString::fromLatin1(db);
    }
    QStringList state;
    for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
        SqlConnection c;
        c.db().attach(st.Data(db));
        state << QString::fromLatin1(db) + QStringLiteral(" line ") +
                QString::number(ReadUpgradeCounter(c, QStringLiteral("up.n")));
        if (HasVxTable(c)) {
            const QString progress = GetTableValue(c, QStringLiteral("VX"), QStringLiteral("setup.ini"),
                                                   true);
            if (!progress.isEmpty())
                state << QStringLiteral("setup.ini step ") + progress.section(QLatin1Char(' '), 0, 0);
        }
        c.close();
    }
    if (!QFileInfo::exists(st.In("setup.ini")))
        state << QStringLiteral("setup.ini done");
    return state.join(QStringLiteral(", "));
}

// Statements of the repair of cut-short tables in a run's statement log.
int Repairs(const Station& st)
{
    return int(QString::fromLatin1(testutil::readBytes(st.In("zorb.log")))
                   .count(QStringLiteral("CREATE TABLE ZORB$UNFINISHED")));
}

// A run's statement log cut into phases at the first occurrence of each marker (after the
// previous one): the offsets where the phases begin, and the log's end.
QList<qint64> Phases(const QByteArray& log, const QList<QByteArray>& markers)
{
    QList<qint64> out{0};
    qint64 from = 0;
    for (const QByteArray& m : markers) {
        const qint64 at = log.indexOf(m, from);
        EXPECT_GE(at, 0) << m.constData();
        out << (at < 0 ? from : at);
        from = out.last() + 1;
    }
    out << log.size();
    return out;
}

// A kill point: once the log has reached bytes, delayMs later.
struct KillPoint
{
    qint64 bytes;
    int delayMs;
};

// Kill points over the phases of a run: counts[k] points in phase k, one in each of that
// many equal slices of the phase's stretch of the log, at a random place in it, and a
// random delay of up to 20 ms after the log reaches it (fixed seed: the same points on every
// run). The kill so comes while the statement just logged is prepared, run or committed
// (a schema change does its work at the commit), or a little later.
QList<KillPoint> KillPoints(const QList<qint64>& phases, const QList<int>& counts, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<KillPoint> out;
    for (qsizetype k = 0; k + 1 < phases.size() && k < counts.size(); ++k) {
        const qint64 from = phases[k], span = phases[k + 1] - phases[k];
        for (int i = 0; i < counts[k]; ++i) {
            const qint64 bytes = from + qint64(span * (i + rng.bounded(1.0)) / counts[k]);
            out.append({bytes, int(rng.bounded(21))});
        }
    }
    return out;
}

struct Tally
{
    int points = 0, hit = 0, repairs = 0, warnings = 0;
    void Print(const char* what) const
    {
        std::printf("%s: %d points, %d killed before the end, %d cut-short tables repaired, %d validation "
                    "warning lines, each compared with the clean run\n",
                    what, points, hit, repairs, warnings);
    }
};

// One kill point: a station from templ, the set-up killed at that point of its log, then
// run again to its end; the result must equal reference.
void KillAndRerun(const QString& templ, int release, const KillPoint& at, const QStringList& reference,
                  Tally& tally, const char* what)
{
    Shared& s = Installed();
    Station st(templ, s.NewDir());
    ASSERT_TRUE(WriteTextFile1250(st.In("setup.ini"), SetupIni(release)));
    const SetupRun killed = st.SetupKilledAtLog(at.bytes, at.delayMs);
    const QString phase = Phase(st, killed);
    const SetupRun again = st.Setup();
    const QString where = QStringLiteral("killed at log byte %1 + %2 ms, after %3 ms (%4)")
                              .arg(at.bytes)
                              .arg(at.delayMs)
                              .arg(killed.ms)
                              .arg(phase);
    ASSERT_EQ(again.code, 0) << qPrintable(where) << ": " << qPrintable(again.err);
    const int repairs = Repairs(st);
    EXPECT_EQ(st.Leftovers(), QStringList{}) << qPrintable(where);
    const QStringList dump = DumpStation(st);
    EXPECT_TRUE(dump == reference) << qPrintable(where) << "\n" << qPrintable(Difference(reference, dump));
    // The files are sound: no validation error; a new station's are built whole, so not even
    // a page is lost.
    int warnings = 0;
    for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
        const Validation v = Validate(st.Data(db));
        EXPECT_EQ(v.errors, 0) << qPrintable(where) << " " << db << ": " << qPrintable(v.text);
        if (release == 1)
            EXPECT_EQ(v.warnings, 0) << qPrintable(where) << " " << db << ": " << qPrintable(v.text);
        warnings += v.warnings;
    }
    tally.warnings += warnings;
    ++tally.points;
    tally.hit += killed.killed ? 1 : 0;
    tally.repairs += repairs;
    QStringList notes;
    if (repairs)
        notes << QStringLiteral("%1 cut-short table repaired").arg(repairs);
    if (warnings)
        notes << QStringLiteral("validation: %1 page warning lines").arg(warnings);
    std::printf("%s: kill at log %7lld B +%2d ms, %5lld ms: %-58s rerun %5lld ms%s\n", what,
                static_cast<long long>(at.bytes), at.delayMs, static_cast<long long>(killed.ms),
                qPrintable(phase), static_cast<long long>(again.ms),
                notes.isEmpty() ? ""
                                : qPrintable(QStringLiteral("  (") + notes.join(QStringLiteral("; ")) +
                                             QLatin1Char(')')));
    std::fflush(stdout);
}

TEST(SetupInterrupted, KilledAtAnyMomentOfANewStationsSetUpTheNextRunGivesTheCleanDatabases)
{
    Shared& s = SetUpReference();
    ASSERT_FALSE(s.setupReference.isEmpty());
    // Phases: the connections and the program database's build; the weighing database's
    // build (its script begins with VX again); setup.ini; parameters and language.
    const QList<qint64> phases = Phases(
        s.setupLog, {"RECREATE TABLE VX", "RECREATE TABLE VX", "INSERT INTO TORSZAG", "setup ok"});
    const QList<int> counts = FullSweep() ? QList<int>{10, 12, 6, 4} : QList<int>{2, 2, 1, 1};
    Tally tally;
    for (const KillPoint& at : KillPoints({phases[0], phases[2], phases[3], phases[4], phases[5]}, counts, 1))
        KillAndRerun(s.templateDir, 1, at, s.setupReference, tally, "new station");
    tally.Print("new station");
}

TEST(SetupInterrupted, KilledAtAnyMomentOfAnUpgradeInPlaceTheNextRunGivesTheCleanDatabases)
{
    Shared& s = UpgradeReference();
    ASSERT_FALSE(s.upgradeReference.isEmpty());
    // Phases: the program database's new lines, the weighing database's, setup.ini, the end.
    const QList<qint64> phases = Phases(s.upgradeLog,
                                        {"CREATE TABLE TR2A", "INSERT INTO TORSZAG", "setup ok"});
    const QList<int> counts = FullSweep() ? QList<int>{10, 12, 6, 4} : QList<int>{2, 2, 1, 0};
    Tally tally;
    for (const KillPoint& at : KillPoints(phases, counts, 2))
        KillAndRerun(s.upgradedTemplate, 2, at, s.upgradeReference, tally, "upgrade");
    tally.Print("upgrade");
}

// Disk-full levels between what the databases take before and after.
QList<qint64> Levels(qint64 from, qint64 to, int n)
{
    QList<qint64> out;
    for (int k = 1; k <= n; ++k)
        out << from + (to - from) * k / (n + 1);
    return out;
}

// Each database of a station is either still unbuilt (no table, no counter) or finished
// (the counter at the script's last line).
void CheckUnbuiltOrFinished(const Station& st, const QString& where)
{
    for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
        SqlConnection c;
        c.db().attach(st.Data(db));
        const qint64 tables = SingleValue(c,
                                          {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                                           {}})
                                  .toLongLong();
        const qint64 counter = ReadUpgradeCounter(c, QStringLiteral("up.n"));
        c.close();
        const QString script = st.In(
            QString::fromLatin1(db).replace(QStringLiteral(".fdb"), QStringLiteral(".up")));
        const qint64 lines = QFileInfo::exists(script) ? testutil::readBytes(script).count('\n') : counter;
        EXPECT_TRUE((tables == 0 && counter == 0) || (tables > 0 && counter == lines))
            << qPrintable(where) << ": " << db << " has " << tables << " tables, counter " << counter;
    }
}

// How the disk fills up.
enum class Starve {
    FileSizeLimit, // RLIMIT_FSIZE on the process: no file may grow past the level
    SmallDisk, // the databases on a file system of that size (tmpfs, mounted by root)
};

// A small file system of its own (tmpfs) for the databases.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& dir) : m_dir(dir) { QDir().mkpath(dir); }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir});
    }
    bool Mount(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        if (::geteuid() != 0)
            return false;
#endif
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"),
                                       m_dir}) == 0;
        return m_mounted;
    }
    bool Grow(qint64 bytes)
    {
        return QProcess::execute(
                   QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("remount,size=%1").arg(bytes), m_dir}) == 0;
    }

private:
    QString m_dir;
    bool m_mounted = false;
};

// The set-up of a station from templ run at each level (it fails for lack of space at one
// level at least), then, with space again, to its end: the result must equal reference. A new station's
// databases are meanwhile still unbuilt or finished; nothing but the scripts is left
// (unless the engine ended the process: then the next run removes what it left).
// Returns the number of levels run, 0 when the disk cannot be made here.
int StarveAndRecover(Starve how, const QString& templ, int release, const QList<qint64>& levels,
                     const QStringList& reference, const char* what)
{
    Shared& s = Installed();
    int runs = 0;
    int failures = 0;
    for (qint64 level : levels) {
        const QString dir = s.NewDir();
        std::unique_ptr<SmallDisk> disk;
        if (how == Starve::SmallDisk) {
            disk = std::make_unique<SmallDisk>(dir + QStringLiteral("-data"));
            if (!disk->Mount(level))
                return 0;
        }
        Station st(templ, dir, disk ? dir + QStringLiteral("-data") : QString());
        EXPECT_TRUE(WriteTextFile1250(st.In("setup.ini"), SetupIni(release)));
        const SetupRun starved = how == Starve::FileSizeLimit ? st.Setup({}, level) : st.Setup();
        const QString where = QStringLiteral("%1 at %2 bytes").arg(QString::fromLatin1(what)).arg(level);
        failures += starved.code != 0 ? 1 : 0;
        if (release == 1)
            CheckUnbuiltOrFinished(st, where);
        QStringList left = st.Leftovers();
        left.removeAll(QStringLiteral("setup.ini"));
        left.removeAll(QStringLiteral("zorb.up"));
        if (starved.code != -1)
            EXPECT_EQ(left, QStringList{}) << qPrintable(where);

        if (disk)
            EXPECT_TRUE(disk->Grow(64 << 20));
        const SetupRun again = st.Setup();
        EXPECT_EQ(again.code, 0) << qPrintable(where) << ": " << qPrintable(again.err);
        EXPECT_EQ(st.Leftovers(), QStringList{}) << qPrintable(where);
        const QStringList dump = DumpStation(st);
        EXPECT_TRUE(dump == reference) << qPrintable(where) << "\n"
                                       << qPrintable(Difference(reference, dump));

        QString message;
        for (const QString& l : starved.err.split(QLatin1Char('\n'))) {
            if (!l.trimmed().isEmpty() && !l.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
                message = l.simplified();
                break;
            }
        }
        std::printf(
            "%s: %8lld bytes: %s%s%s\n", what, static_cast<long long>(level),
            starved.code == 0        ? "ran to its end"
                : starved.code == -1 ? "the engine ended the process: "
                                     : "failed: ",
            starved.code == 0 ? "" : qPrintable(message.left(100)),
            left.isEmpty() ? "" : qPrintable(QStringLiteral(" (left %1)").arg(left.join(QLatin1Char(' ')))));
        std::fflush(stdout);
        ++runs;
    }
    EXPECT_GT(failures, 0) << what << ": no level was too small";
    return runs;
}

int DiskLevels()
{
    return FullSweep() ? 8 : 2;
}

TEST(SetupInterrupted, FileSizeLimitDuringANewStationsSetUpLeavesTheDatabasesAsTheyWere)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "RLIMIT_FSIZE is a POSIX limit";
#else
    Shared& s = SetUpReference();
    // The process may not grow any file past the level: writes fail with EFBIG.
    const QList<qint64> levels = Levels(s.emptySize, std::max(s.programSize, s.weighingSize), DiskLevels());
    EXPECT_EQ(StarveAndRecover(Starve::FileSizeLimit, s.templateDir, 1, levels, s.setupReference,
                               "file size limit"),
              levels.size());
#endif
}

TEST(SetupInterrupted, FullDiskDuringANewStationsSetUpLeavesTheDatabasesAsTheyWere)
{
    Shared& s = SetUpReference();
    // Peak use: the finished program database, the empty weighing database and the weighing
    // database being built beside it.
    const QList<qint64> levels = Levels(2 * s.emptySize, s.programSize + s.emptySize + s.weighingSize,
                                        DiskLevels());
    if (StarveAndRecover(Starve::SmallDisk, s.templateDir, 1, levels, s.setupReference, "full disk") == 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
}

TEST(SetupInterrupted, FullDiskDuringAnUpgradeInPlaceIsFinishedByTheNextRun)
{
    Shared& s = UpgradeReference();
    const QList<qint64> levels = Levels(s.programSize + s.weighingSize,
                                        s.upgradedProgramSize + s.upgradedWeighingSize, DiskLevels());
    if (StarveAndRecover(Starve::SmallDisk, s.upgradedTemplate, 2, levels, s.upgradeReference,
                         "full disk, upgrade") == 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
}

TEST(SetupInterrupted, FileSizeLimitDuringAnUpgradeInPlaceIsFinishedByTheNextRun)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "RLIMIT_FSIZE is a POSIX limit";
#else
    Shared& s = UpgradeReference();
    const QList<qint64> levels = Levels(std::max(s.programSize, s.weighingSize),
                                        std::max(s.upgradedProgramSize, s.upgradedWeighingSize),
                                        DiskLevels());
    EXPECT_EQ(StarveAndRecover(Starve::FileSizeLimit, s.upgradedTemplate, 2, levels, s.upgradeReference,
                               "file size limit, upgrade"),
              levels.size());
#endif
}

// --- zorb-install --------------------------------------------------------------------------

// Every file under dir (relative paths), with its bytes for all but the databases (and the
// installation folder named in a file written as "<dir>").
QMap<QString, QByteArray> Tree(const QString& dir)
{
    const QByteArray self = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(dir).absoluteFilePath())).toLocal8Bit();
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        out.insert(rel, rel.endsWith(QStringLiteral(".fdb")) ? QByteArray() : testutil::readBytes(path).replace(self, "<dir>"));
    }
    return out;
}

TEST(InstallInterrupted, KilledAtAnyMomentTheNextRunCompletesTheInstallation)
{
    Shared& s = Installed();
    const QMap<QString, QByteArray> clean = Tree(s.templateDir);
    // A clean installation, timed (the template's was the first and may have been slower).
    const QString timed = s.NewDir();
    const SetupRun first = Execute(Tool("zorb-install"), {timed}, s.root.path());
    ASSERT_EQ(first.code, 0) << qPrintable(first.err);
    const int n = FullSweep() ? 16 : 4;
    QRandomGenerator rng(3);
    for (int i = 0; i < n; ++i) {
        const int ms = int(first.ms * (i + rng.bounded(1.0)) / n);
        const QString dir = s.NewDir();
        const SetupRun killed = Execute(Tool("zorb-install"), {dir}, s.root.path(), {ms});
        const QString staging = QDir(dir).filePath(InstallStagingName());
        const bool committed = QFileInfo::exists(staging + QStringLiteral("/.complete"));
        // Killed after its last step (the folder holds the whole installation): the next run
        // finds the databases and refuses them, as for any installation.
        const bool complete = !QFileInfo::exists(staging) && Tree(dir) == clean;
        const QString left = !killed.killed ? QStringLiteral("had ended")
            : complete                      ? QStringLiteral("complete")
            : committed                     ? QStringLiteral("committed, not all moved")
            : QFileInfo::exists(staging)    ? QStringLiteral("staging folder")
                                            : QStringLiteral("nothing");
        // Before its commit nothing of it is in place: no database blocks the next run.
        if (killed.killed && !committed && !complete) {
            EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("zorb.fdb")))) << ms;
            EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("merleg.fdb")))) << ms;
        }
        const SetupRun again = Execute(Tool("zorb-install"), {dir}, s.root.path());
        if (killed.killed && !complete)
            EXPECT_EQ(again.code, 0) << ms << " ms: " << qPrintable(again.err);
        EXPECT_TRUE(Tree(dir) == clean) << ms << " ms";
        for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
            SqlConnection c;
            EXPECT_NO_THROW(c.db().attach(QDir(dir).filePath(QString::fromLatin1(db)))) << ms << " ms " << db;
            c.close();
        }
        std::printf("zorb-install: kill at %4d ms: %-26s next run: %s\n", ms, qPrintable(left),
                    qPrintable(again.code == 0 ? QStringLiteral("ok") : again.err.simplified().left(80)));
        std::fflush(stdout);
    }
}

} // namespace
