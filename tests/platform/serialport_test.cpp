/*
 * Tests the serial-port layer at three levels. The first is how port settings and names are read
 * from an ini section and mapped to platform device names. The second is how the Qt-backed port
 * behaves on a pseudo-terminal pair standing in for a real line. The third is how FakeSerialPort
 * scripts modem status and records control-line changes. The settings tests read everything back
 * through FakeSerialPort, so only the QtSerialPortLine tests open real descriptors.
 */
#include "platform/fakeserialport.h"
#include "platform/qtserialport.h"
#include "platform/serialport.h"
#include "support/ptypair.h"

#include "common/inifile.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace zorb;

namespace {

// One row of the settings table: the ini text goes under a [merleg] header, and the other two
// fields are what the port must report afterwards.
struct SettingsCase
{
    const char* ini;  // section [merleg] body
    const char* text; // PortSettingsText of the result
    const char* name; // port name
};

} // namespace

TEST(PortSettings, ReadFromSection)
{
    // With no keys the defaults are 9600,N,8,1 on COM1. An unlisted rate falls back to 9600 while
    // the rest of the line is kept. Bad data or stop bits fall back to 8 and 1. Names are
    // upper-cased unless they are paths.
    const SettingsCase cases[] = {
        {"", "9600,N,8,1", "COM1"},
        {"par=19200,O,7,2\ncom=com3", "19200,O,7,2", "COM3"},
        {"par=4800,M,8,1", "4800,O,8,1", "COM1"},    // any letter but E and N is odd
        {"par=9601,N,8,1", "9600,N,8,1", "COM1"},    // not a listed rate
        {"par=115200,e,5,1.5", "115200,E,5,1.5", "COM1"},
        {"par=256000,N,9,3", "256000,N,8,1", "COM1"}, // bad data and stop bits
        {"par=", "9600,O,8,1", "COM1"},              // empty parity letter: odd
        {"com=/tmp/Scale/ptyA", "9600,N,8,1", "/tmp/Scale/ptyA"}, // a device path keeps its case
    };
    for (const SettingsCase& c : cases) {
        // A new IniFile and FakeSerialPort for each row, so nothing carries over from the row
        // before.
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\n") + QString::fromLatin1(c.ini));
        FakeSerialPort port;
        ApplyPortSettings(port, ini, QStringLiteral("merleg"));
        EXPECT_EQ(PortSettingsText(port.settings()), QString::fromLatin1(c.text)) << c.ini;
        EXPECT_EQ(port.portName(), QString::fromLatin1(c.name)) << c.ini;
    }
}

TEST(PortSettings, PlatformNames)
{
    // Off Windows, COMn in any case maps to /dev/ttyS(n-1), e.g. COM12 to /dev/ttyS11. Anything
    // that is a path, even one ending in COM1, is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
#ifdef Q_OS_WIN
        {"COM1", "COM1"},
        {"COM12", "COM12"},
#else
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"com2", "/dev/ttyS1"},
#endif
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/tmp/x/COM1", "/tmp/x/COM1"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PlatformPortName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(QtSerialPortLine, BytesBothWaysAndControlLinesOnAPtyAreNotFatal)
{
    // The port under test opens end a, and FarEnd reads and writes end b as the device would.
    serialpty::Pair pair;
    ASSERT_TRUE(pair.ready());
    QtSerialPort port;
    SerialPortSettings s;
    s.portName = pair.a();
    s.baudRate = 19200;
    port.setSettings(s);
    ASSERT_TRUE(port.open()) << port.errorText().toStdString();
    serialpty::FarEnd far(pair.b());
    ASSERT_TRUE(far.isOpen());

    // A pseudo-terminal has no control lines: refused, and the port goes on working.
    EXPECT_FALSE(port.setDtr(true));
    EXPECT_FALSE(port.setRts(true));
    EXPECT_EQ(port.modemStatus(), 0);
    EXPECT_FALSE(port.hasModemStatus());

    // Five bytes, including CR, a byte above 0x7F and a tab, with the length given explicitly, to
    // show the line passes bytes through unchanged.
    const QByteArray out("XB\r\xC8\x09", 5);
    ASSERT_TRUE(port.write(out));
    ASSERT_TRUE(testutil::waitFor([&] { return far.received().size() >= out.size(); }, 5000));
    EXPECT_EQ(far.received(), out);

    QSignalSpy ready(&port, &SerialPort::readyRead);
    QByteArray in;
    // readyRead may fire several times for one reply, so chunks are collected until all 11 bytes
    // are in.
    QObject::connect(&port, &SerialPort::readyRead, [&] { in += port.readAll(); });
    far.write(QByteArray("E015200kg\r\n"));
    ASSERT_TRUE(testutil::waitFor([&] { return in.size() >= 11; }, 5000));
    EXPECT_EQ(in, QByteArray("E015200kg\r\n"));
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("x"));
}

TEST(QtSerialPortLine, MissingPortIsAPortError)
{
    QTemporaryDir dir;
    QtSerialPort port;
    SerialPortSettings s;
    s.portName = dir.filePath(QStringLiteral("nothing-here"));
    port.setSettings(s);
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.lastOpenError(), SerialOpenError::PortError);
    EXPECT_FALSE(port.isOpen());
}

TEST(FakeSerialPortLines, ScriptedStatusAndRecordedOutputs)
{
    FakeSerialPort port;
    QSignalSpy changes(&port, &SerialPort::modemStatusChanged);
    // Control lines can be set only while the fake is open. Each accepted change is recorded in
    // order as NAME=0 or NAME=1.
    EXPECT_FALSE(port.setDtr(true)); // closed
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.setDtr(true));
    EXPECT_TRUE(port.setRts(false));
    EXPECT_EQ(port.lineHistory(), QStringList({QStringLiteral("DTR=1"), QStringLiteral("RTS=0")}));

    port.setModemStatus(ModemCts);
    // Only a change in lines other than the ring indicator emits modemStatusChanged: three calls
    // give two signals, the second carrying CTS and RLSD.
    port.setModemStatus(ModemCts | ModemRing); // the ring indicator is no line of the link
    port.setModemStatus(ModemCts | ModemRlsd);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).toInt(), int(ModemCts));
    EXPECT_EQ(changes.at(1).at(0).toInt(), int(ModemCts | ModemRlsd));

    // The scripted failure applies to one open only. Closing first makes open really run again,
    // and the next open succeeds.
    port.failNextOpen(SerialOpenError::PortError);
    port.close();
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.lastOpenError(), SerialOpenError::PortError);
    EXPECT_TRUE(port.open());
}
