/*
 * Changes weighing tickets in TMERLEG: copies, scale readings, gross/tare swaps, closing with the
 * year's next serial, deletion, voiding, restoring and delivery note numbers, plus the search for
 * copies that would count one load twice. Each write runs inside WithHistory, so the change and
 * its history row go through one TicketHistoryTransaction; closing and delivery notes also collect
 * a retry count. Serials and note numbers are computed by the server inside the statement that
 * writes them, and guards in the WHERE clauses on MEV and FLAG decide which state changes a ticket
 * accepts. Export callbacks run only after WithHistory returns, and only when a row changed.
 */
#include "tickets/ticketflow.h"

#include "common/textformat.h"
#include "common/wallclock.h"
#include "core/sqlkit.h"
#include "tickets/tickethistory.h"

namespace zorb {

namespace {

// Error codes of the server's refusals that mean "another transaction holds this number".
constexpr qint64 kGdsNoDup = 335544349;            // duplicate value in a unique index
constexpr qint64 kGdsUniqueKeyViolation = 335544665; // violation of a unique constraint
constexpr qint64 kGdsDeadlock = 335544336;
constexpr qint64 kGdsLockConflict = 335544345;
constexpr qint64 kGdsUpdateConflict = 335544451;
constexpr qint64 kGdsLockTimeout = 335544510;

// Throws when the environment has no database; several functions call it only for this check,
// before doing any work.
SqlConnection& Db(const TicketEnv& env)
{
    if (!env.db)
        throw fb::FbError(QStringLiteral("no weighing database"));
    return *env.db;
}

QDateTime NowOr(const QDateTime& at)
{
    // Stored times are whole seconds, as the list and the editor show them.
    QDateTime t = at.isValid() ? at : LocalNow();
    // Drops the fraction of a second: 10:15:30.742 becomes 10:15:30. An invalid at means the
    // current local time.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QVariant TimeOrNull(const QDateTime& t)
{
    // Invalid times become a null variant, so addNullable stores NULL rather than a bogus
    // timestamp.
    return t.isValid() ? QVariant(t) : QVariant();
}

} // namespace

bool IsNumberTaken(const fb::FbError& error)
{
    // True for the refusals listed above; any other error counts as taken only with SQL code -803.
    switch (error.gdsCode()) {
    case kGdsNoDup:
    case kGdsUniqueKeyViolation:
    case kGdsDeadlock:
    case kGdsLockConflict:
    case kGdsUpdateConflict:
    case kGdsLockTimeout:
        return true;
    default:
        return error.sqlCode() == -803;
    }
}

int MakeKlon(const TicketEnv& env, int merlegid, bool full)
{
    SqlConnection& db = Db(env);
    Tmerlegjegy src;
    TicketLoad(env, src, merlegid);
    // The row is checked after TicketLoad: an id with no row gives 0 and nothing is inserted.
    const std::optional<SqlRow> exists =
        FirstRow(db, {QStringLiteral("SELECT MERLEGID FROM TMERLEG WHERE MERLEGID=?"), {merlegid}},
                 {.ownStatement = true});
    if (!exists)
        return 0;

    FieldList f;
    f.add(QStringLiteral("PRE"), src.pre);
    // The copy is always an open ticket (no year, no serial, no flag), whatever state the source
    // is in.
    f.add(QStringLiteral("MEV"), 0);
    f.add(QStringLiteral("MSRSZ"), 0);
    f.add(QStringLiteral("FLAG"), QString());
    f.add(QStringLiteral("FRSZ"), src.frsz);
    // Reference ids are added only when above 0; otherwise those columns are left out of the
    // insert.
    if (src.cikk > 0)
        f.add(QStringLiteral("CIKK"), src.cikk);
    if (src.mnem > 0)
        f.add(QStringLiteral("MNEM"), src.mnem);
    if (src.partner > 0)
        f.add(QStringLiteral("PARTNER"), src.partner);
    if (src.fuvar > 0)
        f.add(QStringLiteral("FUVAR"), src.fuvar);
    f.add(QStringLiteral("MNEMTIPUS"), src.mnemtipus);
    // A full copy takes both weighings with their times, manual flags, deduction and drying
    // values. Otherwise only the plate's stored tare and its time come from the first TGK row,
    // when the plate is set and such a row exists.
    if (full) {
        f.add(QStringLiteral("DB"), src.db);
        f.add(QStringLiteral("LEVONAS"), src.levonas);
        f.add(QStringLiteral("LEVOK"), int(src.levok));
        f.add(QStringLiteral("BTTO"), src.btto);
        f.add(QStringLiteral("TARA"), src.tara);
        f.add(QStringLiteral("KEZIBTTO"), src.kezibtto ? 1 : 0);
        f.add(QStringLiteral("KEZITARA"), src.kezitara ? 1 : 0);
        f.addNullable(QStringLiteral("BTTOIDO"), TimeOrNull(src.bttoido));
        f.addNullable(QStringLiteral("TARAIDO"), TimeOrNull(src.taraido));
        f.add(QStringLiteral("NETTO"), src.netto);
        AddDryingFields(f, TicketDryingResult(src));
        f.add(QStringLiteral("SZARITALG"), int(src.szaritalg));
    } else if (!src.frsz.isEmpty()) {
        const std::optional<SqlRow> gk =
            FirstRow(db, {QStringLiteral("SELECT FIRST 1 DTARA, DTARAIDO FROM TGK WHERE FRSZ=?"), {src.frsz}},
                     {.ownStatement = true});
        if (gk) {
            f.addNullable(QStringLiteral("TARA"), gk->value(QStringLiteral("DTARA")));
            f.addNullable(QStringLiteral("TARAIDO"), gk->value(QStringLiteral("DTARAIDO")));
        }
    }
    f.add(QStringLiteral("SZEMET"), src.szemet);
    f.add(QStringLiteral("VIZ"), src.viz);
    f.add(QStringLiteral("MEGJ"), src.megj);
    f.add(QStringLiteral("DEF"), src.def);
    // The copy's creation time is now, not the source's.
    f.add(QStringLiteral("CRIDO"), NowOr({}));
    int id = 0;
    WithHistory(env, [&](TicketHistoryTransaction& h) {
        id = h.firstRow(BuildStatement(SqlKind::Insert, QStringLiteral("TMERLEG"), f,
                                       QStringLiteral("RETURNING MERLEGID")))
                 ->value(0)
                 .toInt();
        // LiveCopiesOf searches the history for these details to find full copies of merlegid.
        h.record(HistoryEvent::Create, id,
                 {QStringLiteral("copyof=%1").arg(merlegid), QStringLiteral("full=%1").arg(full ? 1 : 0)});
    });
    return id;
}

WeighingResult StoreWeighing(const TicketEnv& env, int merlegid, WeighColumn column, int weight,
                             const std::optional<QString>& photos, const QDateTime& at)
{
    SqlConnection& db = Db(env);
    WeighingResult r;
    Tmerlegjegy t;
    TicketLoad(env, t, merlegid);
    // Checked after the load: for a missing row, stored stays false and netto stays unset.
    if (!FirstRow(db, {QStringLiteral("SELECT MERLEGID FROM TMERLEG WHERE MERLEGID=?"), {merlegid}},
                  {.ownStatement = true}))
        return r;
    // Whether gross or tare was still zero before this reading. qint64 keeps the product from
    // overflowing, since 60000 × 60000 exceeds int. Gross 0 with tare 8000 gives true.
    r.completes = qint64(t.btto) * t.tara == 0;
    const bool gross = column == WeighColumn::Gross;
    (gross ? t.btto : t.tara) = weight;
    // Netto is gross minus tare minus deduction: 24000 - 8000 - 200 = 15800. Drying is then
    // recomputed from it.
    t.netto = t.btto - t.tara - t.levonas;
    TicketComputeDrying(env, t);

    FieldList f;
    f.add(gross ? QStringLiteral("BTTO") : QStringLiteral("TARA"), weight);
    f.add(gross ? QStringLiteral("BTTOIDO") : QStringLiteral("TARAIDO"), NowOr(at));
    // A scale reading clears the manual flag of its own column.
    f.add(gross ? QStringLiteral("KEZIBTTO") : QStringLiteral("KEZITARA"), 0);
    f.add(QStringLiteral("NETTO"), t.netto);
    AddDryingFields(f, TicketDryingResult(t));
    // The snapshot column is written only when photos is set; an empty string still overwrites it.
    if (photos)
        f.add(gross ? QStringLiteral("BIMG") : QStringLiteral("TIMG"), *photos);
    QStringList details{QStringLiteral("weight=%1").arg(weight),
                        QStringLiteral("time=") + NowOr(at).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                        QStringLiteral("manual=0")};
    if (photos)
        details << QStringLiteral("snapshots=") + *photos;
    WithHistory(env, [&](TicketHistoryTransaction& h) {
        r.stored = h.execute(BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), f,
                                            QStringLiteral("WHERE MERLEGID=?"), {merlegid})) > 0;
        if (r.stored)
            h.record(gross ? HistoryEvent::Gross : HistoryEvent::Tare, merlegid, details);
    });
    // Netto is reported only for an update that changed a row.
    if (!r.stored)
        return r;
    r.netto = t.netto;
    return r;
}

