#pragma once

// The installed program's own station of the user who starts it from the desktop menu: the
// folder "zorb" in the user's data folder ($XDG_DATA_HOME, else ~/.local/share, on Linux;
// the local application data folder on Windows). The first start makes the station there
// (the installer, then "zorb -SETUP"); every start then opens it with "zorb -P:<folder>".
// A new station weighs with the simulated scale (zorbp.ini [merleg] type=SIMULATED) until
// a real indicator is set there.

#include "tools/installer.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zorb {

// <the user's data folder>/zorb.
QString UserStationDir();

// The folder holds a station: its zorbp.ini and its zorb.
bool StationReady(const QString& dir);

// The station's program and the arguments that open it: "-P:<dir>" and then extra.
QString StationProgram(const QString& dir);
QStringList StationArguments(const QString& dir, const QStringList& extra = {});

struct StationMade
{
    bool ok = false;
    QString error;    // why not (the installer's reason, or what the set-up said)
    QStringList done; // the installer's steps, then "set up the databases"
};

// Brings a station made from this installation up to it after the program was updated:
// when the installed zorb differs from the station's copy, the installation data (zorb.dat,
// zorb.lgo, zorbhlp.ind, the upgrade scripts), the help pages, the shipped report designs
// and then the executables are copied over the station's, each file replaced whole; the
// station's zorb applies the upgrade scripts at its next start. zorbp.ini, keld.ini, the
// databases and report designs of other names stay. Nothing is copied while the two zorb
// files are the same.
StationMade RefreshStation(const QString& dir, const InstallSources& sources);

// Makes a station in dir: the installation from sources, then the station's own
// "zorb -SETUP -P:<dir>" builds its databases. idle runs while the set-up runs (a window
// keeps answering). Refuses a folder with a database, as the installer does.
StationMade MakeStation(const QString& dir, const InstallSources& sources, const std::function<void()>& idle = {});

} // namespace zorb
