/*
 * Serves the scale reading over TCP on the user-interface thread. TWeightServer keeps each
 * accepted socket in m_clients with the clockMs time of its last request. It hands the whole text
 * of each read event, decoded from code page 1250, to Answer, which dispatches to answerM (the
 * weight through the m_reading callback) or answerV (the drying items through m_drying). Start
 * calls Stop first, so a restart drops every connection. A socket is always taken out of m_clients
 * before it is aborted, so the disconnected handler deletes it at most once.
 */
#include "scale/weightserver.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "common/text.h"
#include "scale/tserial.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zorb {

namespace {

// A stale weight: the indicator has been silent this long.
constexpr qint64 kStaleMs = 3000;

// Milliseconds on a monotonic clock that starts at the first call; every server instance shares
// it, and only differences of its values are used.
qint64 clockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

struct Item
{
    QString name;
    QString value;
    bool hasValue = true; // written as name=value (an item without '=' goes back as it came)
};

// Case-insensitive lookup that returns the first match, so with duplicate names only the first
// item is read or overwritten; -1 when absent.
int findItem(const QList<Item>& items, const QString& name)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

WeightServerConfig ReadWeightServerConfig(const IniFile& ini, const QString& section)
{
    WeightServerConfig c;
    // Only "1" (surrounding spaces ignored) turns the server on; "yes" or "2" leave it off.
    c.on = ini.readString(section, QStringLiteral("on"), QStringLiteral("0")).trimmed() == QLatin1String("1");
    c.port = ini.readInteger(section, QStringLiteral("port"), 7807);
    c.elotag = ini.readString(section, QStringLiteral("elotag"));
    c.bind = ini.readString(section, QStringLiteral("bind")).trimmed();
    // The lower bounds keep a zero or negative entry usable: maxrequest=0 becomes 16 bytes, and
    // idle=0 becomes 1 s, that is 1000 ms.
    c.maxClients = qMax(1, ini.readInteger(section, QStringLiteral("maxclients"), 64));
    c.maxRequestBytes = qMax(16, ini.readInteger(section, QStringLiteral("maxrequest"), 64 * 1024));
    c.idleMs = qMax(1, ini.readInteger(section, QStringLiteral("idle"), 60)) * 1000;
    return c;
}

TWeightServer::TWeightServer(QObject* parent) : QObject(parent)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &TWeightServer::onNewConnection);
    m_idleTimer = new QTimer(this);
    connect(m_idleTimer, &QTimer::timeout, this, &TWeightServer::onIdleCheck);
}

TWeightServer::~TWeightServer()
{
    Stop();
}

void TWeightServer::readFrom(const Tserial& link)
{
    m_reading = [&link] {
        ServedWeight r;
        r.valid = link.valid();
        r.stable = link.stable();
        r.weight = link.weight();
        r.msSinceFrame = link.msecsSinceLastFrame();
        return r;
    };
}

bool TWeightServer::Start(const WeightServerConfig& config)
{
    Stop();
    m_config = config;
    QHostAddress address = QHostAddress::Any;
    // An empty bind listens on every interface; any text QHostAddress cannot parse fails Start
    // before anything listens.
    if (!config.bind.isEmpty() && !address.setAddress(config.bind)) {
        m_error = QStringLiteral("Not an address: ") + config.bind;
        return false;
    }
    if (config.port < 0 || config.port > 65535 || !m_server->listen(address, quint16(config.port))) {
        m_error = m_server->errorString();
        return false;
    }
    m_error.clear();
    // Checks four times per idle period, at least every 10 ms and at most every second: idleMs
    // 60000 gives 1000 ms, idleMs 1000 gives 250 ms. A silent connection is therefore closed
    // between idleMs and idleMs plus one interval after its last request.
    m_idleTimer->start(qBound(10, config.idleMs / 4, 1000));
    return true;
}

void TWeightServer::Stop()
{
    m_idleTimer->stop();
    m_server->close();
    // The keys are copied and the hash cleared first, so nothing still finds these sockets while
    // they are being aborted.
    const auto sockets = m_clients.keys();
    m_clients.clear();
    for (QTcpSocket* s : sockets) {
        // Cut before abort, so the disconnected lambda that abort may fire does not touch
        // m_clients or delete the socket again.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

bool TWeightServer::isListening() const
{
    return m_server->isListening();
}

quint16 TWeightServer::serverPort() const
{
    return m_server->serverPort();
}

void TWeightServer::onNewConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        if (m_clients.size() >= m_config.maxClients) {
            s->abort(); // full: closed at once
            s->deleteLater();
            continue;
        }
        // Qt stops reading from the network once this much waits: a client cannot make
        // the buffer grow beyond the request limit.
        s->setReadBufferSize(m_config.maxRequestBytes + 1);
        m_clients.insert(s, clockMs());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // remove returns 0 for a socket already dropped by a limit or by Stop, which has its
            // own deleteLater.
            if (m_clients.remove(s))
                s->deleteLater();
        });
    }
}

