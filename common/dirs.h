#pragma once

#include <QString>

namespace zorb {

// Folder of the running executable, without a trailing separator.
QString ProgramDirectory();
// TEMP, else TMP from the environment (the system temp folder when neither is set).
QString EnvironmentTempDirectory();
// Removes one trailing "\" or "/" (a bare root stays).
QString WithoutTrailingSeparator(const QString& dir);
// dir + separator + name, with the separator the folder already uses.
QString JoinPath(const QString& dir, const QString& name);

} // namespace zorb