void MerlegjegyBttoTaraCsere(const TicketEnv& env, int merlegid)
{
    // Only checks that a database is set.
    Db(env);
    Tmerlegjegy t;
    TicketLoad(env, t, merlegid);
    // Values, manual flags and times move together, so each weight keeps its own time. Gross 8000
    // and tare 24000 become 24000 and 8000, giving netto 16000 with no deduction.
    std::swap(t.btto, t.tara);
    std::swap(t.kezibtto, t.kezitara);
    std::swap(t.bttoido, t.taraido);
    t.netto = t.btto - t.tara - t.levonas;
    TicketComputeDrying(env, t);
    FieldList f;
    f.add(QStringLiteral("BTTO"), t.btto);
    f.add(QStringLiteral("TARA"), t.tara);
    f.add(QStringLiteral("KEZIBTTO"), t.kezibtto ? 1 : 0);
    f.add(QStringLiteral("KEZITARA"), t.kezitara ? 1 : 0);
    f.addNullable(QStringLiteral("BTTOIDO"), TimeOrNull(t.bttoido));
    f.addNullable(QStringLiteral("TARAIDO"), TimeOrNull(t.taraido));
    f.add(QStringLiteral("NETTO"), t.netto);
    AddDryingFields(f, TicketDryingResult(t));
    // The update matches by id alone, whatever the ticket's state; history is recorded only when a
    // row changed.
    WithHistory(env, [&](TicketHistoryTransaction& h) {
        if (h.execute(BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), f, QStringLiteral("WHERE MERLEGID=?"),
                                     {merlegid})) > 0)
            h.record(HistoryEvent::Swap, merlegid,
                     {QStringLiteral("gross=%1").arg(t.btto), QStringLiteral("tare=%1").arg(t.tara)});
    });
}

