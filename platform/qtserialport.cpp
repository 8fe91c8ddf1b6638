#include "platform/qtserialport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

namespace zorb {

namespace {

QSerialPort::Parity toQt(SerialParity p)
{
    switch (p) {
    case SerialParity::None: return QSerialPort::NoParity;
    case SerialParity::Odd: return QSerialPort::OddParity;
    case SerialParity::Even: return QSerialPort::EvenParity;
    case SerialParity::Mark: return QSerialPort::MarkParity;
    case SerialParity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(SerialStopBits s)
{
    switch (s) {
    case SerialStopBits::One: return QSerialPort::OneStop;
    case SerialStopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case SerialStopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

} // namespace

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent)
{
    m_statusTimer.setInterval(50);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&m_statusTimer, &QTimer::timeout, this, &QtSerialPort::pollStatus);
    // Control-line operations that the device lacks are reported here too; they do not
    // make the port unusable, so they are only cleared.
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::UnsupportedOperationError) {
            m_unsupported = true;
            m_port.clearError();
        }
    });
}

QtSerialPort::~QtSerialPort()
{
    close();
}

bool QtSerialPort::open()
{
    m_openError = SerialOpenError::None;
    m_errorText.clear();
    if (m_port.isOpen())
        return true;
    const SerialPortSettings& s = settings();
    m_port.setPortName(PlatformPortName(s.portName));
    m_port.setBaudRate(s.baudRate);
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    m_port.setParity(toQt(s.parity));
    m_port.setStopBits(toQt(s.stopBits));
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = m_port.error();
        m_errorText = m_port.errorString();
        switch (e) {
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
        case QSerialPort::ResourceError:
            m_openError = SerialOpenError::PortError;
            break;
        default:
            m_openError = SerialOpenError::OtherError;
            break;
        }
        m_port.clearError();
        return false;
    }
    // The program alone drives DTR and RTS; they start low.
    setDtr(false);
    setRts(false);
    bool supported = true;
    m_lastStatus = readStatus(&supported);
    m_statusSupported = supported;
    m_standIn = !supported && QFileInfo::exists(StandInInputFile(standInBase()));
    if (m_standIn) {
        m_lastStatus = readStandInInputs();
        writeStandInOutputs();
    }
    // Without lines of its own the port still looks for stand-in lines now and then: the
    // program that plays the device may start after the link has opened.
    m_standInLookup = 0;
    m_statusTimer.start();
    return true;
}

int QtSerialPort::ParseLineWords(const QString& text)
{
    int status = 0;
    for (const QString& w : text.toUpper().split(QRegularExpression(QStringLiteral("[\\s,;=]+")), Qt::SkipEmptyParts)) {
        if (w == QLatin1String("CTS"))
            status |= ModemCts;
        else if (w == QLatin1String("DSR"))
            status |= ModemDsr;
        else if (w == QLatin1String("RLSD") || w == QLatin1String("DCD"))
            status |= ModemRlsd;
        else if (w == QLatin1String("RI") || w == QLatin1String("RING"))
            status |= ModemRing;
    }
    return status;
}

QString QtSerialPort::standInBase() const
{
    // The path as configured: QSerialPort names a device under /dev without that folder
    // (a line made in /dev/shm would be looked for in the working folder).
    return PlatformPortName(settings().portName);
}

int QtSerialPort::readStandInInputs() const
{
    QFile f(StandInInputFile(standInBase()));
    if (!f.open(QIODevice::ReadOnly))
        return m_lastStatus; // being replaced: the lines stay as they were
    return ParseLineWords(QString::fromLatin1(f.read(256)));
}

