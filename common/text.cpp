/*
 * Text helpers shared by the program: quoted field splitting, "#nnn"/"$hh" escapes turned into
 * code page 1250 characters, lenient number reading that drops unknown characters, trimming,
 * padding, line-break conversion and date formatting with the program's own tokens. Rounding is
 * half to even. FormatWhole groups thousands with the process-wide separator in g_thousands, which
 * SetThousandsSeparator changes. ThousandsSeparator returns that same separator for the grouping
 * in textformat.cpp.
 */
#include "common/text.h"

#include "common/codepage.h"

#include <QStringList>
#include <cmath>

namespace zorb {

namespace {
// One value for the whole process, read and written without any locking; a space until
// SetThousandsSeparator is called.
QChar g_thousands = QLatin1Char(' ');

// A quote toggles the quoted state; inside quotes a doubled quote gives one quote character. With
// ";", the text a;"b;c";"x""y" gives a, b;c and x"y. An unclosed quote runs on to the end of the
// text.
QStringList splitFields(QChar sep, const QString& text)
{
    QStringList fields;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == sep && !quoted) {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is always added, so empty text gives one empty field and a trailing separator
    // gives an empty last field.
    fields << cur;
    return fields;
}

// Exactly count characters must follow. The check for codes above 127 rejects digits from other
// scripts, which isDigit would accept.
bool isDigits(const QString& text, qsizetype from, int count, int base)
{
    if (from + count > text.size())
        return false;
    for (int k = 0; k < count; ++k) {
        const QChar c = text.at(from + k);
        if (base == 10 ? !c.isDigit() : !(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))))
            return false;
        if (c.unicode() > 127)
            return false;
    }
    return true;
}
} // namespace

QString GetField(int n, QChar sep, const QString& text)
{
    if (n == 0)
        return {};
    const QStringList fields = splitFields(sep, text);
    // Negative n counts back from the end. For "a,b,c", n = -1 gives index 2 ("c"), while n = 4 or
    // n = -4 falls outside and gives "".
    const qsizetype idx = n > 0 ? n - 1 : fields.size() + n;
    if (idx < 0 || idx >= fields.size())
        return {};
    return fields.at(idx);
}

QString UnescapeCodes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // "#065" gives the character for byte 65. A code above 255, such as "#300", is not
        // converted: the "#" is copied and the digits follow as plain text.
        if (c == QLatin1Char('#') && isDigits(text, i + 1, 3, 10)) {
            const int code = text.mid(i + 1, 3).toInt();
            if (code <= 255) {
                out += Cp1250CharFromByte(static_cast<unsigned char>(code));
                i += 3;
                continue;
            }
        } else if (c == QLatin1Char('$') && isDigits(text, i + 1, 2, 16)) {
            // Two hex digits cannot exceed 255, so no range check is needed here.
            const int code = text.mid(i + 1, 2).toInt(nullptr, 16);
            out += Cp1250CharFromByte(static_cast<unsigned char>(code));
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

int IntFromDigits(const QString& text)
{
    QString kept;
    for (QChar c : text)
        if (c == QLatin1Char('-') || (c.isDigit() && c.unicode() < 128))
            kept += c;
    // Minus signs are kept wherever they stand: "12 345" gives 12345, but "1-2" keeps "1-2" and
    // toInt fails, giving 0. A value beyond int range also gives 0.
    if (kept.isEmpty() || kept == QLatin1String("-"))
        return 0;
    bool ok = false;
    const int v = kept.toInt(&ok);
    return ok ? v : 0;
}

double FloatFromText(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            kept += QLatin1Char('.');
        else if (c == QLatin1Char('-') || (c.isDigit() && c.unicode() < 128))
            kept += c;
    }
    if (kept.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = kept.toDouble(&ok);
    return ok ? v : 0.0;
}

QString RemoveChar(const QString& text, QChar ch, RemoveMode mode)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    switch (mode) {
    case RemoveMode::Everywhere: {
        QString s = text;
        s.remove(ch);
        return s;
    }
    case RemoveMode::BothEnds:
    case RemoveMode::Left:
        while (from < to && text.at(from) == ch)
            ++from;
        if (mode == RemoveMode::Left)
            break;
        // BothEnds first strips from the left, then continues into the right-hand stripping.
        [[fallthrough]];
    case RemoveMode::Right:
        while (to > from && text.at(to - 1) == ch)
            --to;
        break;
    }
    return text.mid(from, to - from);
}

