#pragma once

// A way to the test server that can be cut, for the tests of a server going away under a
// running program: socat listens on a free port of 127.0.0.1 and forwards every connection to
// the test server (ZORB_TEST_FB_SERVER). cut() ends socat and every connection through it at
// once (for whoever uses address(), the server is gone: open attachments fail with a network
// error, new ones are refused); restore() listens again on the same port.
//
// The detour runs in a process of its own, so that a program blocked in a database call on
// its main thread does not hold up the traffic.

#include "support/fbtestdb.h"
#include "support/testutil.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <unistd.h>

namespace fbtest {

class ServerDetour
{
public:
    ServerDetour()
    {
        const QString server = ServerAddress(); // "host/port"
        const qsizetype slash = server.lastIndexOf(u'/');
        m_target = slash < 0 ? server + QStringLiteral(":3050")
                             : server.left(slash) + u':' + server.mid(slash + 1);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            m_port = probe.serverPort();
    }
    ~ServerDetour() { cut(); }
    ServerDetour(const ServerDetour&) = delete;
    ServerDetour& operator=(const ServerDetour&) = delete;

    // "127.0.0.1/<port>": put before ":path" in a connection name.
    QString address() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }

    // Starts forwarding; true once the port accepts connections.
    bool restore()
    {
        if (m_port == 0 || ServerAddress().isEmpty())
            return false;
        if (m_socat.state() != QProcess::NotRunning)
            return true;
        // Its own process group: cut() ends the forked connection handlers with it.
        m_socat.setChildProcessModifier([] { ::setsid(); });
        m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(m_port),
                       QStringLiteral("TCP:") + m_target});
        if (!m_socat.waitForStarted(10000))
            return false;
        return testutil::waitFor(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, m_port);
                return s.waitForConnected(200);
            },
            10000);
    }

    // The server is away: the listener and every connection through it end at once.
    void cut()
    {
        if (m_socat.state() == QProcess::NotRunning)
            return;
        const qint64 pid = m_socat.processId();
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        m_socat.kill();
        m_socat.waitForFinished(5000);
    }

    bool isOpen() const { return m_socat.state() == QProcess::Running; }

private:
    QString m_target; // host:port of the real server
    quint16 m_port = 0;
    QProcess m_socat;
};

} // namespace fbtest