void QtSerialPort::writeStandInOutputs()
{
    // Written beside and renamed over, so that the reader never sees half a line.
    const QString target = StandInOutputFile(standInBase());
    QFile f(target + QStringLiteral(".new"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(QStringLiteral("DTR=%1 RTS=%2\n").arg(m_dtr ? 1 : 0).arg(m_rts ? 1 : 0).toLatin1());
    f.close();
    QFile::remove(target);
    f.rename(target);
}

void QtSerialPort::close()
{
    m_statusTimer.stop();
    m_readBatch = 0;
    m_standIn = false;
    m_dtr = m_rts = false;
    if (m_port.isOpen())
        m_port.close();
    m_lastStatus = 0;
}

bool QtSerialPort::isOpen() const
{
    return m_port.isOpen();
}

bool QtSerialPort::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return false;
    return m_port.write(bytes) == bytes.size();
}

QByteArray QtSerialPort::readAll()
{
    if (!m_port.isOpen())
        return {};
    return m_port.readAll();
}

bool QtSerialPort::setReadBatch(int minBytes)
{
#ifdef Q_OS_UNIX
    // A terminal in raw mode with VTIME 0 is readable for poll() only once VMIN bytes are
    // waiting, so the port's read notifier stays asleep until then. 0 puts back what the
    // port was opened with.
    minBytes = qBound(0, minBytes, 255);
    if (!m_port.isOpen() || minBytes == m_readBatch)
        return m_port.isOpen();
    const int fd = int(m_port.handle());
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return false;
    if (m_readBatch == 0) {
        m_openedVmin = tio.c_cc[VMIN];
        m_openedVtime = tio.c_cc[VTIME];
    }
    tio.c_cc[VMIN] = minBytes > 0 ? cc_t(minBytes) : cc_t(m_openedVmin);
    tio.c_cc[VTIME] = minBytes > 0 ? cc_t(0) : cc_t(m_openedVtime);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    m_readBatch = minBytes;
    return true;
#else
    (void)minBytes;
    return false;
#endif
}

bool QtSerialPort::setDtr(bool level)
{
    if (!m_port.isOpen())
        return false;
    const bool ok = m_port.setDataTerminalReady(level);
    if (!ok)
        m_port.clearError();
    if (!ok && m_standIn) {
        m_dtr = level;
        writeStandInOutputs();
        return true;
    }
    return ok;
}

bool QtSerialPort::setRts(bool level)
{
    if (!m_port.isOpen())
        return false;
    const bool ok = m_port.setRequestToSend(level);
    if (!ok)
        m_port.clearError();
    if (!ok && m_standIn) {
        m_rts = level;
        writeStandInOutputs();
        return true;
    }
    return ok;
}

int QtSerialPort::readStatus(bool* supported) const
{
    auto* port = const_cast<QSerialPort*>(&m_port);
    m_unsupported = false;
    const QSerialPort::PinoutSignals pins = port->pinoutSignals();
    const bool ok = !m_unsupported && port->error() != QSerialPort::UnsupportedOperationError;
    if (!ok)
        port->clearError();
    if (supported)
        *supported = ok;
    if (!ok)
        return 0;
    int status = 0;
    if (pins & QSerialPort::ClearToSendSignal)
        status |= ModemCts;
    if (pins & QSerialPort::DataSetReadySignal)
        status |= ModemDsr;
    if (pins & QSerialPort::RingIndicatorSignal)
        status |= ModemRing;
    if (pins & QSerialPort::DataCarrierDetectSignal)
        status |= ModemRlsd;
    return status;
}

int QtSerialPort::modemStatus() const
{
    if (!m_port.isOpen())
        return 0;
    if (m_standIn)
        return m_lastStatus;
    if (!m_statusSupported)
        return 0;
    return readStatus(nullptr);
}

void QtSerialPort::pollStatus()
{
    if (!m_port.isOpen())
        return;
    if (!m_statusSupported && !m_standIn) {
        // About once a second: has a device player put its stand-in lines beside the port?
        if (++m_standInLookup % 20 != 0 || !QFileInfo::exists(StandInInputFile(standInBase())))
            return;
        m_standIn = true;
        writeStandInOutputs();
    }
    bool supported = true;
    const int status = m_standIn ? readStandInInputs() : readStatus(&supported);
    if (!supported) {
        m_statusSupported = false;
        return;
    }
    // The ring indicator is not a line of the link: only CTS, DSR and RLSD count.
    const int mask = ModemCts | ModemDsr | ModemRlsd;
    const bool changed = (status & mask) != (m_lastStatus & mask);
    m_lastStatus = status;
    if (changed)
        emit modemStatusChanged(status);
}

} // namespace zorb
