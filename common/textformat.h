#pragma once

// Format texts with %-placeholders as the translation tables, options and indicator
// answers hold them: "%s", "%d", "%.4d", "%.0n", "%5.2f", "%-10s", "%1:s", "%%". The
// format comes from data, so a placeholder never fails. One parser for every format text
// of the program, with one rule for placeholders it does not know: a placeholder of an
// unknown kind (and an unfinished one at the end) is copied as it stands, so a mistyped
// format shows up in the output instead of vanishing.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace zorb {

// Supported kinds: d (integer; precision = minimum digits), u, x (hexadecimal), s (text;
// precision = maximum length), f (fixed, default 2 decimals), n (like f with thousands
// separators; "%.0n" is FormatWhole), g (general, up to 15 significant digits), e, m
// (like n), p (like x). Width pads on the left, or on the right after "-". "N:" picks
// argument N (0-based) and continues from there. An unknown kind is copied as it stands.
QString FormatText(const QString& format, const QVariantList& args);

// Text arguments only (indicator answers): "%s" takes the next argument, "%N:s" argument N
// (the one after it is next); width pads with spaces ("%-8s" on the right), precision cuts
// ("%.3s"). Every other kind is not a placeholder here, and a placeholder whose argument is
// missing is copied as it stands too: a mistyped answer format never breaks the answer.
QString FormatTexts(const QString& format, const QStringList& args);

// A number in general format: up to 15 significant digits, no trailing zeros, "." as the
// decimal separator ("24.56", "2", "0.1").
QString GeneralNumberText(double value);

} // namespace zorb