QStringList TicketClosingFaults(const Tmerlegjegy& t)
{
    // Returns message keys in a fixed order, one per missing item; an empty list means nothing
    // blocks closing.
    QStringList faults;
    // A weighing counts as done when it has a time or was entered by hand.
    if (!t.bttoido.isValid() && !t.kezibtto)
        faults << QStringLiteral("mjegyhibabtto");
    if (!t.taraido.isValid() && !t.kezitara)
        faults << QStringLiteral("mjegyhibatara");
    // The plate may be empty only when the tare was entered by hand.
    if (t.frsz.trimmed().isEmpty() && !t.kezitara)
        faults << QStringLiteral("mjegyhibafrsz");
    if (t.mnemnev.trimmed().isEmpty())
        faults << QStringLiteral("mjegyhibamnem");
    if (t.partnernev.trimmed().isEmpty())
        faults << QStringLiteral("mjegyhibaugyfel");
    if (t.cikknev.trimmed().isEmpty())
        faults << QStringLiteral("mjegyhibacikk");
    return faults;
}

ClosingResult Merlegjegylezar(const TicketEnv& env, int merlegid, const TicketExportFn& exportFile, int year)
{
    Db(env);
    ClosingResult r;
    const QDateTime now = NowOr({});
    // A year above 0 overrides the current year.
    r.year = year > 0 ? year : now.date().year();
    // The year's highest serial is read by the statement that writes the new one: one
    // statement, one transaction. A station that took the same number first makes the
    // database refuse it (after that station's commit); the next try reads past it.
    const SqlCommand close{
        QStringLiteral("UPDATE TMERLEG SET MEV=?, "
                       "MSRSZ=(SELECT COALESCE(MAX(m.MSRSZ), 0) + 1 FROM TMERLEG m WHERE m.MEV=?), "
                       "FLAG='C', PRINTIDO=? "
                       "WHERE MERLEGID=? AND MEV=0 AND COALESCE(FLAG, '') NOT IN ('C', 'D') "
                       "RETURNING MSRSZ"),
        {r.year, r.year, now, merlegid}};
    // Only an open ticket (MEV 0, flag neither C nor D) matches. Otherwise no row comes back and
    // serial stays 0. With 41 as the year's highest serial, the ticket gets 42 and the history
    // records "number=2025/42".
    WithHistory(
        env,
        [&](TicketHistoryTransaction& h) {
            const std::optional<SqlRow> row = h.firstRow(close);
            r.serial = row ? row->value(0).toInt() : 0;
            if (r.serial > 0)
                h.record(HistoryEvent::Close, merlegid, {QStringLiteral("number=%1/%2").arg(r.year).arg(r.serial)});
        },
        &r.retries);
    // The export follows the committed close, outside the transaction, and is skipped when nothing
    // was closed.
    if (r.serial > 0 && exportFile)
        exportFile(merlegid);
    return r;
}

