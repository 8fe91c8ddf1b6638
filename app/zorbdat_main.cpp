// zorbdat: service and build tool for keyed data files; "zorbdat help" shows the usage.

#include "tools/datafiletool.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
#ifdef Q_OS_WIN
    // Raw entries go to standard output byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    const int status = zorb::RunDataFileTool(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}
