/*
 * Fills a database with sample data for trying the program. When TPARTNER is empty, it inserts
 * partners, carriers, articles, movement kinds, vehicles and one table value, then commits. Next
 * it checks that the keys of those four tables are contiguous and runs one server-side block that
 * makes every ticket in TMERLEG from a seeded pseudo-random sequence. Closed tickets of the
 * article with the lowest key and a drying kind then get drying results worked out in C++ and
 * written back in one batch. When spec.history is set, each new ticket also gets a history row.
 * DemoDataResult counts what was made.
 */
#include "tools/demodata.h"

#include "tickets/drying.h"
#include "tickets/tickethistory.h"
#include "tickets/ticketenv.h"

#include "common/dirs.h"
#include "common/inifile.h"
#include "core/sqlkit.h"

#include <QStringList>

namespace zorb {

namespace {

qint64 Insert(SqlConnection& db, const QString& sql, const QVariantList& values, const QString& key)
{
    // Runs an INSERT ... RETURNING and gives back the returned key as a 64-bit number.
    return ExecuteReturning(db, {sql, values}, key).toLongLong();
}

// The keys of a table in order; the block below picks among them by position, so they must
// be contiguous.
void RequireContiguous(SqlConnection& db, const QString& table, const QString& key, qint64& first, int& count)
{
    // Reads MIN, MAX and COUNT in one query; the keys are contiguous when max - min + 1 equals the
    // count. Keys 5 to 9 in 5 rows give 9-5+1 = 5 and pass, while keys 1, 2 and 4 give 4 ≠ 3 and
    // throw. An empty table (or no row at all) gives count 0 and throws before r->value(1) is
    // read, because || stops early.
    const std::optional<SqlRow> r = FirstRow(
        db, {QStringLiteral("SELECT MIN(%1), MAX(%1), COUNT(*) FROM %2").arg(key, table), {}});
    first = r ? r->value(0).toLongLong() : 0;
    count = r ? r->value(2).toInt() : 0;
    if (count == 0 || r->value(1).toLongLong() - first + 1 != count)
        throw fb::FbError(QStringLiteral("The keys of %1 are not contiguous").arg(table));
}

} // namespace

QString StationPrefixOf(const QString& configDir)
{
    // Reads key "pre" of section "prg" from zorbp.ini in configDir, with surrounding spaces
    // removed.
    const IniFile ini(JoinPath(configDir, QStringLiteral("zorbp.ini")));
    return ini.readString(QStringLiteral("prg"), QStringLiteral("pre")).trimmed();
}

DemoDataResult GenerateDemoData(SqlConnection& db, const DemoDataSpec& spec)
{
    DemoDataResult res;
    // Master data is added only when there are no partners, so a second run adds tickets against
    // the data already there.
    const bool empty = SingleValue(db, {QStringLiteral("SELECT COUNT(*) FROM TPARTNER"), {}}).toInt() == 0;
    if (empty) {
        const QStringList towns = {QStringLiteral("Szeged"),           QStringLiteral("Makó"),
                                   QStringLiteral("Hódmezővásárhely"), QStringLiteral("Szentes"),
                                   QStringLiteral("Csongrád"),         QStringLiteral("Kistelek")};
        const QStringList names = {
            QStringLiteral("Kovács és Társa Kft."), QStringLiteral("Tiszamenti Agrár Zrt."),
            QStringLiteral("Nagy Péter e.v."),      QStringLiteral("Őszi Kalász Bt."),
            QStringLiteral("Szabó Gazdaság"),       QStringLiteral("Alföldi Termény Kft."),
            QStringLiteral("Horváth Ernő"),         QStringLiteral("Délvidék Mg. Szövetkezet"),
            QStringLiteral("Tóth és Fia Bt."),      QStringLiteral("Puszta Gabona Kft."),
            QStringLiteral("Varga Józsefné"),       QStringLiteral("Maros Malom Zrt.")};
        const QString partnerSql = QStringLiteral(
            "INSERT INTO TPARTNER (PARTNERNEV, ADOSZAM, CIM_ORSZAG, CIM_IRSZAM, CIM_VAROS, CIM_UTCA, AKTIV) "
            "VALUES (?, ?, 'HU', ?, ?, ?, 1) RETURNING PARTNERID");
        // After the 12 listed names, names repeat with a number: i=12 gives the first name plus "
        // 2", and i=25 the second plus " 3". The tax number is 1000000 + i*7919 padded to 7
        // digits, so i=0 gives "11000000-2-06". Postcodes cycle through 6700 to 6789.
        for (int i = 0; i < spec.partners; ++i) {
            const QString name = i < names.size()
                ? names[i]
                : QStringLiteral("%1 %2").arg(names[i % names.size()]).arg(i / names.size() + 1);
            Insert(db, partnerSql,
                   {name.left(50),
                    QStringLiteral("1%1-2-06").arg(1000000 + i * 7919, 7, 10, QLatin1Char('0')),
                    QString::number(6700 + i % 90), towns[i % towns.size()],
                    QStringLiteral("Fő utca %1.").arg(1 + i * 7 % 120)},
                   QStringLiteral("PARTNERID"));
            ++res.partners;
        }
        const QStringList carriers = {QStringLiteral("Gyors Fuvar Kft."), QStringLiteral("Dél-Trans Bt."),
                                      QStringLiteral("Kamion Expressz Kft."),
                                      QStringLiteral("Tisza Logisztika")};
        // Carriers number a third of the partners, but at least one. They go into TPARTNER as
        // well, so the block draws carriers from the same key range as partners.
        for (int i = 0; i < qMax(1, spec.partners / 3); ++i) {
            const QString name = i < carriers.size()
                ? carriers[i]
                : QStringLiteral("%1 %2").arg(carriers[i % carriers.size()]).arg(i);
            Insert(db, partnerSql,
                   {name.left(50),
                    QStringLiteral("2%1-2-06").arg(2000000 + i * 104729, 7, 10, QLatin1Char('0')),
                    QString::number(6720 + i), towns[i % towns.size()], QStringLiteral("Ipari út %1.").arg(2 + i)},
                   QStringLiteral("PARTNERID"));
            ++res.carriers;
        }
        struct Article
        {
            const char* name;
            QVariant viz, factor, loss;
            const char* unit;
        };
        // Only the first article has moisture, factor and loss values. The block treats key a0 as
        // this article and a0+3 as the one counted in pieces ("db"), which relies on this insert
        // order and on the keys being contiguous.
        const Article articles[] = {{"Búza", 14.0, 1.2, 0.5, "t"},
                                    {"Kukorica", QVariant(), QVariant(), QVariant(), "t"},
                                    {"Napraforgó", QVariant(), QVariant(), QVariant(), "t"},
                                    {"Zsákos takarmány", QVariant(), QVariant(), QVariant(), "db"},
                                    {"Sóder", QVariant(), QVariant(), QVariant(), "t"}};
        for (const Article& a : articles) {
            Insert(db,
                   QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, TARVESZT, MEGYS, AKTIV) "
                                  "VALUES (?, ?, ?, ?, ?, 1) RETURNING CIKKID"),
                   {QString::fromUtf8(a.name), a.viz, a.factor, a.loss, QString::fromUtf8(a.unit)},
                   QStringLiteral("CIKKID"));
            ++res.articles;
        }
        struct Kind
        {
            const char* shortName;
            const char* longName;
            const char* type;
            int drying;
            const char* pattern;
        };
        // Only the first kind has drying set to 1. The block writes a delivery note
        // "SZL-year/number" for closed tickets whose kind has type 'K'.
        const Kind kinds[] = {{"Bevét", "Termény bevételezés", "B", 1, ""},
                              {"Eladás", "Értékesítés", "K", 0, "SZL-%d"},
                              {"Bérmérés", "Idegen mérlegelés", "X", 0, ""},
                              {"Visszáru", "Visszáru bevételezés", "B", 0, ""}};
        for (const Kind& k : kinds) {
            Insert(db,
                   QStringLiteral(
                       "INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, DB, AKTIV, SZALLMINTA) "
                       "VALUES (?, ?, ?, ?, 0, 1, ?) RETURNING MNEMID"),
                   {QString::fromUtf8(k.shortName), QString::fromUtf8(k.longName), QString::fromUtf8(k.type),
                    k.drying, QString::fromUtf8(k.pattern)},
                   QStringLiteral("MNEMID"));
            ++res.kinds;
        }
        const QStringList letters = {QStringLiteral("ABC"), QStringLiteral("KLM"), QStringLiteral("RTZ"),
                                     QStringLiteral("MHX"), QStringLiteral("PPT"), QStringLiteral("SZE")};
        // Plates cycle through the letter groups. The number is 101 + (i*37 % 899), which stays
        // within 101 to 999, so i=1 gives "KLM-138". Tare is 9000 + (i*1371 % 7000), so i=1 gives
        // 10371.
        for (int i = 0; i < spec.vehicles; ++i) {
            Insert(db,
                   QStringLiteral("INSERT INTO TGK (FRSZ, ORSZAG, DTARA, DTARAIDO, JELLEG, AKTIV) "
                                  "VALUES (?, 'H', ?, ?, 'N', 1) RETURNING GKID"),
                   {QStringLiteral("%1-%2")
                        .arg(letters[i % letters.size()])
                        .arg(101 + i * 37 % 899, 3, 10, QLatin1Char('0')),
                    9000 + (i * 1371) % 7000, spec.from},
                   QStringLiteral("GKID"));
            ++res.vehicles;
        }
        // The block's DEF values for the first article pick from the same four choices listed
        // here.
        SetTableValue(db, QStringLiteral("VX"), QStringLiteral("defcount"), QStringLiteral("1"));
        SetTableValue(db, QStringLiteral("VX"), QStringLiteral("def00"),
                      QStringLiteral("fajta|Fajta|V|20|Mv Kolo,GK Öthalom,Alföld 90,Bánkúti|K|"));
        // The master data is committed as one unit before the tickets are made.
        db.transaction().commit();
    }

    qint64 partner0 = 0, article0 = 0, kind0 = 0, vehicle0 = 0;
    int partners = 0, articles = 0, kinds = 0, vehicles = 0;
    RequireContiguous(db, QStringLiteral("TPARTNER"), QStringLiteral("PARTNERID"), partner0, partners);
    RequireContiguous(db, QStringLiteral("TCIKK"), QStringLiteral("CIKKID"), article0, articles);
    RequireContiguous(db, QStringLiteral("TMNEM"), QStringLiteral("MNEMID"), kind0, kinds);
    RequireContiguous(db, QStringLiteral("TGK"), QStringLiteral("GKID"), vehicle0, vehicles);
    // Always at least one second, because the block divides the span by the ticket count.
    const qint64 spanSeconds = qMax<qint64>(1, spec.from.secsTo(spec.to));

    // The history chain begins before the new tickets (its first row names the tickets made
    // before it), so each of them needs a row of its own below.
    TicketEnv env;
    env.db = &db;
    // Cut to 3 characters, the same length as the block's pre parameter.
    env.stationPrefix = spec.prefix.left(3);
    if (spec.history)
        WithHistory(env, [](TicketHistoryTransaction&) {});
    // The highest ticket key before the block, or 0 for an empty table; the history pass below
    // takes only tickets with higher keys.
    const qint64 lastBefore =
        SingleValue(db, {QStringLiteral("SELECT COALESCE(MAX(MERLEGID), 0) FROM TMERLEG"), {}}).toLongLong();

    // One block on the server: a linear congruential sequence chooses partner (the first
    // ones more often), carrier, article, kind, vehicle and weights; the tickets come in time
    // order so that each year's numbers run from 1.
    const QString block = QStringLiteral(R"(EXECUTE BLOCK (n INTEGER = ?, t0 TIMESTAMP = ?, span BIGINT = ?,
  seed BIGINT = ?, p0 INTEGER = ?, pc INTEGER = ?, a0 INTEGER = ?, ac INTEGER = ?,
  k0 INTEGER = ?, kc INTEGER = ?, v0 INTEGER = ?, vc INTEGER = ?, t1 TIMESTAMP = ?, pre VARCHAR(3) = ?)