namespace {

// One change of a ticket with its history row; true when the change touched a row.
bool ChangeRecorded(const TicketEnv& env, int merlegid, const SqlCommand& change, HistoryEvent event)
{
    // Only checks that a database is set.
    Db(env);
    bool done = false;
    WithHistory(env, [&](TicketHistoryTransaction& h) {
        // Only a delete reads the row first, since it is gone afterwards; its plate and weights go
        // into the history details.
        const std::optional<SqlRow> before = event == HistoryEvent::Delete ? h.ticketRow(merlegid) : std::nullopt;
        done = h.execute(change) > 0;
        // A change that touched no row leaves no history row.
        if (!done)
            return;
        QStringList details;
        if (before)
            details << QStringLiteral("plate=") + before->value(QStringLiteral("FRSZ")).toString().trimmed()
                    << QStringLiteral("gross=") + VariantToText(before->value(QStringLiteral("BTTO")))
                    << QStringLiteral("tare=") + VariantToText(before->value(QStringLiteral("TARA")));
        h.record(event, merlegid, details);
    });
    return done;
}

} // namespace

bool DeleteOpenTicket(const TicketEnv& env, int merlegid)
{
    // Only open tickets are removed; closed and voided ones stay.
    return ChangeRecorded(env, merlegid,
                          {QStringLiteral("DELETE FROM TMERLEG WHERE MERLEGID=? AND MEV=0 "
                                          "AND COALESCE(FLAG, '') NOT IN ('C', 'D')"),
                           {merlegid}},
                          HistoryEvent::Delete);
}

