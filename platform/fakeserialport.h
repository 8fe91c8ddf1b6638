#pragma once

// A serial port without a device, for tests of the control lines (which a pseudo-terminal
// cannot carry): it records what was written and the DTR/RTS levels, and lets the test
// script received bytes and modem status changes.

#include "platform/serialport.h"

#include <QStringList>

namespace zorb {

class FakeSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit FakeSerialPort(QObject* parent = nullptr) : SerialPort(parent) {}

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    bool setDtr(bool level) override;
    bool setRts(bool level) override;
    int modemStatus() const override { return m_status; }

    // Scripting: the next open fails with this error (None: opens).
    void failNextOpen(SerialOpenError error) { m_failOpen = error; }
    // Bytes arrive from the other side (readyRead is emitted).
    void receive(const QByteArray& bytes);
    // The modem status inputs change (modemStatusChanged is emitted when they differ).
    void setModemStatus(int status);

    bool dtr() const { return m_dtr; }
    bool rts() const { return m_rts; }
    // Every write since the last takeWritten().
    QByteArray takeWritten();
    // Each DTR/RTS change as "DTR=1", "RTS=0"...
    QStringList lineHistory() const { return m_history; }
    int openCount() const { return m_openCount; }

private:
    bool m_open = false;
    bool m_dtr = false;
    bool m_rts = false;
    int m_status = 0;
    int m_openCount = 0;
    SerialOpenError m_failOpen = SerialOpenError::None;
    QByteArray m_rx;
    QByteArray m_written;
    QStringList m_history;
};

} // namespace zorb
