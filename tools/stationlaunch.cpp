#include "tools/stationlaunch.h"

#include "common/dirs.h"

#include <QDir>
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
    return QStringList{QStringLiteral("-P:") + QDir::toNativeSeparators(QDir(dir).absolutePath())} + extra;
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
    if (!setup.waitForStarted(30000)) {
        made.error = QStringLiteral("Cannot start %1").arg(QDir::toNativeSeparators(StationProgram(dir)));
        return made;
    }
    while (!setup.waitForFinished(idle ? 100 : -1)) {
        if (setup.state() == QProcess::NotRunning)
            break;
        if (idle)
            idle();
    }
    const QString said = QString::fromLocal8Bit(setup.readAll()).trimmed();
    if (setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0) {
        made.error = QStringLiteral("zorb -SETUP: ") + (said.isEmpty() ? setup.errorString() : said);
        return made;
    }
    made.done << QStringLiteral("set up the databases");
    made.ok = true;
    return made;
}

} // namespace zorb