bool VoidTicket(const TicketEnv& env, int merlegid, const TicketExportFn& exportFile)
{
    // Only a closed ticket (C) becomes voided (D), and it is then exported with its new state.
    const bool done = ChangeRecorded(
        env, merlegid, {QStringLiteral("UPDATE TMERLEG SET FLAG='D' WHERE MERLEGID=? AND FLAG='C'"), {merlegid}},
        HistoryEvent::Void);
    if (done && exportFile)
        exportFile(merlegid);
    return done;
}

bool RestoreTicket(const TicketEnv& env, int merlegid, const TicketExportFn& exportFile)
{
    // Only a voided ticket (D) returns to closed (C), and it is then exported.
    const bool done = ChangeRecorded(
        env, merlegid, {QStringLiteral("UPDATE TMERLEG SET FLAG='C' WHERE MERLEGID=? AND FLAG='D'"), {merlegid}},
        HistoryEvent::Restore);
    if (done && exportFile)
        exportFile(merlegid);
    return done;
}

QList<TicketCopy> LiveCopiesOf(const TicketEnv& env, int merlegid)
{
    QList<TicketCopy> copies;
    // A ticket counts as a live copy when it is not voided and either its create history marks it
    // as a full copy of merlegid, or it has the same plate, the same nonzero gross and tare and
    // identical weighing times, at least one of them set. Open tickets count too. The "\nfull=1"
    // after the id keeps copyof=12 from matching copyof=123.
    ForEachRow(
        Db(env),
        {QStringLiteral(
             "SELECT t.MERLEGID, t.FLAG, t.PRE, t.MEV, t.MSRSZ, t.CRIDO FROM TMERLEG s, TMERLEG t "
             "WHERE s.MERLEGID=? AND t.MERLEGID<>s.MERLEGID AND COALESCE(t.FLAG,'')<>'D' AND ("
             "EXISTS (SELECT 1 FROM THISTORY h WHERE h.MERLEGID=t.MERLEGID AND h.EVENTKIND='create' "
             "AND h.DETAILS STARTING WITH ?) "
             "OR (t.FRSZ=s.FRSZ AND t.BTTO=s.BTTO AND t.TARA=s.TARA AND t.BTTO>0 AND t.TARA>0 "
             "AND t.BTTOIDO IS NOT DISTINCT FROM s.BTTOIDO AND t.TARAIDO IS NOT DISTINCT FROM s.TARAIDO "
             "AND (t.BTTOIDO IS NOT NULL OR t.TARAIDO IS NOT NULL))) "
             "ORDER BY t.MERLEGID"),
         {merlegid, QStringLiteral("copyof=%1\nfull=1").arg(merlegid)}},
        [&](const fb::Statement& st) {
            TicketCopy c;
            c.merlegid = st.value(0).toInt();
            c.flag = st.value(1).toString().trimmed();
            c.pre = st.value(2).toString().trimmed();
            c.mev = st.value(3).toInt();
            c.msrsz = st.value(4).toInt();
            c.crido = st.value(5).toDateTime();
            copies << c;
        },
        {.ownStatement = true});
    return copies;
}

QString LiveCopiesWarning(const TicketEnv& env, const QList<TicketCopy>& copies)
{
    // No copies means no warning: an empty string.
    if (copies.isEmpty())
        return {};
    QStringList items;
    for (const TicketCopy& c : copies) {
        // Open copies are shown by the open label and their creation time; closed ones by their
        // ticket number and the closed label.
        if (c.flag.isEmpty())
            items << env.tr(QStringLiteral("flag_"), QStringLiteral("lezáratlan")) + QStringLiteral(", ") +
                         c.crido.toString(QStringLiteral("yyyy.MM.dd hh:mm"));
        else
            items << TicketNumberText(env, c.pre, c.mev, c.msrsz) + QStringLiteral(" (") +
                         env.tr(QStringLiteral("flag_c"), QStringLiteral("lezárt")) + QLatin1Char(')');
    }
    // The items, joined with "; ", fill the %s of the message.
    return FormatTexts(env.tr(QStringLiteral("mjegyvisszamasolat"),
                              QStringLiteral("Figyelem: ennek a mérlegjegynek van érvényes másolata: %s.|"
                                             "Visszaállítás után ugyanaz a rakomány kétszer számít: "
                                             "a másolatot törölje vagy sztornózza!")),
                       {items.join(QStringLiteral("; "))});
}