RETURNS (made INTEGER)
AS
DECLARE i INTEGER = 0;
DECLARE x BIGINT;
DECLARE t TIMESTAMP;
DECLARE yr INTEGER = 0;
DECLARE num INTEGER = 0;
DECLARE flag VARCHAR(1);
DECLARE partner INTEGER;
DECLARE carrier INTEGER;
DECLARE article INTEGER;
DECLARE kind INTEGER;
DECLARE typ VARCHAR(1);
DECLARE vehicle INTEGER;
DECLARE plate VARCHAR(20);
DECLARE tara INTEGER;
DECLARE btto INTEGER;
DECLARE pcs INTEGER;
DECLARE viz DOUBLE PRECISION;
DECLARE szemet DOUBLE PRECISION;
DECLARE def VARCHAR(40);
DECLARE note VARCHAR(20);
DECLARE printed TIMESTAMP;
BEGIN
  x = seed;
  made = 0;
  WHILE (i < n) DO
  BEGIN
    x = MOD(x * 1103515245 + 12345, 2147483648);
    t = DATEADD(CAST(span * i / n + MOD(x, MAXVALUE(span / n, 1)) AS BIGINT) SECOND TO t0);
    x = MOD(x * 1103515245 + 12345, 2147483648);
    IF (t > DATEADD(-2 DAY TO t1) AND MOD(x, 3) <> 0) THEN flag = '';
    ELSE IF (MOD(x, 100) < 3) THEN flag = 'D';
    ELSE flag = 'C';
    x = MOD(x * 1103515245 + 12345, 2147483648);
    partner = p0 + MOD((x / 7) * (x / 7) / 2147483648 / 7, pc);
    carrier = p0 + MOD(x / 13, pc);
    x = MOD(x * 1103515245 + 12345, 2147483648);
    article = a0 + MOD(x / 11, ac);
    kind = k0 + MOD(x / 101, kc);
    SELECT TIPUS FROM TMNEM WHERE MNEMID = :kind INTO :typ;
    x = MOD(x * 1103515245 + 12345, 2147483648);
    vehicle = v0 + MOD(x / 17, vc);
    SELECT FRSZ, DTARA FROM TGK WHERE GKID = :vehicle INTO :plate, :tara;
    tara = tara + MOD(x / 3, 400) - 200;
    x = MOD(x * 1103515245 + 12345, 2147483648);
    btto = tara + 4000 + MOD(x / 5, 26000);
    pcs = IIF(article = a0 + 3, 10 + MOD(x, 30), NULL);
    viz = IIF(article = a0, 12 + MOD(x / 19, 80) / 10.0, NULL);
    szemet = IIF(article = a0, MOD(x / 23, 30) / 10.0, NULL);
    def = IIF(article = a0, 'fajta=' || DECODE(MOD(x / 29, 4), 0, 'Mv Kolo', 1, 'GK Öthalom', 2, 'Alföld 90', 'Bánkúti') || '|', NULL);
    note = NULL;
    printed = NULL;
    IF (flag <> '') THEN
    BEGIN
      IF (EXTRACT(YEAR FROM t) <> yr) THEN
      BEGIN
        yr = EXTRACT(YEAR FROM t);
        num = 0;
      END
      num = num + 1;
      printed = DATEADD(10 + MOD(x / 31, 50) MINUTE TO t);
      IF (typ = 'K') THEN note = 'SZL-' || yr || '/' || num;
    END
    INSERT INTO TMERLEG (PRE, MEV, MSRSZ, FLAG, FRSZ, CIKK, MNEM, MNEMTIPUS, PARTNER, FUVAR, DB, BTTO, TARA,
      NETTO, LEVOK, LEVONAS, KEZIBTTO, KEZITARA, BTTOIDO, TARAIDO, SZARITALG, SZEMET, VIZ, ELOROSTA, ROSTA,
      VIZELVONAS, TISZTA, CRIDO, PRINTIDO, MEGJ, SZALLIDC, SZALLIDO, DEF, SZINKRON)
    VALUES (:pre, IIF(:flag = '', 0, :yr), IIF(:flag = '', 0, :num), :flag, :plate, :article, :kind, :typ,
      :partner, :carrier, :pcs, :btto, IIF(:flag = '' AND MOD(:x, 2) = 0, NULL, :tara),
      IIF(:flag = '' AND MOD(:x, 2) = 0, NULL, :btto - :tara), 0, 0, 0, 0, :t,
      IIF(:flag = '' AND MOD(:x, 2) = 0, NULL, DATEADD(5 MINUTE TO :t)), 0, :szemet, :viz, 0, 0, 0,
      IIF(:flag = '' AND MOD(:x, 2) = 0, NULL, :btto - :tara), :t, :printed,
      IIF(MOD(:x / 37, 9) = 0, 'pótkocsival', NULL), :note, IIF(:note IS NULL, NULL, :printed), :def, 0);
    made = made + 1;
    i = i + 1;
  END
  SUSPEND;
