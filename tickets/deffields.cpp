/*
 * Reads, edits and stores the definitions of definable ticket fields, and writes and reads the
 * piped name=value texts that hold their values. LoadMezodefs reads a count and one keyed text per
 * definition from the weighing database, and ParseMezodefs turns those texts into Tmezodef values.
 * The options page takes the opposite path: MezodefFromCells and MezodefsFromRows turn grid rows
 * into definitions, and StoreMezodefs writes them back through MezodefText under the same keys.
 * MezodefName gives every name the same stored form on both paths, so names compare equal wherever
 * they come from.
 */
#include "tickets/deffields.h"

#include "common/text.h"
#include "core/sqlkit.h"

#include <algorithm>

namespace zorb {

bool ParseMezodef(const QString& text, Tmezodef& def)
{
    // Plain split: captions and choices may hold double quotes.
    const QStringList parts = text.split(QLatin1Char('|'));
    // A part beyond the end of the split reads as empty, so a short text still parses;
    // "Color|Colour" gives name "color", caption "Colour" and a free-text kind.
    auto part = [&](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    const QString name = MezodefName(part(0));
    if (name.isEmpty())
        return false;
    Tmezodef d;
    d.name = name;
    d.caption = part(1);
    // Only the first letter decides the kind, so "Valaszto" is a choice and "list" is a code list;
    // anything else, including an empty part, leaves FreeText.
    const QString kind = part(2).left(1).toUpper();
    if (kind == QLatin1String("V"))
        d.kind = MezodefKind::Choice;
    else if (kind == QLatin1String("L"))
        d.kind = MezodefKind::CodeList;
    d.maxLength = IntFromDigits(part(3));
    // Choices are kept only for a choice field; for other kinds this part is dropped, whereas
    // MezodefFromCells keeps it for any kind.
    if (d.kind == MezodefKind::Choice && !part(4).isEmpty())
        d.choices = part(4).split(QLatin1Char(','));
    d.options = part(5);
    // def is assigned only on success, so a failed parse leaves the caller's value as it was.
    def = d;
    return true;
}

QList<Tmezodef> ParseMezodefs(const QStringList& texts)
{
    QList<Tmezodef> defs;
    for (const QString& t : texts) {
        Tmezodef d;
        if (ParseMezodef(t, d))
            defs << d;
    }
    return defs;
}

QString MezodefKey(int index)
{
    // Width 2 with zero fill turns 7 into "def07" and 12 into "def12"; index 100 would give
    // "def100", so the loader stops at indices 0 to 99.
    return QStringLiteral("def%1").arg(index, 2, 10, QLatin1Char('0'));
}

QList<Tmezodef> LoadMezodefs(SqlConnection& weighingDb)
{
    constexpr int kMaxDefinitions = 100; // two-digit keys
    int count = IntFromDigits(ReadStateValue(weighingDb, QStringLiteral("defcount")));
    if (count > kMaxDefinitions)
        count = kMaxDefinitions;
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << ReadStateValue(weighingDb, MezodefKey(i));
    return ParseMezodefs(texts);
}

QString PipedValue(const QString& text, const QString& name)
{
    // Only the requested name is lower-cased, and the item's part before "=" is compared as
    // stored. The split happens at the first "=", so PipedValue("a=1|b=x=y|", "B") gives "x=y".
    const QString key = name.toLower();
    const QStringList items = text.split(QLatin1Char('|'));
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items without "=" are skipped, and this includes the empty item after the closing "|".
        if (eq < 0)
            continue;
        if (item.left(eq) == key)
            return item.mid(eq + 1);
    }
    return {};
}

QString MezodefName(const QString& name)
{
    return name.left(kMezodefNameWidth).toLower();
}

QString BuildDefText(const QList<Tmezodef>& defs, const QStringList& values)
{
    QString out;
    for (qsizetype i = 0; i < defs.size(); ++i) {
        QString value = i < values.size() ? values.at(i) : QString();
        value.replace(QLatin1Char('|'), QLatin1Char(' ')); // "|" ends an item
        // Every definition writes an item even when its value is missing: definitions a and b with
        // the values {"1"} give "a=1|b=|".
        out += defs.at(i).name + QLatin1Char('=') + value + QLatin1Char('|');
    }
    return out;
}

bool MezodefAppliesToKind(const Tmezodef& def, const QString& kindDef)
{
    return IntFromDigits(PipedValue(kindDef, def.name)) != 0;
}

QString MezodefIdentifier(const QString& typed)
{
    // Both strings hold 18 characters aligned position by position, so each accented vowel maps to
    // the plain letter at the same index; capitals map straight to lower case.
    static const QString from = QStringLiteral("áéíóöőúüűÁÉÍÓÖŐÚÜŰ");
    static const QString to = QStringLiteral("aeiooouuuaeiooouuu");
    QString id;
    for (QChar c : typed) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
        c = c.toLower();
        // Digits, spaces and underscores are dropped, so "Szín kód 2" becomes "szinkod".
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            id += c;
    }
    return id;
}

