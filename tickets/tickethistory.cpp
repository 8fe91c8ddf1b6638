/*
 * Keeps the ticket history as a hash chain in THISTORY. Each change opens a
 * TicketHistoryTransaction, which locks the THISTORYHEAD row, runs the caller's statements and
 * appends one row per record() call, whose HASH covers the previous row's HASH; commit() then
 * writes the new head. WithHistory wraps this in a retry loop with a short random wait, for
 * changes that met another station's. Rows are hashed over their values as the database will
 * return them, so VerifyHistory can re-hash each row it reads back, follow the HISTID and
 * TICKETPREV links, and compare every TMERLEG row with the values its last history row kept.
 */
#include "tickets/tickethistory.h"

#include "common/codepage.h"
#include "common/wallclock.h"
#include "core/datamodule.h"
#include "core/users.h"
#include "tickets/ticketflow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

namespace zorb {

namespace {

struct EventName
{
    HistoryEvent event;
    const char* name;
};

// The names are what EVENTKIND holds, and VerifyHistory compares them to find start and delete
// rows, so renaming one breaks the check of rows already written.
constexpr EventName kEventNames[] = {
    {HistoryEvent::Start, "start"},       {HistoryEvent::Create, "create"},
    {HistoryEvent::Gross, "gross"},       {HistoryEvent::Tare, "tare"},
    {HistoryEvent::Edit, "edit"},         {HistoryEvent::Swap, "swap"},
    {HistoryEvent::Close, "close"},       {HistoryEvent::Void, "void"},
    {HistoryEvent::Restore, "restore"},   {HistoryEvent::Delete, "delete"},
    {HistoryEvent::DeliveryNote, "note"}, {HistoryEvent::Automatic, "automatic"},
};

// Texts travel to the database in code page 1250: the hash is taken of what comes back.
QString AsStored(const QString& text, int width = -1)
{
    // The round trip drops what code page 1250 cannot hold, and width then cuts to that many
    // characters, so the hashed text equals what a later read returns; width -1 keeps the whole
    // text.
    const QString t = FromCp1250(ToCp1250(text));
    return width >= 0 ? t.left(width) : t;
}

// Drops the milliseconds so the EVENTTIME written equals the time the hash was taken of.
QDateTime WholeSeconds(const QDateTime& t)
{
    QDateTime r = t;
    r.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return r;
}

QString TimeText(const QDateTime& t)
{
    // An invalid time hashes as an empty string.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

const QString kSelectEntry = QStringLiteral(
    "SELECT HISTID, MERLEGID, TICKETPREV, EVENTKIND, EVENTTIME, MACHINE, PRE, USERNAME, DETAILS, "
    "TICKETVALUES, PREVHASH, HASH FROM THISTORY");

// The column indexes follow the order of kSelectEntry; changing one means changing the other.
HistoryEntry EntryOf(const fb::Statement& row)
{
    HistoryEntry e;
    e.histid = row.value(0).toLongLong();
    e.merlegid = row.value(1).toInt();
    e.ticketPrev = row.value(2).toLongLong();
    e.event = row.value(3).toString();
    e.time = row.value(4).toDateTime();
    e.machine = row.value(5).toString();
    e.prefix = row.value(6).toString();
    e.user = row.value(7).toString();
    e.details = row.value(8).toString();
    e.ticketValues = row.value(9).toString();
    e.prevHash = row.value(10).toString();
    e.hash = row.value(11).toString();
    return e;
}

// "COLUMN=value" lines into a map.
QHash<QString, QString> ValuesMap(const QString& text)
{
    QHash<QString, QString> map;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splits at the first '=', so a value may itself hold '='. A line with no '=' or starting
        // with '=' is skipped, and a repeated column keeps its last value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            map.insert(line.left(eq), line.mid(eq + 1));
    }
    return map;
}

} // namespace

QString HistoryEventName(HistoryEvent event)
{
    // An event not in the table gets an empty name.
    for (const EventName& e : kEventNames)
        if (e.event == event)
            return QString::fromLatin1(e.name);
    return {};
}

std::optional<HistoryEvent> HistoryEventFromName(const QString& name)
{
    for (const EventName& e : kEventNames)
        if (name == QLatin1String(e.name))
            return e.event;
    return std::nullopt;
}

const QStringList& HistoryTicketColumns()
{
    // This order is the order of the lines in TICKETVALUES and of the columns VerifyHistory
    // selects. Adding a column makes every ticket's text differ from its last row, so the next
    // check reports each one as changed.
    static const QStringList columns = {
        QStringLiteral("PRE"),        QStringLiteral("MEV"),        QStringLiteral("MSRSZ"),
        QStringLiteral("FLAG"),       QStringLiteral("FRSZ"),       QStringLiteral("MNEM"),
        QStringLiteral("PARTNER"),    QStringLiteral("FUVAR"),      QStringLiteral("CIKK"),
        QStringLiteral("DB"),         QStringLiteral("BTTO"),       QStringLiteral("BTTOIDO"),
        QStringLiteral("KEZIBTTO"),   QStringLiteral("TARA"),       QStringLiteral("TARAIDO"),
        QStringLiteral("KEZITARA"),   QStringLiteral("LEVOK"),      QStringLiteral("LEVONAS"),
        QStringLiteral("NETTO"),      QStringLiteral("SZARITALG"),  QStringLiteral("SZEMET"),
        QStringLiteral("VIZ"),        QStringLiteral("ELOROSTA"),   QStringLiteral("ROSTA"),
        QStringLiteral("VIZELVONAS"), QStringLiteral("TISZTA"),     QStringLiteral("SZALLIDC"),
    };
    return columns;
}

QString SystemUserName()
{
    // The first non-empty variable wins; the home folder's name is used only when all three are
    // empty.
    for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name).trimmed();
        if (!user.isEmpty())
            return user;
    }
    return QDir::home().dirName();
}

