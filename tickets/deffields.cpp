#include "tickets/deffields.h"

#include "common/text.h"
#include "core/sqlkit.h"

namespace zorb {

bool ParseMezodef(const QString& text, Tmezodef& def)
{
    // Plain split: captions and choices may hold double quotes.
    const QStringList parts = text.split(QLatin1Char('|'));
    auto part = [&](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    const QString name = MezodefName(part(0));
    if (name.isEmpty())
        return false;
    Tmezodef d;
    d.name = name;
    d.caption = part(1);
    const QString kind = part(2).left(1).toUpper();
    if (kind == QLatin1String("V"))
        d.kind = MezodefKind::Choice;
    else if (kind == QLatin1String("L"))
        d.kind = MezodefKind::CodeList;
    d.maxLength = IntFromDigits(part(3));
    if (d.kind == MezodefKind::Choice && !part(4).isEmpty())
        d.choices = part(4).split(QLatin1Char(','));
    d.options = part(5);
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
    const QString key = name.toLower();
    const QStringList items = text.split(QLatin1Char('|'));
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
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
        out += defs.at(i).name + QLatin1Char('=') + value + QLatin1Char('|');
    }
    return out;
}

bool MezodefAppliesToKind(const Tmezodef& def, const QString& kindDef)
{
    return IntFromDigits(PipedValue(kindDef, def.name)) != 0;
}

} // namespace zorb
