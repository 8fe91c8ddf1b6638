// zorb-install DIR: makes DIR the program directory of a new weighbridge station. The
// executables are taken from beside the installer, the installation data from its data
// folder; then "zorb -SETUP -P:DIR" builds the databases.

#include "tools/installer.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: zorb-install DIR\n");
        return 2;
    }
    const QString here = QCoreApplication::applicationDirPath();
    const zorb::InstallSources sources{here, zorb::DefaultInstallDataDir(here)};
    const zorb::InstallResult r = zorb::Install(args.at(1), sources);
    for (const QString& line : r.done)
        std::printf("%s\n", qPrintable(line));
    if (!r.ok) {
        std::fprintf(stderr, "zorb-install: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("Installed into %s. Next: zorb -SETUP -P:%s\n",
                qPrintable(QDir::toNativeSeparators(QDir(args.at(1)).absolutePath())),
                qPrintable(QDir::toNativeSeparators(QDir(args.at(1)).absolutePath())));
    return 0;
}
