#pragma once

// The statistics report's query: up to three grouping criteria taken from the stored
// definition "statisztika", the joins the list condition needs from "merlegjoin" (both
// TFILE entries), the summed value (net or clean, outgoing tickets negative) and the count,
// over the tickets the list selects. The list condition's values are bound again here.

#include "core/sqlkit.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zorb {

class IniFile;

// One grouping criterion: a section of "statisztika".
struct StatCriterion
{
    QString id;   // the section name
    QString a;    // the expression the inner query groups by (over TMERLEG as a)
    QString x;    // what the outer query shows (over the inner result xa and "join")
    QString join; // appended after the inner query; may be empty
};

// The stored definitions.
struct StatDefinitions
{
    QList<StatCriterion> criteria;          // in file order
    QList<QPair<QString, QString>> joins;   // "merlegjoin" section "x": text -> join clause
};

// From the ini texts of the two entries.
StatDefinitions ParseStatDefinitions(const IniFile& statisztika, const IniFile& merlegjoin);
// Both entries read from TFILE of db (empty ones when missing).
StatDefinitions LoadStatDefinitions(SqlConnection& db);

// The boxes' item indexes and the value choice: "prtstat.init" in VX as "%d|%d|%d|%d".
struct StatChoice
{
    int first = 0;  // cb1: criterion index
    int second = 0; // cb2: 0 none, i = criterion i - 1
    int third = 0;  // cb3: the same
    int value = 0;  // 0 net, 1 clean

    QString text() const;
    static StatChoice FromText(const QString& text); // a missing part reads as 0
};

StatChoice ReadStatChoice(SqlConnection& db);
void WriteStatChoice(SqlConnection& db, const StatChoice& choice);

// The criteria of the levels in use: the first box's, then the second's and the third's.
// The second box at "none" gives one level whatever the third holds. Empty when the first
// index fits no criterion.
QList<StatCriterion> StatLevels(const StatDefinitions& defs, const StatChoice& choice);

// "netto" or "tiszta".
QString StatValueColumn(int value);

// The expression the inner query groups by: "a" without a trailing " as <name>" (an
// expression needs a name to be a column of the inner result, a GROUP BY takes none).
QString StatGroupExpression(const QString& a);

// The statistics statement, one line per part: select xa.* and the levels' shown values as
// f1..f3, the inner grouped query over TMERLEG as a with the joins whose text the condition
// holds, the condition with its values, the levels' joins and the order by f1..fn.
SqlCommand StatisticsQuery(const QList<StatCriterion>& levels, const StatDefinitions& defs,
                           const QString& valueColumn, const SqlCondition& condition);

} // namespace zorb
