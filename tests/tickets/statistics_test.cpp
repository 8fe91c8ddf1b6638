// The statistics query: levels from the boxes, the joins the list condition needs, the
// condition's values bound again, and its sums against a plain GROUP BY, with the shipped
// definitions of the installation.

#include "ticketdb_fixture.h"
#include "support/ticketfixture.h"

#include "common/inifile.h"
#include "tickets/statistics.h"
#include "tickets/ticketlist.h"

using namespace zorb;
using tickettest::TicketDbTest;

namespace {

// Tests how StatisticsQuery builds a grouped SQL statement from statistic definitions, a choice of
// levels and a ticket list condition. Definitions parses two in-memory INI texts. The first gives
// each criterion an aggregate column a, a display column x and the outer join that displays it.
// The second gives joins keyed by alias prefix that the condition may need inside the grouped
// subquery. StatLevels maps a StatChoice to criteria; the generated SQL is compared line by line
// without a database, while StatisticsDb writes eight closed tickets and checks the sums of the
// installation's definitions against a plain GROUP BY.
StatDefinitions Definitions()
{
    IniFile stat, join;
    // These joins reference xa, the grouped subquery, so they apply to the outer select.
    stat.setText(QStringLiteral("[partner]\na=a.partner\nx=p.partnernev\njoin=left join tpartner p on p.partnerid=xa.partner\n"
                                "[cikk]\na=a.cikk\nx=c.cikknev\njoin=left join tcikk c on c.cikkid=xa.cikk\n"
                                "[frsz]\na=a.frsz\nx=xa.frsz\njoin=\n"));
    // These joins reference a, the ticket table inside the subquery, and are keyed by the alias
    // prefix a condition would contain.
    join.setText(QStringLiteral("[x]\np.=left join tpartner p on p.partnerid=a.partner\n"
                                "c.=left join tcikk c on c.cikkid=a.cikk\n"));
    return ParseStatDefinitions(stat, join);
}

// The first box indexes the criteria directly, while the second and third count from 1 with 0
// meaning none. So {0, 2, 3, 0} gives criteria 0, 1 and 2. A none in the second box ends the
// levels even when the third box is set, and a first index past the criteria gives no levels.
TEST(StatisticsQuery, LevelsFromTheBoxes)
{
    const StatDefinitions d = Definitions();
    ASSERT_EQ(d.criteria.size(), 3);
    struct Case { StatChoice choice; QStringList ids; };
    const QList<Case> cases = {
        {{0, 0, 0, 0}, {QStringLiteral("partner")}},
        {{1, 1, 0, 0}, {QStringLiteral("cikk"), QStringLiteral("partner")}},
        {{0, 2, 3, 0}, {QStringLiteral("partner"), QStringLiteral("cikk"), QStringLiteral("frsz")}},
        {{2, 0, 1, 0}, {QStringLiteral("frsz")}}, // second "none": the third is ignored
        {{5, 1, 1, 0}, {}},                        // a first index that fits nothing
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const StatCriterion& l : StatLevels(d, c.choice))
            ids << l.id;
        EXPECT_EQ(ids, c.ids) << c.choice.text().toStdString();
    }
}

// Fixes the whole statement. It has one display column fN per level and an inner grouping by each
// level's a column, with K tickets subtracted. Inside the subquery only the joins whose prefix the
// condition uses are added; outside, each level's join is added against xa. The rows are ordered
// by the display columns.
TEST(StatisticsQuery, TwelveLinesWithTheConditionsValuesBound)
{
    const StatDefinitions d = Definitions();
    TicketFilter f;
    f.state = TicketState::Closed;
    f.from = tickettest::At(2024, 1, 1, 0, 0, 0);
    f.to = tickettest::At(2024, 12, 31, 23, 59, 0);
    // A partner text containing a quote and a statement must reach the query only as a bound
    // value.
    f.partner.text = QStringLiteral("Kov'; drop table tmerleg");
    const TicketConditions cond = FilterStr(f);
    // StatValueColumn(1) selects tiszta, as the expected SUM line shows.
    const SqlCommand q = StatisticsQuery(StatLevels(d, {0, 2, 0, 1}), d, StatValueColumn(1), cond.list);
    const QStringList lines = q.sql.split(QLatin1Char('\n'));
    const QStringList expected = {
        QStringLiteral("select xa.*"),
        QStringLiteral(", p.partnernev as f1"),
        QStringLiteral(", c.cikknev as f2"),
        QStringLiteral(" FROM ( "),
        QStringLiteral("SELECT "),
        QStringLiteral("a.partner,a.cikk, SUM(iif(a.mnemtipus='K',-a.tiszta,a.tiszta)) as snetto, "
                       "COUNT(a.merlegid) as sszam "),
        QStringLiteral("FROM TMERLEG as a  left join tpartner p on p.partnerid=a.partner"), // p. only: no c. in it
        QStringLiteral("where ") + cond.list.text,
        QStringLiteral("group by a.partner,a.cikk"),
        QStringLiteral(") as xa"),
        QStringLiteral("left join tpartner p on p.partnerid=xa.partner"),
        QStringLiteral("left join tcikk c on c.cikkid=xa.cikk"),
        QStringLiteral("order by "),
        QStringLiteral(" f1, f2"),
    };
    EXPECT_EQ(lines, expected);
    // The query's values are exactly the condition's values, with the partner text bound with a %
    // appended rather than written into the SQL.
    EXPECT_EQ(q.params, cond.list.params);
    EXPECT_TRUE(q.params.contains(QStringLiteral("Kov'; drop table tmerleg%")));
    EXPECT_FALSE(q.sql.contains(QStringLiteral("drop table")));
}

