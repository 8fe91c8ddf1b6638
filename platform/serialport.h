#pragma once

// Serial port layer of the scale link and of the simulator port. Every event (received
// bytes, modem status changes, errors) is delivered on the thread that owns the port, the
// user-interface thread.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace zorb {

class IniFile;

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };

struct SerialPortSettings
{
    QString portName = QStringLiteral("COM1");
    int baudRate = 9600;
    SerialParity parity = SerialParity::None;
    int dataBits = 8;
    SerialStopBits stopBits = SerialStopBits::One;
};

// Bits of the modem status word: CTS bit 0, DSR bit 1, ring bit 2, RLSD (DCD) bit 3.
enum ModemStatusBit : int {
    ModemCts = 0x01,
    ModemDsr = 0x02,
    ModemRing = 0x04,
    ModemRlsd = 0x08,
};

// Why an open failed. PortError covers a busy, missing or inaccessible port.
enum class SerialOpenError { None, PortError, OtherError };

class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr) : QObject(parent) {}
    ~SerialPort() override = default;

    // Settings take effect at the next open.
    void setSettings(const SerialPortSettings& settings) { m_settings = settings; }
    const SerialPortSettings& settings() const { return m_settings; }
    QString portName() const { return m_settings.portName; }

    // Opens with the current settings, no flow control, DTR and RTS low. Returns false
    // when the port could not be opened; lastOpenError/errorText tell why.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    SerialOpenError lastOpenError() const { return m_openError; }
    QString errorText() const { return m_errorText; }

    // Writes the bytes; returns false when the port is closed or the write failed.
    virtual bool write(const QByteArray& bytes) = 0;
    // Every byte received so far and not yet read.
    virtual QByteArray readAll() = 0;
    // Asks the device to report received bytes (readyRead) only once minBytes are waiting,
    // for a reader that collects a fast line in batches and reads the rest on its own
    // timer; 0 reports every byte again. Returns false when the device cannot do it (the
    // port then reports every byte as before).
    virtual bool setReadBatch(int minBytes)
    {
        (void)minBytes;
        return false;
    }

    // Modem control outputs. Returns false when the line cannot be driven (closed port,
    // or a device without control lines such as a pseudo-terminal).
    virtual bool setDtr(bool level) = 0;
    virtual bool setRts(bool level) = 0;
    // Modem status inputs as ModemStatusBit flags (0 when they cannot be read).
    virtual int modemStatus() const = 0;
    // False when the open device has no modem status inputs (a pseudo-terminal).
    virtual bool hasModemStatus() const { return isOpen(); }

signals:
    // Bytes are waiting for readAll().
    void readyRead();
    // CTS, DSR or RLSD changed; status holds the new bits.
    void modemStatusChanged(int status);

protected:
    SerialOpenError m_openError = SerialOpenError::None;
    QString m_errorText;

private:
    SerialPortSettings m_settings;
};

// Port names as configured: "COM1" style names map to the platform's device names
// (COMn is /dev/ttyS(n-1) outside Windows); anything with a path separator is a device
// path and is used as it stands.
QString PlatformPortName(const QString& configured);

// Settings text of the serial log: baud, first letter of the parity name, data bits and
// stop bits, for example "9600,N,8,1".
QString PortSettingsText(const SerialPortSettings& settings);

// Reads keys "par" and "com" of the section into settings:
// par = baud,parity,data bits,stop bits (upper-cased, unknown values give 9600, odd,
// 8 and 1); com = port name, upper-cased unless it is a device path.
SerialPortSettings ReadPortSettings(const IniFile& ini, const QString& section);
// The same, applied to a port.
void ApplyPortSettings(SerialPort& port, const IniFile& ini, const QString& section);

} // namespace zorb
