// The ticket list's filter: the condition text and its bound values for every control,
// operator text that must never reach the SQL text, the totals from the aggregate query
// against a pass over the listed rows, the sort order and the first period.

#include "tickets/ticketlist.h"

#include "support/ticketfixture.h"
#include "ticketdb_fixture.h"

#include <QRandomGenerator>

#include <functional>

using namespace zorb;
using namespace tickettest;

namespace {

QDateTime From()
{
    return At(2024, 3, 1, 0, 0, 0);
}
QDateTime To()
{
    return At(2024, 3, 31, 18, 30, 0);
}

// The base filter selects closed tickets printed from March 1 00:00 to March 31 18:30.
TicketFilter BaseFilter()
{
    TicketFilter f;
    f.state = TicketState::Closed;
    f.from = From();
    f.to = To();
    return f;
}

// The three bound values are the flag, the lower bound (inclusive) and the upper bound
// (exclusive).
const QString kBase = QStringLiteral("(a.FLAG=?) AND (a.PRINTIDO>=?) AND (a.PRINTIDO<?)");

struct FilterCase
{
    const char* name;
    std::function<void(TicketFilter&)> set;
    QString extraText; // after the base condition
    QVariantList extraParams; // after flag, from, to
};

// Each case starts from the base filter and changes one control. The test then checks the
// condition text and the bound values, for both the list and the cumulation. Text typed by the
// operator appears only as a bound value, never in the SQL text.
TEST(FilterStr, EachControlAddsItsConditionWithBoundValues)
{
    const QList<FilterCase> cases = {
        {"nothing", [](TicketFilter&) {}, {}, {}},
        {"plate trimmed",
         [](TicketFilter& f) { f.plate = QStringLiteral("  abc 1 "); },
         QStringLiteral(" AND (UPPER(a.FRSZ) LIKE UPPER(?))"),
         {QStringLiteral("abc 1%")}},
        {"blank plate", [](TicketFilter& f) { f.plate = QStringLiteral("   "); }, {}, {}},
        {"own",
         [](TicketFilter& f) { f.movement = MovementFilter::Own; },
         QStringLiteral(" AND (a.MNEMTIPUS<>'X')"),
         {}},
        {"incoming",
         [](TicketFilter& f) { f.movement = MovementFilter::Incoming; },
         QStringLiteral(" AND (a.MNEMTIPUS='B')"),
         {}},
        {"outgoing",
         [](TicketFilter& f) { f.movement = MovementFilter::Outgoing; },
         QStringLiteral(" AND (a.MNEMTIPUS='K')"),
         {}},
        {"foreign",
         [](TicketFilter& f) { f.movement = MovementFilter::Foreign; },
         QStringLiteral(" AND (a.MNEMTIPUS='X')"),
         {}},
        {"typed article",
         [](TicketFilter& f) { f.article.text = QStringLiteral(" búza "); },
         QStringLiteral(" AND (UPPER(c.CIKKNEV) LIKE UPPER(?))"),
         {QStringLiteral("búza%")}},
        {"picked article wins over its text",
         [](TicketFilter& f) {
             // A picked key of 7 produces "a.CIKK=?" with 7, and the text "Búza" is ignored.
             f.article = {7, QStringLiteral("Búza")};
         },
         QStringLiteral(" AND (a.CIKK=?)"),
         {7}},
        {"typed partner",
         [](TicketFilter& f) { f.partner.text = QStringLiteral("Kov"); },
         QStringLiteral(" AND (UPPER(p.PARTNERNEV) LIKE UPPER(?))"),
         {QStringLiteral("Kov%")}},
        {"picked partner",
         [](TicketFilter& f) { f.partner.key = 3; },
         QStringLiteral(" AND (a.PARTNER=?)"),
         {3}},
        {"typed carrier",
         [](TicketFilter& f) { f.carrier.text = QStringLiteral("Gy"); },
         QStringLiteral(" AND (UPPER(f.PARTNERNEV) LIKE UPPER(?))"),
         {QStringLiteral("Gy%")}},
        {"picked carrier",
         [](TicketFilter& f) { f.carrier.key = 4; },
         QStringLiteral(" AND (a.FUVAR=?)"),
         {4}},
        {"typed movement kind",
         [](TicketFilter& f) { f.kind.text = QStringLiteral("Ela"); },
         QStringLiteral(" AND (UPPER(m.ROVIDNEV) LIKE UPPER(?))"),
         {QStringLiteral("Ela%")}},
        {"picked movement kind",
         [](TicketFilter& f) { f.kind.key = 2; },
         QStringLiteral(" AND (a.MNEM=?)"),
         {2}},
        {"key 0 with no text", [](TicketFilter& f) { f.kind.key = 0; }, {}, {}},
        {"remark",
         [](TicketFilter& f) { f.remark = QStringLiteral("első"); },
         QStringLiteral(" AND (UPPER(a.MEGJ) LIKE UPPER(?))"),
         {QStringLiteral("első%")}},
        {"delivery note contains",
         [](TicketFilter& f) { f.deliveryNote = QStringLiteral("2024/"); },
         QStringLiteral(" AND (UPPER(a.SZALLIDC) LIKE UPPER(?))"),
         {QStringLiteral("%2024/%")}},
        {"definable fields with a value",
         [](TicketFilter& f) {
             // Only fields that have a value are kept. The pattern starts with '|' and is matched
             // against '|' followed by DEF, so a field name must start right after a separator.
             f.fields = {{QStringLiteral("fajta"), QStringLiteral("Mv")},
                         {QStringLiteral("szin"), QString()}};
         },
         QStringLiteral(" AND (UPPER('|' || a.DEF) LIKE UPPER(?))"),
         {QStringLiteral("%|fajta=Mv%")}},
        {"operator text stays a value",
         [](TicketFilter& f) { f.partner.text = QStringLiteral("x' OR '1'='1"); },
         QStringLiteral(" AND (UPPER(p.PARTNERNEV) LIKE UPPER(?))"),
         {QStringLiteral("x' OR '1'='1%")}},
    };
    for (const FilterCase& c : cases) {
        TicketFilter f = BaseFilter();
        c.set(f);
        const TicketConditions tc = FilterStr(f);
        // The list's upper bound is the end time plus one minute: 18:30:00 becomes 18:31:00, which
        // is excluded.
        EXPECT_EQ(tc.list.text, kBase + c.extraText) << c.name;
        EXPECT_EQ(tc.list.params,
                  (QVariantList{QStringLiteral("C"), From(), At(2024, 3, 31, 18, 31, 0)} + c.extraParams))
            << c.name;
        // The cumulation takes the same filter over the time before the period.
        EXPECT_EQ(tc.cumulation.text, kBase + c.extraText) << c.name;
        // With no cumulation start set, the cumulation runs from 2000-01-01 up to the period
        // start, which is excluded, with the same extra conditions.
        EXPECT_EQ(tc.cumulation.params,
                  (QVariantList{QStringLiteral("C"), At(2000, 1, 1, 0, 0, 0), From()} + c.extraParams))
            << c.name;
    }
}

TEST(FilterStr, StateChoosesFlagAndDateColumn)
{
    struct Case
    {
        TicketState state;
        QString flag, column;
    };
    // Open tickets have no print time, so they are dated by CRIDO and matched with an empty flag.
    // Closed tickets use "C" and voided ones "D", both dated by PRINTIDO.
    for (const Case& c : {Case{TicketState::Open, QString(), QStringLiteral("CRIDO")},
                          Case{TicketState::Closed, QStringLiteral("C"), QStringLiteral("PRINTIDO")},
                          Case{TicketState::Voided, QStringLiteral("D"), QStringLiteral("PRINTIDO")}}) {
        TicketFilter f = BaseFilter();
        f.state = c.state;
        const TicketConditions tc = FilterStr(f);
        EXPECT_EQ(tc.dateColumn, c.column);
        EXPECT_EQ(tc.list.text, QStringLiteral("(a.FLAG=?) AND (a.%1>=?) AND (a.%1<?)").arg(c.column));
        EXPECT_EQ(tc.list.params.value(0).toString(), c.flag);
    }
}

TEST(FilterStr, PeriodTakesWholeMinutesAndMidnightMeansTheWholeDay)
{
    struct Case
    {
        QDateTime from, to;
        QDateTime usedTo, lowBound, highBound; // highBound excluded
    };
    // In the first case, 6:15:42 drops its seconds to 6:15:00. The end, exactly midnight on March
    // 2, becomes 23:59 that day, with the bound at midnight on March 3. In the second case,
    // 14:05:30 stays as given, and the bound is the next whole minute, 14:06:00.
    const QList<Case> cases = {
        {At(2024, 3, 1, 6, 15, 42), At(2024, 3, 2, 0, 0, 0), At(2024, 3, 2, 23, 59, 0),
         At(2024, 3, 1, 6, 15, 0), At(2024, 3, 3, 0, 0, 0)},
        {At(2024, 3, 1, 0, 0, 0), At(2024, 3, 2, 14, 5, 30), At(2024, 3, 2, 14, 5, 30),
         At(2024, 3, 1, 0, 0, 0), At(2024, 3, 2, 14, 6, 0)},
    };
    for (const Case& c : cases) {
        TicketFilter f = BaseFilter();
        f.from = c.from;
        f.to = c.to;
        const TicketConditions tc = FilterStr(f);
        EXPECT_EQ(tc.to, c.usedTo);
        EXPECT_EQ(tc.list.params.value(1).toDateTime(), c.lowBound);
        EXPECT_EQ(tc.list.params.value(2).toDateTime(), c.highBound);
        // The cumulation ends exactly where the list begins, so no ticket falls in both or in
        // neither.
        EXPECT_EQ(tc.cumulation.params.value(2).toDateTime(), c.lowBound);
    }
}

TEST(TicketSortOrder, TitleClicks)
{
    TicketSort s;
    // Without a click, the list is sorted by creation time, with MERLEGID breaking ties in the
    // same direction.
    EXPECT_EQ(s.orderBy(), QStringLiteral(" ORDER BY a.CRIDO ASC, a.MERLEGID ASC"));
    struct Step
    {
        QString click;
        bool accepted;
        QString field;
        bool ascending;
    };
    // A new title sorts ascending at first, and clicking the same title again flips the direction.
    // Another title keeps the current direction. Titles that are calculated, definable or blob
    // columns are refused and leave the sort unchanged.
    const QList<Step> steps = {
        {QStringLiteral("NETTO"), true, QStringLiteral("NETTO"), true},
        {QStringLiteral("NETTO"), true, QStringLiteral("NETTO"), false}, // same title: descending
        {QStringLiteral("PARTNERNEV"), true, QStringLiteral("PARTNERNEV"), false}, // keeps the direction
        {QStringLiteral("nettopm"), false, QStringLiteral("PARTNERNEV"), false}, // calculated
        {QStringLiteral("fajta"), false, QStringLiteral("PARTNERNEV"), false}, // definable field
        {QStringLiteral("DEF"), false, QStringLiteral("PARTNERNEV"), false}, // blob
    };
    for (const Step& st : steps) {
        EXPECT_EQ(s.click(st.click), st.accepted) << st.click.toStdString();
        EXPECT_EQ(s.field, st.field) << st.click.toStdString();
        EXPECT_EQ(s.ascending, st.ascending) << st.click.toStdString();
    }
    // PARTNERNEV takes the p alias, and the MERLEGID tiebreak follows the descending direction.
    EXPECT_EQ(s.orderBy(), QStringLiteral(" ORDER BY p.PARTNERNEV DESC, a.MERLEGID DESC"));
}

TEST(SeasonStartOption, FirstDayOfTheList)
{
    struct Case
    {
        const char* option;
        QDate today, expected;
    };
    // "7.1" gives the latest July 1 not after today, so 2024-03-15 leads to 2023-07-01. "3.15" on
    // March 15 gives that same day. A full date is used as given. "6" leads to 2023-09-15, six
    // months back. An empty, impossible ("2.30") or non-numeric value leads to 2023-12-15, three
    // months back.
    const QList<Case> cases = {
        {"7.1", QDate(2024, 3, 15), QDate(2023, 7, 1)},
        {"7.1", QDate(2024, 8, 15), QDate(2024, 7, 1)},
        {"3.15", QDate(2024, 3, 15), QDate(2024, 3, 15)},
        {"2022.9.1", QDate(2024, 3, 15), QDate(2022, 9, 1)},
        {"6", QDate(2024, 3, 15), QDate(2023, 9, 15)},
        {"", QDate(2024, 3, 15), QDate(2023, 12, 15)},
        {"2.30", QDate(2024, 3, 15), QDate(2023, 12, 15)},
        {"x.1", QDate(2024, 3, 15), QDate(2023, 12, 15)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeasonStart(QString::fromUtf8(c.option), c.today), c.expected) << c.option;
}

TEST(PeriodWords, WithAndWithoutHours)
{
    // With hours, each end prints its date and time followed by a dot. Without hours, only the
    // date and the dot remain.
    EXPECT_EQ(PeriodText(At(2024, 3, 1, 6, 5, 0), At(2024, 3, 31, 23, 59, 0), true),
              QStringLiteral("2024.03.01 06:05. - 2024.03.31 23:59."));
    EXPECT_EQ(PeriodText(At(2024, 3, 1, 6, 5, 0), At(2024, 3, 31, 23, 59, 0), false),
              QStringLiteral("2024.03.01. - 2024.03.31."));
}

// --- on a database ------------------------------------------------------------------------

class TicketFilterDb : public TicketDbTest
{
protected:
    // One ticket per call, on one prepared statement; Flush commits them.
    int Ticket(const QString& flag, const QDateTime& when, const QVariant& mnemtipus, const QVariant& netto,
               const QVariant& tiszta, const QVariant& db, const QVariant& cikk, const QVariant& partner,
               const QVariant& fuvar = {}, const QString& frsz = {}, const QString& megj = {},
               const QString& szallidc = {}, const QString& def = {}, const QVariant& mnem = {})
    {
        // The statement is prepared once and reused until Flush. It lives on the connection's
        // current transaction.
        if (!insert) {
            insert = std::make_unique<fb::Statement>(conn.transaction());
            insert->prepare(QStringLiteral("INSERT INTO TMERLEG (FLAG, CRIDO, PRINTIDO, MNEMTIPUS, NETTO, "
                                           "TISZTA, DB, CIKK, PARTNER, FUVAR, "
                                           "FRSZ, MEGJ, SZALLIDC, DEF, MNEM, MEV, MSRSZ) VALUES (?, ?, ?, ?, "
                                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                           "?, ?, ?) RETURNING MERLEGID"));
        }
        // The counter gives each closed ticket its own MSRSZ in year 2024. Open tickets get MEV 0,
        // MSRSZ 0 and a NULL PRINTIDO.
        ++number;
        const bool closed = !flag.isEmpty();
        insert->bindAll({flag, when, closed ? QVariant(when) : QVariant(), mnemtipus, netto, tiszta, db, cikk,
                         partner, fuvar, frsz, megj, szallidc.isEmpty() ? QVariant() : QVariant(szallidc),
                         def, mnem, closed ? 2024 : 0, closed ? number : 0});
        insert->execute();
        const int id = insert->value(0).toInt();
        // The result of RETURNING is read before close, so the same statement can be executed
        // again for the next ticket.
        insert->close();
        return id;
    }
    void Flush()
    {
        // The prepared statement is released before the transaction it was made on is committed.
        insert.reset();
        conn.transaction().commit();
    }

    QList<TicketRow> Rows(const TicketConditions& tc, const TicketSort& sort = {})
    {
        QList<TicketRow> rows;
        ForEachRow(conn, TicketListCommand(tc.list, sort),
                   [&](const fb::Statement& st) { rows << SqlRow(st).toMap(); });
        return rows;
    }
    QList<int> Ids(const TicketConditions& tc)
    {
        QList<int> ids;
        for (const TicketRow& r : Rows(tc))
            ids << RowValue(r, QStringLiteral("MERLEGID")).toInt();
        // The ids are sorted so comparisons do not depend on the list's sort order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<fb::Statement> insert;
    int number = 0;
};

TEST_P(TicketFilterDb, OperatorTextFindsExactlyTheTicketsBeginningWithIt)
{
    const QStringList texts = {
        QStringLiteral("O'Brien"),     QStringLiteral("O'Brien Jr"),  QStringLiteral("a;-- b"),
        QStringLiteral("' OR '1'='1"), QStringLiteral("Őrség Űr"),    QStringLiteral("őrség űrhajó"),
        QStringLiteral("100% tiszta"), QStringLiteral("1000 tiszta"), QStringLiteral("Plain")};
    const QDateTime when = At(2024, 3, 10, 10, 0, 0);
    QHash<QString, int> byText; // ticket of each text
    for (const QString& t : texts) {
        const int partner = Partner(t);
        const int article = Article(t, 0, 0);
        // Each text gets its own ticket, where the same partner is both partner and carrier. The
        // plate is cut to 30 characters and the delivery note to 20. In DEF the text follows
        // "fajta=", after "szin=piros".
        const int id = Ticket(QStringLiteral("C"), when, QStringLiteral("B"), 1000, 1000, 0, article, partner,
                              partner, t.left(30), t, t.left(20),
                              QStringLiteral("szin=piros|fajta=") + t + QStringLiteral("|"));
        byText.insert(t, id);
    }
    Flush();

    struct Case
    {
        QString typed;
        QStringList prefixMatches; // partner, article, carrier, plate, remark, field
        QStringList containsMatches; // delivery note
    };
    // Matching ignores letter case, including the accented Ő and Ű. The text "x' OR '1'='1"
    // matches nothing, which shows the quotes stay part of the value. A typed '%' still acts as a
    // wildcard, so "100%" also finds "1000 tiszta", and "%tiszta" finds both. "Brien" is not a
    // prefix, so only the contains search on the delivery note finds it.
    const QList<Case> cases = {
        {QStringLiteral("o'brien"),
         {QStringLiteral("O'Brien"), QStringLiteral("O'Brien Jr")},
         {QStringLiteral("O'Brien"), QStringLiteral("O'Brien Jr")}},
        {QStringLiteral("a;--"), {QStringLiteral("a;-- b")}, {QStringLiteral("a;-- b")}},
        {QStringLiteral("' OR '1'='1"), {QStringLiteral("' OR '1'='1")}, {QStringLiteral("' OR '1'='1")}},
        {QStringLiteral("x' OR '1'='1"), {}, {}},
        {QStringLiteral("őrség ű"),
         {QStringLiteral("Őrség Űr"), QStringLiteral("őrség űrhajó")},
         {QStringLiteral("Őrség Űr"), QStringLiteral("őrség űrhajó")}},
        {QStringLiteral("100%"),
         {QStringLiteral("100% tiszta"), QStringLiteral("1000 tiszta")},
         {QStringLiteral("100% tiszta"), QStringLiteral("1000 tiszta")}},
        {QStringLiteral("%tiszta"),
         {QStringLiteral("100% tiszta"), QStringLiteral("1000 tiszta")},
         {QStringLiteral("100% tiszta"), QStringLiteral("1000 tiszta")}},
        {QStringLiteral("Brien"), {}, {QStringLiteral("O'Brien"), QStringLiteral("O'Brien Jr")}},
    };
    using Set = std::function<void(TicketFilter&, const QString&)>;
    const QList<QPair<const char*, Set>> prefixControls = {
        {"partner", [](TicketFilter& f, const QString& t) { f.partner.text = t; }},
        {"article", [](TicketFilter& f, const QString& t) { f.article.text = t; }},
        {"carrier", [](TicketFilter& f, const QString& t) { f.carrier.text = t; }},
        {"plate", [](TicketFilter& f, const QString& t) { f.plate = t; }},
        {"remark", [](TicketFilter& f, const QString& t) { f.remark = t; }},
        {"definable field",
         [](TicketFilter& f, const QString& t) {
             f.fields = {{QStringLiteral("fajta"), t}};
         }},
    };
    auto idsOf = [&](const QStringList& list) {
        QList<int> ids;
        for (const QString& t : list)
            ids << byText.value(t);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Every text is tried in each prefix control and then in the delivery-note control, with the
    // text as the only change to the base filter.
    for (const Case& c : cases) {
        for (const auto& [name, set] : prefixControls) {
            TicketFilter f = BaseFilter();
            set(f, c.typed);
            EXPECT_EQ(Ids(FilterStr(f)), idsOf(c.prefixMatches)) << name << " " << c.typed.toStdString();
        }
        TicketFilter f = BaseFilter();
        f.deliveryNote = c.typed;
        EXPECT_EQ(Ids(FilterStr(f)), idsOf(c.containsMatches)) << "delivery note " << c.typed.toStdString();
    }
    // The field's name is anchored: "zin" is no field, "szin" is.
    TicketFilter f = BaseFilter();
    f.fields = {{QStringLiteral("zin"), QStringLiteral("piros")}};
    EXPECT_TRUE(Ids(FilterStr(f)).isEmpty());
    f.fields = {{QStringLiteral("szin"), QStringLiteral("PIR")}};
    // "PIR" is a case-insensitive prefix of "piros", which every ticket carries.
    EXPECT_EQ(Ids(FilterStr(f)).size(), texts.size());
}

// A few hundred tickets over two months in every state, incoming, outgoing and foreign,
// with units of one article in two letter cases, a second unit, no unit and NULL values.
class TicketTotalsDb : public TicketFilterDb
{
protected:
    void Fill()
    {
        // The units "t" and " T " differ only in case and spaces. "db" is a second unit, "" means
        // no unit, and the NULL entry in the list below gives tickets with no article at all.
        const int wheatT = Article(QStringLiteral("Búza"), 14.0, 0.1, QStringLiteral("t"));
        const int cornT = Article(QStringLiteral("Búzacsíra"), 14.0, 0.1, QStringLiteral(" T "));
        const int bags = Article(QStringLiteral("Zsákos"), 0, 0, QStringLiteral("db"));
        const int none = Article(QStringLiteral("Ömlesztett"), 0, 0, QStringLiteral(""));
        const QList<QVariant> articles = {wheatT, cornT, bags, none, QVariant()};
        const QList<int> partners = {Partner(QStringLiteral("Kovács Kft.")),
                                     Partner(QStringLiteral("Kovácsné")),
                                     Partner(QStringLiteral("Szabó Bt."))};
        const QStringList flags = {QString(), QStringLiteral("C"), QStringLiteral("D")};
        const QList<QVariant> types = {QStringLiteral("B"), QStringLiteral("K"), QStringLiteral("X"),
                                       QVariant()};
        // The first and the last closed ticket of the listed period: "t" and "T".
        Ticket(QStringLiteral("C"), At(2024, 2, 10, 0, 0, 0), QStringLiteral("B"), 100, 90, 1, wheatT,
               partners[2]);
        // The fixed seed makes the same few hundred tickets on every run.
        QRandomGenerator rnd(12);
        for (int i = 0; i < 400; ++i) {
            // Times fall on a random whole minute within the 60 days from February 1.
            const QDateTime when = At(2024, 2, 1, 0, 0, 0).addSecs(qint64(rnd.bounded(60 * 24 * 60)) * 60);
            // About one value in 15 is NULL. DB ranges from -5 to 49, so negative quantities occur
            // too.
            auto maybeNull = [&](int v) { return rnd.bounded(15) == 0 ? QVariant() : QVariant(v); };
            Ticket(flags[rnd.bounded(3)], when, types[rnd.bounded(4)], maybeNull(rnd.bounded(40000)),
                   maybeNull(rnd.bounded(40000)), maybeNull(rnd.bounded(-5, 50)), articles[rnd.bounded(5)],
                   partners[rnd.bounded(3)]);
        }
        Ticket(QStringLiteral("C"), At(2024, 3, 31, 18, 30, 0), QStringLiteral("K"), 200, 180, 2, cornT,
               partners[2]);
        Flush();
    }
};

// Server-side totals must match the client's pass over the same rows in every field.
void ExpectSameTotals(const TicketTotals& server, const TicketTotals& client, const char* name)
{
    EXPECT_EQ(server.netto, client.netto) << name;
    EXPECT_EQ(server.nettoIn, client.nettoIn) << name;
    EXPECT_EQ(server.nettoOut, client.nettoOut) << name;
    EXPECT_EQ(server.tiszta, client.tiszta) << name;
    EXPECT_EQ(server.db, client.db) << name;
    EXPECT_EQ(server.unit, client.unit) << name;
    EXPECT_EQ(server.rows, client.rows) << name;
}

TEST_P(TicketTotalsDb, AggregateQueryGivesTheSumsOfTheListedRows)
{
    Fill();
    struct Case
    {
        const char* name;
        std::function<void(TicketFilter&)> set;
        QString unit; // the expected unit, "mixed" for the mark
    };
    const QList<Case> cases = {
        {"closed, all", [](TicketFilter&) {}, QStringLiteral("mixed")},
        {"open", [](TicketFilter& f) { f.state = TicketState::Open; }, QStringLiteral("mixed")},
        {"deleted outgoing",
         [](TicketFilter& f) {
             f.state = TicketState::Voided;
             f.movement = MovementFilter::Outgoing;
         },
         QStringLiteral("mixed")},
        {"t and T", [](TicketFilter& f) { f.article.text = QStringLiteral("Bú"); }, QStringLiteral("t")},
        {"t and T, typed", [](TicketFilter& f) { f.partner.text = QStringLiteral("kovács"); },
         QStringLiteral("mixed")},
        {"no unit", [](TicketFilter& f) { f.article.text = QStringLiteral("Ömlesztett"); }, QString()},
        {"nothing listed", [](TicketFilter& f) { f.plate = QStringLiteral("NINCS"); }, QString()},
        {"foreign", [](TicketFilter& f) { f.movement = MovementFilter::Foreign; }, QStringLiteral("mixed")},
    };
    TicketSort byPrintDescending;
    byPrintDescending.field = QStringLiteral("PRINTIDO");
    byPrintDescending.ascending = false;
    for (const Case& c : cases) {
        TicketFilter f = BaseFilter();
        // The period starts at February 10 00:00, so the fixed "t" ticket dated then is the first
        // one listed.
        f.from = At(2024, 2, 10, 0, 0, 0);
        c.set(f);
        const TicketConditions tc = FilterStr(f);
        QStringList firstUnits; // in both orders
        // Each case is checked in creation order and in descending print order. The totals must
        // not depend on the order.
        for (const TicketSort& sort : {TicketSort{}, byPrintDescending}) {
            const QList<TicketRow> rows = Rows(tc, sort);
            const TicketTotals client = SumRows(rows);
            ExpectSameTotals(ListTotals(conn, tc, false, sort), client, c.name);
            // The mixed-unit marker is mapped to "mixed", and the comparison is made in lower
            // case.
            const QString unit = client.unit == QString(TicketTotals::MixedUnit()) ? QStringLiteral("mixed")
                                                                                   : client.unit;
            EXPECT_EQ(unit.toLower(), c.unit) << c.name;
            firstUnits << unit;
            if (QByteArray(c.name) != "nothing listed") {
                EXPECT_FALSE(rows.isEmpty()) << c.name;
            }
        }
        // The two orders list different first tickets, "t" and " T ". Their units differ in letter
        // case, which shows the unit text comes from a listed row.
        if (QByteArray(c.name) == "t and T") { // the first listed one's letter case
            EXPECT_NE(firstUnits[0], firstUnits[1]);
        }
    }
}

TEST_P(TicketTotalsDb, CumulationCountsIncomingAndOutgoingBeforeThePeriodWithTheSameFilter)
{
    Fill();
    TicketFilter f = BaseFilter();
    f.from = At(2024, 3, 1, 0, 0, 0);
    f.cumulationStart = QDate(2024, 2, 5);
    // The trailing space is trimmed away, as the check below shows.
    f.partner.text = QStringLiteral("Kovács "); // typed, not picked: "Kovács Kft." and "Kovácsné"
    const TicketConditions tc = FilterStr(f);
    EXPECT_EQ(tc.cumulation.params.last(), QStringLiteral("Kovács%"));

    // The client's sums over the tickets of the cumulation condition.
    qint64 nb = 0, nk = 0, tb = 0, tk = 0;
    // The client sums B tickets as incoming and K tickets as outgoing. X tickets and tickets with
    // no type are left out of the previous balance.
    ForEachRow(conn, TicketListCommand(tc.cumulation, {}), [&](const fb::Statement& st) {
        const SqlRow r(st);
        const QString type = r.value(QStringLiteral("MNEMTIPUS")).toString();
        const qint64 n = r.value(QStringLiteral("NETTO")).toLongLong(),
                     t = r.value(QStringLiteral("TISZTA")).toLongLong();
        const QDateTime when = r.value(QStringLiteral("PRINTIDO")).toDateTime();
        EXPECT_GE(when, At(2024, 2, 5, 0, 0, 0));
        EXPECT_LT(when, At(2024, 3, 1, 0, 0, 0));
        EXPECT_TRUE(r.value(QStringLiteral("PARTNERNEV")).toString().startsWith(QStringLiteral("Kovács")));
        if (type == QLatin1String("B")) {
            nb += n;
            tb += t;
        } else if (type == QLatin1String("K")) {
            nk += n;
            tk += t;
        }
    });
    const TicketTotals totals = ListTotals(conn, tc, true);
    // The previous balance is incoming minus outgoing over the cumulation rows.
    EXPECT_EQ(totals.prevNetto, nb - nk);
    EXPECT_EQ(totals.prevTiszta, tb - tk);
    // This check makes sure the data actually contains earlier Kovács tickets, so the comparison
    // is not trivially zero against zero.
    EXPECT_NE(totals.prevNetto, 0);
    ExpectSameTotals(totals, SumRows(Rows(tc)), "listed");
}

// The list's totals: what came in and what went out next to their balance, and an open
// ticket weighed only once (no net weight yet) counts in none of them.
TEST_P(TicketFilterDb, TotalsGiveInOutAndBalanceOfNetWeightsOnly)
{
    struct Row
    {
        const char* flag;
        const char* type;
        int btto, tara, tiszta;
    };
    const Row rows[] = {
        {"C", "B", 52000, 12000, 39000}, // in 40 000
        {"C", "B", 31000, 10852, 20000}, // in 20 148
        {"C", "K", 41000, 10000, 31000}, // out 31 000
        {"C", "K", 43244, 12000, 31244}, // out 31 244
        {"C", "X", 18000, 6000, 12000},  // foreign: adds, 12 000
        {"C", nullptr, 23000, 12000, 11000}, // no type: adds, 11 000
        {"", "B", 30000, 10000, 20000},  // open, both weights: 20 000 in
        {"", "B", 40000, 0, 40000},      // open, gross only: no net yet
        {"", "K", 0, 12000, -12000},     // open, tare only
    };
    const QDateTime when = At(2024, 3, 10, 10, 0, 0);
    for (const Row& r : rows) {
        const QString flag = QString::fromLatin1(r.flag);
        // NETTO is gross minus tare and DB is always 1. Closed rows get year 2024 and a running
        // number, while open rows have no print time.
        Execute(conn, {QStringLiteral("INSERT INTO TMERLEG (FLAG, CRIDO, PRINTIDO, MNEMTIPUS, BTTO, TARA, NETTO, "
                                      "TISZTA, DB, MEV, MSRSZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                       {flag, when, flag.isEmpty() ? QVariant() : QVariant(when),
                        r.type ? QVariant(QString::fromLatin1(r.type)) : QVariant(), r.btto, r.tara,
                        r.btto - r.tara, r.tiszta, flag.isEmpty() ? 0 : 2024, flag.isEmpty() ? 0 : ++number}});
    }
    conn.transaction().commit();

    struct Case
    {
        const char* name;
        TicketState state;
        qint64 in, out, tiszta, db;
    };
    // Closed: incoming is 40 000 + 20 148 + 12 000 + 11 000 = 83 148, with X and untyped rows
    // counted as incoming, and outgoing is 62 244. TISZTA subtracts the K rows, giving 19 756, and
    // DB gives 2. Open: only the row with both weights counts for net and TISZTA, yet DB counts
    // all three open rows, giving 1.
    const Case cases[] = {
        {"closed", TicketState::Closed, 40000 + 20148 + 12000 + 11000, 31000 + 31244,
         39000 + 20000 - 31000 - 31244 + 12000 + 11000, 1 + 1 - 1 - 1 + 1 + 1},
        {"open", TicketState::Open, 20000, 0, 20000, 1 + 1 - 1},
    };
    for (const Case& c : cases) {
        TicketFilter f = BaseFilter();
        f.state = c.state;
        const TicketConditions tc = FilterStr(f);
        const TicketTotals t = ListTotals(conn, tc, false);
        EXPECT_EQ(t.nettoIn, c.in) << c.name;
        EXPECT_EQ(t.nettoOut, c.out) << c.name;
        EXPECT_EQ(t.netto, c.in - c.out) << c.name;
        EXPECT_EQ(t.tiszta, c.tiszta) << c.name;
        EXPECT_EQ(t.db, c.db) << c.name; // a quantity is counted as typed
        ExpectSameTotals(t, SumRows(Rows(tc)), c.name);
    }
}

// Both database fixtures run on the embedded target and on the server.
INSTANTIATE_TEST_SUITE_P(Targets, TicketFilterDb,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         TargetParamName);
INSTANTIATE_TEST_SUITE_P(Targets, TicketTotalsDb,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         TargetParamName);

} // namespace
