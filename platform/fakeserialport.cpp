/*
 * Simulates a serial port in memory for tests. Opening, closing and the DTR/RTS setters change
 * flags and add to a history. Writes pile up until takeWritten drains them. receive and
 * setModemStatus let a test inject input and emit the port's signals. While the port is closed,
 * writes and line changes are refused, injected bytes are dropped, and status changes raise no
 * signal.
 */
#include "platform/fakeserialport.h"

namespace zorb {

bool FakeSerialPort::open()
{
    // Each call clears the previous error first, so any success, including on a port that is
    // already open, leaves no stale error text.
    m_openError = SerialOpenError::None;
    m_errorText.clear();
    if (m_open)
        return true;
    if (m_failOpen != SerialOpenError::None) {
        m_openError = m_failOpen;
        m_errorText = QStringLiteral("port error");
        // The scripted failure is used up here, so only the next open fails and a retry succeeds.
        m_failOpen = SerialOpenError::None;
        return false;
    }
    m_open = true;
    ++m_openCount;
    // A fresh open starts with both lines low without adding to the history; only later
    // setDtr/setRts calls are recorded.
    m_dtr = false;
    m_rts = false;
    return true;
}

void FakeSerialPort::close()
{
    m_open = false;
}

bool FakeSerialPort::write(const QByteArray& bytes)
{
    if (!m_open)
        return false;
    m_written += bytes;
    return true;
}

QByteArray FakeSerialPort::readAll()
{
    QByteArray out;
    // Swapping hands over the buffered bytes and leaves the receive buffer empty, so each received
    // byte is returned once.
    out.swap(m_rx);
    return out;
}

bool FakeSerialPort::setDtr(bool level)
{
    if (!m_open)
        return false;
    m_dtr = level;
    m_history << QStringLiteral("DTR=%1").arg(level ? 1 : 0);
    return true;
}

bool FakeSerialPort::setRts(bool level)
{
    if (!m_open)
        return false;
    m_rts = level;
    m_history << QStringLiteral("RTS=%1").arg(level ? 1 : 0);
    return true;
}

void FakeSerialPort::receive(const QByteArray& bytes)
{
    if (!m_open)
        return;
    m_rx += bytes;
    emit readyRead();
}

void FakeSerialPort::setModemStatus(int status)
{
    const int mask = ModemCts | ModemDsr | ModemRlsd;
    // Only the CTS, DSR and RLSD bits count as a change; other bits are stored but never raise the
    // signal. Example: going from ModemCts to ModemCts plus a bit outside the mask gives changed
    // == false.
    const bool changed = (status & mask) != (m_status & mask);
    m_status = status;
    if (changed && m_open)
        emit modemStatusChanged(status);
}

QByteArray FakeSerialPort::takeWritten()
{
    QByteArray out;
    out.swap(m_written);
    return out;
}

} // namespace zorb
