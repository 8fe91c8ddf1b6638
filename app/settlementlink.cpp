/*
 * Builds the services the settlement windows use and hangs the settlement buttons and the print
 * menu's CSV entries on the ticket list page. The preview service reads its size and zoom from the
 * params, opens a modal one-copy preview, and writes the geometry back. AttachSettlementButtons
 * works through a FilterControls hook on the main window. That hook makes three buttons and sets
 * their state again on every filterSet signal. The settlement button's state rests on the drying
 * totals of the listed tickets, which are read from the database. Both CSV entries go through
 * ExportCsv, which picks the file and runs the given writer under a progress box that can cancel
 * it.
 */
#include "app/settlementlink.h"

#include "app/printlink.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "reportwin/previewwindow.h"
#include "settlement/settlementopen.h"
#include "shell/mainwindow.h"
#include "ticketpages/ticketactions.h"
#include "ticketpages/ticketlistpage.h"
#include "tickets/delimitedexport.h"
#include "ui/translate.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace zorb {

SettlementServices MakeSettlementServices(DataModule& dm)
{
    SettlementServices s;
    s.reportDir = ReportFolder(dm);
    // Without params the company name keeps the struct's default.
    if (dm.params())
        s.companyName = dm.params()->readText(QStringLiteral("prt.cegnev"));
    // Fixed reports: one copy, the preview's size and zoom kept from one printout to the next.
    s.preview = [&dm](QWidget* owner, const QString& title, reports::Snapshot snapshot) {
        // The stored text falls back to the default when there are no params, and it is kept so
        // the returned geometry can be compared with it.
        const QString stored = dm.params() ? dm.params()->readText(reports::kPreviewOption, reports::kPreviewDefault)
                                           : reports::kPreviewDefault;
        const reports::PreviewGeometry g = reports::ParsePreviewGeometry(stored);
        PreviewSettings settings;
        settings.size = QSize(g.width, g.height);
        settings.zoom = g.zoom;
        settings.copies = 1;
        settings.modal = true;
        // ShowPreview returns the settings as the operator left them, and only their size and zoom
        // are written back.
        const PreviewSettings shown = ShowPreview(title, std::move(snapshot), settings, owner);
        const QString back =
            reports::PreviewGeometryText({shown.size.width(), shown.size.height(), shown.zoom});
        // The params are written only when the geometry changed, which saves a write after every
        // unchanged preview.
        if (back != stored && dm.params())
            dm.writeParam(reports::kPreviewOption, back, reports::kPreviewDefault);
    };
    return s;
}

