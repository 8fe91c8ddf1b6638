// EKAER numbers on the ticket side: the plate a record gives the ticket, what the ticket
// takes from a record, and marking the record as used when the editor closes.

#include "ticketdb_fixture.h"

#include "tickets/ekaer.h"

using namespace zorb;

namespace {

// EkaerPlate trims both plates, joins them with one space and drops a blank trailer. In the long
// case the tractor plate is 24 characters, plus a space, which leaves five characters of trailer
// for 30 in all.
TEST(Ekaer, ThePlateIsTheTractorsAndTheTrailersCutToThirtyCharacters)
{
    struct Case
    {
        const char* frsz;
        const char* pot;
        const char* plate;
    } cases[] = {
        {"ABC-123", "XYZ-999", "ABC-123 XYZ-999"},
        {"ABC-123", "", "ABC-123"},
        {" ABC-123 ", "   ", "ABC-123"}, // a blank trailer is none
        {"HU-NAGYON-HOSSZU-VONTATO", "PQR-456789", "HU-NAGYON-HOSSZU-VONTATO PQR-4"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const QString plate = EkaerPlate(QString::fromUtf8(c.frsz), QString::fromUtf8(c.pot));
        EXPECT_EQ(plate, QString::fromUtf8(c.plate)) << c.frsz << " / " << c.pot;
        // No plate may be longer than TicketWidth::frsz.
        EXPECT_LE(plate.size(), TicketWidth::frsz);
    }
}

TEST(Ekaer, TheTicketTakesVehicleArticleCarrierAndTheBuyerAsPartner)
{
    // The row is a map keyed by column name. EkaerChoiceFromRow reads it only through the lookup
    // lambda, so any source of named columns can feed it.
    const QVariantMap row{{QStringLiteral("EKAERID"), 7},          {QStringLiteral("EKAER"), QStringLiteral("E2026X")},
                          {QStringLiteral("FRSZ"), QStringLiteral("ABC-123")}, {QStringLiteral("POT"), QStringLiteral("XYZ-9")},
                          {QStringLiteral("CIKK"), 3},             {QStringLiteral("CIKKNEV"), QStringLiteral("Búza")},
                          {QStringLiteral("FUVAROZO"), 4},         {QStringLiteral("FUVAROZONEV"), QStringLiteral("Gyors Fuvar")},
                          {QStringLiteral("VEVO"), 5},             {QStringLiteral("VEVONEV"), QStringLiteral("Malom Zrt.")},
                          {QStringLiteral("ELADO"), 6},            {QStringLiteral("ELADONEV"), QStringLiteral("Eladó Kft.")}};
    Tmerlegjegy t;
    // An old partner is set first to show that the choice overwrites it.
    t.partner = 99;
    t.partnernev = QStringLiteral("Régi");
    ApplyEkaerChoice(t, EkaerChoiceFromRow([&](const QString& column) { return row.value(column); }));
    EXPECT_EQ(t.ekaerid, 7);
    // The ticket's plate is the one EkaerPlate builds from FRSZ and POT.
    EXPECT_EQ(t.frsz, QStringLiteral("ABC-123 XYZ-9"));
    EXPECT_EQ(std::tuple(t.cikk, t.cikknev), std::tuple(3, QStringLiteral("Búza")));
    EXPECT_EQ(std::tuple(t.fuvar, t.fuvarnev), std::tuple(4, QStringLiteral("Gyors Fuvar")));
    EXPECT_EQ(std::tuple(t.partner, t.partnernev), std::tuple(5, QStringLiteral("Malom Zrt."))); // the buyer, not the seller

    // Only a free-text definable field named "ekaer" takes the number.
    EXPECT_EQ(EkaerFieldIndex(ParseMezodefs({QStringLiteral("fajta|Fajta|V|20|a,b||"),
                                             QStringLiteral("ekaer|EKÁER|| 30|||")})),
              1);
    // The call above finds "ekaer" at index 1 even though its kind part is empty and its length
    // has a leading space. A choice-kind "ekaer" with choices gives -1 here, and so does an empty
    // list.
    EXPECT_EQ(EkaerFieldIndex(ParseMezodefs({QStringLiteral("ekaer|EKÁER|V|20|a,b||")})), -1);
    EXPECT_EQ(EkaerFieldIndex({}), -1);
}

TEST(Ekaer, TheProgramWithoutAFolderIsInTheDataFolder)
{
    const QString data = QStringLiteral("/srv/zorb/data");
    // A bare file name is placed in the data folder, and surrounding spaces are trimmed. A Windows
    // path with a drive, or an absolute Unix path, is kept as it is, and an empty setting stays
    // empty.
    EXPECT_EQ(EkaerProgramPath(QStringLiteral("ekaer.exe"), data), QStringLiteral("/srv/zorb/data/ekaer.exe"));
    EXPECT_EQ(EkaerProgramPath(QStringLiteral(" c:\\ekaer\\ekaer.exe "), data), QStringLiteral("c:\\ekaer\\ekaer.exe"));
    EXPECT_EQ(EkaerProgramPath(QStringLiteral("/opt/ekaer/ekaer"), data), QStringLiteral("/opt/ekaer/ekaer"));
    EXPECT_EQ(EkaerProgramPath(QString(), data), QString());
}

class EkaerDb : public tickettest::TicketDbTest
{
};

TEST_P(EkaerDb, TheLinkMarksAFreeRecordAndNeverTakesOneFromAnotherTicket)
{
    // Inserts one TEKAER record with the given MERLEG and returns its EKAERID; the second lambda
    // reads MERLEG back.
    const auto record = [&](const QVariant& merleg) {
        return int(Exec(QStringLiteral("INSERT INTO TEKAER (EKAER, STAT, MERLEG) VALUES ('E1', 'B', ?) RETURNING EKAERID"),
                        {merleg}));
    };
    const auto merleg = [&](int ekaerid) {
        return Value(QStringLiteral("SELECT MERLEG FROM TEKAER WHERE EKAERID = ?"), {ekaerid});
    };
    // Three records: one with no ticket, one with ticket 0, and one already taken by ticket 41.
    const int free = record(QVariant());
    const int zero = record(0);
    const int taken = record(41);

    // A new ticket that was not saved has no id: the record stays free.
    EXPECT_FALSE(LinkEkaer(conn, free, 0));
    EXPECT_TRUE(merleg(free).isNull());

    // LinkEkaer writes the ticket id into MERLEG and returns true.
    EXPECT_TRUE(LinkEkaer(conn, free, 17));
    EXPECT_EQ(merleg(free).toInt(), 17);
    // A record already linked to the same ticket reports success again. A MERLEG of 0 counts as
    // free, just like NULL.
    EXPECT_TRUE(LinkEkaer(conn, free, 17)); // closing the same ticket again
    EXPECT_TRUE(LinkEkaer(conn, zero, 18));
    EXPECT_EQ(merleg(zero).toInt(), 18);

    // Another station's ticket took it meanwhile: it keeps it.
    EXPECT_FALSE(LinkEkaer(conn, taken, 19));
    EXPECT_EQ(merleg(taken).toInt(), 41);
    // An EKAER id of 0 links nothing.
    EXPECT_FALSE(LinkEkaer(conn, 0, 19));
}

INSTANTIATE_TEST_SUITE_P(Db, EkaerDb, ::testing::Values(fbtest::Target::Embedded));

} // namespace
