/*
 * Watches database connections for loss and brings them back. Each watched connection's loss
 * handler calls noteLoss, which takes the watch offline once per outage, logs the loss and queues
 * lost(). While offline, the single-shot timer runs attempt, which knocks over TCP at each
 * distinct server of the lost or open connections. Only when every knock answers does attachAll
 * ping or reattach each connection; any failure reschedules the attempt after the retry interval.
 * On success attachAll logs the return, emits a still-due lost(), then restored().
 */
#include "core/connectionwatch.h"

#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "platform/fbnames.h"

#include <QTcpSocket>

#include <algorithm>

namespace zorb {

namespace {

// How long a knock at a server may take, and how long an attach to a server that answered
// may wait for its connection.
constexpr int kKnockMs = 3000;
constexpr int kAttachTimeoutSeconds = 5;

QString TimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

bool ServerOfDatabaseName(const QString& name, QString* host, quint16* port)
{
    if (fb::IsLocalDatabaseName(name))
        return false;
    // A colon position of 0 or less rejects both a name with no colon and one that starts with a
    // colon, which has no host.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString server = name.left(colon);
    if (server.contains(QLatin1Char('[')))
        return false; // an address in brackets: left to the client
    QString h = server;
    // The default port: "srv/3051:/data/x.fdb" gives host "srv" and port 3051, while
    // "srv:/data/x.fdb" gives port 3050.
    quint16 p = 3050;
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        h = server.left(slash);
        bool ok = false;
        const uint n = server.mid(slash + 1).toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            return false; // a service name: left to the client
        p = quint16(n);
    }
    if (h.isEmpty())
        return false;
    if (host)
        *host = h;
    if (port)
        *port = p;
    return true;
}

ConnectionWatch::ConnectionWatch(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { attempt(); });
}

ConnectionWatch::~ConnectionWatch()
{
    endKnocks();
    for (const Watched& w : m_watched)
        w.conn->db().setLossHandler({});
}

void ConnectionWatch::watch(SqlConnection& conn, const QString& label)
{
    // Unwatching first keeps a single entry per connection, so watching it again only changes the
    // label.
    unwatch(conn);
    m_watched.push_back({&conn, label});
    SqlConnection* c = &conn;
    // The handler looks the connection up instead of capturing its entry, because entries move
    // when the vector changes.
    conn.db().setLossHandler([this, c](const fb::FbError& e) {
        for (const Watched& w : m_watched) {
            if (w.conn == c) {
                noteLoss(w, e.text());
                return;
            }
        }
    });
}

void ConnectionWatch::unwatch(SqlConnection& conn)
{
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [&conn](const Watched& w) { return w.conn == &conn; });
    if (it == m_watched.end())
        return;
    conn.db().setLossHandler({});
    m_watched.erase(it);
}

void ConnectionWatch::setRetryInterval(int ms)
{
    m_retryMs = std::clamp(ms, 100, 300000);
}

bool ConnectionWatch::isUnavailable(const std::exception& e)
{
    const auto* db = dynamic_cast<const fb::FbError*>(&e);
    if (!db)
        return false;
    // Any database error counts while offline, so every failure during an outage is treated as the
    // database being unavailable.
    return fb::IsConnectionLoss(*db) || !m_online;
}

void ConnectionWatch::noteLoss(const Watched& w, const QString& error)
{
    if (!m_online)
        return; // one outage, one line: the others go with it
    m_online = false;
    m_lostAt = QDateTime::currentDateTime();
    m_lostError = error;
    m_lostLabel = w.label;
    LogErrorNote(QStringLiteral("database connection lost at %1: %2 %3: %4")
                     .arg(TimeText(m_lostAt), w.label, w.conn->db().name(), error));
    // Told from the event loop: the failing call is still on its way to its caller.
    m_lostSignalDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // attachAll may already have emitted lost() before this queued call runs; the flag
            // stops a second emit.
            if (!m_lostSignalDue)
                return;
            m_lostSignalDue = false;
            emit lost(m_lostAt);
        },
        Qt::QueuedConnection);
    scheduleAttempt(0);
}

