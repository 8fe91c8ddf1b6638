/*
 * Runs the ticket code against a real database on both engine targets. It covers loading a row
 * with its joined names, numbering, the key-value round trip, code-list lookups, definable fields
 * read from the state table, article drying factors and the bulk drying recalculation. TicketDb
 * extends the fixture with FullTicket, which creates an article, two partners and a movement kind,
 * then one closed ticket that uses them, and keeps their ids for the assertions. Most tests
 * compare what TicketLoad, TicketValue or the drying calls return with values inserted by bound
 * statements.
 */
#include "tickets/deffields.h"
#include "tickets/drying.h"
#include "tickets/ticketlist.h"
#include "tickets/ticketvalue.h"

#include "ticketdb_fixture.h"
#include "support/ticketfixture.h"

using namespace zorb;
using namespace tickettest;

namespace {

// Keeps the ids of the rows FullTicket creates, so tests can compare them with the ids that
// lookups find.
class TicketDb : public TicketDbTest
{
protected:
    // A closed, outgoing ticket with every column filled; returns its id.
    int FullTicket()
    {
        // VIZ 14 and factor 0.1 are the same article factors the drying tests use.
        cikk = Article(QStringLiteral("Búza"), 14.0, 0.1, QStringLiteral("zsák"));
        partner = Partner(QStringLiteral("Kovács Kft."));
        fuvar = Partner(QStringLiteral("Gyors Fuvar"));
        mnem = Movement(QStringLiteral("Eladás"), QStringLiteral("K"), QStringLiteral("SZ-%d"));
        // The 35 values must stay in the order of the column list. The weights agree with each
        // other: 39560 - 15000 = 24560 net, and 24560 - 491 - 120 = 23949 clean. KEZITARA 1 with
        // KEZIBTTO 0 marks only the tare as typed in.
        return int(Exec(
            QStringLiteral(
                "INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, FUVAR, DB, "
                "BTTO, TARA, NETTO, LEVOK, LEVONAS, KEZIBTTO, KEZITARA, BTTOIDO, TARAIDO, SZARITALG, SZEMET, "
                "VIZ, ELOROSTA, ROSTA, VIZELVONAS, TISZTA, CRIDO, PRINTIDO, MEGJ, SZALLIDC, SZALLIDO, DEF, "
                "BIMG, TIMG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING MERLEGID"),
            {QStringLiteral("K1"), 2024, 12, QStringLiteral("C"), QStringLiteral("ABC-123"), cikk, mnem,
             QStringLiteral("K"), partner, fuvar, 40, 39560, 15000, 24560, 1, 0, 0, 1, At(2024, 3, 5, 7, 10, 0),
             At(2024, 3, 5, 8, 1, 2), 1, 2.0, 14.5, 0, 491, 120, 23949, At(2024, 3, 5, 7, 8, 9),
             At(2024, 3, 5, 8, 5, 30), QStringLiteral("első rakomány"), QStringLiteral("SZ-2024/5"),
             At(2024, 3, 6, 9, 0, 0), QStringLiteral("fajta=Mv Kolo|szallitole=SZ-77|"),
             QStringLiteral("a.jpg,b.jpg"), QStringLiteral("c.jpg")}));
    }