bool MezodefFromCells(const QStringList& cells, Tmezodef& def)
{
    auto cell = [&](int i) { return i < cells.size() ? cells.at(i).trimmed() : QString(); };
    // The identifier is made first and cut afterwards: "Szállítólevél szám" becomes
    // "szallitolevelszam" and then "szallitole".
    const QString name = MezodefName(MezodefIdentifier(cell(0)));
    if (name.isEmpty())
        return false;
    Tmezodef d;
    d.name = name;
    d.caption = cell(1).isEmpty() ? name : cell(1);
    const QString kind = cell(2).left(1).toUpper();
    d.kind = kind == QLatin1String("L") ? MezodefKind::CodeList
             : kind == QLatin1String("V") ? MezodefKind::Choice
                                          : MezodefKind::FreeText;
    // An empty length defaults to 50 here, while ParseMezodef takes whatever IntFromDigits gives.
    d.maxLength = cell(3).isEmpty() ? 50 : IntFromDigits(cell(3));
    if (!cell(4).isEmpty())
        d.choices = cell(4).split(QLatin1Char(','));
    // The option letters are upper-cased so that numeric() also finds an "n" typed in lower case.
    d.options = cell(5).toUpper();
    def = d;
    return true;
}

QList<Tmezodef> MezodefsFromRows(const QList<QStringList>& rows)
{
    QList<Tmezodef> defs;
    for (const QStringList& row : rows) {
        Tmezodef d;
        if (!MezodefFromCells(row, d))
            continue;
        // Names are compared after MezodefName, so "Szín" and "szin" collide; the later row
        // replaces the earlier one in place and keeps its position.
        auto same = std::find_if(defs.begin(), defs.end(), [&](const Tmezodef& x) { return x.name == d.name; });
        if (same != defs.end())
            *same = d;
        else
            defs << d;
    }
    return defs;
}

QString MezodefText(const Tmezodef& def)
{
    // Free text is written as "S", and ParseMezodef reads any letter other than V or L as free
    // text, so the kind survives a store and a reload.
    const QString kind = def.kind == MezodefKind::CodeList ? QStringLiteral("L")
                         : def.kind == MezodefKind::Choice ? QStringLiteral("V")
                                                           : QStringLiteral("S");
    return QStringList{def.name, def.caption, kind, QString::number(def.maxLength), def.choices.join(QLatin1Char(',')),
                       def.options}
               .join(QLatin1Char('|'))
           + QLatin1Char('|');
}

QStringList RemovedMezodefs(const QList<Tmezodef>& before, const QList<Tmezodef>& now)
{
    QStringList gone;
    for (const Tmezodef& b : before) {
        // The check goes by name only, so a kept name whose caption or kind changed is not
        // reported.
        const bool kept = std::any_of(now.begin(), now.end(), [&](const Tmezodef& n) { return n.name == b.name; });
        if (!kept)
            gone << b.caption + QStringLiteral(" (") + b.name + QLatin1Char(')');
    }
    return gone;
}

void StoreMezodefs(SqlConnection& weighingDb, const QList<Tmezodef>& defs)
{
    // The count is written first and then keys 0 to n-1; keys beyond a new, smaller count are not
    // touched here, and the loader reads only up to defcount.
    WriteStateValue(weighingDb, QStringLiteral("defcount"), QString::number(defs.size()));
    for (int i = 0; i < defs.size(); ++i)
        WriteStateValue(weighingDb, MezodefKey(i), MezodefText(defs.at(i)));
}

} // namespace zorb
