// What a ticket printout is filled with: every parameter of a crop ticket with six definable
// fields (five in their slots, the sixth in the remark block), a tare typed by hand and a
// delivery note; the partner column by prt.ugyfelcim; impurity and moisture by
// prt.vizszemet.

#include "core/params.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketprint.h"
#include "support/ticketfixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Builds the print translation table from the shared Hungarian texts plus the keys the printout
// reads. Where a key is also in the base table, the inserted value replaces it. The "%s" in
// "lmj.c_printido" is filled with the print date: the expected "c_printido" is "Kelt: 2026-03-01".
QHash<QString, QString> PrintTexts()
{
    QHash<QString, QString> t = tickettest::HungarianTexts();
    t.insert({
        {QStringLiteral("flag_c"), QStringLiteral("lezárt")},
        {QStringLiteral("prt.szemet"), QStringLiteral("Szemét")},
        {QStringLiteral("prt.viz"), QStringLiteral("Víz")},
        {QStringLiteral("mintaszam"), QStringLiteral("Mintaszám")},
        {QStringLiteral("_levonas"), QStringLiteral("Levonás")},
        {QStringLiteral("veszteseg"), QStringLiteral("Veszteség")},
        {QStringLiteral("tmerleg.partnernev"), QStringLiteral("Partner")},
        {QStringLiteral("tmerleg.mnemnev"), QStringLiteral("Mozgásnem")},
        {QStringLiteral("tmerleg.fuvarnev"), QStringLiteral("Fuvarozó")},
        {QStringLiteral("tmerleg.frsz"), QStringLiteral("Rendszám")},
        {QStringLiteral("tmerleg.tiszta"), QStringLiteral("Tiszta súly")},
        {QStringLiteral("lmj.c_brutto"), QStringLiteral("Bruttó:")},
        {QStringLiteral("lmj.c_tara"), QStringLiteral("Tára:")},
        {QStringLiteral("lmj.c_netto"), QStringLiteral("Nettó:")},
        {QStringLiteral("fmjegy.lmjcikk"), QStringLiteral("Cikk:")},
        {QStringLiteral("lmj.c_kiallito"), QStringLiteral("Kiállító")},
        {QStringLiteral("lmj.c_gkvez"), QStringLiteral("Gépkocsivezető")},
        {QStringLiteral("lmj.c_merve"), QStringLiteral("Mérte")},
        {QStringLiteral("lmj.c_printido"), QStringLiteral("Kelt: %s")},
    });
    return t;
}

// Makes a field definition with only a name and a caption; every other member keeps its default.
Tmezodef Field(const char* name, const char* caption)
{
    Tmezodef d;
    d.name = QString::fromUtf8(name);
    d.caption = QString::fromUtf8(caption);
    return d;
}