void TWeightServer::onReadyRead(QTcpSocket* s)
{
    // A read event can still arrive for a socket that a limit has already removed.
    if (!m_clients.contains(s))
        return;
    // With the read buffer capped at maxRequestBytes + 1, holding more than the limit means the
    // request was too large: with the default 65536, 65537 waiting bytes close the connection.
    if (s->bytesAvailable() > m_config.maxRequestBytes) {
        m_clients.remove(s);
        s->abort();
        s->deleteLater();
        return;
    }
    // Only requests count as activity for the idle check; sending answers does not.
    m_clients[s] = clockMs();
    // Everything waiting is one request, and the match is exact: "M" followed by a line end gets
    // no answer.
    const QString request = FromCp1250(s->readAll());
    const QString answer = Answer(request);
    if (answer.isEmpty())
        return;
    // A client that asks and never reads its answers is closed before they pile up here.
    if (s->bytesToWrite() > m_config.maxRequestBytes) {
        m_clients.remove(s);
        s->abort();
        s->deleteLater();
        return;
    }
    s->write(ToCp1250(answer));
}

void TWeightServer::onIdleCheck()
{
    const qint64 now = clockMs();
    QList<QTcpSocket*> idle;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it)
        if (now - it.value() > m_config.idleMs)
            idle << it.key();
    for (QTcpSocket* s : idle) {
        m_clients.remove(s);
        s->abort();
        s->deleteLater();
    }
}

QString TWeightServer::Answer(const QString& request)
{
    if (request == QLatin1String("M"))
        return answerM();
    if (request.startsWith(QLatin1String("V|")))
        return answerV(request.mid(2));
    if (request.startsWith(QLatin1String("SM|"))) {
        if (m_message)
            m_message(request.mid(3));
        return QStringLiteral("OK");
    }
    return {};
}

QString TWeightServer::answerM() const
{
    const ServedWeight r = m_reading ? m_reading() : ServedWeight{};
    // msSinceFrame is -1 before the first frame and at least kStaleMs once the indicator has been
    // silent for 3 s; both answer "HI".
    if (!r.valid || r.msSinceFrame < 0 || r.msSinceFrame >= kStaleMs)
        return QStringLiteral("HI");
    // With elotag "A" and a stable 1520 kg the answer is "A1520S"; the same weight while unstable
    // gives "A1520".
    return m_config.elotag + QString::number(r.weight) + (r.stable ? QStringLiteral("S") : QString());
}

QString TWeightServer::answerV(const QString& text) const
{
    QList<Item> items;
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        // A part without '=' is kept with hasValue false and written back bare, in its place.
        items.append(eq < 0 ? Item{part, QString(), false} : Item{part.left(eq), part.mid(eq + 1)});
    }
    auto value = [&items](const char* name) {
        const int i = findItem(items, QLatin1String(name));
        return i < 0 ? QString() : items[i].value;
    };
    // Without a drying callback all four results stay 0 and are still written.
    DryingAnswer d;
    if (m_drying)
        d = m_drying(IntFromDigits(value("netto")), IntFromDigits(value("cikkid")),
                     IntFromDigits(value("szaritalg")), FloatFromText(value("szemet")),
                     FloatFromText(value("viz")));
    const std::pair<const char*, int> results[] = {
        {"elorosta", d.elorosta}, {"rosta", d.rosta}, {"vizelvonas", d.vizelvonas}, {"tiszta", d.tiszta}};
    // Existing result items are overwritten in place (a bare one gains a value); missing ones are
    // appended in this order. "V|netto=1000|x" becomes
    // "netto=1000|x|elorosta=..|rosta=..|vizelvonas=..|tiszta=..|".
    for (const auto& [name, v] : results) {
        const int i = findItem(items, QLatin1String(name));
        if (i >= 0) {
            items[i].value = QString::number(v);
            items[i].hasValue = true;
        } else
            items.append(Item{QLatin1String(name), QString::number(v)});
    }
    QString out;
    for (const Item& it : items)
        out += (it.hasValue ? it.name + QLatin1Char('=') + it.value : it.name) + QLatin1Char('|');
    return out;
}

} // namespace zorb
