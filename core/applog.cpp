/*
 * Writes timestamped CP1250 log lines. Each call opens the file, writes one line and closes it; a
 * failed open or a short write throws LogError with the file's error text.
 */
#include "core/applog.h"

#include "common/codepage.h"

#include <QFile>

namespace zorb {

namespace {

void Append(const QString& path, const QString& text, QIODevice::OpenMode mode)
{
    QFile f(path);
    // The mode adds Truncate for a new log or Append for a further line.
    if (!f.open(QIODevice::WriteOnly | mode))
        throw LogError(QStringLiteral("Cannot write the log %1: %2").arg(path, f.errorString()).toStdString());
    const QByteArray bytes = ToCp1250(LogLine(text));
    if (f.write(bytes) != bytes.size())
        throw LogError(QStringLiteral("Cannot write the log %1: %2").arg(path, f.errorString()).toStdString());
}

} // namespace

QString LogLine(const QString& text, const QDateTime& when)
{
    return QLatin1Char('(') + when.toString(QStringLiteral("yy-MM-dd")) + QLatin1Char(' ')
        + when.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(") ") + text
        + QStringLiteral("\r\n");
}

void CreateLog(const QString& path)
{
    Append(path, QStringLiteral("START"), QIODevice::Truncate);
}

void OpenLog(const QString& path)
{
    // Checks existence only, so an existing file keeps its content and gets no START line.
    if (!QFile::exists(path))
        CreateLog(path);
}

void WriteLog(const QString& path, const QString& text)
{
    Append(path, text, QIODevice::Append);
}

void WriteLogIf(const QString& path, const QString& text, bool flag)
{
    if (flag)
        WriteLog(path, text);
}

} // namespace zorb
