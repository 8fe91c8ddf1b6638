/*
 * Wires the automatic weighing into the main window. EditorTemplate keeps the template ticket in a
 * Tfmjegy editor. The editor loads the template from TFILE under kAutoTemplateKey and stores it
 * back there after each edit. MakeAutoWindowServices bundles the database, template and
 * question-box callbacks for TFAuto. AttachAutoWeighing registers hooks that place and show the
 * "auto mód" button, routes TWeightServer messages, and on a click runs TFAuto modally. A shared
 * QPointer cell tells the message handler whether the form is open. After the form closes, the
 * link is reopened for the main window.
 */
#include "app/autolink.h"

#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "scale/tserial.h"
#include "scale/weightserver.h"
#include "shell/mainwindow.h"
#include "ticketpages/ticketlistpage.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace zorb {

namespace {

// An AutoTemplate backed by a Tfmjegy that it owns through a QPointer. If Qt has already destroyed
// the editor, the pointer is null and the destructor's delete does nothing.
class EditorTemplate : public AutoTemplate
{
public:
    EditorTemplate(const TicketEnv& env, const TicketEditorServices& services, QWidget* owner)
        : m_env(env), m_editor(new Tfmjegy(env, services, owner))
    {
        // The editor never weighs and never saves by itself; the template's only store is the
        // SetTableValue in Edit.
        m_editor->SetMode(kEditorNoWeighing);
        m_editor->setNoSaveOnClose(true);
        m_editor->SetMjegy(0, GetTableValue(*env.db, QStringLiteral("TFILE"), kAutoTemplateKey, true));
    }
    ~EditorTemplate() override { delete m_editor.data(); }

    // Runs the editor modally, then writes ExportTemplate back whatever the dialog returned. It
    // then puts the caption given to setTitle back on lblmerlegid.
    void Edit(QWidget*) override
    {
        m_editor->exec();
        SetTableValue(*m_env.db, QStringLiteral("TFILE"), kAutoTemplateKey, m_editor->ExportTemplate(), true);
        m_editor->lblmerlegid->setText(m_title);
    }
    QString summaryCaptions() override { return summary().captions; }
    QString summaryValues() override { return summary().values; }
    // The template counts as usable only with both cikk and mnem set. For example, cikk 12 with
    // mnem 0 gives false.
    bool complete() override
    {
        const Tmerlegjegy& t = m_editor->state().ticket;
        return t.cikk != 0 && t.mnem != 0;
    }
    void setTitle(const QString& caption) override
    {
        m_title = caption;
        m_editor->lblmerlegid->setText(caption);
    }
    int SaveMeasured(int weight, const QDateTime& at, Tmerlegjegy* attempted) override
    {
        return m_editor->SaveMeasuredTemplate(weight, at, attempted);
    }

    Tfmjegy* editor() const { return m_editor; }

private:
    // Takes a copy of the editor's current ticket, builds the main summary, then passes it to
    // TicketExtraSummary to get the texts that are shown.
    SummaryTexts summary()
    {
        Tmerlegjegy t = m_editor->state().ticket;
        const SummaryTexts main = TicketSummary(m_env, t);
        return TicketExtraSummary(m_env, t, main);
    }

    TicketEnv m_env;
    QPointer<Tfmjegy> m_editor;
    QString m_title;
};

// Trims and lower-cases before comparing. So " TRUE " and "-1" give true, while "yes", "2" or an
// empty string give false.
bool ParamTrue(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("-1");
}

} // namespace

std::unique_ptr<AutoTemplate> MakeEditorTemplate(const TicketEnv& env, const TicketEditorServices& services,
                                                 QWidget* owner)
{
    return std::make_unique<EditorTemplate>(env, services, owner);
}

// editorServices is called once here for the journal. makeTemplate calls it again each time a
// template is built, or uses default TicketEditorServices when it is empty.
AutoWindowServices MakeAutoWindowServices(const TicketEnv& env, std::function<TicketEditorServices()> editorServices)
{
    AutoWindowServices s;
    if (editorServices)
        s.journal = editorServices().journal;
    s.makeTemplate = [env, editorServices](QWidget* owner) {
        return MakeEditorTemplate(env, editorServices ? editorServices() : TicketEditorServices{}, owner);
    };
    // Stores the running state as "1" or "0" under kRemoteRunningKey in TFILE.
    s.setRemoteRunning = [env](bool running) {
        SetTableValue(*env.db, QStringLiteral("TFILE"), kRemoteRunningKey,
                      running ? QStringLiteral("1") : QStringLiteral("0"), true);
    };
    // Shows a TCustomMessage modally and returns the answer it recorded.
    s.ask = [](QWidget* owner, const QString& caption, const QString& text, const QString& buttons, int def, int esc) {
        TCustomMessage box(caption, text, buttons, def, esc, owner);
        box.exec();
        return box.answer();
    };
    return s;
}

