/*
 * Builds the TicketEditorServices callbacks from the running program's objects. Most lambdas
 * capture those objects by reference, so they must outlive every editor opened with the services.
 * recordEdit goes through MasterDataset to choose the dataset and key column, then uses the
 * dataset's opened signal to tell a saved edit from a cancelled one. attachWeight and detachWeight
 * share one stored connection between the link and the editor's weight display.
 */
#include "app/editorlink.h"
#include <QLayout>
#include "ui/translate.h"
#include "weighing/barrierview.h"
#include "scale/barrier.h"

#include "core/datamodule.h"
#include "records/masterdata.h"
#include "records/recordedit.h"
#include "records/tblview.h"
#include "scale/measure.h"
#include "scale/tserial.h"
#include "shell/mainwindow.h"
#include "weighing/linkdisplay.h"
#include "widgets/custommessage.h"
#include "widgets/weightdisplay.h"

#include <QMetaObject>

#include <memory>

namespace zorb {

namespace {

// The master dataset of a table and its key column.
TDataset* MasterDataset(MasterData& md, const QString& table, QString& keyField)
{
    // The match ignores case, so "tpartner" gives tblpartner with PARTNERID. An unknown table
    // returns null and leaves keyField unchanged.
    const QString t = table.toUpper();
    if (t == QLatin1String("TMNEM")) {
        keyField = QStringLiteral("MNEMID");
        return &md.tblmnem();
    }
    if (t == QLatin1String("TPARTNER")) {
        keyField = QStringLiteral("PARTNERID");
        return &md.tblpartner();
    }
    if (t == QLatin1String("TCIKK")) {
        keyField = QStringLiteral("CIKKID");
        return &md.tblcikk();
    }
    if (t == QLatin1String("TGK")) {
        keyField = QStringLiteral("GKID");
        return &md.tblgk();
    }
    if (t == QLatin1String("TKOD")) {
        keyField = QStringLiteral("KODID");
        return &md.qrykod();
    }
    return nullptr;
}

} // namespace

TicketEditorServices MakeTicketEditorServices(Tfmerlegmain& window, MasterData& masterData,
                                              Measurement& measurement, Tserial& link, DataModule& dm,
                                              TWeighingJournal* journal)
{
    TicketEditorServices s;
    // Every measurement passes true as the second argument to Measure.
    s.measure = [&measurement](const QString& prompt) { return measurement.Measure(prompt, true); };
    // Cameras come with a later part: none is configured yet.
    s.cameraOn = [&measurement] { return measurement.camera().Enabled(); };
    s.snapshotInProgress = [&measurement] { return measurement.camera().Collecting(); };
    s.photoList = [&measurement] { return measurement.photoList(); };
    s.ask = [](QWidget* owner, const QString& caption, const QString& text, const QString& buttons, int def,
               int esc) { return TCustomMessage::Ask(owner, caption, text, buttons, def, esc); };
    // Returns nullopt for a table MasterDataset does not know, and for an edit that did not save.
    // A saved edit returns the dataset's key value.
    s.recordEdit = [&masterData](QWidget* owner, const QString& table, const QVariant& key, const QString& defaults,
                                 const QString& caption, const QString& codeList) -> std::optional<QVariant> {
        QString keyField;
        TDataset* ds = MasterDataset(masterData, table, keyField);
        if (!ds)
            return std::nullopt;
        // A non-empty codeList restricts the code dataset through its ptabla parameter before
        // opening.
        if (!codeList.isEmpty())
            ds->setParam(QStringLiteral("ptabla"), codeList);
        // The dispatcher re-opens the dataset on the saved row when the editor saved.
        bool saved = false;
        const QMetaObject::Connection c = QObject::connect(ds, &TDataset::opened, [&saved] { saved = true; });
        if (!ds->isOpen())
            ds->open();
        // Reset after the open above, so the dataset's own first opening is not taken for a save.
        saved = false;
        RecordEdit(keyField, key, *ds, owner, defaults, QString(), caption);
        // Disconnected right after the edit, since the lambda holds a reference to the local
        // saved.
        QObject::disconnect(c);
        if (!saved)
            return std::nullopt;
        return ds->keyValue();
    };
    s.status = [&window](const QString& text) { window.setStatusText(text); };
    s.indicatorNone = [&link] { return link.indicatorType() == IndicatorType::Nincs; };
    // Held in a shared_ptr so detachWeight can disconnect the connection that attachWeight stored.
    auto connection = std::make_shared<QMetaObject::Connection>();
    s.attachWeight = [&link, connection](TWeightDisplay* display) {
        *connection = ShowLinkOn(*display, link);
    };
    s.detachWeight = [connection](TWeightDisplay*) { QObject::disconnect(*connection); };
    s.attachBarrier = [&window](QWidget* host) {
        // The barrier of the main window follows the editor while it is open; the main window
        // takes it back when it is active again.
        TBarrier* barrier = window.findChild<TBarrier*>();
        // Without a barrier on the window or a layout on the host, no controls are added.
        if (!barrier || !host->layout())
            return;
        // Parented to the host, so the controls go away with the editor's widget.
        auto* controls = new TBarrierControls(host);
        TranslateWindow(controls, QStringLiteral("fmjegy"));
        host->layout()->addWidget(controls);
        controls->attach(*barrier);
        controls->refresh();
    };
    // The free EKAER numbers in the table browser, without editing.
    s.chooseEkaer = [&masterData](QWidget* owner, const QString& caption) -> std::optional<EkaerChoice> {
        TDataset& ds = masterData.qryEkaer();
        const std::optional<TBookmark> picked =
            ShowTblView(owner, TblViewStyle::Modal, caption, QStringLiteral("enbledit=0"), QString(),
                        QStringLiteral("EKAERID"), *masterData.filter(ds), ds);
        // A cancelled browser or a dataset with no current row gives nullopt.
        if (!picked || ds.currentRow() < 0)
            return std::nullopt;
        // The choice is built from the chosen row's columns, read through ds.value.
        return EkaerChoiceFromRow([&ds](const QString& column) { return ds.value(column); });
    };
    // The data module's params pointer is passed as it is; autolink checks the same call for null
    // before use.
    s.params = dm.params();
    s.journal = journal;
    return s;
}

// A new set of services is built for each editor opened.
TicketEditResult OpenTicketEditorIn(Tfmerlegmain& window, MasterData& masterData, Measurement& measurement,
                                    Tserial& link, DataModule& dm, const TicketEnv& env, int merlegid, int mode,
                                    TWeighingJournal* journal)
{
    return OpenTicketEditor(env, MakeTicketEditorServices(window, masterData, measurement, link, dm, journal),
                            merlegid, mode, &window);
}

} // namespace zorb
