/*
 * Builds the ticket list page and its action panel on the main window. The FilterControls hook
 * creates TTicketListPage with its lookup services and TTicketActions from the given links, and
 * adds a photos button. PageChanged runs the first search only when "mview" is first shown.
 * LanguageChanged retranslates and requeries. Three shared cells (page, panel, searched) connect
 * the hooks; page and panel stay null until FilterControls runs, so the later hooks check them.
 * The list requeries on tetlenseg's refreshList while the database is online, and after
 * ConnectionWatch restores it.
 */
#include "app/listlink.h"

#include "core/connectionwatch.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "records/cumulationdialog.h"
#include "records/masterdata.h"
#include "records/tblview.h"
#include "shell/mainwindow.h"
#include "ticketpages/ticketactions.h"
#include "ticketpages/tickethistorywindow.h"
#include "ticketpages/ticketlistpage.h"
#include "tickets/ticket.h"
#include "weighing/photoview.h"
#include "ui/translate.h"

#include <QPushButton>

namespace zorb {

namespace {

// Opens the master table for kind in a modal browser and returns the chosen row. Partner and
// Carrier both browse the partner table. Vehicle returns only the FRSZ text, with no key.
std::optional<LookupPick> Browse(MasterData& md, QWidget* owner, ListLookup kind, const QString& title)
{
    struct Source
    {
        TDataset* ds;
        const char* key;
        const char* name;
        const char* editKey;
    };
    // Value-initialised, so a kind outside the switch leaves ds null and gives nullopt below.
    Source s{};
    switch (kind) {
    case ListLookup::Article:
        s = {&md.tblcikk(), "CIKKID", "CIKKNEV", "cikk.edit"};
        break;
    case ListLookup::Partner:
    case ListLookup::Carrier:
        s = {&md.tblpartner(), "PARTNERID", "PARTNERNEV", "partner.edit"};
        break;
    case ListLookup::MovementKind:
        s = {&md.tblmnem(), "MNEMID", "ROVIDNEV", "mnem.edit"};
        break;
    case ListLookup::Vehicle:
        s = {&md.tblgk(), "GKID", "FRSZ", "gk.edit"};
        break;
    }
    Ttablafilter* filter = s.ds ? md.filter(*s.ds) : nullptr;
    if (!filter)
        return std::nullopt;
    // A cancelled browser gives nullopt.
    if (!ShowTblView(owner, TblViewStyle::Modal, title, QString(), QString::fromUtf8(s.editKey),
                     QString::fromUtf8(s.key), *filter, *s.ds))
        return std::nullopt;
    LookupPick pick;
    if (kind != ListLookup::Vehicle)
        pick.key = s.ds->value(QString::fromUtf8(s.key)).toInt();
    pick.name = s.ds->value(QString::fromUtf8(s.name)).toString();
    return pick;
}

// A code of a definable field's code list (TKOD rows of TABLA = the field's name).
std::optional<LookupPick> BrowseCode(MasterData& md, QWidget* owner, const QString& field, const QString& title)
{
    // qrykod serves every code list through its ptabla parameter.
    TDataset& ds = md.qrykod();
    Ttablafilter* filter = md.filter(ds);
    if (!filter)
        return std::nullopt;
    // The parameter changes only for a different field. Closing the dataset then makes the browser
    // open it again with the new list; the same field keeps the open dataset as it is.
    if (ds.param(QStringLiteral("ptabla")).toString() != field) {
        ds.setParam(QStringLiteral("ptabla"), field);
        if (ds.isOpen())
            ds.close();
    }
    // Codes are picked here for a search, not edited: a new code would miss its list.
    if (!ShowTblView(owner, TblViewStyle::Modal, title, QStringLiteral("enbledit=0"), QString(),
                     QStringLiteral("KODID"), *filter, ds))
        return std::nullopt;
    // Returns the KODID and NEV of the chosen code.
    return LookupPick{ds.value(QStringLiteral("KODID")).toInt(), ds.value(QStringLiteral("NEV")).toString()};
}

} // namespace

void AttachTicketList(Tfmerlegmain& window, MasterData& masterData, const TicketEnv& env,
                      const TicketListLinks& links)
{
    // Shared cells filled by the FilterControls hook and read by the later hooks and handlers.
    // Each is null or false until that hook runs.
    auto page = std::make_shared<TTicketListPage*>(nullptr);
    auto panel = std::make_shared<TTicketActions*>(nullptr);
    // Set by the first search; until then, a restored connection does not requery.
    auto searched = std::make_shared<bool>(false);
    window.addHook(MainHook::FilterControls, [&masterData, env, page, panel, links, searched](Tfmerlegmain& w) {
        TicketListServices services;
        services.lookup = [&masterData](QWidget* owner, ListLookup kind, const QString& title) {
            return Browse(masterData, owner, kind, title);
        };
        services.lookupCode = [&masterData](QWidget* owner, const QString& field, const QString& title) {
            return BrowseCode(masterData, owner, field, title);
        };
        services.editCumulation = [&masterData](QWidget* owner, QDate& start) {
            return GongyolitesEdit(owner, masterData.db(), start);
        };
        // List activity calls NemTetlen, and each requery restarts tetlenseg.
        services.activity = [&w] { w.tetlenseg().NemTetlen(); };
        services.requeried = [&w] { w.tetlenseg().TetlensegIndit(); };
        services.status = [&w](const QString& text) { w.setStatusText(text); };
        *page = new TTicketListPage(env, services);
        w.setListContent(*page);
        ConnectionWatch& watch = w.dataModule().connectionWatch();
        // Requeries on the current key, or on an empty QVariant when the dataset is closed.
        QObject::connect(&w.tetlenseg(), &Tetlenseg::refreshList, *page, [p = *page, &watch] {
            // While the database is away the list waits for it (restored below).
            if (!watch.online())
                return;
            RunLogged(p, [p] { p->Requery(p->dataset().isOpen() ? p->dataset().keyValue() : QVariant()); });
        });
        // The database is back after its server went away: the list and its totals are read
        // again, with what other stations stored meanwhile, on the same ticket.
        QObject::connect(&watch, &ConnectionWatch::restored, *page, [p = *page, searched] {
            if (*searched)
                RunLogged(p, [p] { p->Requery(p->dataset().isOpen() ? p->dataset().keyValue() : QVariant()); });
        });

        // The ticket workflow beside the list.
        TicketActionServices actions;
        // The edit, export and print actions come straight from links.
        actions.edit = links.edit;
        actions.writeExport = links.writeExport;
        actions.print = links.print;
        actions.missingDesign = links.missingDesign;
        actions.printList = links.printList;
        actions.printDrying = links.printDrying;
        actions.measure = [&masterData](const QString& prompt) { return masterData.Measure(prompt, true); };
        // Missing camera callbacks fall back to no snapshot, no camera and an empty photo list.
        actions.snapshotInProgress = links.snapshotInProgress ? links.snapshotInProgress : [] { return false; };
        actions.cameraOn = links.cameraOn ? links.cameraOn : [] { return false; };
        actions.photoList = links.photoList ? links.photoList : [] { return QString(); };
        actions.suspendIdle = [&w] { w.tetlenseg().TetlensegFelfuggeszt(); };
        actions.resumeIdle = [&w] { w.tetlenseg().TetlensegIndit(); };
        actions.status = [&w](const QString& text) { w.setStatusText(text); };
        actions.onTicketPage = [&w] { return w.currentPageName() == QLatin1String("mview"); };
        actions.showTicketPage = [&w] { w.showPage(QStringLiteral("mview")); };
        *panel = new TTicketActions(**page, env, actions);
        w.addRightWidget(QStringLiteral("mview"), *panel);

        // The current ticket's photos.
        auto* btnView = new QPushButton(Translate(QStringLiteral("fmain.btnView"), QStringLiteral("Fotók")));
        btnView->setObjectName(QStringLiteral("btnView"));
        (*page)->addListButton(btnView);
        // Does nothing without an open dataset and a current row. Otherwise it loads that ticket
        // fresh from env.
        QObject::connect(btnView, &QPushButton::clicked, btnView, Logged(btnView, [&w, env, page, links] {
            TDataset& ds = (*page)->dataset();
            if (!ds.isOpen() || ds.currentRow() < 0)
                return;
            Tmerlegjegy ticket;
            TicketClear(ticket, env);
            TicketLoad(env, ticket, ds.keyValue().toInt());
            TicketPhotos photos;
            photos.caption = ticket.mjegyid;
            const SummaryTexts main = TicketSummary(env, ticket);
            const SummaryTexts extra = TicketExtraSummary(env, ticket);
            photos.mainNames = main.captions;
            photos.mainValues = main.values;
            photos.extraNames = extra.captions;
            photos.extraValues = extra.values;
            photos.bimg = ticket.bimg;
            photos.timg = ticket.timg;
            // The history viewer is offered only with a database and a positive merlegid.
            if (env.db && ticket.merlegid > 0)
                photos.history = [db = env.db, id = ticket.merlegid](QWidget* owner) {
                    ShowTicketHistory(*db, id, owner);
                };
            // An empty target folder is passed when links has no photoTargetDir.
            ShowTicketPhotos(&w, links.photoTargetDir ? links.photoTargetDir() : QString(), photos);
        }));
    });
    // The first search when the list is first shown.
    window.addHook(MainHook::PageChanged, [page, searched](Tfmerlegmain& w) {
        // Runs once: searched blocks later page changes. It also requires the page to exist and
        // "mview" to be current.
        if (*page && !*searched && w.currentPageName() == QLatin1String("mview")) {
            *searched = true;
            RunLogged(*page, [p = *page] { p->Search(); });
        }
    });
    // Requeries on the same key, so the texts the query computes come back in the new language;
    // the panel then applies its list type again.
    window.addHook(MainHook::LanguageChanged, [page, panel](Tfmerlegmain&) {
        if (*page) {
            TranslateWindow(*page, QStringLiteral("fmain"));
            (*page)->Retranslate();
            // The ticket numbers of open tickets and other computed texts are in the language.
            TDataset& ds = (*page)->dataset();
            if (ds.isOpen())
                RunLogged(*page, [p = *page, key = ds.keyValue()] { p->Requery(key); });
        }
        if (*panel)
            (*panel)->applyListType();
    });
}

} // namespace zorb
