#include "common/cmdline.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "common/stopsignal.h"
#include "core/builtinmsg.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "ui/startupmessage.h"
#include "ui/stoprun.h"
#include "ui/zorbapplication.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "core/singleinstance.h"
#include "core/startdata.h"
#include "ui/translate.h"
#include "ui/windowstate.h"
#include "app/station.h"
#include "shell/mainwindow.h"
#include "app/printlink.h"
#include "tools/historyverify.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

const char* const kUsage =
    "zorb [-P:dir] [-TMP:dir] [-LOG] [-SETUP] [-NOLOGIN] [-VERIFY]\n"
    "     [-PRINT=prt.merlegjegy|prt.szallito -TICKET=id -PDF=file]\n"
    "  -P:dir     the folder of zorbp.ini (default: the program folder)\n"
    "  -TMP:dir   the temp folder (zorb.log)\n"
    "  -LOG       start-up steps and SQL statements into zorb.log\n"
    "  -SETUP     build or upgrade the databases and end\n"
    "  -NOLOGIN   switch the login at start off in zorb.dat (service: a station nobody can\n"
    "             log in to); the change is written to the error log\n"
    "  -VERIFY    check the ticket history of the weighing database and end\n"
    "  -PRINT     render a ticket or its delivery note to a PDF without a window and end\n";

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
    if (options.helpAsked()) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A misspelt option must not start a station that silently ignores it: it is named on
    // standard error, in the error log and (with a display) in a box, and the program ends.
    if (const QStringList unknown = options.unknown(zorb::ZorbOptionNames()); !unknown.isEmpty()) {
        // Hungarian: zorbp.ini, which names the language, is not read yet.
        const QString text = QString(zorb::BuiltInMessage(QStringLiteral("opt"), QStringLiteral("hu")))
                                 .replace(QStringLiteral("%s"), unknown.join(QStringLiteral(" ")));
        std::fprintf(stderr, "zorb: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        zorb::SetProgramLogDirectory(zorb::ProgramDirectory());
        zorb::LogErrorNote(QStringLiteral("command line: ") + text);
        if (!zorb::IsHeadless()) {
            zorb::InstallStartupMessageBoxes();
            zorb::ShowStartupMessage(zorb::BuiltInMessage(QStringLiteral("e"), QStringLiteral("hu")), text,
                                     zorb::StartupIcon::Error);
        }
        return 2;
    }
    // A printout or a history check for a script reports on standard error; a station shows
    // message boxes.
    const bool verify = options.has(QStringLiteral("VERIFY"));
    if (!zorb::HeadlessPrintAsked(options) && !verify)
        zorb::InstallStartupMessageBoxes();
    // Asked to stop by the system (SIGTERM, logout): close the windows and end in order, as
    // the exit button does, whatever dialog or message box is open. A shutdown does not
    // wait for an end that hangs: the process ends by force 4.5 s after the request.
    const auto stopInOrder = [] { zorb::StopInOrder(); };
    zorb::InstallStopSignalHandler(stopInOrder);
    zorb::EndByForceAfterStop(4500);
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
    // Asked to stop during the start-up (a box of it was open): no main window.
    if (zorb::StopRequested() || zorb::StoppingInOrder()) {
        startup.reset();
        dm.reset();
        return 0;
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
    int rc = 1;
    {
        zorb::ZorbStation station(*dm, *startup);
        const bool created = station.Create();
        if (zorb::StopRequested() || zorb::StoppingInOrder()) {
            // Asked to stop while the window was made (a box of its creation was open):
            // the closing step runs, the event loop is not entered.
            if (created)
                station.window().close();
            rc = 0;
        } else if (created) {
            station.Show();
            rc = app.exec();
        }
    }
    zorb::SetCurrentLanguageStore(nullptr);
    startup.reset();
    dm.reset();
    return rc;
}
