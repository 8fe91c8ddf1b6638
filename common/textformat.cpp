/*
 * Fills format strings whose placeholders have the form "%[index:][-][width][.precision]kind".
 * formatWith scans the format, keeps an argument counter that follows explicit indexes, and hands
 * each argument to formatOne, which converts it according to its kind. Text arguments given to
 * numeric kinds are read leniently through the helpers in text.cpp, and grouping with separators
 * uses ThousandsSeparator. FormatTexts is a restricted mode: only "s" counts as a placeholder, and
 * placeholders whose argument is missing are copied as they stand.
 */
#include "common/textformat.h"

#include "common/text.h"

#include <QRegularExpression>

#include <cmath>

namespace zorb {

namespace {

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    // Bool counts as numeric, so true under "%d" gives 1.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

double toDouble(const QVariant& v)
{
    if (isNumeric(v))
        return v.toDouble();
    return FloatFromText(v.toString());
}

qint64 toInteger(const QVariant& v)
{
    // Text goes through IntFromDigits, which drops the dot, so "12.7" gives 127. Doubles round
    // half to even, and infinity or NaN gives 0.
    if (!isNumeric(v))
        return IntFromDigits(v.toString());
    const double d = v.toDouble();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        if (!std::isfinite(d))
            return 0;
        return RoundHalfEven(d);
    }
    return v.toLongLong();
}

QString grouped(const QString& digits)
{
    QString out;
    const qsizetype len = digits.size();
    for (qsizetype i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0)
            out += ThousandsSeparator();
        out += digits.at(i);
    }
    return out;
}

QString numberWithSeparators(double value, int decimals)
{
    // Infinity and NaN get QString::number's own text.
    if (!std::isfinite(value))
        return QString::number(value);
    if (decimals == 0)
        return FormatWhole(value);
    // The absolute value is formatted, so grouping never meets a minus sign. Example: -1234.567
    // with 2 decimals becomes "1234.57", then "1 234" + ".57", then "-1 234.57".
    const QString fixed = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString out = grouped(dot < 0 ? fixed : fixed.left(dot));
    if (dot >= 0)
        out += fixed.mid(dot);
    // A minus sign appears only when a nonzero digit is shown: -0.001 with 2 decimals gives
    // "0.00".
    const bool negative = value < 0 && fixed.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + out : out;
}

QString formatOne(QChar kind, int precision, const QVariant& arg)
{
    switch (kind.toLower().unicode()) {
    case 'd':
    case 'u': {
        const qint64 v = toInteger(arg);
        QString digits = QString::number(v < 0 ? -v : v);
        // Precision is the minimum digit count, with zeros inserted after the sign: "%.4d" of -7
        // gives "-0007".
        if (precision > digits.size())
            digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
        return v < 0 ? QLatin1Char('-') + digits : digits;
    }
    case 'x':
    case 'p': {
        // Negative values show as their 64-bit two's complement: -1 gives FFFFFFFFFFFFFFFF.
        QString digits = QString::number(static_cast<quint64>(toInteger(arg)), 16).toUpper();
        if (precision > digits.size())
            digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
        return digits;
    }
    case 's': {
        const QString s = isNumeric(arg) && (arg.typeId() == QMetaType::Double)
                              ? GeneralNumberText(arg.toDouble())
                              : arg.toString();
        // For "s", precision is a maximum length; -1 means no cut.
        return precision >= 0 ? s.left(precision) : s;
    }
    case 'f':
        return QString::number(toDouble(arg), 'f', precision >= 0 ? precision : 2);
    case 'n':
    case 'm':
        return numberWithSeparators(toDouble(arg), precision >= 0 ? precision : 2);
    case 'e':
        // 150 gives "1.50000000000000E+02".
        return QString::number(toDouble(arg), 'e', precision >= 0 ? precision : 14).toUpper();
    case 'g':
        return GeneralNumberText(toDouble(arg));
    default:
        return {};
    }
}

} // namespace

QString GeneralNumberText(double value)
{
    // -0.0 also compares equal to 0, so it prints as "0" rather than "-0".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

namespace {

// The one parser of "%[index:][-][width][.precision]kind". textOnly: only "s" is a
// placeholder and a placeholder without its argument is copied as it stands.
QString formatWith(const QString& format, const QVariantList& args, bool textOnly)
{
    QString out;
    out.reserve(format.size() + 16);
    // Index used by the next placeholder that names no index of its own; it continues after
    // explicitly indexed ones, so "%2:s %s" takes arguments 2 and 3.
    qsizetype next = 0; // next argument
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        // Returns -1 when no digit is present. The value is capped at 100000, so long digit runs
        // cannot overflow int.
        auto readNumber = [&](qsizetype& pos) -> int {
            int v = -1;
            while (pos < n && format.at(pos).isDigit() && format.at(pos).unicode() < 128) {
                v = (v < 0 ? 0 : v) * 10 + format.at(pos).digitValue();
                if (v > 100000)
                    v = 100000;
                ++pos;
            }
            return v;
        };
        qsizetype k = j;
        qsizetype arg = next;
        const int first = readNumber(k);
        // Digits count as an index only when a ":" follows, and indexes start from 0. In "%5d" the
        // digits are read again below as the width.
        if (first >= 0 && k < n && format.at(k) == QLatin1Char(':')) {
            arg = first;
            j = k + 1;
        }
        bool left = false;
        if (j < n && format.at(j) == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        const int width = readNumber(j);
        int precision = -1;
        if (j < n && format.at(j) == QLatin1Char('.')) {
            ++j;
            precision = readNumber(j);
            // "%.f" means precision 0 in FormatText; in text-only mode it stays -1, so nothing is
            // cut.
            if (precision < 0 && !textOnly)
                precision = 0;
        }
        if (j >= n) { // unfinished placeholder: copy it
            out += format.mid(i);
            break;
        }
        const QChar kind = format.at(j);
        const QString kinds = textOnly ? QStringLiteral("sS") : QStringLiteral("duxpsfnmegDUXPSFNMEG");
        // An unknown kind is copied along with its kind character. In full mode an explicit index
        // still moves the counter to that argument.
        if (!kinds.contains(kind) || (textOnly && arg >= args.size())) {
            out += format.mid(i, j - i + 1);
            i = j + 1;
            if (!textOnly)
                next = arg;
            continue;
        }
        // A missing argument becomes an empty QVariant: "%d" then gives 0 and "%s" gives "".
        const QVariant value = arg < args.size() ? args.at(arg) : QVariant();
        next = arg + 1;
        QString piece = formatOne(kind, precision, value);
        // Padding uses spaces, on the right when "-" was given; a piece wider than width is never
        // cut.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j + 1;
    }
    return out;
}

} // namespace

QString FormatText(const QString& format, const QVariantList& args)
{
    return formatWith(format, args, false);
}

QString FormatTexts(const QString& format, const QStringList& args)
{
    QVariantList values;
    values.reserve(args.size());
    // Every argument is a string, so "s" formats each one as its own text.
    for (const QString& a : args)
        values << a;
    return formatWith(format, values, true);
}

} // namespace zorb
