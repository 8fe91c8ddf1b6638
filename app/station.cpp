#include "app/station.h"

#include "app/autolink.h"
#include "app/barrierlink.h"
#include "app/cameralink.h"
#include "app/editorlink.h"
#include "app/listlink.h"
#include "app/mainlink.h"
#include "app/netlink.h"
#include "app/optionslink.h"
#include "app/outsidelink.h"
#include "app/printlink.h"
#include "app/servicelink.h"
#include "app/settlementlink.h"
#include "common/dirs.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/startdata.h"
#include "records/masterdata.h"
#include "scale/measure.h"
#include "scale/simulator.h"
#include "scale/tserial.h"
#include "shell/mainwindow.h"
#include "tickets/deffields.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketexport.h"
#include "tickets/weighingjournal.h"
#include "ui/connectionnotice.h"
#include "ui/translate.h"
#include "weighing/measuredialog.h"

#include <QGuiApplication>
#include <QScreen>

namespace zorb {

// The members go in the order of their lifetimes: the window goes before the measurement's
// neighbours it uses, the master data before the link, everything before the data module.
struct ZorbStation::Parts
{
    Parts(DataModule& d, DataStartup& s)
        : dm(d), startup(s), link(d.siteOptions().measuring),
          masterData(std::make_unique<MasterData>(d.weighingDb(), d.siteOptions()))
    {
        masterData->setFields(LoadMezodefs(d.weighingDb()));
        masterData->setLanguageCode(s.configuredLanguage());
        ticketEnv = MakeTicketEnv(d, &s.language(), masterData->fields());
        journal = std::make_unique<TWeighingJournal>(JoinPath(d.dataDir(), TWeighingJournal::FileName()), ticketEnv);
    }

    DataModule& dm;
    DataStartup& startup;
    // The scale link lives from here to the end; the master datasets with their filters and
    // captions, and the definable ticket fields, are read once for the run.
    Tserial link;
    TScaleSimulator simulator;
    std::unique_ptr<MasterData> masterData;
    TicketEnv ticketEnv;
    // Weighings whose tickets could not be stored, until the database takes them.
    std::unique_ptr<TWeighingJournal> journal;
    std::unique_ptr<Tfmerlegmain> window;
    // The database away: the strip on every window and the message of a failed action.
    std::unique_ptr<ConnectionNotice> connectionNotice;
    std::unique_ptr<TMeasureDialog> measureDialog;
    std::unique_ptr<Measurement> measurement;

    void wire();
};

void ZorbStation::Parts::wire()
{
    Tfmerlegmain& w = *window;
    connectionNotice = std::make_unique<ConnectionNotice>(dm.connectionWatch());
    // The database is back: the weighings kept in the journal meanwhile are stored first.
    QObject::connect(&dm.connectionWatch(), &ConnectionWatch::restored, journal.get(), &TWeighingJournal::replay);
    AttachScaleLink(w, link, simulator, dm.config());
    AttachBarrier(w, link);
    AttachWeightServer(w, link, dm);
    measureDialog = std::make_unique<TMeasureDialog>(&w);
    measureDialog->setLink(&link);
    measurement = std::make_unique<Measurement>(link, measureDialog.get());
    AttachCamera(w, link, *measurement);
    measurement->setTranslate([](const QString& key, const QString& def) { return Translate(key, def); });
    masterData->useMeasurement(measurement.get(), [&w](const QString& text) { w.setStatusText(text); });

    TicketListLinks listLinks;
    listLinks.edit = [this](QWidget*, int merlegid, int mode) {
        const TicketEditResult r =
            OpenTicketEditorIn(*window, *masterData, *measurement, link, dm, ticketEnv, merlegid, mode, journal.get());
        return TicketEditOutcome{r.saved, r.merlegid};
    };
    listLinks.writeExport = [this](int merlegid) {
        const ExportResult r = ExportTicketFile(ticketEnv, merlegid, dm.dataDir());
        if (!r.error.isEmpty()) {
            // The ticket's change stands; the file is missing and the operator is told.
            LogException(window.get(), std::runtime_error((r.path + QStringLiteral(": ") + r.error).toStdString()));
            window->setStatusText(r.path + QStringLiteral(": ") + r.error);
        }
    };
    listLinks.print = MakeTicketPrintService(dm, ticketEnv, [this] { return window.get(); });
    listLinks.missingDesign = MakeTicketDesignCheck(dm, ticketEnv);
    const ListPrintServices listPrint = MakeListPrintServices(dm, ticketEnv, [this] { return window.get(); });
    listLinks.printList = listPrint.printList;
    listLinks.printDrying = listPrint.printDrying;
    Measurement* m = measurement.get();
    listLinks.cameraOn = [m] { return m->camera().Enabled(); };
    listLinks.snapshotInProgress = [m] { return m->camera().Collecting(); };
    listLinks.photoList = [m] { return m->photoList(); };
    listLinks.photoTargetDir = [this] { return link.config().photoTargetDir; };
    AttachTicketList(w, *masterData, ticketEnv, listLinks);
    AttachSettlementButtons(w, dm, ticketEnv);
    AttachOutsidePrograms(w, dm, startup);
    AttachServiceMenu(w, dm, link, ticketEnv);
    AttachOptionsPages(w, dm);
    AttachAutoWeighing(w, link, dm, ticketEnv,
                       [this] {
                           return MakeTicketEditorServices(*window, *masterData, *measurement, link, dm, journal.get());
                       });
}

ZorbStation::ZorbStation(DataModule& dm, DataStartup& startup) : m(std::make_unique<Parts>(dm, startup))
{
    m->window = std::make_unique<Tfmerlegmain>(dm, startup);
    m->wire();
}

ZorbStation::~ZorbStation()
{
    // The window and what hangs on it go first, then the master data (before the data
    // module and its connections), then the link.
    m->connectionNotice.reset();
    m->measurement.reset();
    m->measureDialog.reset();
    m->window.reset();
    m->masterData.reset();
}

bool ZorbStation::Create()
{
    if (!m->window->Create())
        return false;
    // Weighings left in the journal by an earlier run are stored now, or retried.
    m->journal->replay();
    return true;
}

void ZorbStation::Show()
{
    Tfmerlegmain& w = *m->window;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w.setGeometry(screen->availableGeometry());
    w.showMaximized();
    // The station's program comes to the front with the keyboard focus.
    w.raise();
    w.activateWindow();
}

Tfmerlegmain& ZorbStation::window()
{
    return *m->window;
}

Tserial& ZorbStation::link()
{
    return m->link;
}

Measurement& ZorbStation::measurement()
{
    return *m->measurement;
}

MasterData& ZorbStation::masterData()
{
    return *m->masterData;
}

TWeighingJournal& ZorbStation::journal()
{
    return *m->journal;
}

} // namespace zorb
