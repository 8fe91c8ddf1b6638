#pragma once

// Code page 1250: the 8-bit text of files, ini files, logs, exports, the database
// connection and the serial line.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace zorb {

QByteArray ToCp1250(const QString& text);
QString FromCp1250(const QByteArray& bytes);
// The character that one code page 1250 byte stands for (bytes the code page leaves
// undefined map to the control character of the same code).
QChar Cp1250CharFromByte(unsigned char byte);

// Reads a code page 1250 text file into lines (CR LF, LF or CR end a line).
// Returns false when the file cannot be read.
bool ReadTextFile1250(const QString& path, QStringList& lines);
// Writes lines as code page 1250 with CR LF after each, replacing the file atomically.
bool WriteTextFile1250(const QString& path, const QStringList& lines);
// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitLines(const QString& text);

} // namespace zorb
