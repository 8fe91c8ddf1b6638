#pragma once

// Stations for the interruption tests of "zorb -SETUP": a program folder made quickly from
// a template installation (the executable linked, not copied), the real zorb run in it and
// killed or starved of disk space, and a canonical dump of both databases to compare with a
// clean set-up: tables, columns, indexes, constraints, triggers, sequences with their values
// and every row. Names the engine makes up (INTEG_12, RDB$PRIMARY3, RDB$45) are shown as
// "<generated>": they count up with every attempt, committed or not.

#include "common/codepage.h"
#include "core/sqlkit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace setupstation {

using namespace zorb;

inline QString Tool(const char* name)
{
#ifdef Q_OS_WIN
    return QDir(QStringLiteral(ZORB_BUILD_DIR))
        .filePath(QStringLiteral("app/%1.exe").arg(QLatin1String(name)));
#else
    return QDir(QStringLiteral(ZORB_BUILD_DIR)).filePath(QStringLiteral("app/%1").arg(QLatin1String(name)));
#endif
}

struct SetupRun
{
    int code = -1; // exit code; -1 when it crashed or was killed
    bool killed = false; // killed by the test before it ended
    qint64 ms = 0; // time from start to end or kill
    QString err;
};

// When to kill a run (SIGKILL): after a time, or once its statement log (-LOG) has grown
// to a size; the log grows with every statement, so sizes spread the kills over the work
// however fast the machine is.
struct KillAt
{
    int afterMs = -1; // >= 0: after that many milliseconds
    QString log; // with logBytes: this file
    qint64 logBytes = -1; // >= 0: once log has at least that many bytes
    int logDelayMs = 0; // and then that many milliseconds later (into the statement's commit)
};

// The environment of a program these tests start: offscreen, and a lock folder of the
// database engine of its own (FIREBIRD_LOCK). The engine keeps process-shared mutexes in
// the files of that folder, which a killed process can leave locked; in the machine's
// common folder that would stop every later Firebird process on the machine. A killed
// run's databases are opened afterwards by other processes, never at the same time, so a
// folder per run is safe, and it is what the next program finds after a crash anyway: the
// first process to open the engine's files makes them anew.
inline QProcessEnvironment ProgramEnvironment(const QString& lockDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir);
    return env;
}

// Runs program in dir, killed as kill says unless it has ended first. fileSizeLimit > 0:
// the child may not make any file larger (RLIMIT_FSIZE, SIGXFSZ ignored, so that a write
// past it fails with EFBIG as on a full disk).
inline SetupRun Execute(const QString& program, const QStringList& args, const QString& dir,
                        const KillAt& kill = {}, qint64 fileSizeLimit = 0)
{
    QProcess p;
    const QTemporaryDir lockDir;
    p.setProcessEnvironment(ProgramEnvironment(lockDir.path()));
    p.setWorkingDirectory(dir);
#ifdef Q_OS_UNIX
    if (fileSizeLimit > 0) {
        p.setChildProcessModifier([fileSizeLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        });
    }
#endif
    SetupRun r;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        r.err = QStringLiteral("did not start: ") + program;
        return r;
    }
    const bool watch = kill.afterMs >= 0 || kill.logBytes >= 0;
    qint64 logReached = -1;
    while (!p.waitForFinished(watch ? 1 : 1000)) {
        if (kill.logBytes >= 0 && logReached < 0 && QFileInfo(kill.log).size() >= kill.logBytes)
            logReached = clock.elapsed();
        const bool due = (kill.afterMs >= 0 && clock.elapsed() >= kill.afterMs) ||
            (logReached >= 0 && clock.elapsed() >= logReached + kill.logDelayMs);
        if (due || clock.elapsed() > 300000) {
            p.kill();
            r.killed = due;
            p.waitForFinished(30000);
            break;
        }
    }
    r.ms = clock.elapsed();
    r.code = !r.killed && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A hard link to from (fast, and the executable stays the same file), or a copy.
inline bool LinkOrCopy(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
#endif
    return QFile::copy(from, to);
}