    // Zero until FullTicket runs.
    int cikk = 0, partner = 0, fuvar = 0, mnem = 0;
};

TEST_P(TicketDb, LoadOfAMissingIdGivesAnEmptyRecord)
{
    Tmerlegjegy t = SampleTicket();
    // Id 999 has no row, so loading it keeps the id but clears each filled field of the sample
    // asserted here.
    TicketLoad(env, t, 999);
    EXPECT_EQ(t.merlegid, 999);
    EXPECT_TRUE(t.frsz.isEmpty());
    EXPECT_TRUE(t.mjegyid.isEmpty());
    EXPECT_TRUE(t.def.isEmpty());
    EXPECT_EQ(t.netto, 0);
    EXPECT_FALSE(t.kezitara);
    EXPECT_FALSE(t.crido.isValid());
}

TEST_P(TicketDb, LoadCopiesTheRowWithTheNamesOfItsJoins)
{
    const int id = FullTicket();
    Tmerlegjegy t;
    TicketLoad(env, t, id);
    EXPECT_EQ(t.merlegid, id);
    // The number text is built from PRE, MEV and MSRSZ as TicketNumberText does, and the names
    // come from the joined TCIKK, TPARTNER and TMNEM rows.
    EXPECT_EQ(t.mjegyid, QStringLiteral("K1-24/0012"));
    EXPECT_EQ(t.flag, QStringLiteral("C"));
    EXPECT_EQ(t.cikknev, QStringLiteral("Búza"));
    EXPECT_EQ(t.partnernev, QStringLiteral("Kovács Kft."));
    EXPECT_EQ(t.fuvarnev, QStringLiteral("Gyors Fuvar"));
    EXPECT_EQ(t.mnemnev, QStringLiteral("Eladás"));
    EXPECT_EQ(t.szallminta, QStringLiteral("SZ-%d"));
    EXPECT_EQ(t.mnemtipus, QStringLiteral("K"));
    EXPECT_EQ(t.netto, 24560);
    EXPECT_EQ(t.rosta, 491);
    EXPECT_DOUBLE_EQ(t.viz, 14.5);
    EXPECT_EQ(t.levok, 1);
    EXPECT_FALSE(t.kezibtto);
    EXPECT_TRUE(t.kezitara);
    EXPECT_EQ(t.printido, At(2024, 3, 5, 8, 5, 30));
    EXPECT_EQ(t.megj, QStringLiteral("első rakomány"));
    EXPECT_EQ(t.def, QStringLiteral("fajta=Mv Kolo|szallitole=SZ-77|"));
    EXPECT_EQ(t.bimg, QStringLiteral("a.jpg,b.jpg"));
    EXPECT_EQ(t.szallido, At(2024, 3, 6, 9, 0, 0));

    // the texts built from it come from the translation tables
    EXPECT_EQ(TicketConfirmText(env, t),
              QStringLiteral("Mozgásnem: Eladás|Rendszám: ABC-123|Cikk: Búza|Partner: Kovács Kft.|"
                             "Bruttó: 39 560 kg|Tára: 15 000 kg|Nettó: 24 560 kg"));
    // KEZITARA 1 in the row makes the tare line carry the manual-entry note.
    EXPECT_TRUE(TicketSummary(env, t).values.contains(QStringLiteral("15 000 kg (kézi adatrögzítés)")));
}

TEST_P(TicketDb, AnOpenTicketIsNumberedWithTheUnclosedWord)
{
    // PRE is bound as a null string and FLAG as an empty, non-null one, the form an open ticket is
    // stored in; with MSRSZ 0 the number is the unclosed word with no prefix.
    const int id = int(Exec(QStringLiteral("INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ) "
                                           "VALUES (?, 0, 0, ?, ?) RETURNING MERLEGID"),
                            {QString(), QString(QLatin1String("")), QStringLiteral("XYZ-1")}));
    Tmerlegjegy t;
    TicketLoad(env, t, id);
    EXPECT_EQ(t.mjegyid, QStringLiteral("lezáratlan"));
    EXPECT_EQ(t.frsz, QStringLiteral("XYZ-1"));
    // No CIKK was inserted, so the id reads as 0 and there is no joined name.
    EXPECT_EQ(t.cikk, 0);
    EXPECT_TRUE(t.cikknev.isEmpty());
}

TEST_P(TicketDb, KeyValueRoundTripWithTabLooksUpTheNames)
{
    Tmerlegjegy t;
    TicketLoad(env, t, FullTicket());
    // The ticket is written with a tab between entries, then read back into a cleared record. The
    // ids must match, and the names must be looked up again from the database rather than taken
    // from the text.
    const QString text = TicketToKeyValues(env, t, QStringLiteral("\t"));

    Tmerlegjegy back;
    TicketClear(back, env);
    TicketFromKeyValues(env, back, text, QStringLiteral("\t"));
    EXPECT_EQ(back.frsz, t.frsz);
    EXPECT_EQ(back.mnem, mnem);
    EXPECT_EQ(back.mnemnev, QStringLiteral("Eladás"));
    EXPECT_EQ(back.mnemtipus, QStringLiteral("K"));
    EXPECT_EQ(back.cikk, cikk);
    EXPECT_EQ(back.cikknev, QStringLiteral("Búza"));
    EXPECT_EQ(back.partner, partner);
    EXPECT_EQ(back.partnernev, QStringLiteral("Kovács Kft."));
    EXPECT_EQ(back.fuvar, fuvar);
    EXPECT_EQ(back.fuvarnev, QStringLiteral("Gyors Fuvar"));
    EXPECT_EQ(back.db, 40);
    EXPECT_DOUBLE_EQ(back.szemet, 2.0);
    EXPECT_DOUBLE_EQ(back.viz, 14.5);
    EXPECT_EQ(back.megj, t.megj);
    EXPECT_EQ(back.def, t.def);
    // written again it is the same text, less what is not read back (prefix, modes)
    QString expected = text;
    // The reader does not take the prefix, the deduction mode or the drying method, so the second
    // write shows pre= for pre=K1, levok=0 for levok=1 and szaritalg=0 for szaritalg=1.
    expected.replace(QStringLiteral("pre=K1"), QStringLiteral("pre="))
        .replace(QStringLiteral("levok=1"), QStringLiteral("levok=0"))
        .replace(QStringLiteral("szaritalg=1"), QStringLiteral("szaritalg=0"));
    EXPECT_EQ(TicketToKeyValues(env, back, QStringLiteral("\t")), expected);

    // an id that is no row clears the name
    TicketFromKeyValues(env, back, QStringLiteral("cikk=9999"), QStringLiteral("\t"));
    EXPECT_EQ(back.cikk, 9999);
    EXPECT_TRUE(back.cikknev.isEmpty());
}

TEST_P(TicketDb, CodeListFieldsLookUpTheirCode)
{
    // TKOD rows are matched by table as well as by name: the masik row shares the name Mv Kolo,
    // yet fajta must still find its own row's MEGJ and KODID.
    const int kodid = int(Exec(QStringLiteral("INSERT INTO TKOD (TABLA, NEV, MEGJ, AKTIV) VALUES (?, ?, ?, 1) RETURNING KODID"),
                               {QStringLiteral("fajta"), QStringLiteral("Mv Kolo"), QStringLiteral("őszi búza, 1. osztály")}));
    Exec(QStringLiteral("INSERT INTO TKOD (TABLA, NEV, MEGJ, AKTIV) VALUES (?, ?, ?, 1)"),
         {QStringLiteral("szallitole"), QStringLiteral("SZ-77"), QStringLiteral("papíron")});
    Exec(QStringLiteral("INSERT INTO TKOD (TABLA, NEV, MEGJ, AKTIV) VALUES (?, ?, ?, 1)"),
         {QStringLiteral("masik"), QStringLiteral("Mv Kolo"), QStringLiteral("más mező kódja")});
    Tmerlegjegy t;
    // The minoseg value contains quotes and matches no code, so its lookup must come back empty.
    t.def = QStringLiteral("fajta=Mv Kolo|szallitole=SZ-77|minoseg=x' OR '1'='1|");
    EXPECT_EQ(TicketValue(env, t, QStringLiteral("getfreemegj@fajta")), QStringLiteral("őszi búza, 1. osztály"));
    EXPECT_EQ(TicketValue(env, t, QStringLiteral("getfreeid@fajta")), QString::number(kodid));
    // The requested field szallitolevelszam finds the def key and the TKOD table szallitole, its
    // first ten characters.
    EXPECT_EQ(TicketValue(env, t, QStringLiteral("getfreemegj@szallitolevelszam")), QStringLiteral("papíron"));
    EXPECT_EQ(TicketValue(env, t, QStringLiteral("getfreemegj@minoseg")), QString());
    // A field that is not in def gives an empty string.
    EXPECT_EQ(TicketValue(env, t, QStringLiteral("getfreeid@nincs")), QString());
}

TEST_P(TicketDb, DefinableFieldsFromTheStateTable)
{
    // defcount 3 limits reading to def00 through def02, so def03 is ignored. def01 has an empty
    // name and is dropped, which leaves two definitions. Kind L maps to CodeList, and the choices
    // I.,II. split on the comma into two.
    WriteStateValue(conn, QStringLiteral("defcount"), QStringLiteral("3"));
    WriteStateValue(conn, QStringLiteral("def00"), QStringLiteral("fajta|Fajta|L|20|||"));
    WriteStateValue(conn, QStringLiteral("def01"), QStringLiteral("|Névtelen||10|||"));
    WriteStateValue(conn, QStringLiteral("def02"), QStringLiteral("minoseg|Minőség|V|0|I.,II.||"));
    WriteStateValue(conn, QStringLiteral("def03"), QStringLiteral("extra|Nem számít||0|||"));
    const QList<Tmezodef> defs = LoadMezodefs(conn);
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs[0].name, QStringLiteral("fajta"));
    EXPECT_EQ(defs[0].kind, MezodefKind::CodeList);
    EXPECT_EQ(defs[1].caption, QStringLiteral("Minőség"));
    EXPECT_EQ(defs[1].choices.size(), 2);

