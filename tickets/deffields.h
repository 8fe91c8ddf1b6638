#pragma once

// Definable ticket fields: extra fields an installation adds to its tickets. Their
// definitions live in VX of the weighing database ("defcount", "def00", "def01", ...);
// a ticket keeps the values in its DEF text as items name=value, each followed by "|".

#include <QList>
#include <QString>
#include <QStringList>

namespace zorb {

class SqlConnection;

// Width of a definable field's name.
constexpr int kMezodefNameWidth = 10;

enum class MezodefKind { FreeText = 0, Choice = 1, CodeList = 2 };

struct Tmezodef
{
    QString name;      // lower case, up to 10 characters; the key in DEF
    QString caption;   // editor label, list column title, printout caption
    MezodefKind kind = MezodefKind::FreeText;
    int maxLength = 0; // input length of a free-text or code-list field
    QStringList choices; // items of a choice field
    QString options;   // "N" anywhere: a numeric free-text field

    bool numeric() const { return options.contains(QLatin1Char('N')); }
};

// Reads one definition "name|caption|kind|length|choices|options|". The name is cut to 10
// characters and lower-cased; kind is the first letter, upper-cased (V choice, L code list,
// else free text); choices are split at ",". Returns false (def untouched) for an empty name.
bool ParseMezodef(const QString& text, Tmezodef& def);

// The definitions from their texts, in order; those with an empty name are left out.
QList<Tmezodef> ParseMezodefs(const QStringList& texts);

// --- editing the definitions (the options page) ------------------------------------------

// A typed field name made an identifier: Hungarian accented vowels as plain ones, lower
// case, only the letters a-z kept ("Szín kód" -> "szinkod").
QString MezodefIdentifier(const QString& typed);

// One row of the definitions grid: name, caption, kind text, maximum length, choices
// (","-separated), option letters. The kind is a code list when its text begins with "L",
// a choice when with "V", else free text; an empty caption is the name, an empty length
// 50; the letters are upper-cased. Nothing for a row without a name.
bool MezodefFromCells(const QStringList& cells, Tmezodef& def);
// The grid rows in order as definitions; a later row with a name already there replaces
// that definition.
QList<Tmezodef> MezodefsFromRows(const QList<QStringList>& rows);
// The stored text "name|caption|kind|length|choices|options|" (kind S, V or L).
QString MezodefText(const Tmezodef& def);
// "caption (name)" of every definition of before whose name is gone now.
QStringList RemovedMezodefs(const QList<Tmezodef>& before, const QList<Tmezodef>& now);
// Stores "defcount" and "def00"... in VX of the weighing database, each committed.
void StoreMezodefs(SqlConnection& weighingDb, const QList<Tmezodef>& defs);

// VX key of definition i: "def" and i with at least two digits (def00, def07, def12).
QString MezodefKey(int index);

// Reads "defcount" and the definitions from VX of the weighing database (done once at
// start). A count that is not a number reads as 0; at most 100 definitions are read.
QList<Tmezodef> LoadMezodefs(SqlConnection& weighingDb);

// The value of name in a piped text "a=1|b=2|": the part after the first "=" of the first
// item whose part before it equals the lower-cased name; empty when none matches.
QString PipedValue(const QString& text, const QString& name);

// A definable field name as it is stored: cut to 10 characters, lower case.
QString MezodefName(const QString& name);

// The DEF text of the given values in definition order, every field present:
// "name=value|" for each definition (missing values empty; a "|" in a value becomes a
// space, as it would end the item).
QString BuildDefText(const QList<Tmezodef>& defs, const QStringList& values);

// True when the field applies to tickets of a movement kind whose DEF text is kindDef:
// its switch reads as a non-zero integer.
bool MezodefAppliesToKind(const Tmezodef& def, const QString& kindDef);

} // namespace zorb
