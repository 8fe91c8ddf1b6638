#pragma once

// Plain text logs in code page 1250. Every line is "(yy-mm-dd hh:mm:ss) text" + CR LF; a
// text with line breaks continues on the following lines without a prefix. Each write
// opens the file, appends and closes it, so the log is complete on disk after every line.

#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace zorb {

class LogError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One log line, line break included.
QString LogLine(const QString& text, const QDateTime& when = QDateTime::currentDateTime());

// Creates or empties the file, then writes the line "START". Throws LogError.
void CreateLog(const QString& path);
// Keeps an existing file; creates it (with "START") when missing. Throws LogError.
void OpenLog(const QString& path);
// Appends one line. Throws LogError.
void WriteLog(const QString& path, const QString& text);
// WriteLog only when flag is set.
void WriteLogIf(const QString& path, const QString& text, bool flag);

} // namespace zorb