    // A defcount that is not a number yields no definitions at all.
    WriteStateValue(conn, QStringLiteral("defcount"), QStringLiteral("sok"));
    EXPECT_TRUE(LoadMezodefs(conn).isEmpty());
}

TEST_P(TicketDb, ArticleFactorsAndDryingOfAStoredArticle)
{
    const int wheat = Article(QStringLiteral("Búza"), 14.0, 0.1);
    const int bare = Article(QStringLiteral("Üres"), QVariant(), QVariant());
    // storageLoss is the TARVESZT of 0.5 that Article always stores.
    const DryingFactors f = ArticleDryingFactors(conn, wheat);
    EXPECT_DOUBLE_EQ(f.baseMoisture, 14.0);
    EXPECT_DOUBLE_EQ(f.factor, 0.1);
    EXPECT_DOUBLE_EQ(f.storageLoss, 0.5);
    // A null VIZ, an id with no row and id 0 each give zero factors.
    EXPECT_DOUBLE_EQ(ArticleDryingFactors(conn, bare).baseMoisture, 0);
    EXPECT_DOUBLE_EQ(ArticleDryingFactors(conn, 9999).factor, 0);
    EXPECT_DOUBLE_EQ(ArticleDryingFactors(conn, 0).baseMoisture, 0);

    DryingResult r;
    // Net 10000, method 1, impurity 2, moisture 18 and no pre-screening. The result fields are
    // clean, water removal, screening and pre-screening, and 9298 + 502 + 200 + 0 = 10000.
    ASSERT_TRUE(ComputeDrying(conn, 10000, wheat, 1, 2, 18, 0, r));
    EXPECT_EQ(r, (DryingResult{9298, 502, 200, 0}));

    // on a ticket, with the pre-screening percentage read at start
    Tmerlegjegy t;
    t.netto = 10000;
    t.cikk = wheat;
    t.szaritalg = 3;
    t.szemet = 2;
    t.viz = 18;
    // The pre-screening percentage comes from env.options, not from the ticket: 1.5% of 10000
    // gives the 150 in elorosta.
    env.options.cropDrying.preScreeningPercent = 1.5;
    ASSERT_TRUE(TicketComputeDrying(env, t));
    // With method 3 the parts again add up to the net: 9204 + 458 + 188 + 150 = 10000.
    EXPECT_EQ((DryingResult{t.tiszta, t.vizelvonas, t.rosta, t.elorosta}), (DryingResult{9204, 458, 188, 150}));
}

