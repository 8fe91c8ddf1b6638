/*
 * Reads and writes the TPAR option rows shown on the options page, and converts the signer list
 * and logo position of the printout to and from text. ReadOptionRows joins each row to the current
 * language table only when the code is two ASCII letters. WriteOptionValue updates an existing row
 * by key. The signer and logo helpers are pure text conversions, with ParseLogoPosition reading
 * back what LogoPositionText writes.
 */
#include "core/optionrows.h"

#include "common/text.h"
#include "core/sqlkit.h"
#include "platform/fbdatabase.h"

#include <QRegularExpression>

namespace zorb {

bool OptionDiffersFromDefault(const OptionRow& row)
{
    return row.value.compare(row.defaultValue, Qt::CaseInsensitive) != 0;
}

QString OptionSectionPrefix(const QString& prefixes, int index)
{
    // Example: with prefixes "prg|mer|", index 1 gives "mer". Index 2 is an empty piece and index
    // 5 is out of range, and both fall back to "prg".
    const QStringList parts = prefixes.split(QLatin1Char('|'));
    const QString prefix = index >= 0 && index < parts.size() ? parts.at(index).trimmed() : QString();
    return prefix.isEmpty() ? QStringLiteral("prg") : prefix;
}

QList<OptionRow> ReadOptionRows(SqlConnection& programDb, const QString& prefix, const QString& languageCode)
{
    // The language table's name is made from a code, never from free text.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2}$"));
    // Any other code selects the query without the join, whose NULL NEV gives every row an empty
    // description.
    const bool withNames = code.match(languageCode).hasMatch();
    // like.text is placed into the SQL and like.params are bound with it. The trailing % restricts
    // the match to keys beginning with the prefix.
    const SqlCondition like = LikeFilter(QStringLiteral("P.KOD"), prefix + QLatin1Char('%'));
    const QString sql = withNames
        ? QStringLiteral("SELECT P.KOD, P.ERTEK, P.DEF, L.NEV FROM TPAR P LEFT JOIN TLANG%1 L ON P.KOD = L.KOD "
                         "WHERE %2 ORDER BY P.KOD ASC")
              .arg(languageCode.toUpper(), like.text)
        : QStringLiteral("SELECT P.KOD, P.ERTEK, P.DEF, CAST(NULL AS VARCHAR(1)) AS NEV FROM TPAR P WHERE %1 "
                         "ORDER BY P.KOD ASC")
              .arg(like.text);
    QList<OptionRow> rows;
    ForEachRow(programDb, {sql, like.params}, [&](const fb::Statement& st) {
        rows << OptionRow{st.value(0).toString(), st.value(1).toString(), st.value(2).toString(), st.value(3).toString()};
    });
    return rows;
}

bool WriteOptionValue(SqlConnection& programDb, const QString& key, const QString& value)
{
    return Execute(programDb, {QStringLiteral("UPDATE TPAR SET ERTEK = ? WHERE KOD = ?"), {value, key}}) > 0;
}

QStringList SignersAfterChoice(const QStringList& offered, const QString& name)
{
    QStringList all = offered;
    // Empty names are dropped before the length count. A new name is placed first so it survives
    // the cut.
    all.removeAll(QString());
    if (!name.isEmpty() && !all.contains(name))
        all.prepend(name);
    QStringList kept;
    QString text;
    for (const QString& n : all) {
        // The list stops at the first name that would bring the text to 100 characters. With names
        // of 40, 40 and 30 characters, the first two make 82 with their bars, and 82 + 30 ≥ 100
        // ends the list.
        if (text.size() + n.size() >= 100)
            break;
        text += n + QLatin1Char('|');
        kept << n;
    }
    return kept;
}

QString SignersText(const QStringList& names)
{
    QString text;
    for (const QString& n : names)
        text += n + QLatin1Char('|');
    return text;
}

QString LogoPositionText(const LogoPosition& position)
{
    if (position.centred)
        return QStringLiteral("cxt");
    return QStringLiteral("%1x%2").arg(position.x).arg(position.y);
}

LogoPosition ParseLogoPosition(const QString& text)
{
    LogoPosition p;
    // Blank text and "cxt" in any letter case both mean centred.
    if (text.trimmed().compare(QLatin1String("cxt"), Qt::CaseInsensitive) == 0 || text.trimmed().isEmpty())
        return p;
    // Without an 'x', the whole text is read as x and y stays 0. "10x30" gives 10 and 30.
    const qsizetype at = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    p.centred = false;
    p.x = IntFromDigits(at < 0 ? text : text.left(at));
    p.y = at < 0 ? 0 : IntFromDigits(text.mid(at + 1));
    return p;
}

} // namespace zorb