void AttachAutoWeighing(Tfmerlegmain& window, Tserial& link, DataModule& dm, const TicketEnv& env,
                        std::function<TicketEditorServices()> editorServices)
{
    // Shared by the message handler and the click handler. It points at the TFAuto only while that
    // form's exec runs, and is null otherwise.
    auto open = std::make_shared<QPointer<TFAuto>>();
    // Reads prg.tavvezerles on every call, so a changed parameter counts without a restart. When
    // the data module has no params, the empty text gives false.
    const auto remoteButton = [&dm] {
        return ParamTrue(dm.params() ? dm.params()->readText(QStringLiteral("prg.tavvezerles"), QStringLiteral("0"))
                                     : QString());
    };

    // Remote messages go to the open window's log, otherwise to the status bar.
    if (auto* server = window.findChild<TWeightServer*>()) {
        // Each remote message goes to the open form's log or, with no form open, to the status
        // bar.
        server->setMessage([&window, open](const QString& text) {
            if (*open)
                (*open)->AddLogLine(text);
            else
                window.setStatusText(text);
            // Each message also calls TetlensegTimer, but only while tetlenseg is running.
            if (window.tetlenseg().isRunning())
                window.tetlenseg().TetlensegTimer();
        });
    }

    // At the end of the list's filter panel, beside the other actions on the listed tickets.
    auto* btnAuto = new QPushButton(QStringLiteral("auto mód"));
    // Starts hidden; the ScaleLink hook decides whether it is shown once the link configuration is
    // known.
    btnAuto->setObjectName(QStringLiteral("btnAuto"));
    btnAuto->hide();
    // Runs at FilterControls, before ScaleLink, so the button already has its parent when its
    // visibility is decided.
    window.addHook(MainHook::FilterControls, [btnAuto](Tfmerlegmain& w) {
        if (auto* page = w.page(QStringLiteral("mview"))->findChild<TTicketListPage*>())
            page->addListButton(btnAuto);
        else
            btnAuto->setParent(&w); // no list: the button stays hidden with the window
    });
    // Shown only when the button has a parent and either autoThreshold is above 0 or the remote
    // parameter is true. A threshold of 0 with the parameter "0" keeps it hidden.
    window.addHook(MainHook::ScaleLink, [&link, btnAuto, remoteButton](Tfmerlegmain&) {
        btnAuto->setVisible(btnAuto->parentWidget() && (link.config().autoThreshold > 0 || remoteButton()));
    });
    QObject::connect(btnAuto, &QPushButton::clicked, btnAuto,
                     Logged(btnAuto, [&window, &link, env, editorServices, open, remoteButton] {
                         // Clicks are ignored unless the ticket list page is current.
                         if (window.currentPageName() != QLatin1String("mview"))
                             return;
                         auto* page = window.page(QStringLiteral("mview"))->findChild<TTicketListPage*>();
                         // tetlenseg is suspended for the whole time TFAuto is open and restarted
                         // after the link is reopened.
                         window.tetlenseg().TetlensegFelfuggeszt();
                         if (page && page->listType() != 0)
                             page->selectListType(0); // the open tickets
                         AutoWindowServices services = MakeAutoWindowServices(env, editorServices);
                         services.remoteButton = remoteButton;
                         // Requeries the list positioned on the given merlegid; does nothing when
                         // no list page was found.
                         services.showTicket = [page](int merlegid) {
                             if (page)
                                 page->Requery(merlegid);
                         };
                         {
                             // The form lives on the stack, so exec blocks until it closes. While
                             // it is open, *open lets server messages reach its log.
                             TFAuto form(link, services, &window);
                             *open = &form;
                             form.exec();
                         }
                         *open = nullptr;
                         // The link belongs to the main window again.
                         link.OpenLink();
                         // The display is refreshed after OpenLink so it shows the link's reading
                         // again.
                         link.RefreshDisplay();
                         window.tetlenseg().TetlensegIndit();
                     }));
}

} // namespace zorb
