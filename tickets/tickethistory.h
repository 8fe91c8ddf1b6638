#pragma once

// The history of the tickets: one THISTORY row per event of a ticket (created, weighed,
// edited, gross and tare swapped, closed, voided, restored, deleted, given a delivery note
// number, made by automatic weighing), with the time, the station (machine name and prefix),
// the user, what the event did and the ticket's legally relevant values after it.
//
// The rows form one hash chain per weighing database: each row's HASH is the SHA-256 of its
// canonical text, which holds the HASH of the row before it. A change of a ticket and its
// history row are written in one transaction: it locks the chain's one-row head
// (THISTORYHEAD) first, so stations writing at the same moment append one after the other;
// the station that waited gets a conflict, and the whole change runs again.
//
//   int serial = 0;
//   WithHistory(env, [&](TicketHistoryTransaction& h) {
//       serial = h.firstRow(close)->value(0).toInt();
//       h.record(HistoryEvent::Close, merlegid, {QStringLiteral("number=2026/17")});
//   });
//
// VerifyHistory walks the chain and compares every ticket with its last history row, so a
// ticket or history row changed, deleted or added behind the program's back shows.
//
// No windows.

#include "core/sqlkit.h"
#include "tickets/ticketenv.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zorb {

enum class HistoryEvent {
    Start,        // the first row of the chain: the tickets made before the history
    Create,       // a new ticket (from the editor or as a copy)
    Gross,        // a measured gross weight
    Tare,         // a measured tare weight
    Edit,         // saved from the editor: the changed columns, old -> new
    Swap,         // gross and tare swapped
    Close,        // closed with its number
    Void,
    Restore,
    Delete,       // an open ticket deleted
    DeliveryNote, // given a delivery note number
    Automatic,    // a ticket made or weighed by automatic weighing
};

// The stored name of an event ("create", "gross" ...) and back (nothing for an unknown one).
QString HistoryEventName(HistoryEvent event);
std::optional<HistoryEvent> HistoryEventFromName(const QString& name);

// The columns of a ticket kept with every history row: the values a customer or an
// inspector relies on.
const QStringList& HistoryTicketColumns();

// Who writes the history: the machine's name, the station prefix and the logged-in user.
struct HistoryStation
{
    QString machine;
    QString prefix;
    QString user;
};
// The machine's host name, env.stationPrefix (else the running data module's) and the user
// logged in to this run; without a login (a site that needs none) the system's user.
HistoryStation CurrentHistoryStation(const TicketEnv& env);
// The name of the operating system's user running the program (USERNAME, USER, LOGNAME, or
// the home folder's name).
QString SystemUserName();

// One row of the history.
struct HistoryEntry
{
    qint64 histid = 0;
    int merlegid = 0;
    qint64 ticketPrev = 0; // HISTID of the ticket's row before this one, 0 for its first
    QString event;         // HistoryEventName
    QDateTime time;
    QString machine;
    QString prefix;
    QString user;
    QString details;      // lines "name=value"; an edit's lines "COLUMN: old -> new"
    QString ticketValues; // lines "COLUMN=value" of HistoryTicketColumns, empty once deleted
    QString prevHash;
    QString hash;
};

// The canonical text the hash is taken of: every field with its length, in a fixed order.
QByteArray HistoryCanonicalText(const HistoryEntry& entry);
// SHA-256 of the canonical text, lower-case hex.
QString HistoryHash(const HistoryEntry& entry);

// The ticket's kept values as the history stores them ("COLUMN=value" lines); empty for no row.
QString HistoryValuesText(const std::optional<SqlRow>& ticketRow);

// A change of tickets with its history rows in one transaction of its own on the weighing
// database. Constructing it starts the transaction and locks the head of the chain; nothing
// is kept unless commit() is called.
class TicketHistoryTransaction
{
public:
    explicit TicketHistoryTransaction(const TicketEnv& env);
    ~TicketHistoryTransaction(); // rolls back when not committed
    TicketHistoryTransaction(const TicketHistoryTransaction&) = delete;
    TicketHistoryTransaction& operator=(const TicketHistoryTransaction&) = delete;

    // Runs a statement in the transaction: the RETURNING row or the first row of a query.
    std::optional<SqlRow> firstRow(const SqlCommand& command);
    // Runs a change; the rows it changed.
    qint64 execute(const SqlCommand& command);
    // Every column of the ticket as it is now in this transaction; nothing when it is gone.
    std::optional<SqlRow> ticketRow(int merlegid);

    // Appends the history row of an event of the ticket, with its values as they are now.
    // For an edit, before is the ticket's row before the change: every column that differs
    // is added to the details as "COLUMN: old -> new".
    void record(HistoryEvent event, int merlegid, const QStringList& details = {},
                const std::optional<SqlRow>& before = std::nullopt);

    // Writes the new head and commits.
    void commit();

private:
    std::optional<SqlRow> run(const SqlCommand& command, qint64* affected);

    SqlConnection& m_conn;
    HistoryStation m_station;
    std::unique_ptr<fb::Transaction> m_tr;
    qint64 m_histid = 0;
    QString m_hash;
    bool m_headChanged = false;
};

// How many times a change that met another station's change is tried again.
constexpr int kHistoryTries = 200;

// Runs change in a new TicketHistoryTransaction and commits it. When the database refuses it
// for another station's change at the same moment (the chain's head or a number taken), it
// is rolled back and run again after a short random wait, up to kHistoryTries times.
// retries, when given, counts the refusals.
void WithHistory(const TicketEnv& env, const std::function<void(TicketHistoryTransaction&)>& change,
                 int* retries = nullptr);

// Records one event of a ticket on its own (a change made elsewhere in the same call chain
// that has no transaction of its own to share): its own transaction, retried like WithHistory.
void RecordTicketEvent(const TicketEnv& env, HistoryEvent event, int merlegid, const QStringList& details = {});

// The history rows of a ticket, oldest first.
QList<HistoryEntry> TicketHistory(SqlConnection& db, int merlegid);

// What VerifyHistory found.
struct HistoryCheck
{
    qint64 rows = 0;        // history rows walked
    int tickets = 0;        // tickets compared
    QStringList problems;   // in the order found; the first broken link comes first
    bool ok() const { return problems.isEmpty(); }
};

// Walks the chain from its first row: consecutive HISTIDs, every PREVHASH the hash of the row
// before, every HASH the hash of its own content, each ticket's rows linked by TICKETPREV and
// the head at the last row. Then every ticket against its last history row: its kept values
// as they are now, a ticket without history (other than those made before the chain began),
// a ticket gone without a delete row. Each problem names the ticket (MERLEGID) and what differs.
HistoryCheck VerifyHistory(SqlConnection& db);

} // namespace zorb
