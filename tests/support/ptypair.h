#pragma once

// Real serial traffic for tests: a pseudo-terminal pair made by socat (started here and
// ended when the pair goes), and the far end of the line as a plain QSerialPort.

#include "support/testutil.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

namespace serialpty {

class Pair
{
public:
    Pair()
    {
        m_a = m_dir.filePath(QStringLiteral("lineA"));
        m_b = m_dir.filePath(QStringLiteral("lineB"));
        m_socat.setProcessChannelMode(QProcess::MergedChannels); // its -d -d chatter is not wanted
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                                QStringLiteral("pty,raw,echo=0,link=") + m_a,
                                                QStringLiteral("pty,raw,echo=0,link=") + m_b});
        m_ready = m_socat.waitForStarted(10000)
                  && testutil::waitFor([this] { return QFileInfo::exists(m_a) && QFileInfo::exists(m_b); }, 10000);
    }
    ~Pair()
    {
        m_socat.terminate();
        if (!m_socat.waitForFinished(5000))
            m_socat.kill();
        m_socat.waitForFinished(5000);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    bool ready() const { return m_ready; }
    QString a() const { return m_a; }
    QString b() const { return m_b; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_a, m_b;
    bool m_ready = false;
};

// The indicator's end of the line: writes bytes and collects what the link sends.
class FarEnd
{
public:
    explicit FarEnd(const QString& path)
    {
        m_port.setPortName(path);
        m_open = m_port.open(QIODevice::ReadWrite);
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] { m_received += m_port.readAll(); });
    }
    bool isOpen() const { return m_open; }
    void write(const QByteArray& bytes)
    {
        m_port.write(bytes);
        m_port.waitForBytesWritten(2000);
    }
    QByteArray received() const { return m_received; }
    void clear() { m_received.clear(); }
    // Waits until the received bytes hold text count times.
    bool waitForCount(const QByteArray& text, int count = 1, int timeoutMs = 5000)
    {
        return testutil::waitFor([&] { return m_received.count(text) >= count; }, timeoutMs);
    }
    QByteArray take()
    {
        QByteArray out;
        out.swap(m_received);
        return out;
    }

private:
    QSerialPort m_port;
    bool m_open = false;
    QByteArray m_received;
};

} // namespace serialpty
