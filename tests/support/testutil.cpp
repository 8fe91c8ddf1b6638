/*
 * Whole-file helpers for tests: fixture paths resolve under the fixture folder fixed at build
 * time, and failures show up as an empty array or false.
 */
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testutil {

QString fixturePath(const QString& relative)
{
    return QDir(QStringLiteral(ZORB_TEST_FIXTURES)).filePath(relative);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // False on a short write too, not only when the file cannot be opened.
    return f.write(bytes) == bytes.size();
}

} // namespace testutil
