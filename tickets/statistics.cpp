/*
 * Builds the statistics report's SQL from two stored ini definitions. ParseStatDefinitions turns
 * each named section of "statisztika" into a grouping criterion and the keys of "merlegjoin"
 * section "x" into optional joins. StatChoice stores the chosen boxes in the "prtstat.init" state
 * value. StatLevels maps that choice to up to three criteria, which StatisticsQuery wraps into a
 * grouped inner query over TMERLEG and an outer query ordered by the levels.
 */
#include "tickets/statistics.h"

#include "common/inifile.h"

#include <QRegularExpression>

namespace zorb {

StatDefinitions ParseStatDefinitions(const IniFile& statisztika, const IniFile& merlegjoin)
{
    StatDefinitions d;
    for (const QString& section : statisztika.sections()) {
        // A section with an empty name is not turned into a criterion.
        if (section.isEmpty())
            continue;
        StatCriterion c;
        c.id = section;
        c.a = statisztika.readString(section, QStringLiteral("a"));
        c.x = statisztika.readString(section, QStringLiteral("x"));
        c.join = statisztika.readString(section, QStringLiteral("join"));
        d.criteria << c;
    }
    const QString x = QStringLiteral("x");
    for (const QString& key : merlegjoin.sectionKeys(x))
        d.joins << qMakePair(key, merlegjoin.readString(x, key));
    return d;
}

StatDefinitions LoadStatDefinitions(SqlConnection& db)
{
    IniFile stat, join;
    ReadFileIni(db, QStringLiteral("statisztika"), stat);
    ReadFileIni(db, QStringLiteral("merlegjoin"), join);
    return ParseStatDefinitions(stat, join);
}

QString StatChoice::text() const
{
    // Round-trips with FromText, e.g. {2, 1, 0, 1} gives "2|1|0|1".
    return QStringLiteral("%1|%2|%3|%4").arg(first).arg(second).arg(third).arg(value);
}

StatChoice StatChoice::FromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    // A missing or non-numeric part reads as 0, since QStringList::value gives an empty string and
    // toInt gives 0 for it.
    auto at = [&](int i) { return parts.value(i).trimmed().toInt(); };
    return {at(0), at(1), at(2), at(3)};
}

StatChoice ReadStatChoice(SqlConnection& db)
{
    return StatChoice::FromText(ReadStateValue(db, QStringLiteral("prtstat.init")));
}

void WriteStatChoice(SqlConnection& db, const StatChoice& choice)
{
    WriteStateValue(db, QStringLiteral("prtstat.init"), choice.text());
}

QList<StatCriterion> StatLevels(const StatDefinitions& defs, const StatChoice& choice)
{
    QList<StatCriterion> levels;
    // first is a 0-based index. second and third are 1-based, with 0 meaning none. Example: {0, 3,
    // 0} selects criteria 0 and 2.
    if (choice.first < 0 || choice.first >= defs.criteria.size())
        return levels;
    levels << defs.criteria.at(choice.first);
    // When second is none or out of range, the third box is ignored.
    if (choice.second <= 0 || choice.second > defs.criteria.size())
        return levels;
    levels << defs.criteria.at(choice.second - 1);
    if (choice.third > 0 && choice.third <= defs.criteria.size())
        levels << defs.criteria.at(choice.third - 1);
    return levels;
}

QString StatValueColumn(int value)
{
    return value == 1 ? QStringLiteral("tiszta") : QStringLiteral("netto");
}

QString StatGroupExpression(const QString& a)
{
    // Strips a trailing " as name" in any case, e.g. "sum(a.x) AS total" becomes "sum(a.x)".
    static const QRegularExpression alias(QStringLiteral("\\s+as\\s+[A-Za-z_][A-Za-z0-9_$]*\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString e = a;
    e.remove(alias);
    return e;
}

SqlCommand StatisticsQuery(const QList<StatCriterion>& levels, const StatDefinitions& defs,
                           const QString& valueColumn, const SqlCondition& condition)
{
    QStringList lines;
    lines << QStringLiteral("select xa.*");
    QStringList selected, groupBy, order;
    for (int i = 0; i < levels.size(); ++i) {
        // Each level's shown value is aliased f1, f2, f3, which the order by uses.
        lines << QStringLiteral(", ") + levels.at(i).x + QStringLiteral(" as f") + QString::number(i + 1);
        selected << levels.at(i).a;
        groupBy << StatGroupExpression(levels.at(i).a);
        order << QStringLiteral(" f") + QString::number(i + 1);
    }
    lines << QStringLiteral(" FROM ( ");
    lines << QStringLiteral("SELECT ");
    // Tickets whose mnemtipus is 'K' count negative in the sum snetto. sszam counts the tickets
    // per group.
    lines << selected.join(QLatin1Char(',')) + QStringLiteral(", SUM(iif(a.mnemtipus='K',-a.") + valueColumn +
                 QStringLiteral(",a.") + valueColumn + QStringLiteral(")) as snetto, COUNT(a.merlegid) as sszam ");
    QString from = QStringLiteral("FROM TMERLEG as a ");
    // A join is added only when its key text occurs in the condition text, compared
    // case-sensitively. Joins the condition does not name are left out.
    for (const auto& [text, join] : defs.joins)
        if (!text.isEmpty() && condition.text.contains(text, Qt::CaseSensitive))
            from += QLatin1Char(' ') + join;
    lines << from;
    // An empty condition becomes "1=1", so the where clause is still valid.
    lines << QStringLiteral("where ") + (condition.isEmpty() ? QStringLiteral("1=1") : condition.text);
    lines << QStringLiteral("group by ") + groupBy.join(QLatin1Char(','));
    lines << QStringLiteral(") as xa");
    for (const StatCriterion& c : levels)
        lines << c.join;
    lines << QStringLiteral("order by ");
    lines << order.join(QLatin1Char(','));
    // The statement's own parts add no parameters, so the condition's values are bound unchanged.
    return {lines.join(QLatin1Char('\n')), condition.params};
}

} // namespace zorb
