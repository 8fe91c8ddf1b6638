// Build tool: the user manual PDF of a language from its help pages.
//   zorbhelppdf <pages.txt> <manual.pdf>

#include "tools/helpmanual.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zorbhelppdf <pages.txt> <manual.pdf>\n");
        return 2;
    }
    try {
        zorb::WriteManualPdf(zorb::ReadManualSource(args.at(1)), args.at(2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorbhelppdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
