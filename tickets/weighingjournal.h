#pragma once

// The station's weighing journal: a measured weight whose ticket could not be stored (the
// weighing database was away) is written here, and stored from here as soon as the database
// answers again, exactly once, also across a restart of the program.
//
// The journal is a text file beside the station's data (zorb-journal.txt in the data
// folder), code page 1250, one line a weighing: its id, when and where it was recorded, the
// database it belongs to, which weights were measured, and the ticket as it was to be saved.
// Every change writes the whole file under a temporary name, syncs it and puts it in place
// with one rename, so that a power cut leaves the old journal or the new one. An entry leaves
// the journal once its ticket is committed; the ticket's transaction notes the entry's id in
// TJOURNAL, and storing an entry whose id is there already only clears it from the journal
// (the program stopped between the commit and the journal's rewrite).
//
//   TWeighingJournal journal(JoinPath(dataDir, TWeighingJournal::FileName()), env);
//   JournalEntry e = journal.MakeEntry(ticket, JournalSource::Editor, true, false);
//   if (!journal.Add(e, &error)) ... // the weight is in no durable place: tell the operator
//   journal.replay();                 // at start-up and whenever the database is back
//
// Storing a new ticket inserts it whole; a weighing onto an existing open ticket stores only
// the measured weights (with their times) and the net and drying results that follow, so a
// change made meanwhile at another station stays; an existing ticket that is no longer open
// gets a new open ticket with the measurement instead of a changed number. The history row
// of the stored ticket says it was recorded during an outage (JournalNotes).
//
// No windows.

#include "tickets/ticketedit.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace zorb {

namespace fb {
class FbError;
}

enum class JournalSource { Editor, Automatic };

struct JournalEntry
{
    QString id;         // unique: never reused
    QDateTime recorded; // when it was journalled (whole seconds)
    JournalSource source = JournalSource::Editor;
    QString database;   // the weighing database it belongs to (its connection name)
    QString machine;    // the station
    QString user;       // the user at the scale
    bool gross = false; // the gross weight was measured
    bool tare = false;  // the tare weight was measured
    Tmerlegjegy ticket; // as it was to be saved; MERLEGID 0 for a new ticket

    JournalMark mark() const { return {id, recorded, machine, user}; }
};

// One line of the journal (without its line end) and back; nothing for a line that is no
// entry. Text values are escaped (\\, \t, \r, \n), so a line never breaks.
QString JournalLine(const JournalEntry& entry);
std::optional<JournalEntry> JournalEntryFromLine(const QString& line);

// What storing an entry gave.
struct JournalStoreResult
{
    int merlegid = 0;     // the ticket the entry became
    bool already = false; // it was stored before (TJOURNAL had its id)
};

// Stores one entry in one transaction with its history row and its TJOURNAL row (see above).
// Throws what the database throws.
JournalStoreResult StoreJournalEntry(const TicketEnv& env, const JournalEntry& entry);

// True for a failure that says the connection to the database is gone (network errors, a
// lost or shut-down connection): storing the next entry would fail the same way.
bool JournalConnectionLost(const fb::FbError& error);

class TWeighingJournal : public QObject
{
    Q_OBJECT

public:
    // path: the journal file (read now; a missing file is an empty journal). env.db is the
    // weighing database the entries are stored in.
    TWeighingJournal(const QString& path, const TicketEnv& env, QObject* parent = nullptr);
    ~TWeighingJournal() override;

    static QString FileName() { return QStringLiteral("zorb-journal.txt"); }
    QString path() const { return m_path; }
    // The environment of the stores (a reopened weighing database may come with a new one).
    void setEnv(const TicketEnv& env) { m_env = env; }

    // A new entry for the ticket: a new id, now, this station and user, env's database.
    JournalEntry MakeEntry(const Tmerlegjegy& ticket, JournalSource source, bool gross, bool tare) const;
    // Writes the entry (an entry with the same id is replaced) and syncs it to the disk.
    // False (error says why) when the journal cannot be written: then the weighing is in no
    // durable place. A pending entry makes the retry timer run.
    bool Add(const JournalEntry& entry, QString* error = nullptr);
    // Takes an entry out without storing it (its writer stored it itself, or the operator
    // gave it up). False when the journal cannot be written.
    bool Remove(const QString& id, QString* error = nullptr);

    QList<JournalEntry> pending() const { return m_entries; }
    int pendingCount() const { return int(m_entries.size()); }
    bool isPending(const QString& id) const;
    std::optional<JournalEntry> entry(const QString& id) const;

    struct ReplayResult
    {
        int stored = 0;        // stored now
        int already = 0;       // found stored before, cleared from the journal
        int failed = 0;        // tried and not stored
        int otherDatabase = 0; // belong to another weighing database: left alone
        QString error;         // the first failure
    };
    // Stores every pending entry of the current weighing database, oldest first; a failure
    // that says the connection is gone ends the round. While entries stay pending the retry
    // timer runs again, its wait doubling from the first retry delay up to the longest.
    ReplayResult Replay();

    // The retry timer's first and longest wait (ms).
    void setRetryDelays(int firstMs, int longestMs);
    bool retryScheduled() const { return m_retry.isActive(); }
    int retryDelayMs() const { return m_retryMs; }

public slots:
    // Replay() for a signal: the start-up, the retry timer, and the database coming back.
    void replay();

signals:
    // An entry was stored (now or before) as ticket merlegid and left the journal.
    void entryStored(const QString& id, int merlegid);
    // The number of pending entries changed.
    void pendingChanged(int count);

private:
    bool write(const QList<JournalEntry>& entries, QString* error);
    void scheduleRetry();

    QString m_path;
    TicketEnv m_env;
    QList<JournalEntry> m_entries;
    QStringList m_foreign; // lines that are no entry, kept as they were
    QTimer m_retry;
    int m_firstRetryMs = 5000;
    int m_longestRetryMs = 60000;
    int m_retryMs = 5000;
    bool m_replaying = false;
    QString m_lastError;
};

} // namespace zorb
