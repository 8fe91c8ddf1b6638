// zorbscale: headless scale monitor for commissioning a scale without the program.
//
//   zorbscale [-INI=zorbp.ini] [-SECTION=merleg] [-TYPE=..] [-COM=..] [-PAR=..] [-AUTO=..]
//             [-TIME=..] [-ERRCON=..] [-MERLEGID=..] [-FRAMES=n] [-SECONDS=s] [-LOG=dir]
//
// Prints one line per decoded frame (time, weight, valid, stable) and each change of the
// CTS/DSR/RLSD inputs; ends on Ctrl+C or after the given frames or seconds. With LOG the
// serial log is written to dir/zorb-serial.log at the end.

#include "common/cmdline.h"
#include "common/stopsignal.h"
#include "tools/scalemonitor.h"
#include "scale/tserial.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using zorb::PrintLine;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    if (options.helpAsked()) {
        PrintLine(stdout, QStringLiteral(
            "zorbscale [-INI=file] [-SECTION=merleg] [-TYPE=t] [-COM=port] [-PAR=9600,N,8,1] [-AUTO=1]\n"
            "          [-TIME=ms] [-ERRCON=n] [-MERLEGID=A] [-FRAMES=n] [-SECONDS=s] [-LOG=dir]"));
        return 0;
    }
    const QStringList unknown = options.unknown(
        {QStringLiteral("INI"), QStringLiteral("SECTION"), QStringLiteral("TYPE"), QStringLiteral("COM"),
         QStringLiteral("PAR"), QStringLiteral("AUTO"), QStringLiteral("TIME"), QStringLiteral("ERRCON"),
         QStringLiteral("MERLEGID"), QStringLiteral("FRAMES"), QStringLiteral("SECONDS"), QStringLiteral("LOG")});
    if (!unknown.isEmpty()) {
        PrintLine(stderr, QStringLiteral("zorbscale: unknown option %1 (-h shows the options)")
                              .arg(unknown.join(QLatin1Char(' '))));
        return 2;
    }

    zorb::IniFile ini;
    QString section;
    QString error;
    if (!zorb::MonitorIni(options, ini, section, &error)) {
        PrintLine(stderr, error);
        return 2;
    }

    zorb::Tserial link;
    link.ReadConfig(ini, section);
    bool portError = false;
    link.setMessageHandler([&](const QString& text) {
        portError = true;
        PrintLine(stderr, text);
    });
    const bool logging = options.has(QStringLiteral("LOG"));
    if (logging)
        link.setLogDirectory(options.value(QStringLiteral("LOG")));

    zorb::ScaleMonitor monitor(link, [](const QString& line) { PrintLine(stdout, line); });
    monitor.setLimits(options.value(QStringLiteral("FRAMES")).toInt(),
                      options.value(QStringLiteral("SECONDS")).toDouble());
    QObject::connect(&monitor, &zorb::ScaleMonitor::finished, &app, [&] {
        if (logging && link.logger().isOn())
            link.SerialLog(0);
        app.quit();
    });

    zorb::InstallStopSignalHandler([&monitor] { monitor.stop(); });

    PrintLine(stdout, QStringLiteral("zorbscale: %1 on %2 (%3), %4")
                          .arg(zorb::IndicatorTypeWord(link.indicatorType()), link.port().portName(),
                               zorb::PortSettingsText(link.port().settings()),
                               link.streaming() ? QStringLiteral("streaming") : QStringLiteral("polled")));
    if (link.indicatorType() == zorb::IndicatorType::Nincs) {
        PrintLine(stderr, QStringLiteral("indicator type NINCS: no scale"));
        return 1;
    }
    const bool opened = monitor.start();
    if (!opened && link.indicatorType() != zorb::IndicatorType::Simulated)
        return portError ? 3 : 1;
    // The log starts after the open, which ends any log that was running.
    if (logging)
        link.SerialLog(1);
    if (options.value(QStringLiteral("FRAMES")).toInt() <= 0 && options.value(QStringLiteral("SECONDS")).toDouble() <= 0)
        PrintLine(stdout, QStringLiteral("Ctrl+C ends"));
    return app.exec();
}
