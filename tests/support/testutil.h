#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testutil {

// Folder of the test fixtures (tests/ in the source tree).
QString fixturePath(const QString& relative);

// Reads a whole file as bytes (empty when missing).
QByteArray readBytes(const QString& path);
// Writes bytes to a file, creating its folder.
bool writeBytes(const QString& path, const QByteArray& bytes);

// Runs the QApplication event loop until cond() is true or timeoutMs passes.
template <typename Cond>
bool waitFor(Cond cond, int timeoutMs = 5000);

} // namespace testutil

#include "testutil_impl.h"

#include <QStringList>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l.at(i).toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toHex(' ').toStdString() << '"';
}