QString Pad(const QString& text, int width, QChar ch, PadMode mode)
{
    const qsizetype missing = width - text.size();
    if (missing <= 0)
        return text;
    switch (mode) {
    case PadMode::Right:
        return text + QString(missing, ch);
    case PadMode::Left:
        return QString(missing, ch) + text;
    case PadMode::Centre: {
        // Example: "ab" to width 7 is 5 characters short, so 2 go on the left and 3 on the right.
        const qsizetype left = missing / 2;
        return QString(left, ch) + text + QString(missing - left, ch);
    }
    }
    return text;
}

QString BarsToLineBreaks(const QString& text, const QString& pattern)
{
    // An empty pattern leaves the text untouched.
    if (pattern.isEmpty())
        return text;
    QString s = text;
    return s.replace(pattern, QStringLiteral("\r\n"));
}

// "a\r\nb" with " " gives "a b"; a bare "\n" is dropped, so the lines around it join with nothing
// between them.
QString LineBreaksToText(const QString& text, const QString& replacement)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += replacement;
        else if (c != QLatin1Char('\n'))
            out += c;
    }
    return out;
}

// Letters match without case. Each token's run length n picks its form, and i then moves on by n.
// A clamped run starts a new token with what is left, so "hhh" prints the hour twice. Only the y,
// m, d, n, s and z tokens clear lastWasHour; copied characters and quoted text keep it, so in
// "hh:mm" the "mm" means minutes.
QString DateToText(const QDateTime& dt, const QString& format, const QLocale& locale)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool lastWasHour = false;
    qsizetype i = 0;
    auto runOf = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < format.size() && format.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Text runs to the matching quote of the same kind, or to the end of the format when
            // there is none.
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        qsizetype n = runOf(lc);
        if (lc == QLatin1Char('y')) {
            // For 2024, "y" or "yy" gives "24", and any longer run gives "2024" and uses up the
            // whole run.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // "mmm" or longer right after an hour is still the month name.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute())
                              : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
            } else if (n == 3) {
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            } else {
                // A run longer than four prints the long name and leaves the rest as a new token.
                n = 4;
                out += locale.monthName(d.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
            else if (n == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else {
                n = 4;
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            }
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            n = qMin<qsizetype>(n, 2);
            out += n == 1 ? QString::number(t.hour()) : QString::number(t.hour()).rightJustified(2, QLatin1Char('0'));
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            n = qMin<qsizetype>(n, 2);
            out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            n = qMin<qsizetype>(n, 2);
            out += n == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            // "z" and "zz" both print unpadded milliseconds once per character; "zzz" gives three
            // digits with leading zeros.
            n = n >= 3 ? 3 : 1;
            out += n == 1 ? QString::number(t.msec()) : QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
            lastWasHour = false;
        } else {
            n = 1;
            out += c;
        }
        i += n;
    }
    return out;
}

bool IsNonCommentLine(const QString& text)
{
    // Only ";" marks a comment here; "#" does not.
    const QString t = text.trimmed();
    return !t.isEmpty() && !t.startsWith(QLatin1Char(';'));
}

qint64 RoundHalfEven(double value)
{
    // Examples: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

QString FormatWhole(double value)
{
    // 1234567.5 rounds to 1234568; a separator goes before each digit whose remaining count is a
    // multiple of 3 (positions 1 and 4), which gives "1 234 568". The sign is added after
    // grouping.
    const qint64 v = RoundHalfEven(value);
    const QString digits = QString::number(v < 0 ? -v : v);
    QString out;
    const qsizetype len = digits.size();
    for (qsizetype i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0)
            out += g_thousands;
        out += digits.at(i);
    }
    return v < 0 ? QLatin1Char('-') + out : out;
}

QChar ThousandsSeparator() { return g_thousands; }
void SetThousandsSeparator(QChar sep) { g_thousands = sep; }

QString RightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    // isSpace also counts tabs and line breaks.
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace zorb
