#pragma once

// A pseudo-terminal pair made by socat for tests that need real serial traffic, and a raw
// port on one end that collects what arrives.

#include "support/testutil.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testpty {

class PtyPair
{
public:
    PtyPair()
    {
        m_a = m_dir.filePath(QStringLiteral("ptyA"));
        m_b = m_dir.filePath(QStringLiteral("ptyB"));
        m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("pty,raw,echo=0,link=") + m_a,
                       QStringLiteral("pty,raw,echo=0,link=") + m_b});
        m_ready = m_socat.waitForStarted(10000) &&
                  testutil::waitFor([this] { return QFileInfo::exists(m_a) && QFileInfo::exists(m_b); }, 10000);
    }
    ~PtyPair()
    {
        m_socat.terminate();
        if (!m_socat.waitForFinished(5000))
            m_socat.kill();
        m_socat.waitForFinished(5000);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ready() const { return m_ready; }
    QString a() const { return m_a; }
    QString b() const { return m_b; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_a, m_b;
    bool m_ready = false;
};

// The far end of a line: a plain QSerialPort that writes and collects bytes.
class RawEnd
{
public:
    explicit RawEnd(const QString& path)
    {
        m_port.setPortName(path);
        m_open = m_port.open(QIODevice::ReadWrite);
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] { m_received += m_port.readAll(); });
    }
    bool isOpen() const { return m_open; }
    void write(const QByteArray& bytes)
    {
        m_port.write(bytes);
        m_port.flush();
    }
    QByteArray received() const { return m_received; }
    void clear() { m_received.clear(); }
    // Waits until the received bytes hold text count times.
    bool waitForCount(const QByteArray& text, int count = 1, int timeoutMs = 5000)
    {
        return testutil::waitFor([&] { return m_received.count(text) >= count; }, timeoutMs);
    }

private:
    QSerialPort m_port;
    QByteArray m_received;
    bool m_open = false;
};

} // namespace testpty
