#pragma once

// The watch over the program's database connections, for a database server that goes away
// (stopped, restarted, the network cut) while the program runs. No window: windows show
// what it says (ui/connectionnotice.h).
//
// Normal work costs nothing: only when a call of a watched connection fails does the
// database layer look at the error (fb::IsConnectionLoss: the network failed, the server or
// the database was shut down). Then the connection is lost: its further calls fail at
// once (fb::ConnectionLostError), the error log gets a line, the watch goes offline and
// says so (lost()). While offline, and only then, it tries again every retry interval: a
// server database is first knocked at without waiting (a TCP connection to its port, from
// the event loop), so that the program does not hang while the server is away; once the
// server answers, every lost connection attaches again, every other watched one is pinged
// (and attached again when that fails), and the watch is online again: the error log gets
// the second line and restored() is emitted.
//
// Nothing is re-run. A statement that failed with the connection stays failed (its
// transaction is gone; a commit that failed may or may not have reached the server), its
// caller got the error; after restored() every statement is prepared anew on the new
// attachment when it is next used, and the owners of lists read them again.
//
//   ConnectionWatch& watch = dm.connectionWatch();
//   connect(&watch, &ConnectionWatch::lost, banner, &Banner::show);
//   connect(&watch, &ConnectionWatch::restored, page, [page] { page->Requery(); });

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <vector>

class QTcpSocket;

namespace zorb {

class SqlConnection;

class ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionWatch(QObject* parent = nullptr);
    // Takes its loss handlers off the connections.
    ~ConnectionWatch() override;

    // Watches conn (which must outlive the watch or be unwatched); label names it in the
    // error log ("dbzorb", "dbmerleg").
    void watch(SqlConnection& conn, const QString& label);
    void unwatch(SqlConnection& conn);

    // Milliseconds between two attempts while offline (zorbp.ini prg/dbretry, in seconds;
    // default 5 s). Kept between 100 ms and 5 minutes.
    static constexpr int kDefaultRetryMs = 5000;
    void setRetryInterval(int ms);
    int retryInterval() const { return m_retryMs; }

    // False from the moment a loss is found until every watched connection is back.
    bool online() const { return m_online; }
    // When the loss was found, and the error that showed it (invalid/empty while online).
    QDateTime lostAt() const { return m_lostAt; }
    QString lostError() const { return m_lostError; }

    // Whether an exception says that the database cannot be reached: a connection loss
    // (then noted, as the failing call notes it), or any database error while offline.
    bool isUnavailable(const std::exception& e);

    // One attempt now, without knocking first (the timer makes them by itself while
    // offline). True when online afterwards.
    bool reconnectNow();

signals:
    // A watched connection was found lost at `at` (the time of the failing call). Emitted
    // once per outage, from the event loop right after the failing call (never inside it).
    void lost(const QDateTime& at);

    // THE signal for work that waited for the database: every watched connection is
    // attached again after an outage and the watch is online. Emitted once per outage,
    // from the event loop (the retry timer), never inside a database call and before any
    // other statement of the new attachments has run; nothing of the outage has been
    // re-run. Lists re-query here; a journal of work that could not be stored replays here.
    void restored();

private:
    struct Watched
    {
        SqlConnection* conn = nullptr;
        QString label;
    };
    void noteLoss(const Watched& w, const QString& error);
    void scheduleAttempt(int ms);
    void attempt();
    bool attachAll();
    void knocked(QTcpSocket* socket, bool answered);
    void endKnocks();

    std::vector<Watched> m_watched;
    QTimer m_timer;
    int m_retryMs = kDefaultRetryMs;
    bool m_online = true;
    bool m_lostSignalDue = false;
    QDateTime m_lostAt;
    QString m_lostError;
    QString m_lostLabel;
    // The knocks at the servers of the current attempt.
    std::vector<QTcpSocket*> m_knocks;
    int m_knocksOpen = 0;
    bool m_knocksAnswered = true;
};

// Host and port of a server database name ("host:path", "host/port:path"); false for a
// local file or a name whose server part cannot be read. Port 3050 when none is given.
bool ServerOfDatabaseName(const QString& name, QString* host, quint16* port);

} // namespace zorb
