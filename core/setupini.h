#pragma once

// setup.ini: site settings, translations and statements shipped with a release. Sections
// are read as words separated by "." and lines as fields separated by "=" (double quotes
// protect separators):
//   SQL.MERLEG        each line: everything after the first "=" is a "|"-separated list of
//                     statements for the weighing database (stops at the first empty one)
//   SQL.<other>       ignored
//   MERLEG.<T>.LANG   translation key=text into table <T> of the weighing database
//   <any>.<T>.LANG    the same into the program database
//   anything else     option key=value=default into TPAR of the program database
//
// Re-runnable like the upgrade scripts: the file is a list of steps (each statement of an
// SQL.MERLEG line, each translation line, each option line, in file order), and each step
// commits together with its number and fingerprint (a SHA-1 chained over the steps up to
// it) in VX "setup.ini" of its database. A run that stops half-way (a failing statement,
// the process killed, the disk full) leaves the file; the next run goes on with the first
// step that did not commit, so no INSERT runs twice. That holds as well when the failing
// step and those after it were corrected in the file; a file that differs before that
// point is another file and starts from its first step.

#include "core/sqlkit.h"

#include <QString>
#include <QStringList>

namespace zorb {

class SqlConnection;

struct SetupSection
{
    QString name;
    QStringList lines; // the section's non-empty, non-comment lines in file order
};

// Sections in file order (a section repeated in the file appears twice).
QList<SetupSection> ParseSetupIni(const QStringList& lines);

enum class SetupTarget { Program, Weighing };

// One step of the file: what it runs on which database.
struct SetupStep
{
    SetupTarget target;
    SqlCommand command;
};

// The steps of a file in order. Throws UpgradeError for a translation section whose table
// name is no plain identifier.
QList<SetupStep> SetupSteps(const QStringList& lines);

// The fingerprint of each step: a hash of that step and the fingerprint before it.
QStringList SetupFingerprints(const QList<SetupStep>& steps);

// Runs the steps not yet done (see above), then deletes the file and the progress records.
// Throws fb::FbError or UpgradeError; the file and the records of the steps done stay.
void ApplySetupIni(const QString& path, SqlConnection& programDb, SqlConnection& weighingDb);

} // namespace zorb
