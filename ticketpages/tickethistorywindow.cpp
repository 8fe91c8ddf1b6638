#include "ticketpages/tickethistorywindow.h"

#include "core/errorlog.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zorb {

namespace {

const QString kKey = QStringLiteral("ftickethistory");

// "BTTO=32000" lines: the weights a reader looks for, in one short text.
QString WeightsText(const QString& values)
{
    QStringList shown;
    for (const QString& line : values.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString column = line.section(QLatin1Char('='), 0, 0);
        if (column == QLatin1String("BTTO") || column == QLatin1String("TARA") || column == QLatin1String("NETTO") ||
            column == QLatin1String("TISZTA") || column == QLatin1String("FLAG") || column == QLatin1String("MSRSZ"))
            shown << line;
    }
    return shown.join(QStringLiteral("  "));
}

} // namespace

QString TFTicketHistory::EventText(const QString& event)
{
    return Translate(kKey + QStringLiteral(".event.") + event, event);
}

TFTicketHistory::TFTicketHistory(SqlConnection& db, int merlegid, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFTicketHistory"));
    setWindowTitle(QStringLiteral("Mérlegjegy története"));
    auto* layout = new QVBoxLayout(this);
    grhistory = new QTableWidget(this);
    grhistory->setObjectName(QStringLiteral("grhistory"));
    const QStringList columns = {QStringLiteral("time"), QStringLiteral("event"), QStringLiteral("station"),
                                 QStringLiteral("user"), QStringLiteral("details"), QStringLiteral("values")};
    grhistory->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const QString& c : columns)
        headers << Translate(kKey + QStringLiteral(".col.") + c, c);
    grhistory->setHorizontalHeaderLabels(headers);
    grhistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grhistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grhistory->verticalHeader()->hide();
    grhistory->horizontalHeader()->setStretchLastSection(true);
    const QList<HistoryEntry> entries = TicketHistory(db, merlegid);
    grhistory->setRowCount(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const HistoryEntry& e = entries.at(r);
        const QStringList cells = {e.time.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")),
                                   EventText(e.event),
                                   e.prefix + QStringLiteral(" ") + e.machine,
                                   e.user,
                                   QString(e.details).replace(QLatin1Char('\n'), QStringLiteral("; ")),
                                   WeightsText(e.ticketValues)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c >= 4)
                item->setToolTip(c == 4 ? e.details : e.ticketValues);
            grhistory->setItem(r, c, item);
        }
    }
    grhistory->resizeColumnsToContents();
    for (int c = 0; c < 5; ++c)
        grhistory->setColumnWidth(c, qMin(grhistory->columnWidth(c), 320));
    layout->addWidget(grhistory, 1);

    auto* buttons = new QHBoxLayout;
    btnclose = new QPushButton(QStringLiteral("&Bezár"), this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    btnclose->setMinimumWidth(130);
    buttons->addStretch(1);
    buttons->addWidget(btnclose);
    layout->addLayout(buttons);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::accept);
    resize(980, 420);

    TranslateWindow(this, kKey);
    setWindowTitle(windowTitle() + QStringLiteral(" – %1").arg(merlegid));
    ScaleForm(this);
    InstallHelpKey(this);
}

void ShowTicketHistory(SqlConnection& db, int merlegid, QWidget* owner)
{
    TFTicketHistory window(db, merlegid, owner);
    window.exec();
}

} // namespace zorb
