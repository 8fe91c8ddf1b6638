#include "common/cmdline.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "common/stopsignal.h"
#include "core/builtinmsg.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "ui/startupmessage.h"
#include "ui/zorbapplication.h"
#include "ui/help.h"
#include "shell/mainwindow.h"
#include "ui/screenscale.h"
#include "core/singleinstance.h"
#include "core/startdata.h"
#include "ui/translate.h"
#include "ui/windowstate.h"
#include "records/masterdata.h"
#include "app/editorlink.h"
#include "app/listlink.h"
#include "app/mainlink.h"
#include "app/optionslink.h"
#include "app/outsidelink.h"
#include "app/printlink.h"
#include "tickets/ticketexport.h"
#include "app/servicelink.h"
#include "app/settlementlink.h"
#include "app/autolink.h"
#include "app/barrierlink.h"
#include "app/cameralink.h"
#include "app/netlink.h"
#include "scale/measure.h"
#include "weighing/measuredialog.h"
#include "scale/simulator.h"
#include "scale/tserial.h"
#include "tickets/deffields.h"
#include "tickets/ticketenv.h"
#include "tools/historyverify.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <exception>
#include <memory>

namespace {

// A failure that ends the start-up: shown once, then the program ends with code 1.
int StartupFailure(const QString& lang, const QString& text)
{
    zorb::ShowStartupMessage(zorb::BuiltInMessage(QStringLiteral("e"), lang), text,
                             zorb::StartupIcon::Error);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A setup run without a display uses the offscreen platform.
    zorb::UseOffscreenForHeadlessSetup(argc, argv);

    // 1. The application object; exceptions that reach its event loop go to the error log.
    zorb::ZorbApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    // A printout or a history check for a script reports on standard error; a station shows
    // message boxes.
    const bool verify = options.has(QStringLiteral("VERIFY"));
    if (!zorb::HeadlessPrintAsked(options) && !verify)
        zorb::InstallStartupMessageBoxes();
    // Asked to stop by the system (SIGTERM, logout): close the windows and end in order, as
    // the exit button does.
    const auto stopInOrder = [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    };
    zorb::InstallStopSignalHandler(stopInOrder);
    // Asked what the windows show (SIGUSR1, for support and tests): zorb-windows.txt in the
    // temp folder, which the data start-up may still move.
    QString windowsFile = zorb::JoinPath(zorb::EnvironmentTempDirectory(), QStringLiteral("zorb-windows.txt"));
    zorb::InstallDescribeSignalHandler([&windowsFile] { zorb::WriteWindowDescription(windowsFile); });
    const QString programDir = zorb::ProgramDirectory();

    // 2. zorbp.ini in the configuration directory.
    zorb::IniFile config;
    QString configDir;
    QString lang;
    if (!zorb::CheckConfiguration(options, programDir, config, &configDir, &lang))
        return verify ? 2 : 1;
    lang = lang.left(2).toLower();

    // The check of the ticket history (-VERIFY) as zorbverify makes it: the weighing database
    // of zorbp.ini is only read, without a window and without the data start-up (no upgrade,
    // no log, no running copy refused). The exit code says what was found: 0 clean,
    // 1 problems (written to standard output), 2 no check.
    if (verify)
        return zorb::VerifyWeighingDatabase(zorb::StationWeighingDatabase(config, programDir), config, stdout, stderr);

    // 3. One running copy per machine: a second copy is refused before it makes anything
    // the running one uses (data module, databases, logs, ports).
    zorb::SingleInstance instance(QCoreApplication::applicationFilePath());
    if (!instance.tryAcquire()) {
        zorb::ShowStartupMessage(QString(), zorb::BuiltInMessage(QStringLiteral("egy"), lang),
                                 zorb::StartupIcon::Information);
        return 1;
    }

    // 4.-5. The data module and the data start-up.
    zorb::SetProgramLogDirectory(programDir);
    auto dm = std::make_unique<zorb::DataModule>(options, programDir);
    dm->config() = config;
    dm->setConfigDir(configDir);
    zorb::StartResult result = zorb::StartResult::Failed;
    auto startup = std::make_unique<zorb::DataStartup>(*dm);
    try {
        result = startup->StartData();
    } catch (const std::exception& e) {
        const int code = StartupFailure(lang, QString::fromUtf8(e.what()));
        startup.reset();
        dm.reset();
        return code;
    }
    if (result != zorb::StartResult::Continue) {
        startup.reset();
        dm.reset();
        return result == zorb::StartResult::SetupDone ? 0 : 1;
    }
    // A printout for a script (-PRINT): rendered to a file without a window, then the end.
    if (zorb::HeadlessPrintAsked(options)) {
        zorb::SetPrintLogEnabled(startup->flags().printLog);
        const int code = zorb::HeadlessPrint(*dm, startup->language(), options);
        startup.reset();
        dm.reset();
        return code;
    }

    // 6. The main window: translated with the store of the start-up, help and logs next to
    // the program, scaled to the screen.
    zorb::SetCurrentLanguageStore(&startup->language());
    zorb::SetHelpDirectory(programDir);
    zorb::SetHelpIndexPath(zorb::JoinPath(programDir, QStringLiteral("zorbhlp.ind")));
    zorb::SetScreenScale(startup->flags().scaleNumerator, startup->flags().scaleDenominator);
    windowsFile = zorb::JoinPath(dm->tempDir(), QStringLiteral("zorb-windows.txt"));
    zorb::SetPrintLogEnabled(startup->flags().printLog);
    // Again, now that the database engine has set up handlers of its own.
    zorb::InstallStopSignalHandler(stopInOrder);
    // The scale link lives from here to the end; the master datasets with their filters and
    // captions, and the definable ticket fields, are read once for the run.
    zorb::Tserial link(dm->siteOptions().measuring);
    zorb::TScaleSimulator simulator;
    auto masterData = std::make_unique<zorb::MasterData>(dm->weighingDb(), dm->siteOptions());
    masterData->setFields(zorb::LoadMezodefs(dm->weighingDb()));
    masterData->setLanguageCode(startup->configuredLanguage());
    const zorb::TicketEnv ticketEnv = zorb::MakeTicketEnv(*dm, &startup->language(), masterData->fields());
    int rc = 1;
    {
        zorb::Tfmerlegmain w(*dm, *startup);
        zorb::AttachScaleLink(w, link, simulator, dm->config());
        zorb::AttachBarrier(w, link);
        zorb::AttachWeightServer(w, link, *dm);
        zorb::TMeasureDialog measureDialog(&w);
        measureDialog.setLink(&link);
        zorb::Measurement measurement(link, &measureDialog);
        zorb::AttachCamera(w, link, measurement);
        measurement.setTranslate([](const QString& key, const QString& def) { return zorb::Translate(key, def); });
        masterData->useMeasurement(&measurement, [&w](const QString& text) { w.setStatusText(text); });
        zorb::TicketListLinks listLinks;
        listLinks.edit = [&](QWidget*, int merlegid, int mode) {
            const zorb::TicketEditResult r = zorb::OpenTicketEditorIn(w, *masterData, measurement, link, *dm, ticketEnv,
                                                                      merlegid, mode);
            return zorb::TicketEditOutcome{r.saved, r.merlegid};
        };
        listLinks.writeExport = [&](int merlegid) {
            const zorb::ExportResult r = zorb::ExportTicketFile(ticketEnv, merlegid, dm->dataDir());
            if (!r.error.isEmpty()) {
                // The ticket's change stands; the file is missing and the operator is told.
                zorb::LogException(&w, std::runtime_error((r.path + QStringLiteral(": ") + r.error).toStdString()));
                w.setStatusText(r.path + QStringLiteral(": ") + r.error);
            }
        };
        listLinks.print = zorb::MakeTicketPrintService(*dm, ticketEnv, [&w] { return &w; });
        listLinks.missingDesign = zorb::MakeTicketDesignCheck(*dm, ticketEnv);
        const zorb::ListPrintServices listPrint = zorb::MakeListPrintServices(*dm, ticketEnv, [&w] { return &w; });
        listLinks.printList = listPrint.printList;
        listLinks.printDrying = listPrint.printDrying;
        listLinks.cameraOn = [&measurement] { return measurement.camera().Enabled(); };
        listLinks.snapshotInProgress = [&measurement] { return measurement.camera().Collecting(); };
        listLinks.photoList = [&measurement] { return measurement.photoList(); };
        listLinks.photoTargetDir = [&link] { return link.config().photoTargetDir; };
        zorb::AttachTicketList(w, *masterData, ticketEnv, listLinks);
        zorb::AttachSettlementButtons(w, *dm, ticketEnv);
        zorb::AttachOutsidePrograms(w, *dm, *startup);
        zorb::AttachServiceMenu(w, *dm, link, ticketEnv);
        zorb::AttachOptionsPages(w, *dm);
        zorb::AttachAutoWeighing(w, link, *dm, ticketEnv, [&] {
            return zorb::MakeTicketEditorServices(w, *masterData, measurement, link, *dm);
        });
        if (w.Create()) {
            if (QScreen* screen = QGuiApplication::primaryScreen())
                w.setGeometry(screen->availableGeometry());
            w.showMaximized();
            // The station's program comes to the front with the keyboard focus.
            w.raise();
            w.activateWindow();
            rc = app.exec();
        }
    }
    masterData.reset(); // before the data module and its connections
    zorb::SetCurrentLanguageStore(nullptr);
    startup.reset();
    dm.reset();
    return rc;
}
