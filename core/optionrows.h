#pragma once

// The stored options as the options page edits them: the rows of TPAR of one section with
// their descriptions in the current language, writing a value back, and the settings of
// the ticket printout kept on the personal tab (signers, logo position).

#include <QList>
#include <QString>
#include <QStringList>

namespace zorb {

class SqlConnection;

struct OptionRow
{
    QString key;         // KOD
    QString value;       // ERTEK
    QString defaultValue; // DEF
    QString description; // NEV of the language's table
};

// A value is shown as changed (bold) when it differs from its default, letter case aside.
bool OptionDiffersFromDefault(const OptionRow& row);

// The key prefix of section index: the prefixes text split at "|"; "prg" when there is no
// such section or its prefix is empty.
QString OptionSectionPrefix(const QString& prefixes, int index);

// The options whose key begins with prefix, ordered by key, each with its description of
// TLANG<languageCode> (a two-letter code; anything else gives no descriptions).
QList<OptionRow> ReadOptionRows(SqlConnection& programDb, const QString& prefix, const QString& languageCode);

// Sets ERTEK of the existing row key and commits with retaining; rows are never added here.
// Returns whether a row was changed.
bool WriteOptionValue(SqlConnection& programDb, const QString& key, const QString& value);

// The signer list after choosing name: a name not yet offered goes first; the list keeps
// names in order while the text "a|b|" stays below 100 characters.
QStringList SignersAfterChoice(const QStringList& offered, const QString& name);
// "a|b|": every name followed by "|".
QString SignersText(const QStringList& names);

// The logo position of the printout: "cxt" centred at the top, else "<x>x<y>" in mm.
struct LogoPosition
{
    bool centred = true;
    int x = 0;
    int y = 0;
};
QString LogoPositionText(const LogoPosition& position);
LogoPosition ParseLogoPosition(const QString& text);

} // namespace zorb
