/*
 * Helpers for folder strings that may use "\" or "/", with bare roots kept intact.
 */
#include "common/dirs.h"

#include <QCoreApplication>
#include <QDir>

namespace zorb {

QString WithoutTrailingSeparator(const QString& dir)
{
    // "/" and "C:\" are left alone (one character, or a drive root of three); "C:\a\" becomes
    // "C:\a".
    if (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/')))
        && !(dir.size() == 3 && dir.at(1) == QLatin1Char(':')))
        return dir.left(dir.size() - 1);
    return dir;
}

QString ProgramDirectory()
{
    return WithoutTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString EnvironmentTempDirectory()
{
    QString t = qEnvironmentVariable("TEMP");
    if (t.isEmpty())
        t = qEnvironmentVariable("TMP");
    if (t.isEmpty())
        t = QDir::tempPath();
    return WithoutTrailingSeparator(t);
}

QString JoinPath(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    // Uses "\" only when the folder has "\" and no "/": "C:\a" gives "C:\a\name", while "a/b"
    // gives "a/b/name".
    const QChar sep = dir.contains(QLatin1Char('\\')) && !dir.contains(QLatin1Char('/')) ? QLatin1Char('\\')
                                                                                       : QLatin1Char('/');
    if (dir.endsWith(sep))
        return dir + name;
    return dir + sep + name;
}

} // namespace zorb
