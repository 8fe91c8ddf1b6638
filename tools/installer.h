#pragma once

// Installation of a new station: a folder becomes the program directory with the two
// executables, zorbp.ini, the keyed data files, the upgrade scripts, the help pages, the
// report designs and two empty databases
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
// The backup tool's keld.ini for an installation in dir: the installation folder backed up
// into archives named zorb-….zip.
QStringList DefaultKeldIni(const QString& dir);

// The report designs a station prints with (reports/<name>.zrp of the data folder): the
// ticket, the delivery note, the drying list, the settlement sheet and the user lists. An
// installation without them could close a ticket but not print it, so they are required.
QStringList RequiredReportDesigns();

// The folder inside the target in which an installation is made before it is moved into
// place.
QString InstallStagingName();

// Installs into target: everything is made in the staging folder inside it and written to
// the disk, then a commit mark is written and the files are moved into place (databases
// last). An installation either completes or leaves nothing behind: a failure (a full
// disk, a missing source) removes the staging folder and a target folder it made. What a
// killed run left is dealt with at the next run: with its commit mark the move is finished
// (and that is the result), without it the staging folder is removed first.
// Refuses (ok = false, nothing changed) when zorb.fdb or merleg.fdb already exists there,
// or when a required source (zorb, keld, zorb.dat, the upgrade scripts, the report designs)
// is missing.
// An existing zorbp.ini is kept.
InstallResult Install(const QString& target, const InstallSources& sources);

} // namespace zorb
