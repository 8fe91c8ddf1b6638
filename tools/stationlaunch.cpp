/*
 * Locates, creates and refreshes the user's own station and builds the command that opens it.
 * MakeStation runs Install into the folder, then the station's own zorb with -SETUP, calling idle
 * while it waits. RefreshStation compares the installed zorb byte for byte with the station's copy
 * and, when they differ, replaces the data files, help pages, report designs and finally both
 * executables. Each file goes through a synced sibling copy renamed over the old one. StationReady
 * only checks that zorbp.ini and zorb exist as files.
 */
#include "tools/stationlaunch.h"

#include "common/dirs.h"
#include "common/durablefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zorb {

QString UserStationDir()
{
    return JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QStringLiteral("zorb"));
}

bool StationReady(const QString& dir)
{
    return QFileInfo(JoinPath(dir, QStringLiteral("zorbp.ini"))).isFile() && QFileInfo(StationProgram(dir)).isFile();
}

QString StationProgram(const QString& dir)
{
    return JoinPath(dir, ExecutableName(QStringLiteral("zorb")));
}

QStringList StationArguments(const QString& dir, const QStringList& extra)
{
    // One argument with "-P:" glued to the absolute native path, e.g.
    // "-P:/home/u/.local/share/zorb", followed by the extra arguments.
    return QStringList{QStringLiteral("-P:") + QDir::toNativeSeparators(QDir(dir).absolutePath())} + extra;
}

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be read gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies from over to (a copy beside it, then one rename), keeping the executable bits.
bool ReplaceWithCopy(const QString& from, const QString& to, QString* error)
{
    // The copy goes to "<to>.new" and a stale one is removed first; the old file stays until the
    // final rename replaces it.
    const QString staged = to + QStringLiteral(".new");
    QFile::remove(staged);
    if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, staged)) {
        *error = QStringLiteral("Cannot copy %1 to %2").arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
        return false;
    }
    QFile::setPermissions(staged, QFile::permissions(from));
    if (!SyncFile(staged) || !ReplaceFile(staged, to, error)) {
        QFile::remove(staged);
        // ReplaceFile may already have set a reason; the generic text is used only when none was
        // given.
        if (error->isEmpty())
            *error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(to));
        return false;
    }
    return true;
}

} // namespace

StationMade RefreshStation(const QString& dir, const InstallSources& sources)
{
    StationMade r;
    const QString installed = JoinPath(sources.programDir, ExecutableName(QStringLiteral("zorb")));
    // A missing installed zorb, or one identical to the station's, means there is nothing to do,
    // and the result is ok.
    if (!QFileInfo(installed).isFile() || FileBytes(installed) == FileBytes(StationProgram(dir))) {
        r.ok = true;
        return r;
    }
    // The data first, the executables last: cut short, the station keeps its old zorb, which
    // differs again at the next start.
    QStringList names;
    for (const char* f : {"zorb.dat", "zorb.lgo", "zorbhlp.ind", "zorb.up", "merleg.up"})
        names << QString::fromLatin1(f);
    QStringList files;
    // Of these names only the files present in the data folder are copied.
    for (const QString& name : names)
        if (QFileInfo(JoinPath(sources.dataDir, name)).isFile())
            files << name;
    const QDir help(JoinPath(sources.dataDir, QStringLiteral("hlp")));
    // When the data folder has no hlp/, the iterator yields nothing and no help page is copied.
    QDirIterator it(help.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << JoinPath(QStringLiteral("hlp"), help.relativeFilePath(it.next()));
    // The designs are not checked for existence; a missing one makes ReplaceWithCopy fail and ends
    // the refresh.
    for (const QString& design : RequiredReportDesigns())
        files << JoinPath(QStringLiteral("reports"), design + QStringLiteral(".zrp"));
    for (const QString& file : files) {
        if (!ReplaceWithCopy(JoinPath(sources.dataDir, file), JoinPath(dir, file), &r.error))
            return r;
    }
    r.done << QStringLiteral("copied the installation data");
    // zorb goes last, since its difference from the installed copy is what starts a refresh at the
    // next launch.
    for (const char* exe : {"keld", "zorb"}) {
        const QString name = ExecutableName(QString::fromLatin1(exe));
        if (!ReplaceWithCopy(JoinPath(sources.programDir, name), JoinPath(dir, name), &r.error))
            return r;
        r.done << QStringLiteral("copied ") + name;
    }
    r.ok = true;
    return r;
}

StationMade MakeStation(const QString& dir, const InstallSources& sources, const std::function<void()>& idle)
{
    StationMade made;
    const InstallResult installed = Install(dir, sources);
    made.done = installed.done;
    if (!installed.ok) {
        made.error = installed.error;
        return made;
    }

    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(StationProgram(dir), StationArguments(dir, {QStringLiteral("-SETUP")}));
    // Waits up to 30 seconds for the process to start.
    if (!setup.waitForStarted(30000)) {
        made.error = QStringLiteral("Cannot start %1").arg(QDir::toNativeSeparators(StationProgram(dir)));
        return made;
    }
    // With idle it polls every 100 ms and calls idle in between; without idle it waits with no
    // timeout.
    while (!setup.waitForFinished(idle ? 100 : -1)) {
        // waitForFinished also returns false when the process is already gone, so the state check
        // ends the loop then.
        if (setup.state() == QProcess::NotRunning)
            break;
        if (idle)
            idle();
    }
    const QString said = QString::fromLocal8Bit(setup.readAll()).trimmed();
    // A crash or a non-zero exit code fails; the merged output is shown, or Qt's error text when
    // the output was empty.
    if (setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0) {
        made.error = QStringLiteral("zorb -SETUP: ") + (said.isEmpty() ? setup.errorString() : said);
        return made;
    }
    made.done << QStringLiteral("set up the databases");
    made.ok = true;
    return made;
}

} // namespace zorb