// Each test starts from the same fully featured incoming crop ticket and switches off only what it
// checks. The environment, lookup, ticket and settings are all rebuilt for every test, so changes
// made by one test never reach another.
class TicketPrintParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.translate = tickettest::Translations(PrintTexts());
        env.params = &params;
        // With these options the sample number is printed for movement type "B" only: merlegid 501
        // gives "Mintaszám: M501". The plain test switches to "K" and expects no sample number.
        env.options.sampleNumber = {true, QStringLiteral("M%d"), QStringLiteral("B")};
        // Six fields switched on for the movement kind, one ("ures") switched off between them.
        env.fields = {Field("fajta", "Fajta"),     Field("ures", "Üres"),         Field("tabla", "Tábla"),
                      Field("silo", "Siló"),        Field("szerzodes", "Szerződés"), Field("cmr", "CMR"),
                      Field("minoseg", "Minőség")};
        lookup.articleRemark = QStringLiteral("GMO-mentes");
        lookup.articleUnit = QStringLiteral("zsák");
        lookup.kindLongName = QStringLiteral("Beérkezés szárításra");
        // The movement kind switches each definable field on with "=1" or off with "=0". The five
        // enabled fields before "minoseg" fill slots def00..def04, and the sixth goes to the
        // remark block. "ures" is skipped even though the ticket carries "ures=x".
        lookup.kindDef = QStringLiteral("fajta=1|ures=0|tabla=1|silo=1|szerzodes=1|cmr=1|minoseg=1|");
        // Place, street address and tax number of the partner. The prt.ugyfelcim cases pick among
        // these three parts.
        lookup.partner = {QStringLiteral("Makó"), QStringLiteral("Fő utca 3."), QStringLiteral("12345678-2-06")};
        // The carrier has only a place, so setting 3 has no tax number to show for it.
        lookup.carrier = {QStringLiteral("Szeged"), QString(), QString()};

        // Starts from the shared sample ticket. Fields not overridden here, such as partner 7 and
        // carrier 8, come from it and appear as "partnerid" and "fuvarid".
        t = tickettest::SampleTicket();
        t.merlegid = 501;
        t.mnemtipus = QStringLiteral("B");
        t.mjegyid = QStringLiteral("K1-26/0154");
        t.frsz = QStringLiteral("ABC-123");
        t.cikk = 3;
        t.cikknev = QStringLiteral("Búza");
        t.mnemnev = QStringLiteral("BE");
        t.partnernev = QStringLiteral("Aranykalász Szövetkezet");
        t.fuvarnev = QStringLiteral("Gyors Fuvar");
        // Net is gross minus tare: 32000 - 12000 = 20000. Clean weight leaves the deduction out:
        // 20000 - 500 - 412 = 19088. The loss item adds sieving and drying: 500 + 412 = 912. The
        // 150 kg deduction is printed on its own line.
        t.btto = 32000;
        t.tara = 12000;
        t.netto = 20000;
        t.levonas = 150;
        t.szemet = 2.5;
        t.viz = 16;
        t.rosta = 500;
        t.vizelvonas = 412;
        t.tiszta = 19088;
        t.db = 40;
        t.kezibtto = false;
        // A tare typed by hand prints "kézi adatrögzítés" in place of a tare time. The plain test
        // clears this flag and expects the formatted time instead.
        t.kezitara = true;
        // Creation time prints with seconds, while gross and print times print without seconds and
        // with two spaces before the hour. The delivery note date prints with dots.
        t.crido = tickettest::At(2026, 3, 1, 8, 10, 5);
        t.bttoido = tickettest::At(2026, 3, 1, 8, 12, 0);
        t.printido = tickettest::At(2026, 3, 1, 9, 41, 0);
        t.megj = QStringLiteral("ponyva sérült");
        t.def = QStringLiteral("fajta=GK Öthalom|ures=x|tabla=Kisrét 14|silo=3. siló|szerzodes=T-26/12|cmr=CMR 4455|"
                               "minoseg=I. osztály|");
        t.szallidc = QStringLiteral("SZ-2026/7");
        t.szallido = tickettest::At(2026, 3, 2, 7, 0, 0);
        // These settings turn on the optional items: both impurity and moisture, clean weight, and
        // the article remark. They also set the text that follows the remarks after a newline, the
        // calibration line and the third signature caption.
        params.setOption(QStringLiteral("prt.vizszemet"), QStringLiteral("1"));
        params.setOption(QStringLiteral("prt.tisztasuly"), QStringLiteral("1"));
        params.setOption(QStringLiteral("prt.cikkmegjegyzes"), QStringLiteral("1"));
        params.setOption(QStringLiteral("prt.megjegyzes"), QStringLiteral("A mérés hiteles."));
        params.setOption(QStringLiteral("prt.lab"), QStringLiteral("Hitelesítve 2026-02-10"));
        params.setOption(QStringLiteral("prt.merlegjegy-alairas3"), QStringLiteral("átvevő"));
    }

    // The fixture's own settings; every option the tests read is set on it explicitly.
    ParamStore params{QDir::tempPath()};
    TicketEnv env;
    TicketPrintLookup lookup;
    Tmerlegjegy t;
};