namespace {

QPushButton* ListButton(TTicketListPage& page, const char* name, const QString& key, const QString& text,
                        const QString& hint = {})
{
    auto* b = new QPushButton(Translate(key, text));
    b->setObjectName(QString::fromLatin1(name));
    // The tooltip is translated under the key plus ".hint", and only when a hint is given.
    if (!hint.isEmpty())
        b->setToolTip(Translate(key + QStringLiteral(".hint"), hint));
    // The page takes the button into its list button row.
    page.addListButton(b);
    return b;
}

// Asks for the file and writes it with a progress box that can cancel it.
void ExportCsv(QWidget* owner, const std::function<DelimitedExportResult(const QString&, const ExportProgress&)>& write)
{
    QString file = QFileDialog::getSaveFileName(owner, QString(), QString(), QStringLiteral("CSV (*.csv);;TXT (*.txt)"));
    // An empty name means the dialog was cancelled, so nothing is written.
    if (file.isEmpty())
        return;
    // A name without a suffix gets ".csv", so "lista" becomes "lista.csv" while "lista.txt" is
    // kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    // The range 0..0 gives a busy box, which appears only if the export takes longer than 300 ms.
    QProgressDialog progress(Translate(QStringLiteral("csv.export"), QStringLiteral("Exportálás...")),
                             Translate(QStringLiteral("csv.megszakit"), QStringLiteral("Mégsem")), 0, 0, owner);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // The callback gets the running row count and processes events so the cancel button can be
    // pressed; returning false asks the writer to stop.
    const DelimitedExportResult r = write(file, [&progress](qint64 rows) {
        progress.setLabelText(Translate(QStringLiteral("csv.export"), QStringLiteral("Exportálás...")) + QLatin1Char(' ')
                              + QString::number(rows));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    // The box is closed before any warning appears.
    progress.reset();
    // A cancelled export gives no message; only other failures show the writer's error.
    if (!r.written && !r.cancelled)
        QMessageBox::warning(owner, QFileInfo(file).fileName(), r.error);
}

} // namespace

void AttachSettlementButtons(Tfmerlegmain& window, DataModule& dm, const TicketEnv& env)
{
    window.addHook(MainHook::FilterControls, [&dm, env](Tfmerlegmain& w) {
        auto* page = w.findChild<TTicketListPage*>();
        // Without a list page the hook makes no buttons.
        if (!page)
            return;
        // The services are made once, when the hook runs, and the click handlers keep their own
        // copies.
        const SettlementServices services = MakeSettlementServices(dm);
        QPushButton* btnstat = ListButton(*page, "btnstat", QStringLiteral("fmain.btnstat"), QStringLiteral("statisztika"));
        QPushButton* btnelsz = ListButton(*page, "btnelsz", QStringLiteral("fmain.btnelsz"), QStringLiteral("elszámolás"));
        QPushButton* btnvizszemet = ListButton(*page, "btnvizszemet", QStringLiteral("fmain.btnvizszemet"),
                                                QStringLiteral("levonás%"), QStringLiteral("csoportos víz és szemét%"));
        auto update = [page, env, btnstat, btnelsz, btnvizszemet] {
            const TicketFilter filter = page->filter();
            // Statistics are offered only for the closed-ticket filter.
            btnstat->setEnabled(filter.state == TicketState::Closed);
            const bool drying = GroupDeductionOffered(env, filter);
            btnvizszemet->setVisible(GroupDeductionShown(filter));
            btnvizszemet->setEnabled(drying);
            btnvizszemet->setToolTip(GroupDeductionHint(env, filter));
            bool settle = false;
            TszaritasRec totals;
            // Without drying or a database the totals stay default and settlement stays off,
            // though the hint is still built from them.
            if (drying && env.db) {
                // The filter was just set: the tickets it lists, before the grid has them.
                totals = SettlementTotals(*env.db, ListedTicketRows(*env.db, page->conditions().list, TicketSort{}),
                                          QDateTime::currentDateTime());
                settle = SettlementOffered(env, filter, totals);
            }
            btnelsz->setEnabled(settle);
            // A button that cannot be used says why.
            btnelsz->setToolTip(SettlementHint(env, filter, totals));
        };
        // The update runs again after every search, and the call below sets the state for the
        // current filter.
        QObject::connect(page, &TTicketListPage::filterSet, btnstat, Logged(btnstat, update));
        update();
        QObject::connect(btnstat, &QPushButton::clicked, btnstat, Logged(btnstat, [page, env, services, &w] {
            OpenStatistics(&w, env, page->conditions(), page->PrtTolIgString(), page->PrtSzukitesiFeltetelek(), services);
        }));
        QObject::connect(btnelsz, &QPushButton::clicked, btnelsz, Logged(btnelsz, [page, env, services, &w] {
            OpenSettlementSheet(&w, env, page->dataset(), services);
        }));
        QObject::connect(btnvizszemet, &QPushButton::clicked, btnvizszemet, Logged(btnvizszemet, [page, env, &w] {
            if (OpenGroupDeduction(&w, env, page->dataset()))
                page->Requery(page->dataset().keyValue());
        }));

        // The print menu's CSV entries.
        if (auto* actions = w.findChild<TTicketActions*>(); actions && actions->MenuPrint) {
            QAction* list = actions->MenuPrint->addAction(Translate(QStringLiteral("fmain.mnulisttocsv"), QStringLiteral("Lista CSV-be")));
            list->setObjectName(QStringLiteral("mnulisttocsv"));
            QAction* all = actions->MenuPrint->addAction(Translate(QStringLiteral("fmain.mnualltocsv"), QStringLiteral("Minden tétel CSV-be")));
            all->setObjectName(QStringLiteral("mnualltocsv"));
            QObject::connect(list, &QAction::triggered, page, Logged(page, [page, &w] {
                ExportCsv(&w, [page](const QString& file, const ExportProgress& progress) {
                    // This export writes the page's dataset as it is listed.
                    return ListToCsv(page->dataset(), file, progress);
                });
            }));
            QObject::connect(all, &QAction::triggered, page, Logged(page, [page, env, &w] {
                ExportCsv(&w, [page, env](const QString& file, const ExportProgress& progress) {
                    // This export reads every ticket from the weighing database and is also given
                    // the page's dataset.
                    return AllToCsv(*env.db, &page->dataset(), file, progress);
                });
            }));
        }
    });
}

} // namespace zorb