HistoryStation CurrentHistoryStation(const TicketEnv& env)
{
    QString prefix = env.stationPrefix;
    // An explicit env.stationPrefix wins; the data module's prefix is used only when it is empty
    // and a data module is running.
    if (prefix.isEmpty() && DataModule::current())
        prefix = DataModule::current()->stationPrefix();
    // A site without logins has no user name: the system's user of the station stands in,
    // so that every row says who was at the scale.
    QString user = CurrentUser().userName.trimmed();
    if (user.isEmpty())
        user = SystemUserName();
    return {QSysInfo::machineHostName(), prefix, user};
}

QByteArray HistoryCanonicalText(const HistoryEntry& e)
{
    QByteArray text;
    // Each field is written as name, byte length, UTF-8 bytes and a newline, so no value can
    // imitate a field boundary: user "op1" gives "user:3:op1\n", and "é" counts as 2 bytes.
    auto field = [&](const char* name, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        text += name;
        text += ':';
        text += QByteArray::number(bytes.size());
        text += ':';
        text += bytes;
        text += '\n';
    };
    // histid and prevhash are hashed too, so a row moved, removed or inserted breaks the chain
    // from that point on; HASH itself is left out.
    field("histid", QString::number(e.histid));
    field("merlegid", QString::number(e.merlegid));
    field("ticketprev", QString::number(e.ticketPrev));
    field("event", e.event);
    field("time", TimeText(e.time));
    field("machine", e.machine);
    field("pre", e.prefix);
    field("user", e.user);
    field("details", e.details);
    field("values", e.ticketValues);
    field("prevhash", e.prevHash);
    return text;
}

QString HistoryHash(const HistoryEntry& entry)
{
    // Gives 64 lower-case hex characters; VerifyHistory compares them with the stored HASH
    // trimmed.
    return QString::fromLatin1(
        QCryptographicHash::hash(HistoryCanonicalText(entry), QCryptographicHash::Sha256).toHex());
}