TEST_F(TicketPrintParamsTest, CropTicketWithSixDefinableFieldsManualTareAndDeliveryNote)
{
    // Every key the printout must hold with its expected text. With prt.ugyfelcim unset, the
    // partner column comes out the same as with setting 1. The weights are grouped by thousands
    // with a space. The count takes the article unit, as in "40 zsák".
    const QMap<QString, QString> expected = {
        {"id", "K1-26/0154"},
        {"flag", "lezárt"},
        {"frsz", "ABC-123"},
        {"cikknev", "Búza"},
        {"cikkid", "3"},
        {"cikkmegj", "GMO-mentes"},
        {"mnemnev", "BE"},
        {"mnemnevhosszu", "Beérkezés szárításra"},
        {"mnemtipus", "B"},
        {"partnerid", "7"},
        {"fuvarid", "8"},
        {"partnernev", "Aranykalász Szövetkezet, Makó"},
        {"fuvarnev", "Gyors Fuvar, Szeged"},
        {"partnercim", "Makó"},
        {"fuvarcim", "Szeged"},
        {"levok", "1"},
        {"szaritalg", "1"},
        {"szemet", "2.50%"},
        {"viz", "16.00%"},
        {"vizszemet", "Szemét: 2.50%, Víz: 16.00%"},
        {"mintaszam", "Mintaszám: M501"},
        {"db", "40 zsák"},
        {"btto", "32 000 kg"},
        {"tara", "12 000 kg"},
        {"netto", "20 000 kg"},
        {"rosta", "500 kg"},
        {"vizelvonas", "412 kg"},
        {"levonas", "Levonás: 150 kg"},
        {"xlevonas", "Veszteség 912 kg"},
        {"tiszta", "19 088 kg"},
        {"crido", "2026-03-01 08:10:05"},
        {"bttoido", "2026-03-01  08:12"},
        {"taraido", "kézi adatrögzítés"},
        {"printido", "2026-03-01  09:41"},
        {"szallido", "2026.03.02"},
        {"szallidc", "SZ-2026/7"},
        {"megj", "ponyva sérült"},
        {"c_merlegjegy", "Mérlegjegy"},
        {"c_partnernev", "Partner:"},
        {"c_mnemnev", "Mozgásnem:"},
        {"c_fuvarnev", "Fuvarozó:"},
        {"c_frsz", "Rendszám:"},
        {"c_brutto", "Bruttó:"},
        {"c_tara", "Tára:"},
        {"c_netto", "Nettó:"},
        {"c_tiszta", "tiszta súly:"},
        {"c_cikknev", "Cikk:"},
        {"c_kiallito", "Kiállító"},
        {"c_gkvez", "Gépkocsivezető"},
        {"c_merve", "Mérte"},
        {"c_printido", "Kelt: 2026-03-01"},
        {"c_szallito", "SZÁLLÍTÓLEVÉL"},
        {"c_szallidc", "Sorszám:"},
        {"c_szallido", "Kelt:"},
        {"c_mjegy", "Mérlegjegy:"},
        {"c_mennyiseg", "Mennyiség"},
        {"c_atvevo", "Átvevő"},
        {"alairo", "Kovács Péter"},
        {"c_def00", "Fajta:"},
        {"def00", "GK Öthalom"},
        {"c_def01", "Tábla:"},
        {"def01", "Kisrét 14"},
        {"c_def02", "Siló:"},
        {"def02", "3. siló"},
        {"c_def03", "Szerződés:"},
        {"def03", "T-26/12"},
        {"c_def04", "CMR:"},
        {"def04", "CMR 4455"},
        {"c_megj", "Minőség: I. osztály, Megjegyzés: ponyva sérült\nA mérés hiteles."},
        {"lab", "Hitelesítve 2026-02-10"},
        {"alairas3", "átvevő"},
    };
    // The last argument is the signer, which appears as "alairo" unless a setting overrides it.
    const QMap<QString, QString> actual = TicketPrintParams(env, t, lookup, QStringLiteral("Kovács Péter"));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
    // QMap keys are sorted, so this compares the key sets: a missing or extra key fails even when
    // every expected value matched.
    EXPECT_EQ(actual.keys(), expected.keys());
}

