// Opening a grid over a large table: the dataset reads the rows the grid shows and reads on
// as the operator scrolls, so the grid is there at once however long the table is; a
// windowed dataset reaches the end at once and holds a bounded number of rows.
//
//   bench_grid [rows]      (default 100000; QT_QPA_PLATFORM=offscreen without a display)

#include "benchdb.h"
#include "platform/dataset.h"
#include "platform/fbdatabase.h"
#include "core/upgrade.h"
#include "tools/upgradeencoder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

using namespace zorb;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    fb::Database db;
    db.create(QDir(dir.path()).filePath(QStringLiteral("grid.fdb")));
    if (!bench::CreateWeighingSchema(db))
        return 1;
    QElapsedTimer t;
    t.start();
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
        "INSERT INTO TPARTNER (PARTNERNEV, ADOSZAM, CIM_VAROS, CIM_UTCA, AKTIV) "
        "VALUES ('Partner ' || LPAD(:i, 6, '0'), '1234567' || MOD(:i, 10), 'Szeged', 'Fő utca ' || :i, 1); "
        "i = i + 1; END END").arg(rows));
    std::printf("filled %d partners: %lld ms\n", rows, static_cast<long long>(t.elapsed()));

    auto peakRssMb = [] {
        QFile f(QStringLiteral("/proc/self/status"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024.0;
        return -1.0;
    };
    // readAll: every row read first; windowed: the statement in parts, a window of rows.
    auto measure = [&](bool readAll, bool windowed) {
        TDataset ds(db);
        if (windowed)
            ds.setWindow(QStringLiteral("SELECT * FROM TPARTNER"), {},
                         {{QStringLiteral("PARTNERNEV"), QStringLiteral("PARTNERNEV"), true},
                          {QStringLiteral("PARTNERID"), QStringLiteral("PARTNERID"), true}},
                         QStringLiteral(" FROM TPARTNER"));
        else
            ds.setSql(QStringLiteral("SELECT * FROM TPARTNER ORDER BY PARTNERNEV"));
        ds.setKeyField(QStringLiteral("PARTNERID"));
        QElapsedTimer w;
        w.start();
        ds.open();
        if (readAll)
            ds.fetchAll();
        QTableView view;
        view.resize(800, 600);
        view.setModel(&ds);
        view.show();
        QApplication::processEvents();
        const qint64 shown = w.elapsed();
        const qint64 readAtShow = ds.rowsRead();
        for (int i = 0; i < 20; ++i) {
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
        std::printf("%s: grid shown after %lld ms with %lld rows read; 20 scrolls to the end: %lld ms, "
                    "%lld rows read, %d held; peak RSS so far %.1f MB\n",
                    windowed ? "windowed" : readAll ? "all rows first" : "on demand",
                    static_cast<long long>(shown), static_cast<long long>(readAtShow),
                    static_cast<long long>(w.elapsed() - shown), static_cast<long long>(ds.rowsRead()),
                    ds.heldRows(), peakRssMb());
    };
    measure(false, true);
    measure(false, false);
    measure(true, false);
    return 0;
}