DeliveryNotePattern DeliveryNotePattern::Parse(const QString& pattern)
{
    DeliveryNotePattern p;
    // Everything before the first '#' is the prefix, every '#' counts toward width, and the rest
    // without '#' is the suffix. "SZ-###/A" gives "SZ-", 3 and "/A"; "A#B#" gives "A", 2 and "B".
    const int first = pattern.indexOf(QLatin1Char('#'));
    // Without any '#', the whole text is the prefix and width keeps its default.
    if (first < 0) {
        p.prefix = pattern;
        return p;
    }
    p.prefix = pattern.left(first);
    p.width = int(pattern.count(QLatin1Char('#')));
    p.suffix = pattern.mid(first);
    p.suffix.remove(QLatin1Char('#'));
    return p;
}

QString DeliveryNotePattern::Format(qint64 number) const
{
    // Only pads, never cuts: with width 3, 7 becomes "SZ-007/A", while 12345 keeps all its digits.
    return prefix + QString::number(number).rightJustified(width, QLatin1Char('0')) + suffix;
}

std::optional<qint64> DeliveryNotePattern::NumberOf(const QString& text) const
{
    // At least one character must lie between the prefix and the suffix.
    if (text.size() <= prefix.size() + suffix.size() || !text.startsWith(prefix) || !text.endsWith(suffix))
        return std::nullopt;
    const QString digits = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
    // Only ASCII digits are accepted, so a sign or a space is refused.
    for (const QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    // Too many digits for qint64 fail the conversion and give nullopt; "SZ-042/A" gives 42.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

namespace {

// The SIMILAR TO pattern of the notes of a pattern: the prefix, digits, the suffix.
QString DeliveryNoteRegex(const DeliveryNotePattern& pattern)
{
    QString regex;
    // Backslash-escapes the SIMILAR TO special characters, matching ESCAPE '\' in the query:
    // prefix "SZ-" and suffix "/A" give "SZ\-[0-9]+/A".
    const QString special = QStringLiteral("[]()|^-+*%_?{}\\");
    auto escaped = [&](const QString& text) {
        for (const QChar ch : text) {
            if (special.contains(ch))
                regex += QLatin1Char('\\');
            regex += ch;
        }
    };
    escaped(pattern.prefix);
    regex += QStringLiteral("[0-9]+");
    escaped(pattern.suffix);
    return regex;
}

// The highest number of the notes of :PRE, :SUF, :RX (1 to 18 digits) into :N.
const QString kHighestNote = QStringLiteral(
    "SELECT MAX(CAST(SUBSTRING(TRIM(SZALLIDC) FROM CHAR_LENGTH(:PRE) + 1 "
    "FOR CHAR_LENGTH(TRIM(SZALLIDC)) - CHAR_LENGTH(:PRE) - CHAR_LENGTH(:SUF)) AS BIGINT)) FROM TMERLEG "
    "WHERE SZALLIDC STARTING WITH :PRE "
    "AND CHAR_LENGTH(TRIM(SZALLIDC)) BETWEEN CHAR_LENGTH(:PRE) + CHAR_LENGTH(:SUF) + 1 "
    "AND CHAR_LENGTH(:PRE) + CHAR_LENGTH(:SUF) + 18 "
    "AND TRIM(SZALLIDC) SIMILAR TO :RX ESCAPE '\\' INTO :N;");

} // namespace

// Only notes of the form prefix, 1 to 18 digits, suffix count, so the digit part always fits the
// BIGINT cast.
qint64 HighestDeliveryNote(const TicketEnv& env, const DeliveryNotePattern& pattern)
{
    // Compared by value on the server: text order would put ...9999 above ...10000.
    const QVariant highest = SingleValue(
        Db(env), {QStringLiteral("EXECUTE BLOCK (PRE VARCHAR(20) = ?, SUF VARCHAR(20) = ?, RX VARCHAR(200) = ?) "
                                 "RETURNS (N BIGINT) AS BEGIN ") +
                      kHighestNote + QStringLiteral(" SUSPEND; END"),
                  {pattern.prefix, pattern.suffix, DeliveryNoteRegex(pattern)}});
    // When no note matches, MAX is NULL, which is reported as 0.
    return highest.isNull() ? 0 : highest.toLongLong();
}

DeliveryNoteResult PutSzallLevSrsz(const TicketEnv& env, int merlegid)
{
    Db(env);
    DeliveryNoteResult r;
    Tmerlegjegy t;
    TicketLoad(env, t, merlegid);
    // A ticket that already has a note keeps it: the note is returned with given false.
    if (!t.szallidc.trimmed().isEmpty()) {
        r.number = t.szallidc.trimmed();
        return r;
    }
    // Without a pattern no number is given, and number stays empty.
    if (t.szallminta.trimmed().isEmpty())
        return r;
    const DeliveryNotePattern pattern = DeliveryNotePattern::Parse(t.szallminta.trimmed());
    // The highest number is read by the block that writes the next one: one transaction,
    // as at closing. A ticket that got its number meanwhile keeps it.
    const SqlCommand give{
        QStringLiteral("EXECUTE BLOCK (PRE VARCHAR(20) = ?, SUF VARCHAR(20) = ?, RX VARCHAR(200) = ?, "
                       "W INTEGER = ?, ID INTEGER = ?, T TIMESTAMP = ?) RETURNS (NOTE VARCHAR(20), GIVEN INTEGER) AS "
                       "DECLARE N BIGINT; DECLARE S VARCHAR(20); BEGIN ") +
            kHighestNote +
            QStringLiteral(" S = CAST(COALESCE(N, 0) + 1 AS VARCHAR(20)); "
                           "IF (CHAR_LENGTH(S) < W) THEN S = LPAD(S, W, '0'); "
                           "NOTE = PRE || S || SUF; "
                           "UPDATE TMERLEG SET SZALLIDC = :NOTE, SZALLIDO = :T WHERE MERLEGID = :ID "
                           "AND (SZALLIDC IS NULL OR TRIM(SZALLIDC) = ''); "
                           "GIVEN = ROW_COUNT; "
                           "IF (GIVEN = 0) THEN SELECT TRIM(SZALLIDC) FROM TMERLEG WHERE MERLEGID = :ID INTO :NOTE; "
                           "SUSPEND; END"),
        {pattern.prefix, pattern.suffix, DeliveryNoteRegex(pattern), pattern.width, merlegid, NowOr({})}};
    // The block pads N+1 to the pattern's width and writes it only into an empty note: with 41 as
    // the highest and width 3, "SZ-042/A". When the note was filled meanwhile, GIVEN is 0 and NOTE
    // is read back, so number reports the ticket's current note.
    WithHistory(
        env,
        [&](TicketHistoryTransaction& h) {
            const std::optional<SqlRow> row = h.firstRow(give);
            // History is written only for a note this call gave.
            r.given = row && row->value(1).toInt() > 0;
            r.number = row ? row->value(0).toString() : QString();
            if (r.given)
                h.record(HistoryEvent::DeliveryNote, merlegid, {QStringLiteral("number=") + r.number});
        },
        &r.retries);
    return r;
}

} // namespace zorb