// Setting 1 adds the place, 2 adds place and street, and 3 adds the tax number. Setting 4 keeps
// the name bare but fills the address column. Setting 0 leaves the address column empty.
TEST_F(TicketPrintParamsTest, PartnerColumnFollowsTheAddressSetting)
{
    struct Case
    {
        const char* setting;
        const char* partnernev;
        const char* partnercim;
    };
    for (const Case& c : {
             Case{"1", "Aranykalász Szövetkezet, Makó", "Makó"},
             Case{"2", "Aranykalász Szövetkezet, Makó, Fő utca 3.", "Makó, Fő utca 3."},
             Case{"3", "Aranykalász Szövetkezet, 12345678-2-06", "12345678-2-06"},
             Case{"4", "Aranykalász Szövetkezet", "Makó, Fő utca 3."},
             Case{"0", "Aranykalász Szövetkezet", ""},
         }) {
        params.setOption(QStringLiteral("prt.ugyfelcim"), QString::fromLatin1(c.setting));
        const QMap<QString, QString> p = TicketPrintParams(env, t, lookup, QString());
        EXPECT_EQ(p.value("partnernev"), QString::fromUtf8(c.partnernev)) << c.setting;
        EXPECT_EQ(p.value("partnercim"), QString::fromUtf8(c.partnercim)) << c.setting;
    }
    // A carrier without a tax number keeps its bare name beside setting 3.
    params.setOption(QStringLiteral("prt.ugyfelcim"), QStringLiteral("3"));
    // The carrier's tax number is empty, so no ", " is appended.
    EXPECT_EQ(TicketPrintParams(env, t, lookup, QString()).value("fuvarnev"), QStringLiteral("Gyors Fuvar"));
}

// Setting 1 shows both items, 2 only impurity, 3 only moisture, and 0 neither. Under setting 1 a
// zero impurity drops its part: "Víz: 16.00%".
TEST_F(TicketPrintParamsTest, ImpurityAndMoistureItemsBySetting)
{
    struct Case
    {
        const char* setting;
        double szemet;
        const char* vizszemet;
    };
    for (const Case& c : {
             Case{"1", 2.5, "Szemét: 2.50%, Víz: 16.00%"},
             Case{"1", 0, "Víz: 16.00%"},
             Case{"2", 2.5, "Szemét: 2.50%"},
             Case{"3", 2.5, "Víz: 16.00%"},
             Case{"0", 2.5, ""},
         }) {
        params.setOption(QStringLiteral("prt.vizszemet"), QString::fromLatin1(c.setting));
        t.szemet = c.szemet;
        EXPECT_EQ(TicketPrintParams(env, t, lookup, QString()).value("vizszemet"), QString::fromUtf8(c.vizszemet))
            << c.setting << " " << c.szemet;
    }
}

// Switching each option off, or zeroing its source, must leave that item empty rather than showing
// a zero or a bare caption.
TEST_F(TicketPrintParamsTest, PlainTicketLeavesTheOptionalItemsEmpty)
{
    params.setOption(QStringLiteral("prt.tisztasuly"), QStringLiteral("0"));
    params.setOption(QStringLiteral("prt.cikkmegjegyzes"), QStringLiteral("0"));
    params.setOption(QStringLiteral("prt.megjegyzes"), QString());
    // The mjegy.alairo setting wins over the signer passed in: "alairo" becomes "Nagy Éva", not
    // "Kovács Péter".
    params.setOption(QStringLiteral("mjegy.alairo"), QStringLiteral("Nagy Éva"));
    lookup.kindDef.clear();
    // With the deduction at zero, "xlevonas" is expected empty too, although sieving and drying
    // losses stay at 500 and 412 kg.
    t.levonas = 0;
    t.db = 0;
    t.megj.clear();
    t.kezitara = false;
    t.taraido = tickettest::At(2026, 3, 1, 9, 40, 0);
    t.mnemtipus = QStringLiteral("K"); // no sample number for outgoing tickets
    const QMap<QString, QString> p = TicketPrintParams(env, t, lookup, QStringLiteral("Kovács Péter"));
    for (const char* empty : {"cikkmegj", "levonas", "xlevonas", "tiszta", "c_tiszta", "db", "mintaszam", "c_def00",
                              "def00", "c_def04", "def04", "c_megj"})
        EXPECT_EQ(p.value(empty), QString()) << empty;
    EXPECT_EQ(p.value("taraido"), QStringLiteral("2026-03-01  09:40"));
    EXPECT_EQ(p.value("alairo"), QStringLiteral("Nagy Éva"));
}

} // namespace
