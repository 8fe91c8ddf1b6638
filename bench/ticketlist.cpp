// The ticket list on a large weighing database: a million tickets over four years made by
// the demo data generator, then one quarter of closed tickets listed with totals and season
// cumulation, as the list page does it.
//
//   bench_ticketlist [database [tickets]]
//
// database: the file to use (made and filled when missing; default a temporary one);
// tickets: how many to make (default 1000000). QT_QPA_PLATFORM=offscreen without a display.
// Prints: the time to fill; time to the first screen of the grid; time of the totals and
// cumulation; isql-fb running the same SELECT and fetching every row; the time to show the
// last screen (Ctrl+End), to drag the scroll bar, to re-open on a key in the middle; the
// peak resident memory after scrolling through the whole list.

#include "benchdb.h"
#include "tickets/ticketlist.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "platform/dataset.h"
#include "tools/demodata.h"
#include "tools/upgradeencoder.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace zorb;

namespace {

long PeakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The statement with its values written as literals, for isql-fb only (the values are the
// bench's own dates and flags).
QString Literal(const SqlCommand& c)
{
    QString out;
    int n = 0;
    for (const QChar ch : c.sql) {
        if (ch != QLatin1Char('?')) {
            out += ch;
            continue;
        }
        const QVariant v = c.params.value(n++);
        if (v.typeId() == QMetaType::QDateTime)
            out += QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QLatin1Char('\'');
        else
            out += QuoteSqlVariant(v);
    }
    return out;
}

using bench::Ms;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir(dir.path()).filePath(QStringLiteral("merleg.fdb"));
    const int tickets = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    const QDateTime end(QDate(2026, 12, 31), QTime(18, 0));
    const QDateTime start = end.addYears(-4);

    SqlConnection conn;
    DemoDataSpec spec;
    spec.tickets = tickets;
    spec.from = start;
    spec.to = end;
    spec.partners = 600;
    spec.vehicles = 900;
    if (!bench::OpenBenchDatabase(conn, path, &spec))
        return 1;

    // One quarter of closed tickets, season cumulation from the start of the year before.
    TicketFilter filter;
    filter.state = TicketState::Closed;
    filter.from = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
    filter.to = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
    filter.cumulationStart = QDate(2025, 7, 1);
    const TicketConditions tc = FilterStr(filter);
    const TicketSort sort;
    const SqlCommand list = TicketListCommand(tc.list, sort);
    const qint64 listed = SingleValue(conn,
                                      {QStringLiteral("SELECT COUNT(*) FROM TMERLEG a WHERE ") + tc.list.text,
                                       tc.list.params})
                              .toLongLong();

    QElapsedTimer all;
    all.start();
    QElapsedTimer t;
    t.start();
    const TicketTotals totals = ListTotals(conn, tc, true, sort);
    const double totalsMs = Ms(t);

    // The list as the list page opens it: a window of rows over the statement in parts, the
    // row count from the totals.
    TDataset ds(conn.db());
    QString condition;
    int n = 0;
    for (const QChar ch : tc.list.text)
        condition += ch == QLatin1Char('?') ? QStringLiteral(":p%1").arg(++n) : QString(ch);
    for (int i = 0; i < tc.list.params.size(); ++i)
        ds.setParam(QStringLiteral("p%1").arg(i + 1), tc.list.params[i]);
    auto setSort = [&](const TicketSort& s) {
        QList<TDataset::SortTerm> order;
        QString uses = condition;
        for (const auto& [expression, field] : TicketSortTerms(s)) {
            order.append({expression, field, s.ascending});
            uses += QLatin1Char(' ') + expression;
        }
        ds.setWindow(TicketListSelect(), condition, order, TicketListFrom(uses));
        ds.setRowCountHint(totals.rows);
    };
    setSort(sort);
    ds.setKeyField(QStringLiteral("MERLEGID"));
    ds.setFetchBatch(100);
    t.restart();
    ds.open();
    TDBGrid grid;
    grid.resize(1100, 600);
    grid.setDataset(&ds);
    grid.show();
    QApplication::processEvents();
    const double firstScreenMs = Ms(t);
    const qint64 readAtFirst = ds.rowsRead();
    const double listAndTotalsMs = Ms(all);

    // To the end of the list (Ctrl+End), then the last screen.
    t.restart();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const double lastScreenMs = Ms(t);
    const qint64 readAtEnd = ds.rowsRead();
    const QVariant lastKey = ds.keyValue();
    // The scroll bar dragged to the top and to the bottom.
    QScrollBar* bar = grid.verticalScrollBar();
    t.restart();
    bar->setValue(0);
    QApplication::processEvents();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const double dragMs = Ms(t);
    // Through the whole list once more from the top, a page at a time.
    t.restart();
    for (int v = 0; v <= bar->maximum(); v += qMax(1, bar->pageStep())) {
        bar->setValue(v);
        QApplication::processEvents();
    }
    const double scrollMs = Ms(t);
    const int blocksAfterScroll = ds.loadedBlocks();
    const qint64 readAfterScroll = ds.rowsRead();
    const long rssAfterScroll = PeakRssKb();
    // A ticket in the middle of the list found by its key after a re-open (Requery with an id).
    const QVariant middleKey = ds.value(ds.rowCount() / 2, QStringLiteral("MERLEGID"));
    t.restart();
    ds.setRowCountHint(totals.rows);
    ds.reopenAt(middleKey);
    QApplication::processEvents();
    const double locateMs = Ms(t);
    const bool located = ds.currentRow() == ds.rowCount() / 2;
    // The other order of the closed list: by closing time, descending, and to its end.
    TicketSort byPrint;
    byPrint.field = QStringLiteral("PRINTIDO");
    byPrint.ascending = false;
    ds.close();
    setSort(byPrint);
    t.restart();
    ds.open();
    QApplication::processEvents();
    const double printFirstMs = Ms(t);
    t.restart();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const double printLastMs = Ms(t);
    const long rss = PeakRssKb();
    std::printf("listed %lld closed tickets of one quarter; net %lld, previous net %lld\n",
                static_cast<long long>(listed), static_cast<long long>(totals.netto),
                static_cast<long long>(totals.prevNetto));
    std::printf("totals + cumulation (aggregate queries): %.1f ms\n", totalsMs);
    std::printf("first screen of the grid: %.1f ms (%lld rows read)\n", firstScreenMs,
                static_cast<long long>(readAtFirst));
    std::printf("list + totals to the first screen: %.1f ms\n", listAndTotalsMs);
    std::printf("last screen (Ctrl+End): %.1f ms, %lld rows read in all (last key %s)\n", lastScreenMs,
                static_cast<long long>(readAtEnd), qPrintable(lastKey.toString()));
    std::printf("scroll bar to the top and back to the bottom: %.1f ms\n", dragMs);
    std::printf("a page at a time through the whole list: %.1f ms; %d blocks held, %lld rows read in all\n",
                scrollMs, blocksAfterScroll, static_cast<long long>(readAfterScroll));
    std::printf("re-open on a key in the middle: %.1f ms (%s)\n", locateMs, located ? "found" : "NOT FOUND");
    std::printf("by PRINTIDO descending: first screen %.1f ms, last screen %.1f ms\n", printFirstMs,
                printLastMs);
    std::printf("peak RSS after the end and a scroll through the whole list: %.1f MB (%.1f MB at the end of all)\n",
                rssAfterScroll / 1024.0, rss / 1024.0);
    grid.setModel(nullptr);
    ds.close();
    conn.close();

    // isql-fb on the same file, the same SELECT, every row fetched (output thrown away).
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.setStandardOutputFile(QProcess::nullDevice());
    const QString script = QStringLiteral("SET HEADING OFF;\nSET STATS OFF;\n") + Literal(list) +
        QStringLiteral(";\n");
    t.restart();
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1250"), path});
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const double isqlMs = Ms(t);
    std::printf("isql-fb, same SELECT, every row fetched: %.1f ms; totals / isql = %.2f; "
                "(list first screen + totals) / isql = %.2f\n",
                isqlMs, isqlMs > 0 ? totalsMs / isqlMs : 0.0, isqlMs > 0 ? listAndTotalsMs / isqlMs : 0.0);
    return 0;
}
