// zorbverify: checks the ticket history of a weighing database. Walks the hash chain from its
// first row and compares every ticket with its last history row; prints the problems, the
// first broken link first, each naming the ticket, and ends with 1. A clean database prints
// "ok" and ends with 0; a database that cannot be opened ends with 2.
//
//   zorbverify -P:DIR          the weighing database of the station whose zorbp.ini is in DIR
//   zorbverify -DB=merleg.fdb  a database by name (a local file or host:path)

#include "common/cmdline.h"
#include "common/inifile.h"
#include "tools/historyverify.h"
#include "tools/scalemonitor.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    QString name = options.value(QStringLiteral("DB"));
    zorb::IniFile ini;
    if (name.isEmpty() && options.has(QStringLiteral("P"))) {
        const QString dir = options.value(QStringLiteral("P"));
        if (!ini.load(QDir(dir).filePath(QStringLiteral("zorbp.ini")))) {
            zorb::PrintLine(stderr, QStringLiteral("no zorbp.ini in %1").arg(dir));
            return 2;
        }
        name = zorb::StationWeighingDatabase(ini, dir);
    }
    if (name.isEmpty() || options.has(QStringLiteral("HELP"))) {
        zorb::PrintLine(stdout, QStringLiteral("zorbverify -P:DIR | -DB=merleg.fdb"));
        return name.isEmpty() ? 2 : 0;
    }
    return zorb::VerifyWeighingDatabase(name, ini, stdout, stderr);
}
