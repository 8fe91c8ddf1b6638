#pragma once

// Installation of a new station: a folder becomes the program directory with the two
// executables, zorbp.ini, the keyed data files, the upgrade scripts and two empty databases
// (WIN1250) on the embedded engine. The first "zorb -SETUP" then builds the schema through
// the upgrade scripts.

#include <QString>
#include <QStringList>

namespace zorb {

struct InstallSources
{
    QString programDir; // where zorb and keld are (normally beside the installer)
    QString dataDir;    // where zorb.dat, zorb.lgo, zorbhlp.ind, zorb.up, merleg.up are
};

struct InstallResult
{
    bool ok = false;
    QString error;    // why it failed (nothing of the target is changed when a database exists)
    QStringList done; // one line per step carried out
};

// The executable's file name on this platform ("zorb" / "zorb.exe").
QString ExecutableName(const QString& base);

// The data folder beside the installer: "<dir>/data" or "<dir>/../data" (the build tree).
QString DefaultInstallDataDir(const QString& installerDir);

// The zorbp.ini written for a new station: commented, the embedded databases in the
// program directory, Hungarian texts and a simulated indicator.
QStringList DefaultStationIni();

// Installs into target. Refuses (ok = false, nothing changed) when zorb.fdb or merleg.fdb
// already exists there. An existing zorbp.ini is kept.
InstallResult Install(const QString& target, const InstallSources& sources);

} // namespace zorb
