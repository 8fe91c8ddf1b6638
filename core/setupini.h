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

// Processes every section in file order. Throws fb::FbError or UpgradeError; the file is
// not touched here (ApplyUpgrades deletes it after a complete run).
void ApplySetupIni(const QString& path, SqlConnection& programDb, SqlConnection& weighingDb);

} // namespace zorb
