#pragma once

// Text routines shared by the weighbridge program and the backup tool.

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zorb {

// The n-th field (from 1) of text split at sep; negative n counts from the end (-1 = last),
// 0 gives "". Double quotes protect separators and are removed; "" inside quotes gives ".
QString GetField(int n, QChar sep, const QString& text);

// "#" + three decimal digits, or "$" + two hex digits, becomes the character with that
// code (code page 1250); everything else stays.
QString UnescapeCodes(const QString& text);

// Keeps only "-" and digits; empty, "-" alone or a value that is no integer gives 0.
int IntFromDigits(const QString& text);

// "." and "," both count as the decimal separator; keeps digits, "-" and the separator.
// Empty or unreadable gives 0.
double FloatFromText(const QString& text);

enum class RemoveMode { Everywhere, BothEnds, Left, Right };
QString RemoveChar(const QString& text, QChar ch, RemoveMode mode = RemoveMode::Everywhere);

enum class PadMode { Right, Left, Centre };
// Pads text with ch to width; a text that is already as wide stays as it is. Centred text
// gets half the missing width (rounded toward zero) on the left.
QString Pad(const QString& text, int width, QChar ch = QLatin1Char(' '), PadMode mode = PadMode::Right);

// Every occurrence of pattern becomes CR LF.
QString BarsToLineBreaks(const QString& text, const QString& pattern = QStringLiteral("|"));
// Every CR becomes replacement, every LF is dropped.
QString LineBreaksToText(const QString& text, const QString& replacement);

// Formats a date-time with the program's tokens: yyyy yy m mm mmm mmmm d dd ddd dddd
// h hh n nn s ss z zzz; "m"/"mm" right after an hour token means minutes; text in
// single or double quotes is copied. Day and month names come from locale.
QString DateToText(const QDateTime& dt, const QString& format,
                   const QLocale& locale = QLocale(QLocale::Hungarian));

// The text without white space at its end.
QString RightTrimmed(const QString& s);

// True when the text, trimmed of spaces, is not empty and does not begin with ";".
bool IsNonCommentLine(const QString& text);

// Nearest integer, halves to the even neighbour.
qint64 RoundHalfEven(double value);

// The "%.0n" number format: rounded to a whole number (halves to even), thousands
// separated by the program's thousands separator.
QString FormatWhole(double value);

// Thousands separator of FormatWhole (a space by default).
QChar ThousandsSeparator();
void SetThousandsSeparator(QChar sep);

} // namespace zorb
