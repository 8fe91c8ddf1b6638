// Opening a grid over a large table: the dataset reads the rows the grid shows and reads on
// as the operator scrolls, so the grid is there at once however long the table is.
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

    auto measure = [&](bool readAll) {
        TDataset ds(db);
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
        const int readAtShow = ds.fetchedRows();
        for (int i = 0; i < 20; ++i) {
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
        std::printf("%s: grid shown after %lld ms with %d rows read; 20 scrolls to the end: %lld ms, %d rows read\n",
                    readAll ? "all rows first" : "on demand", static_cast<long long>(shown), readAtShow,
                    static_cast<long long>(w.elapsed() - shown), ds.fetchedRows());
    };
    measure(false);
    measure(true);
    return 0;
}
