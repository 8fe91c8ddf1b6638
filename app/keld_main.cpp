#include "backup/keldtask.h"
#include "backup/keldwindow.h"
#include "common/cmdline.h"

#include <QApplication>

// The backup tool: one backup or restore, driven by its command line and its ini file.
int main(int argc, char** argv)
{
#ifndef Q_OS_WIN
    // Every file time keld reads or sets goes through the local time zone; without TZ the C
    // library looks at /etc/localtime again at each conversion (two file look-ups per
    // archived file). Naming the same zone file explicitly has it read once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    QApplication app(argc, argv);
    zorb::KeldWindow window;
    zorb::KeldTask task(window, zorb::CommandLineOptions::fromApplication(),
                        zorb::DefaultKeldConfigPath(QCoreApplication::applicationFilePath()));
    if (!task.start())
        return 1;
    window.setWindowTitle(task.settings().keldName);
    QGuiApplication::setApplicationDisplayName(task.settings().keldName);
    window.setTask(&task);
    window.show();
    app.exec();
    return window.succeeded() ? 0 : 1;
}