TEST(StatisticsQuery, ChoiceText)
{
    // text joins the four fields with |; FromText fills any field missing from the text with 0.
    EXPECT_EQ((StatChoice{2, 0, 1, 1}).text(), QStringLiteral("2|0|1|1"));
    const StatChoice c = StatChoice::FromText(QStringLiteral("3|1"));
    EXPECT_EQ(c.first, 3);
    EXPECT_EQ(c.second, 1);
    EXPECT_EQ(c.third, 0);
    EXPECT_EQ(c.value, 0);
    // StatGroupExpression drops a trailing AS alias and the spaces around it, and leaves a plain
    // column unchanged.
    EXPECT_EQ(StatGroupExpression(QStringLiteral("lpad(x, 2, '0') AS honap ")), QStringLiteral("lpad(x, 2, '0')"));
    EXPECT_EQ(StatGroupExpression(QStringLiteral("a.partner")), QStringLiteral("a.partner"));
}

// Two partners, two articles, an incoming and an outgoing movement, and eight closed tickets on
// the tenth of months 1 to 4. Each ticket's clean weight is 100 kg below its net.
class StatisticsDb : public TicketDbTest
{
protected:
    void SetUp() override
    {
        TicketDbTest::SetUp();
        if (IsSkipped())
            return;
        const int kov = Partner(QStringLiteral("Kovács"));
        const int sza = Partner(QStringLiteral("Szabó"));
        const int wheat = Article(QStringLiteral("Búza"), 14, 0.1);
        const int corn = Article(QStringLiteral("Kukorica"), 14, 0.1);
        const int in = Movement(QStringLiteral("BE"), QStringLiteral("B"));
        const int out = Movement(QStringLiteral("KI"), QStringLiteral("K"));
        struct T { int partner, article, kind; const char* type; int net; int month; };
        const QList<T> tickets = {
            {kov, wheat, in, "B", 10000, 1}, {kov, wheat, in, "B", 12000, 2}, {kov, wheat, out, "K", 3000, 2},
            {kov, corn, in, "B", 8000, 1},   {sza, wheat, in, "B", 20000, 3}, {sza, corn, in, "B", 5000, 3},
            {sza, corn, out, "K", 1500, 4},  {sza, corn, in, "B", 7000, 4},
        };
        int n = 1;
        for (const T& t : tickets) {
            Exec(QStringLiteral("INSERT INTO TMERLEG (MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, NETTO, "
                                "TISZTA, PRINTIDO) VALUES (2024, ?, 'C', 'ABC-1', ?, ?, ?, ?, ?, ?, ?)"),
                 {n++, t.article, t.kind, QString::fromLatin1(t.type), t.partner, t.net, t.net - 100,
                  tickettest::At(2024, t.month, 10, 12, 0, 0)});
        }
    }

    // Closed tickets of the year, narrowed to a partner only when a partner text is given.
    TicketConditions Conditions(const QString& partner = {})
    {
        TicketFilter f;
        f.state = TicketState::Closed;
        f.from = tickettest::At(2024, 1, 1, 0, 0, 0);
        f.to = tickettest::At(2024, 12, 31, 23, 59, 0);
        f.partner.text = partner;
        return FilterStr(f);
    }

    // Rows of a query as "f1|f2|...|snetto|sszam".
    QStringList Run(const SqlCommand& q, int levels)
    {
        QStringList out;
        ForEachRow(conn, q, [&](const fb::Statement& st) {
            const SqlRow r(st);
            QStringList v;
            // Display columns are read by their F1 to Fn aliases and trimmed; the sums and counts
            // stay as text.
            for (int i = 1; i <= levels; ++i)
                v << r.value(QStringLiteral("F%1").arg(i)).toString().trimmed();
            v << r.value(QStringLiteral("SNETTO")).toString() << r.value(QStringLiteral("SSZAM")).toString();
            out << v.join(QLatin1Char('|'));
        });
        return out;
    }
};

