#pragma once

// The serial port over QSerialPort. The port name may be a device path (a pseudo-terminal
// for instance). Control lines that the device does not support (a pseudo-terminal has
// none) are not an error of the port: setDtr/setRts return false and the port stays usable.

#include "platform/serialport.h"

#include <QSerialPort>
#include <QTimer>

namespace zorb {

class QtSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    bool setReadBatch(int minBytes) override;
    bool setDtr(bool level) override;
    bool setRts(bool level) override;
    int modemStatus() const override;
    bool hasModemStatus() const override { return m_port.isOpen() && (m_statusSupported || m_standIn); }

    // A device without control lines (a pseudo-terminal) may have stand-in lines for a
    // demonstration or commissioning: when the file <device>.lines exists at the opening,
    // its words (CTS DSR RLSD DCD RI) are the inputs, read as often as real ones, and
    // every DTR/RTS change is written to <device>.lines-out ("DTR=1 RTS=0"). A player on
    // the other end of the line (indicatorsim -LINES) keeps the first and reads the second.
    static QString StandInInputFile(const QString& device) { return device + QStringLiteral(".lines"); }
    static QString StandInOutputFile(const QString& device) { return device + QStringLiteral(".lines-out"); }
    static int ParseLineWords(const QString& text);
    bool standInLines() const { return m_standIn; }

    // Interval of the modem status watch while open (QSerialPort reports no changes).
    void setStatusPollInterval(int ms) { m_statusTimer.setInterval(ms); }

private:
    void pollStatus();
    int readStatus(bool* supported) const;

    QSerialPort m_port;
    QTimer m_statusTimer;
    int m_lastStatus = 0;
    bool m_standIn = false;
    bool m_dtr = false, m_rts = false; // the levels written to the stand-in file
    void writeStandInOutputs();
    QString standInBase() const;
    int readStandInInputs() const;
    mutable bool m_unsupported = false; // the last operation was refused by the device
    bool m_statusSupported = true;
    int m_standInLookup = 0; // status ticks without lines, counted for the stand-in lookup
    int m_readBatch = 0; // the minimum the terminal reports readable, 0: as opened
    int m_openedVmin = 0, m_openedVtime = 0;
};

} // namespace zorb