// A program folder for "zorb -SETUP": the executable (a hard link where the file system
// allows it), zorb.dat, the scripts and the two empty databases of a template installation,
// zorbp.ini with the log in the folder and the databases in dataDir.
class Station
{
public:
    Station(const QString& templateDir, const QString& dir, const QString& dataDir = {})
        : m_dir(dir), m_dataDir(dataDir.isEmpty() ? dir : dataDir)
    {
        QDir().mkpath(m_dir);
        QDir().mkpath(m_dataDir);
        const QString exe = QFileInfo(Tool("zorb")).fileName();
        LinkOrCopy(QDir(templateDir).filePath(exe), In(exe));
        for (const char* f : {"zorb.dat", "zorb.up", "merleg.up"})
            QFile::copy(QDir(templateDir).filePath(QString::fromLatin1(f)), In(f));
        for (const char* f : {"zorb.fdb", "merleg.fdb"})
            QFile::copy(QDir(templateDir).filePath(QString::fromLatin1(f)), Data(f));
        QStringList ini;
        ReadTextFile1250(QDir(templateDir).filePath(QStringLiteral("zorbp.ini")), ini);
        ini.replaceInStrings(QRegularExpression(QStringLiteral("^;?datdir=.*$")),
                             QStringLiteral("datdir=") + m_dataDir);
        ini.replaceInStrings(QRegularExpression(QStringLiteral("^;?tmpdir=.*$")),
                             QStringLiteral("tmpdir=") + m_dir);
        WriteTextFile1250(In("zorbp.ini"), ini);
    }

    QString In(const QString& name) const { return QDir(m_dir).filePath(name); }
    QString In(const char* name) const { return In(QString::fromLatin1(name)); }
    QString Data(const char* name) const { return QDir(m_dataDir).filePath(QString::fromLatin1(name)); }
    QString dir() const { return m_dir; }
    QString dataDir() const { return m_dataDir; }

    // "zorb -SETUP -LOG" (the statement log in this folder, made afresh by each run).
    SetupRun Setup(const KillAt& kill = {}, qint64 fileSizeLimit = 0) const
    {
        QFile::remove(Log());
        return Execute(In("zorb"),
                       {QStringLiteral("-SETUP"), QStringLiteral("-LOG"), QStringLiteral("-P:") + m_dir},
                       m_dir, kill, fileSizeLimit);
    }
    // Killed delayMs after the statement log has bytes bytes.
    SetupRun SetupKilledAtLog(qint64 bytes, int delayMs = 0) const
    {
        return Setup({-1, Log(), bytes, delayMs});
    }
    QString Log() const { return In("zorb.log"); }