TEST_P(TicketDb, RecalculationUpdatesOnlyStaleTickets)
{
    const int wheat = Article(QStringLiteral("Búza"), 14.0, 0.1);
    // Inserts a ticket with net 10000, impurity 2 and moisture 18 plus the given stored results.
    // An open ticket gets MEV and MSRSZ 0, and a closed one gets year 2024 with its tiszta as the
    // serial.
    auto ticket = [&](const QString& flag, int method, int tiszta, int vizelvonas, int rosta) {
        return int(Exec(QStringLiteral("INSERT INTO TMERLEG (MEV, MSRSZ, FLAG, CIKK, NETTO, SZARITALG, SZEMET, VIZ, "
                                       "ELOROSTA, ROSTA, VIZELVONAS, TISZTA) VALUES (?, ?, ?, ?, 10000, ?, 2, 18, 0, ?, ?, ?) "
                                       "RETURNING MERLEGID"),
                        {flag.isEmpty() ? 0 : 2024, flag.isEmpty() ? 0 : tiszta, flag, wheat, method, rosta,
                         vizelvonas, tiszta}));
    };
    // none uses method 0 and right already holds the method 1 results; the last two hold stale
    // results, one open and one closed.
    const int none = ticket(QStringLiteral(""), 0, 10000, 0, 0);
    const int right = ticket(QStringLiteral(""), 1, 9298, 502, 200);
    const int staleOpen = ticket(QStringLiteral(""), 1, 9000, 800, 200);
    const int staleClosed = ticket(QStringLiteral("C"), 1, 10000, 0, 0);

    ListQuery q;
    // Reads the rows through the list query the ticket list is built from, each as a map from
    // column name to value, because RecalcDrying takes such rows.
    q.base = TicketListSelect();
    const SqlCommand cmd = ComposeList(q);
    QList<TicketRow> rows;
    {
        fb::Statement st(conn.transaction());
        st.prepare(cmd.sql);
        st.bindAll(cmd.params);
        st.execute();
        while (st.next()) {
            TicketRow row;
            for (int i = 0; i < st.columnCount(); ++i)
                row.insert(st.columnName(i), st.value(i));
            rows << row;
        }
        conn.transaction().commit();
    }
    ASSERT_EQ(rows.size(), 4);

    // Only the two stale tickets are written, so the count is 2. The closed one is recalculated
    // too and keeps its C flag.
    EXPECT_EQ(RecalcDrying(env, rows), 2);
    auto clean = [&](int id) {
        return Value(QStringLiteral("SELECT TISZTA FROM TMERLEG WHERE MERLEGID=?"), {id}).toInt();
    };
    EXPECT_EQ(clean(none), 10000);
    EXPECT_EQ(clean(right), 9298);
    EXPECT_EQ(clean(staleOpen), 9298);
    EXPECT_EQ(clean(staleClosed), 9298);
    EXPECT_EQ(Value(QStringLiteral("SELECT VIZELVONAS FROM TMERLEG WHERE MERLEGID=?"), {staleClosed}).toInt(), 502);
    EXPECT_EQ(Value(QStringLiteral("SELECT FLAG FROM TMERLEG WHERE MERLEGID=?"), {staleClosed}).toString(),
              QStringLiteral("C"));
}

// Each test runs on the embedded engine and on the server, and the server runs skip when no server
// is available.
INSTANTIATE_TEST_SUITE_P(Targets, TicketDb,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         TargetParamName);

} // namespace
