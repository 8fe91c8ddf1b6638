// zorbup OUT.up TITLE SOURCE.sql...: encodes SQL sources (UTF-8) into an upgrade script,
// one statement per line; "@DBVER@" becomes the short version text of this build.

#include "common/version.h"
#include "core/upgrade.h"
#include "tools/upgradeencoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

// Fewer than four arguments (program, output, title and at least one source) print the usage and
// end with 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: zorbup OUT.up TITLE SOURCE.sql...\n");
        return 2;
    }
    QStringList sources;
    // Sources are read in command-line order from index 3 on. The first unreadable one ends the
    // run with 1 before anything is written.
    for (qsizetype i = 3; i < args.size(); ++i) {
        QFile f(args.at(i));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zorbup: cannot read %s\n", qPrintable(args.at(i)));
            return 1;
        }
        sources.append(QString::fromUtf8(f.readAll()));
    }
    try {
        const QByteArray script = zorb::BuildUpgradeScript(
            sources, args.at(2), zorb::VersionText(zorb::VersionForm::Short));
        // QSaveFile writes to a temporary file and replaces the output only on commit. A failed or
        // short write therefore leaves an existing script as it was.
        QSaveFile out(args.at(1));
        if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size()
            || !out.commit()) {
            std::fprintf(stderr, "zorbup: cannot write %s\n", qPrintable(args.at(1)));
            return 1;
        }
    } catch (const zorb::UpgradeError& e) {
        std::fprintf(stderr, "zorbup: %s\n", e.what());
        return 1;
    }
    return 0;
}