QString HistoryValuesText(const std::optional<SqlRow>& row)
{
    // No row (a deleted ticket) gives an empty text.
    if (!row)
        return {};
    QString text;
    for (const QString& column : HistoryTicketColumns()) {
        // Columns are read by name, so the row may carry more than these: all columns in record(),
        // MERLEGID first in VerifyHistory.
        QString value = VariantToText(row->value(column));
        // Trimming these four means trailing spaces in them never change the kept text or the
        // digest VerifyHistory compares.
        if (column == QLatin1String("PRE") || column == QLatin1String("FLAG") || column == QLatin1String("FRSZ") ||
            column == QLatin1String("SZALLIDC"))
            value = value.trimmed();
        text += column + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return text;
}

// --- the transaction ----------------------------------------------------------------------

TicketHistoryTransaction::TicketHistoryTransaction(const TicketEnv& env)
    : m_conn(env.db ? *env.db : throw fb::FbError(QStringLiteral("no weighing database"))),
      m_station(CurrentHistoryStation(env)),
      m_tr(std::make_unique<fb::Transaction>(m_conn.db()))
{
    // The head is locked before anything else: a station that comes second waits here.
    const std::optional<SqlRow> head =
        firstRow({QStringLiteral("UPDATE THISTORYHEAD SET HISTID = HISTID WHERE ID = 1 RETURNING HISTID, HASH"), {}});
    // Without the head row there is nothing to lock or chain onto, so the change is refused.
    if (!head)
        throw fb::FbError(QStringLiteral("the ticket history has no head row"));
    m_histid = head->value(0).toLongLong();
    // m_histid and m_hash are the last row written; record() appends after them and commit()
    // stores where it ended.
    m_hash = head->value(1).toString().trimmed();
    // A head HISTID of 0 means no rows yet. The Start row becomes row 1, with lastid the highest
    // MERLEGID at that moment, so VerifyHistory accepts older tickets without history. It is
    // written in the same transaction as the caller's change.
    if (m_histid == 0) {
        // The chain begins: its first row says which tickets were there before it.
        const qint64 lastid =
            firstRow({QStringLiteral("SELECT COALESCE(MAX(MERLEGID), 0) FROM TMERLEG"), {}})->value(0).toLongLong();
        record(HistoryEvent::Start, 0, {QStringLiteral("lastid=%1").arg(lastid)});
    }
}

TicketHistoryTransaction::~TicketHistoryTransaction()
{
    // Undoes whatever was not committed. Errors are caught because a destructor that threw while
    // WithHistory unwinds from a database error would end the program.
    try {
        m_tr->rollback();
    } catch (const fb::FbError&) {
    }
}

std::optional<SqlRow> TicketHistoryTransaction::run(const SqlCommand& command, qint64* affected)
{
    // Each call prepares its own statement on this transaction, so reads see the transaction's own
    // uncommitted changes.
    fb::Statement st(*m_tr);
    m_conn.logStatement(command.sql);
    st.prepare(command.sql);
    if (!command.params.isEmpty() || st.paramCount() > 0)
        st.bindAll(command.params);
    st.execute();
    if (affected)
        *affected = st.affectedRows();
    // hasRow() is the row that a RETURNING change gives at once. Otherwise a statement with
    // columns is a query, and its first row is fetched; a change without RETURNING gives nothing.
    if (st.hasRow() || (st.columnCount() > 0 && st.next()))
        return SqlRow(st);
    return std::nullopt;
}

std::optional<SqlRow> TicketHistoryTransaction::firstRow(const SqlCommand& command)
{
    return run(command, nullptr);
}

qint64 TicketHistoryTransaction::execute(const SqlCommand& command)
{
    qint64 affected = -1;
    run(command, &affected);
    return affected;
}

std::optional<SqlRow> TicketHistoryTransaction::ticketRow(int merlegid)
{
    // Fetches every column, so record() can compare all of them for an edit, not only the kept
    // ones.
    return firstRow({QStringLiteral("SELECT * FROM TMERLEG WHERE MERLEGID = ?"), {merlegid}});
}

void TicketHistoryTransaction::record(HistoryEvent event, int merlegid, const QStringList& details,
                                      const std::optional<SqlRow>& before)
{
    HistoryEntry e;
    // merlegid 0 (the Start row) has no ticket row, no values and no TICKETPREV.
    const std::optional<SqlRow> now = merlegid > 0 ? ticketRow(merlegid) : std::nullopt;
    QStringList lines = details;
    // Runs only when both rows exist. Columns come from the row as it is now, so a column present
    // only in before is not listed.
    if (before && now) {
        for (int i = 0; i < now->count(); ++i) {
            const QString column = now->name(i);
            const QString old = VariantToText(before->value(column));
            const QString cur = VariantToText(now->value(i));
            if (old != cur)
                lines << column + QStringLiteral(": ") + old + QStringLiteral(" -> ") + cur;
        }
    }
    if (merlegid > 0) {
        // Read inside this transaction, so a second record() for the same ticket before commit
        // links to the first.
        const std::optional<SqlRow> prev = firstRow(
            {QStringLiteral("SELECT MAX(HISTID) FROM THISTORY WHERE MERLEGID = ?"), {merlegid}});
        e.ticketPrev = prev ? prev->value(0).toLongLong() : 0;
    }
    // The head stays locked until commit, so no other station can write this number meanwhile.
    e.histid = m_histid + 1;
    e.merlegid = merlegid;
    e.event = HistoryEventName(event);
    e.time = WholeSeconds(LocalNow());
    // Cut and converted as the database will store them, so re-hashing the row read back gives the
    // same HASH.
    e.machine = AsStored(m_station.machine, 64);
    e.prefix = AsStored(m_station.prefix.trimmed(), 3);
    e.user = AsStored(m_station.user, 40);
    e.details = AsStored(lines.join(QLatin1Char('\n')));
    e.ticketValues = HistoryValuesText(now);
    // Taking the previous row's hash into this row is what links it into the chain.
    e.prevHash = m_hash;
    e.hash = HistoryHash(e);
    execute({QStringLiteral("INSERT INTO THISTORY (HISTID, MERLEGID, TICKETPREV, EVENTKIND, EVENTTIME, MACHINE, "
                            "PRE, USERNAME, DETAILS, TICKETVALUES, PREVHASH, HASH) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {e.histid, e.merlegid, e.ticketPrev, e.event, e.time, e.machine, e.prefix, e.user, e.details,
              e.ticketValues, e.prevHash, e.hash}});
    m_histid = e.histid;
    m_hash = e.hash;
    // commit() writes the head only when at least one row was appended.
    m_headChanged = true;
}

void TicketHistoryTransaction::commit()
{
    // The head is updated in the same transaction as the rows, so both are kept or lost together.
    if (m_headChanged)
        execute({QStringLiteral("UPDATE THISTORYHEAD SET HISTID = ?, HASH = ? WHERE ID = 1"), {m_histid, m_hash}});
    m_tr->commit();
}

void WithHistory(const TicketEnv& env, const std::function<void(TicketHistoryTransaction&)>& change,
                 int* retries)
{
    // retries is set before each try, so after success on the third try it reads 2. A try that
    // ends with another error, or the last of kHistoryTries, passes the exception on.
    for (int tries = 0;; ++tries) {
        if (retries)
            *retries = tries;
        try {
            // Each try builds a new transaction: a failed one is rolled back by its destructor and
            // change runs again from the start, so change must keep no effect outside the
            // transaction between tries.
            TicketHistoryTransaction h(env);
            change(h);
            h.commit();
            return;
        } catch (const fb::FbError& e) {
            if (!IsNumberTaken(e) || tries + 1 >= kHistoryTries)
                throw;
        }
        // The wait grows with the tries: at most 2 ms after the first refusal, then 4, 8, 16 and
        // 32, and 64 from the sixth on. The sleep is 1 up to that many ms, which spreads apart
        // stations that collided.
        const int most = qMin(64, 2 << qMin(tries, 5));
        QThread::msleep(1 + QRandomGenerator::global()->bounded(most));
    }
}

void RecordTicketEvent(const TicketEnv& env, HistoryEvent event, int merlegid, const QStringList& details)
{
    // Writes one history row in a transaction of its own, not tied to any ticket change made in
    // another transaction.
    WithHistory(env, [&](TicketHistoryTransaction& h) { h.record(event, merlegid, details); });
}

QList<HistoryEntry> TicketHistory(SqlConnection& db, int merlegid)
{
    QList<HistoryEntry> entries;
    // Takes only the ticket's own rows, in HISTID order, which is the order they were appended.
    ForEachRow(db, {kSelectEntry + QStringLiteral(" WHERE MERLEGID = ? ORDER BY HISTID"), {merlegid}},
               [&](const fb::Statement& row) { entries << EntryOf(row); });
    return entries;
}

// --- verification -----------------------------------------------------------------------------

HistoryCheck VerifyHistory(SqlConnection& db)
{
    // The rows are read once, in chain order; of each ticket only its last row's number,
    // event and a digest of its values are kept, so a long history needs little memory.
    struct Last
    {
        qint64 histid = 0;
        bool deleted = false;
        QByteArray values; // SHA-256 of the values text
    };
    auto digest = [](const QString& text) {
        return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    };
    HistoryCheck check;
    QHash<int, Last> last;
    qint64 lastBefore = 0; // tickets up to this MERLEGID were made before the chain began
    // HISTIDs must start at 1 and rise by one; the first row must have an empty PREVHASH to pass.
    qint64 expected = 1;
    QString prevHash;
    // After the first gap or broken link the sequence checks stop, so one cut gives one problem,
    // while each row's own hash is still checked.
    bool chainBroken = false;
    ForEachRow(db, {kSelectEntry + QStringLiteral(" ORDER BY HISTID"), {}}, [&](const fb::Statement& row) {
        const HistoryEntry e = EntryOf(row);
        ++check.rows;
        const QString who =
            QStringLiteral("history row %1 (ticket %2, %3)").arg(e.histid).arg(e.merlegid).arg(e.event);
        if (!chainBroken && e.histid != expected) {
            check.problems << QStringLiteral("%1: rows %2 to %3 are missing").arg(who).arg(expected).arg(e.histid - 1);
            chainBroken = true;
        } else if (!chainBroken && e.prevHash.trimmed() != prevHash) {
            check.problems << QStringLiteral("%1: does not follow the row before it (previous hash differs)").arg(who);
            chainBroken = true;
        }
        if (HistoryHash(e) != e.hash.trimmed())
            check.problems << QStringLiteral("%1: its content was changed (hash differs)").arg(who);
        if (e.merlegid > 0) {
            // The ticket's previous row as seen so far; a ticket's first row must have TICKETPREV
            // 0.
            const qint64 linked = last.contains(e.merlegid) ? last.value(e.merlegid).histid : 0;
            if (e.ticketPrev != linked)
                check.problems << QStringLiteral("ticket %1: history row %2 follows row %3 of the ticket, "
                                                 "which is missing")
                                      .arg(e.merlegid)
                                      .arg(e.histid)
                                      .arg(e.ticketPrev);
            // Only each ticket's last row is kept: its number, whether it deleted the ticket, and
            // a digest of its values.
            last.insert(e.merlegid, {e.histid, e.event == HistoryEventName(HistoryEvent::Delete),
                                     digest(e.ticketValues)});
        } else if (e.event == HistoryEventName(HistoryEvent::Start)) {
            // The Start row's lastid marks the tickets made before the chain.
            lastBefore = ValuesMap(e.details).value(QStringLiteral("lastid")).toLongLong();
        }
        // These advance even after a break, so the head check below compares with the last row
        // actually read.
        expected = e.histid + 1;
        prevHash = e.hash.trimmed();
    });
    const std::optional<SqlRow> head =
        FirstRow(db, {QStringLiteral("SELECT HISTID, HASH FROM THISTORYHEAD WHERE ID = 1"), {}});
    if (!head)
        check.problems << QStringLiteral("the history head row is missing");
    else if (head->value(0).toLongLong() != expected - 1 || head->value(1).toString().trimmed() != prevHash)
        check.problems << QStringLiteral("the history ends at row %1, its head says row %2: rows at the end "
                                         "were deleted or added")
                              .arg(expected - 1)
                              .arg(head->value(0).toLongLong());

    // Every ticket against its last row.
    QSet<int> seen;
    QStringList ticketProblems;
    QList<std::pair<int, QString>> changed; // ticket, its values now
    // Selects exactly the kept columns, so an unchanged ticket gives the same text as when its row
    // was recorded.
    ForEachRow(db, {QStringLiteral("SELECT MERLEGID, ") + HistoryTicketColumns().join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM TMERLEG ORDER BY MERLEGID"),
                    {}},
               [&](const fb::Statement& st) {
                   const SqlRow row(st);
                   const int id = row.value(0).toInt();
                   ++check.tickets;
                   seen.insert(id);
                   const auto it = last.constFind(id);
                   if (it == last.constEnd()) {
                       // Tickets up to lastid predate the chain and need no history.
                       if (id > lastBefore)
                           ticketProblems << QStringLiteral("ticket %1: has no history").arg(id);
                   } else if (it->deleted) {
                       ticketProblems << QStringLiteral("ticket %1: deleted at history row %2 but it is there")
                                             .arg(id)
                                             .arg(it->histid);
                   } else {
                       const QString now = HistoryValuesText(row);
                       // Only digests are compared here; the full kept text is read back below,
                       // just for tickets that differ.
                       if (digest(now) != it->values)
                           changed << std::pair{id, now};
                   }
               });
    for (const auto& [id, nowText] : changed) {
        const qint64 histid = last.value(id).histid;
        // The last row's TICKETVALUES is read again by HISTID and compared column by column,
        // giving lines such as "NETTO 12000 -> 11800".
        const QHash<QString, QString> kept = ValuesMap(
            SingleValue(db, {QStringLiteral("SELECT TICKETVALUES FROM THISTORY WHERE HISTID = ?"), {histid}}).toString());
        const QHash<QString, QString> now = ValuesMap(nowText);
        QStringList diffs;
        for (const QString& column : HistoryTicketColumns())
            if (kept.value(column) != now.value(column))
                diffs << QStringLiteral("%1 %2 -> %3").arg(column, kept.value(column), now.value(column));
        ticketProblems << QStringLiteral("ticket %1: changed since history row %2: %3")
                              .arg(id)
                              .arg(histid)
                              .arg(diffs.join(QStringLiteral(", ")));
    }
    // Sorted so missing tickets are reported in MERLEGID order.
    QList<int> ids = last.keys();
    std::sort(ids.begin(), ids.end());
    for (const int id : ids)
        if (!seen.contains(id) && !last.value(id).deleted)
            ticketProblems << QStringLiteral("ticket %1: the ticket row is missing (last history row %2)")
                                  .arg(id)
                                  .arg(last.value(id).histid);
    // Every ticket problem starts with "ticket N:", and mid(7) skips "ticket ", so "ticket 12: has
    // no history" sorts as 12. stable_sort keeps one ticket's problems in the order they were
    // found.
    std::stable_sort(ticketProblems.begin(), ticketProblems.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char(':'), 0, 0).mid(7).toInt() < b.section(QLatin1Char(':'), 0, 0).mid(7).toInt();
    });
    // The ticket problems come after the chain problems.
    check.problems << ticketProblems;
    return check;
}

} // namespace zorb