    // The files of the data folder and the scripts that are still there.
    QStringList Leftovers() const
    {
        QStringList out = QDir(m_dataDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        out.removeAll(QStringLiteral("zorb.fdb"));
        out.removeAll(QStringLiteral("merleg.fdb"));
        for (const char* f : {"zorb.up", "setup.ini"}) {
            if (QFileInfo::exists(In(f)) && !out.contains(QString::fromLatin1(f)))
                out << QString::fromLatin1(f);
        }
        if (m_dataDir == m_dir) {
            for (const char* f : {"zorb", "zorb.exe", "zorb.dat", "merleg.up", "zorbp.ini", "zorb.log"})
                out.removeAll(QString::fromLatin1(f));
        }
        out.sort();
        return out;
    }

private:
    QString m_dir;
    QString m_dataDir;
};

inline QString Generated(QString name)
{
    static const QRegularExpression re(
        QStringLiteral("^(INTEG_|RDB\\$PRIMARY|RDB\\$FOREIGN|RDB\\$|CHECK_)\\d+$"));
    return re.match(name).hasMatch() ? QStringLiteral("<generated>") : name;
}

// Every row of a query as one text line (values separated by " | ").
inline QStringList Rows(SqlConnection& conn, const QString& sql,
                        const std::function<QString(int, const QString&)>& map = {})
{
    QStringList out;
    ForEachRow(conn, {sql, {}}, [&](const fb::Statement& row) {
        QStringList values;
        for (int i = 0; i < row.columnCount(); ++i) {
            QString v = row.isNull(i) ? QStringLiteral("<null>") : VariantToText(row.value(i)).trimmed();
            values << (map ? map(i, v) : v);
        }
        out << values.join(QStringLiteral(" | "));
    });
    return out;
}

// The canonical dump of one database.
inline QStringList Dump(const QString& path)
{
    SqlConnection conn;
    conn.db().attach(path);
    QStringList out;
    const auto add = [&](const char* what, QStringList lines, bool sort = true) {
        if (sort)
            lines.sort();
        for (const QString& l : lines)
            out << QString::fromLatin1(what) + QStringLiteral(": ") + l;
    };
    const auto generated = [](int, const QString& v) { return Generated(v); };
    const QStringList tables = Rows(conn,
                                    QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    add("table", tables);
    add("column",
        Rows(conn,
             QStringLiteral(
                 "SELECT TRIM(RF.RDB$RELATION_NAME), RF.RDB$FIELD_POSITION, TRIM(RF.RDB$FIELD_NAME), "
                 "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, "
                 "F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION, F.RDB$CHARACTER_SET_ID, RF.RDB$NULL_FLAG, "
                 "F.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, F.RDB$COMPUTED_SOURCE, "
                 "IIF(RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', TRIM(RF.RDB$FIELD_SOURCE)) "
                 "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                 "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                 "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")));
    add("index",
        Rows(conn,
             QStringLiteral(
                 "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), I.RDB$UNIQUE_FLAG, "
                 "I.RDB$INDEX_INACTIVE, I.RDB$INDEX_TYPE, I.RDB$SEGMENT_COUNT, I.RDB$EXPRESSION_SOURCE, "
                 "TRIM(I.RDB$FOREIGN_KEY) FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"),
             generated));
    add("segment",
        Rows(conn,
             QStringLiteral("SELECT TRIM(S.RDB$INDEX_NAME), S.RDB$FIELD_POSITION, TRIM(S.RDB$FIELD_NAME) "
                            "FROM RDB$INDEX_SEGMENTS S "
                            "JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME WHERE "
                            "COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"),
             generated));
    add("constraint",
        Rows(
            conn,
            QStringLiteral(
                "SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$CONSTRAINT_TYPE), TRIM(C.RDB$RELATION_NAME), "
                "TRIM(C.RDB$INDEX_NAME), TRIM(K.RDB$TRIGGER_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME "
                "LEFT JOIN RDB$CHECK_CONSTRAINTS K ON K.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                "AND C.RDB$CONSTRAINT_TYPE = 'NOT NULL' WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"),
            generated));
    add("trigger",
        Rows(conn,
             QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, "
                            "RDB$TRIGGER_SEQUENCE, "
                            "RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE "
                            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
             generated));
    add("domain",
        Rows(conn,
             QStringLiteral(
                 "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                 "AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'")));
    add("procedure",
        Rows(conn,
             QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE "
                            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0")));
    const QStringList sequences = Rows(conn,
                                       QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    for (const QString& g : sequences)
        add("sequence", Rows(conn, QStringLiteral("SELECT '%1', GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g)));
    for (const QString& t : tables)
        add(qPrintable(QStringLiteral("row ") + t), Rows(conn, QStringLiteral("SELECT * FROM ") + t));
    conn.close();
    return out;
}

// Both databases of a station.
inline QStringList DumpStation(const Station& s)
{
    QStringList out;
    for (const QString& l : Dump(s.Data("zorb.fdb")))
        out << QStringLiteral("zorb.fdb ") + l;
    for (const QString& l : Dump(s.Data("merleg.fdb")))
        out << QStringLiteral("merleg.fdb ") + l;
    return out;
}

// What a full validation of a database file finds (gfix -v -full, when the Firebird tools
// are there): the count of error lines and of warning lines (pages that belong nowhere
// after a cut-short change are warnings, lost space only).
struct Validation
{
    bool ran = false;
    int errors = 0;
    int warnings = 0;
    QString text;
};

inline Validation Validate(const QString& path)
{
    Validation v;
    QString gfix;
    for (const char* name : {"gfix", "gfix-fb"}) {
        gfix = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!gfix.isEmpty())
            break;
    }
    if (gfix.isEmpty())
        return v;
    QProcess p;
    const QTemporaryDir lockDir;
    p.setProcessEnvironment(ProgramEnvironment(lockDir.path()));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gfix, {QStringLiteral("-v"), QStringLiteral("-full"), path});
    if (!p.waitForFinished(120000))
        return v;
    v.ran = true;
    v.text = QString::fromLocal8Bit(p.readAll());
    for (const QString& line : v.text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("Summary of validation")))
            continue;
        if (line.contains(QStringLiteral("warnings")))
            ++v.warnings;
        else if (line.contains(QStringLiteral("error"), Qt::CaseInsensitive))
            ++v.errors;
    }
    return v;
}

// The first lines in which two dumps differ, for a failure message.
inline QString Difference(const QStringList& expected, const QStringList& actual, int max = 8)
{
    QStringList lines;
    const QSet<QString> e(expected.begin(), expected.end());
    const QSet<QString> a(actual.begin(), actual.end());
    for (const QString& l : expected) {
        if (!a.contains(l) && lines.size() < max)
            lines << QStringLiteral("  missing: ") + l.left(200);
    }
    for (const QString& l : actual) {
        if (!e.contains(l) && lines.size() < 2 * max)
            lines << QStringLiteral("  extra:   ") + l.left(200);
    }
    if (lines.isEmpty() && expected != actual)
        lines << QStringLiteral("  same lines, other order or count");
    return lines.join(QLatin1Char('\n'));
}

} // namespace setupstation