bool ConnectionWatch::reconnectNow()
{
    if (m_online)
        return true;
    endKnocks();
    m_timer.stop();
    return attachAll();
}

void ConnectionWatch::scheduleAttempt(int ms)
{
    m_timer.start(ms);
}

void ConnectionWatch::attempt()
{
    if (m_online || !m_knocks.empty())
        return;
    // The servers of the connections to bring back, each knocked at once.
    QList<QPair<QString, quint16>> servers;
    for (const Watched& w : m_watched) {
        fb::Database& db = w.conn->db();
        if (!db.isLost() && !db.isOpen())
            continue;
        QString host;
        quint16 port = 0;
        // Each host and port pair is knocked once, even when several connections share it. A name
        // without a readable server is not knocked and is left to attachAll.
        if (ServerOfDatabaseName(db.name(), &host, &port) && !servers.contains(qMakePair(host, port)))
            servers << qMakePair(host, port);
    }
    if (servers.isEmpty()) {
        attachAll();
        return;
    }
    // Starts hopeful: a single unanswered knock clears it.
    m_knocksAnswered = true;
    m_knocksOpen = int(servers.size());
    for (const auto& [host, port] : servers) {
        auto* socket = new QTcpSocket(this);
        m_knocks.push_back(socket);
        connect(socket, &QTcpSocket::connected, this, [this, socket] { knocked(socket, true); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { knocked(socket, false); });
        socket->connectToHost(host, port);
    }
    // A server that does not answer at all (a cut cable) is not waited for longer.
    QTimer::singleShot(kKnockMs, this, [this, knocks = m_knocks] {
        if (m_knocks != knocks)
            return;
        for (QTcpSocket* s : knocks)
            knocked(s, false);
    });
}

void ConnectionWatch::knocked(QTcpSocket* socket, bool answered)
{
    // Ignores sockets of an ended round, and sockets that already reported (the timeout loop
    // reports every socket, even those already answered).
    if (std::find(m_knocks.begin(), m_knocks.end(), socket) == m_knocks.end() || !socket->property("done").isNull())
        return;
    socket->setProperty("done", true);
    if (!answered)
        m_knocksAnswered = false;
    // Waits until every knock of the round has reported; with two servers, the second report
    // decides.
    if (--m_knocksOpen > 0)
        return;
    const bool all = m_knocksAnswered;
    endKnocks();
    if (all)
        attachAll();
    else
        scheduleAttempt(m_retryMs);
}

void ConnectionWatch::endKnocks()
{
    // The round is cleared before its sockets are touched, so any late call of knocked finds them
    // outside the round.
    const std::vector<QTcpSocket*> knocks = std::move(m_knocks);
    m_knocks.clear();
    m_knocksOpen = 0;
    for (QTcpSocket* s : knocks) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

bool ConnectionWatch::attachAll()
{
    if (m_online)
        return true;
    for (const Watched& w : m_watched) {
        fb::Database& db = w.conn->db();
        try {
            // The lost state is checked again after the ping, so a connection the ping finds lost
            // is reattached in the same pass.
            if (!db.isLost() && db.isOpen())
                db.ping(); // one that has not failed yet may be gone all the same
            if (db.isLost())
                db.reattach(kAttachTimeoutSeconds);
        } catch (const fb::FbError&) {
            // One failure ends the pass; connections attached so far stay attached, and the whole
            // list is checked again on the next attempt.
            scheduleAttempt(m_retryMs);
            return false;
        }
    }
    m_online = true;
    m_timer.stop();
    LogErrorNote(QStringLiteral("database connection back at %1 (lost at %2: %3)")
                     .arg(TimeText(QDateTime::currentDateTime()), TimeText(m_lostAt), m_lostLabel));
    // A reconnect that comes before the queued lost() has run emits it here, so lost() comes
    // before restored().
    if (m_lostSignalDue) {
        m_lostSignalDue = false;
        emit lost(m_lostAt);
    }
    m_lostAt = QDateTime();
    m_lostError.clear();
    m_lostLabel.clear();
    emit restored();
    return true;
}

} // namespace zorb
