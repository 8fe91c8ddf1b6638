/*
 * Builds the four option tabs on the main window from one OptionsServices bundle. The bundle wraps
 * the data module's databases and parameters, the message box, the logo picker and the list page's
 * field names. The parameters grid opens on the first entry to the "mopt" page. It closes on
 * LeavingOptions, when the personal settings are also saved. The fields and lists tabs refill when
 * they are chosen, and the list designer loads at AfterVersions and refreshes on a language
 * change.
 */
#include "app/optionslink.h"

#include "core/datamodule.h"
#include "core/errorlog.h"
#include "options/deflisttab.h"
#include "options/optionspages.h"
#include "platform/dataset.h"
#include "shell/mainwindow.h"
#include "ticketpages/ticketlistpage.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QTabWidget>

namespace zorb {

void AttachOptionsPages(Tfmerlegmain& window, DataModule& dm)
{
    OptionsServices services;
    services.programDb = &dm.programDb();
    services.weighingDb = &dm.weighingDb();
    services.params = dm.params();
    services.ask = [](QWidget* owner, const QString& caption, const QString& text, const QString& buttons, int def,
                      int esc) { return TCustomMessage::Ask(owner, caption, text, buttons, def, esc); };
    services.chooseLogo = [](QWidget* owner) {
        // Any picture Qt reads (BMP, PNG, JPEG ...), existing files only.
        QStringList patterns;
        // Each format name Qt reports becomes one pattern, for example "png" gives "*.png", and
        // all of them are joined by spaces into a single filter.
        for (const QByteArray& f : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(f);
        return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                            QStringLiteral("Kép (%1)").arg(patterns.join(QLatin1Char(' '))));
    };
    services.listFieldNames = [&window] {
        QStringList names;
        // Without a list page the result is empty. Otherwise the names are whatever fields the
        // dataset has right now, so a list that was never searched gives none.
        if (auto* page = window.findChild<TTicketListPage*>()) {
            TDataset& ds = page->dataset();
            for (int i = 0; i < ds.fieldCount(); ++i)
                names << ds.field(i).name;
        }
        return names;
    };

    // The fields of the ticket list with the titles it shows. On the options page the list
    // is opened first when it has not been shown yet; before that (at start) it is not.
    auto listFields = [&window] {
        QList<ListField> fields;
        if (auto* page = window.findChild<TTicketListPage*>()) {
            // The search runs only while the options page is current, so building the tabs at
            // start never runs the list query; elsewhere an empty dataset simply yields no fields.
            if (page->dataset().fieldCount() == 0 && window.currentPageName() == QLatin1String("mopt"))
                RunLogged(page, [page] { page->Search(); });
            const TDataset& ds = page->dataset();
            for (int i = 0; i < ds.fieldCount(); ++i)
                fields.append({ds.field(i).name, ds.field(i).title});
        }
        return fields;
    };

    auto* personal = new TOptPersonal(services);
    auto* params = new TOptParams(services);
    auto* fields = new TOptFields(services);
    window.addOptionsTab(personal, Translate(QStringLiteral("fmain.pcoptszemelyes"), QStringLiteral("személyes")), 0);
    window.addOptionsTab(params, Translate(QStringLiteral("fmain.pcoptpar"), QStringLiteral("a program paraméterei")), 1);
    window.addOptionsTab(fields, Translate(QStringLiteral("fmain.pcoptdef"), QStringLiteral("definiálható mezők")), 2);
    // The lists tab gets listFields, which carries titles and may trigger a search, rather than
    // the names-only services.listFieldNames.
    auto* lists = new TOptDefLists(&dm.weighingDb(), listFields);
    window.addOptionsTab(lists, Translate(QStringLiteral("fmain.pcoptdeflist"), QStringLiteral("definiálható listák")), 3);

    // The running program keeps the options it read at start: said once, at the first change.
    auto told = std::make_shared<bool>(false);
    auto tellNextStart = [&window, told] {
        if (*told)
            return;
        *told = true;
        QMessageBox::information(&window, Translate(QStringLiteral("fmain.pcoptpar"), QStringLiteral("a program paraméterei")),
                                 Translate(QStringLiteral("pcopt.nextstart"),
                                           QStringLiteral("A módosítás a program következő indításakor lép életbe.")));
    };
    QObject::connect(params, &TOptParams::valueWritten, &window, tellNextStart);

    // PageChanged can fire more than once while the options page is current; this flag makes Open
    // run once per visit, and LeavingOptions clears it for the next one.
    auto open = std::make_shared<bool>(false);
    window.addHook(MainHook::PageChanged, [params, open](Tfmerlegmain& w) {
        if (w.currentPageName() == QLatin1String("mopt") && !*open) {
            *open = true;
            RunLogged(&w, [params] { params->Open(); });
        }
    });
    window.addHook(MainHook::LeavingOptions, [params, personal, open](Tfmerlegmain& w) {
        *open = false;
        RunLogged(&w, [params] { params->Close(); });
        RunLogged(&w, [personal] { personal->Save(); });
    });
    // Each tab is refilled only when it becomes the current one, so its contents follow the list's
    // columns as they are at that moment.
    QObject::connect(window.optnote, &QTabWidget::currentChanged, fields, Logged(fields, [&window, fields, lists](int index) {
        if (window.optnote->widget(index) == fields)
            fields->Fill();
        if (window.optnote->widget(index) == lists)
            lists->RefillFields();
    }));

    // The list designer: the lists read once the window is up, the total width and the
    // field titles in the language chosen.
    window.addHook(MainHook::AfterVersions, [lists](Tfmerlegmain& w) { RunLogged(&w, [lists] { lists->ListakLoad(); }); });
    window.addHook(MainHook::LanguageChanged, [lists](Tfmerlegmain& w) {
        RunLogged(&w, [lists] {
            lists->RefillFields();
            lists->Retranslate();
        });
    });
}

} // namespace zorb