// The installation's definitions give six criteria and four joins. The three-level query on net
// weight must match, row for row and in order, a direct GROUP BY of partner, article and movement
// short name.
TEST_P(StatisticsDb, ShippedDefinitionsSumLikeAGroupBy)
{
    const StatDefinitions d = LoadStatDefinitions(conn);
    QStringList ids;
    for (const StatCriterion& c : d.criteria)
        ids << c.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("partner"), QStringLiteral("cikk"), QStringLiteral("mnem"),
                                QStringLiteral("fuvar"), QStringLiteral("frsz"), QStringLiteral("honap")}));
    EXPECT_EQ(d.joins.size(), 4);

    const TicketConditions cond = Conditions();
    // Partner - article - movement kind, net weight.
    const QStringList three = Run(StatisticsQuery(StatLevels(d, {0, 2, 3, 0}), d, StatValueColumn(0), cond.list), 3);
    QStringList check;
    // The reference query signs the net weight by MNEMTIPUS in the same way and counts every
    // ticket, without going through the definitions.
    ForEachRow(conn,
               {QStringLiteral("SELECT p.PARTNERNEV, c.CIKKNEV, m.ROVIDNEV, "
                               "SUM(IIF(a.MNEMTIPUS = 'K', -a.NETTO, a.NETTO)), COUNT(*) FROM TMERLEG a "
                               "JOIN TPARTNER p ON p.PARTNERID = a.PARTNER JOIN TCIKK c ON c.CIKKID = a.CIKK "
                               "JOIN TMNEM m ON m.MNEMID = a.MNEM GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"),
                {}},
               [&](const fb::Statement& st) {
                   const SqlRow r(st);
                   check << QStringList{r.value(0).toString().trimmed(), r.value(1).toString().trimmed(),
                                        r.value(2).toString().trimmed(), r.value(3).toString(), r.value(4).toString()}
                                .join(QLatin1Char('|'));
               });
    // In the checks below, clean weight per partner gives the first partner 10 000 + 12 000 - 3
    // 000 + 8 000 = 27 000 kg net, less 100 on each of its 4 tickets, which is 26 800. By month
    // and article, the second month's wheat nets 12 000 - 3 000 = 9 000 over two tickets.
    EXPECT_EQ(three, check);
    // Outgoing tickets reduce the sums, every ticket is counted.
    EXPECT_TRUE(three.contains(QStringLiteral("Kovács|Búza|KI|-3000|1")));

    // One level per partner; clean weight.
    EXPECT_EQ(Run(StatisticsQuery(StatLevels(d, {0, 0, 2, 1}), d, StatValueColumn(1), cond.list), 1),
              (QStringList{QStringLiteral("Kovács|26800|4"), QStringLiteral("Szabó|30300|4")}));
    // Two levels: month and article.
    EXPECT_EQ(Run(StatisticsQuery(StatLevels(d, {5, 2, 0, 0}), d, StatValueColumn(0), cond.list), 2),
              (QStringList{QStringLiteral("2024.01|Búza|10000|1"), QStringLiteral("2024.01|Kukorica|8000|1"),
                           QStringLiteral("2024.02|Búza|9000|2"), QStringLiteral("2024.03|Búza|20000|1"),
                           QStringLiteral("2024.03|Kukorica|5000|1"), QStringLiteral("2024.04|Kukorica|5500|2")}));
}

// A typed partner text adds the partner join inside the subquery and binds sza%. With only the
// article level, the second partner's corn sums 5 000 - 1 500 + 7 000 = 10 500 over three tickets.
TEST_P(StatisticsDb, ATypedPartnerNameJoinsThePartnersAndBindsTheName)
{
    const StatDefinitions d = LoadStatDefinitions(conn);
    const TicketConditions cond = Conditions(QStringLiteral("sza"));
    const SqlCommand q = StatisticsQuery(StatLevels(d, {1, 0, 0, 0}), d, StatValueColumn(0), cond.list);
    EXPECT_TRUE(q.sql.contains(QStringLiteral("FROM TMERLEG as a  left join tpartner p on p.partnerid=a.partner")));
    EXPECT_FALSE(q.sql.contains(QStringLiteral("'sza"), Qt::CaseInsensitive));
    EXPECT_TRUE(q.params.contains(QStringLiteral("sza%")));
    EXPECT_EQ(Run(q, 1), (QStringList{QStringLiteral("Búza|20000|1"), QStringLiteral("Kukorica|10500|3")}));
}

// With nothing written yet, the choice reads as all zeros; a written choice reads back unchanged.
TEST_P(StatisticsDb, TheLastChoiceIsKept)
{
    EXPECT_EQ(ReadStatChoice(conn).text(), QStringLiteral("0|0|0|0"));
    WriteStatChoice(conn, {2, 1, 0, 1});
    EXPECT_EQ(ReadStatChoice(conn).text(), QStringLiteral("2|1|0|1"));
}

INSTANTIATE_TEST_SUITE_P(Targets, StatisticsDb, ::testing::Values(fbtest::Target::Embedded),
                         tickettest::TargetParamName);

} // namespace
