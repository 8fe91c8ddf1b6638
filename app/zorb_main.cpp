#include "common/cmdline.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "startup/builtinmsg.h"
#include "startup/datamodule.h"
#include "startup/singleinstance.h"
#include "startup/startdata.h"

#include <QApplication>
#include <QMainWindow>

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
    // 1. The application object.
    QApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    const QString programDir = zorb::ProgramDirectory();

    // 2. zorbp.ini in the configuration directory.
    auto dm = std::make_unique<zorb::DataModule>(options, programDir);
    QString configDir;
    QString lang;
    if (!zorb::CheckConfiguration(options, programDir, dm->config(), &configDir, &lang))
        return 1;
    dm->setConfigDir(configDir);
    lang = lang.left(2).toLower();

    // 3. One running copy per machine.
    zorb::SingleInstance instance(QCoreApplication::applicationFilePath());
    if (!instance.tryAcquire()) {
        zorb::ShowStartupMessage(QString(), zorb::BuiltInMessage(QStringLiteral("egy"), lang),
                                 zorb::StartupIcon::Information);
        return 1;
    }

    // 4.-5. The data module and the data start-up.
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

    // 6. The main window.
    QMainWindow w;
    w.setObjectName(QStringLiteral("fmerlegmain"));
    w.setWindowTitle(QStringLiteral("Mérlegprogram"));
    w.resize(1024, 700);
    w.show();
    const int rc = app.exec();
    startup.reset();
    dm.reset();
    return rc;
}
