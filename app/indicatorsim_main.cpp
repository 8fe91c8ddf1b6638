// indicatorsim: plays a weighing indicator of any supported type on a serial port or a
// pseudo-terminal, from a weight script.
//
//   indicatorsim -COM=port [-TYPE=RINSTRUM] [-AUTO=1] [-PAR=9600,N,8,1] [-MERLEGID=A]
//                [-INI=file -SECTION=merleg] [-SCRIPT="lorry 15200; loop"] [-SCRIPTFILE=f]
//                [-PERIOD=ms] [-SECONDS=s] [-VERBOSE]
//                [-LINES=station device [-CAMERA=folder] [-CAMLINE=RTS]]
//
// Streaming types (AUTO 1 or 2) send a frame every PERIOD ms (200 by default); polled
// types (AUTO 0) answer each poll. The script language is described in
// tools/indicatorsim.h; the default script holds 15200 kg, stable.

#include "common/cmdline.h"
#include "common/stopsignal.h"
#include "common/codepage.h"
#include "platform/qtserialport.h"
#include "tools/indicatorsim.h"
#include "tools/scalemonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using zorb::PrintLine;

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The stand-in camera draws its pictures, text included, which takes a GUI application;
    // the tool has no window, so that one runs on the offscreen platform.
    std::unique_ptr<QCoreApplication> app;
    if (zorb::CommandLineOptions(args).has(QStringLiteral("CAMERA"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    if (options.helpAsked()) {
        PrintLine(stdout, QStringLiteral(
            "indicatorsim -COM=port [-TYPE=t] [-AUTO=1] [-PAR=9600,N,8,1] [-MERLEGID=A] [-INI=file]\n"
            "             [-SECTION=merleg] [-SCRIPT=\"hold 15200\"] [-SCRIPTFILE=f] [-PERIOD=ms]\n"
            "             [-SECONDS=s] [-VERBOSE] [-LINES=station device [-CAMERA=folder] [-CAMLINE=RTS]]\n"
            "             [-TIME=ms] [-ERRCON=n]\n"
            "script steps: hold W [unstable] [T]; ramp A B T; lorry W [line]; line L 0|1; silence [T]; loop"));
        return 0;
    }
    const QStringList unknown = options.unknown(
        {QStringLiteral("COM"), QStringLiteral("TYPE"), QStringLiteral("AUTO"), QStringLiteral("PAR"),
         QStringLiteral("MERLEGID"), QStringLiteral("INI"), QStringLiteral("SECTION"), QStringLiteral("TIME"),
         QStringLiteral("ERRCON"), QStringLiteral("SCRIPT"), QStringLiteral("SCRIPTFILE"), QStringLiteral("PERIOD"),
         QStringLiteral("SECONDS"), QStringLiteral("VERBOSE"), QStringLiteral("LINES"), QStringLiteral("CAMERA"),
         QStringLiteral("CAMLINE")});
    if (!unknown.isEmpty()) {
        PrintLine(stderr, QStringLiteral("indicatorsim: unknown option %1 (-h shows the options)")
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
    const zorb::LinkConfig config = zorb::ReadLinkConfig(ini, section);
    if (config.indicatorType == zorb::IndicatorType::Simulated || config.indicatorType == zorb::IndicatorType::Nincs) {
        PrintLine(stderr, QStringLiteral("indicator type %1 has no frames to play").arg(config.typeWord));
        return 2;
    }

    QString scriptText = QStringLiteral("hold 15200");
    if (options.has(QStringLiteral("SCRIPTFILE"))) {
        QFile f(options.value(QStringLiteral("SCRIPTFILE")));
        if (!f.open(QIODevice::ReadOnly)) {
            PrintLine(stderr, QStringLiteral("cannot read %1").arg(f.fileName()));
            return 2;
        }
        scriptText = zorb::FromCp1250(f.readAll());
    } else if (options.has(QStringLiteral("SCRIPT"))) {
        scriptText = options.value(QStringLiteral("SCRIPT"));
    }
    zorb::WeightScript script;
    if (!script.parse(scriptText, &error)) {
        PrintLine(stderr, error);
        return 2;
    }

    zorb::QtSerialPort port;
    port.setSettings(config.port);
    if (!port.open()) {
        PrintLine(stderr, QStringLiteral("cannot open %1: %2").arg(config.port.portName, port.errorText()));
        return 3;
    }
    const int period = options.has(QStringLiteral("PERIOD")) ? options.value(QStringLiteral("PERIOD")).toInt() : 200;
    zorb::IndicatorPlayer player(port, config, script, period);
    // The station's control lines through its stand-in line files, and its camera.
    if (options.has(QStringLiteral("LINES")))
        player.setStandInLines(options.value(QStringLiteral("LINES")), options.value(QStringLiteral("CAMERA")),
                               options.has(QStringLiteral("CAMLINE")) ? options.value(QStringLiteral("CAMLINE"))
                                                                      : QStringLiteral("RTS"));
    if (options.has(QStringLiteral("VERBOSE")))
        QObject::connect(&player, &zorb::IndicatorPlayer::frameSent, [](const QString& frame) {
            PrintLine(stdout, QStringLiteral("sent ") + zorb::SerialLogger::EscapeForLog(frame));
        });

    zorb::InstallStopSignalHandler([] { QCoreApplication::quit(); });
    const double seconds = options.value(QStringLiteral("SECONDS")).toDouble();
    if (seconds > 0)
        QTimer::singleShot(static_cast<int>(seconds * 1000.0), app.get(), &QCoreApplication::quit);

    PrintLine(stdout, QStringLiteral("indicatorsim: %1 on %2 (%3), %4")
                          .arg(config.typeWord, config.port.portName, zorb::PortSettingsText(config.port),
                               player.pollsAnswered() ? QStringLiteral("answering polls")
                                                      : QStringLiteral("streaming")));
    player.start();
    const int rc = app->exec();
    player.stop();
    port.close();
    return rc;
}