END)");
    // Ticket i is placed at t0 + span*i/n plus a jitter below span/n, so times rise with i. With
    // span 86400 and n 100, ticket 5 falls at 4320 s plus x mod 864. Within two days of t1, two
    // tickets in three stay open (flag ''); the rest are voided ('D') 3 times in 100 and closed
    // ('C') otherwise. Only closed and voided tickets get year and number; open ones get 0 and 0,
    // and an open ticket with even x has no tare, net or tare time. The 14 values bind in the
    // order of the block's header, and the block returns how many tickets it made.
    res.tickets = SingleValue(db,
                              {block,
                               {spec.tickets, spec.from, spanSeconds, spec.seed, partner0, partners, article0,
                                articles, kind0, kinds, vehicle0, vehicles, spec.to, spec.prefix.left(3)}},
                              {.commit = true})
                      .toLongLong();

    // The closed wheat deliveries of the drying movement kinds are dried (method 1), so the
    // settlement sheet and the group deduction have crop to work on.
    QList<SqlCommand> dried;
    // Drying factors of the article with the lowest key, the one the block gives moisture and dirt
    // values.
    const DryingFactors wheat = ArticleDryingFactors(db, int(article0));
    // Selects closed tickets of that article whose kind has drying set and whose net weight is
    // known. The updates are collected and run in one batch after the query has ended.
    ForEachRow(db,
               {QStringLiteral("SELECT a.MERLEGID, a.NETTO, a.SZEMET, a.VIZ FROM TMERLEG a JOIN TMNEM m ON "
                               "m.MNEMID = a.MNEM WHERE a.CIKK = ? AND m.SZARIT = 1 AND a.FLAG = 'C' AND "
                               "a.NETTO IS NOT NULL"),
                {article0}},
               [&](const fb::Statement& row) {
                   DryingResult r;
                   // Uses the net weight, the dirt and the moisture of the row, with method 1.
                   ComputeDrying(row.value(1).toInt(), wheat, 1, row.value(2).toDouble(), row.value(3).toDouble(),
                                 0, r);
                   dried << SqlCommand{QStringLiteral("UPDATE TMERLEG SET SZARITALG = 1, ELOROSTA = ?, ROSTA = ?, "
                                                      "VIZELVONAS = ?, TISZTA = ? WHERE MERLEGID = ?"),
                                       {r.elorosta, r.rosta, r.vizelvonas, r.tiszta, row.value(0)}};
               });
    if (!dried.isEmpty())
        ExecuteTogether(db, dried);

    // One history row per ticket with its values as made: created (open), closed with its
    // number, or voided.
    if (spec.history) {
        struct Made
        {
            int id;
            HistoryEvent event;
            QStringList details;
        };
        QList<Made> made;
        // Reads the new tickets in key order. FLAG is trimmed before it is compared. 'C' maps to
        // Close and adds "number=year/number", 'D' maps to Void, and anything else maps to Create.
        // Every row gets "demo=1".
        ForEachRow(db,
                   {QStringLiteral("SELECT MERLEGID, FLAG, MEV, MSRSZ FROM TMERLEG WHERE MERLEGID > ? ORDER BY MERLEGID"),
                    {lastBefore}},
                   [&](const fb::Statement& row) {
                       const QString flag = row.value(1).toString().trimmed();
                       const HistoryEvent event = flag == QLatin1String("C")   ? HistoryEvent::Close
                                                  : flag == QLatin1String("D") ? HistoryEvent::Void
                                                                               : HistoryEvent::Create;
                       QStringList details{QStringLiteral("demo=1")};
                       if (event == HistoryEvent::Close)
                           details << QStringLiteral("number=%1/%2").arg(row.value(2).toInt()).arg(row.value(3).toInt());
                       made.append({row.value(0).toInt(), event, details});
                   });
        // Rows are recorded in transactions of up to 500; for example, 1234 tickets take three, of
        // 500, 500 and 234 rows.
        constexpr int kPerTransaction = 500;
        for (int from = 0; from < made.size(); from += kPerTransaction) {
            WithHistory(env, [&](TicketHistoryTransaction& h) {
                for (int i = from; i < qMin<int>(made.size(), from + kPerTransaction); ++i)
                    h.record(made.at(i).event, made.at(i).id, made.at(i).details);
            });
        }
    }
    return res;
}

} // namespace zorb
