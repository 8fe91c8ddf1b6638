#pragma once

// Format texts with %-placeholders as the translation tables and options hold them:
// "%s", "%d", "%.4d", "%.0n", "%5.2f", "%-10s", "%1:s", "%%". The format comes from data
// (translations, options), so a placeholder that does not fit its argument never fails:
// a missing argument gives an empty text and a kind that does not match is converted.

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace zorb {

// Supported kinds: d (integer; precision = minimum digits), u, x (hexadecimal), s (text;
// precision = maximum length), f (fixed, default 2 decimals), n (like f with thousands
// separators; "%.0n" is FormatWhole), g (general, up to 15 significant digits), e, m
// (like n), p (like x). Width pads on the left, or on the right after "-". "N:" picks
// argument N (0-based) and continues from there. An unknown kind is copied as it stands.
QString FormatText(const QString& format, const QVariantList& args);

// A number in general format: up to 15 significant digits, no trailing zeros, "." as the
// decimal separator ("24.56", "2", "0.1").
QString GeneralNumberText(double value);

} // namespace zorb
