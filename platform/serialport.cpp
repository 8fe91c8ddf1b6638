/*
 * Turns configured serial settings into what the serial layer uses. PlatformPortName maps a "COMn"
 * name to the platform's device name. ReadPortSettings parses an ini section into
 * SerialPortSettings, with fallbacks for values it does not recognise. PortSettingsText formats
 * those settings back into the short log form. ApplyPortSettings hands the parsed result to a
 * port, which only stores it until its next open.
 */
#include "platform/serialport.h"

#include "common/inifile.h"
#include "common/text.h"

#include <QRegularExpression>

namespace zorb {

QString PlatformPortName(const QString& configured)
{
    const QString name = configured.trimmed();
    // A name with either separator is a device path and passes through trimmed but otherwise
    // unchanged, on every platform.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return name;
#ifdef Q_OS_WIN
    return name;
#else
    // Matches "COM" plus one to three digits in any letter case, so "com3" gives "/dev/ttyS2";
    // "COM0" fails the n >= 1 test below and, like "COM1000", stays as it was.
    static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return name;
#endif
}

QString PortSettingsText(const SerialPortSettings& s)
{
    QChar parity;
    switch (s.parity) {
    case SerialParity::None: parity = QLatin1Char('N'); break;
    case SerialParity::Odd: parity = QLatin1Char('O'); break;
    case SerialParity::Even: parity = QLatin1Char('E'); break;
    case SerialParity::Mark: parity = QLatin1Char('M'); break;
    case SerialParity::Space: parity = QLatin1Char('S'); break;
    }
    QString stop;
    switch (s.stopBits) {
    case SerialStopBits::One: stop = QStringLiteral("1"); break;
    case SerialStopBits::OneAndHalf: stop = QStringLiteral("1.5"); break;
    case SerialStopBits::Two: stop = QStringLiteral("2"); break;
    }
    // Example: 19200 baud, even parity, 7 data bits and two stop bits give "19200,E,7,2".
    return QStringLiteral("%1,%2,%3,%4").arg(s.baudRate).arg(parity).arg(s.dataBits).arg(stop);
}

SerialPortSettings ReadPortSettings(const IniFile& ini, const QString& section)
{
    SerialPortSettings s;
    const QString par = ini.readString(section, QStringLiteral("par"), QStringLiteral("9600,N,8,1")).toUpper();

    static const int bauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200,
                                38400, 56000, 57600, 115200, 128000, 256000};
    // The baud field must equal one of the listed rates exactly; anything else, such as "9601" or
    // an empty field, leaves 9600.
    const QString baudText = GetField(1, QLatin1Char(','), par);
    s.baudRate = 9600;
    for (int b : bauds)
        if (baudText == QString::number(b))
            s.baudRate = b;

    const QString parity = GetField(2, QLatin1Char(','), par);
    // Only "E" and "N" are recognised; every other letter, or none, gives odd parity.
    if (parity == QLatin1String("E"))
        s.parity = SerialParity::Even;
    else if (parity == QLatin1String("N"))
        s.parity = SerialParity::None;
    else
        s.parity = SerialParity::Odd;

    const QString data = GetField(3, QLatin1Char(','), par);
    // Data bits 5 to 8 are taken as given and anything else gives 8; of the stop bits only "1.5"
    // and "2" are recognised, anything else gives one.
    s.dataBits = 8;
    for (int d = 5; d <= 8; ++d)
        if (data == QString::number(d))
            s.dataBits = d;

    const QString stop = GetField(4, QLatin1Char(','), par);
    if (stop == QLatin1String("1.5"))
        s.stopBits = SerialStopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        s.stopBits = SerialStopBits::Two;
    else
        s.stopBits = SerialStopBits::One;

    // Device paths (a pseudo-terminal, /dev/ttyUSB0) keep their letter case.
    const QString com = ini.readString(section, QStringLiteral("com"), QStringLiteral("COM1")).trimmed();
    const bool isPath = com.contains(QLatin1Char('/')) || com.contains(QLatin1Char('\\'));
    s.portName = isPath ? com : com.toUpper();
    return s;
}

void ApplyPortSettings(SerialPort& port, const IniFile& ini, const QString& section)
{
    port.setSettings(ReadPortSettings(ini, section));
}

} // namespace zorb
