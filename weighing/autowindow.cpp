/*
 * Implements the automatic weighing dialog TFAuto. The constructor builds and translates the
 * controls and picks which mode buttons show, and the first show attaches the weight display and
 * opens the link. StartStop hands AutoEvent to Tserial::StartAutoWeighing as its callback. On
 * event 3, measured saves a ticket from the template; when that fails, it puts the weighing into
 * the journal and answers "H". journalStored or ReleaseVehicle later lets a held vehicle go, and
 * done, closeEvent and the destructor stop a running mode through stopRunning.
 */
#include "weighing/autowindow.h"

#include "common/textformat.h"
#include "common/wallclock.h"
#include "core/errorlog.h"
#include "scale/tserial.h"
#include "tickets/ticketedit.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"
#include "weighing/linkdisplay.h"
#include "widgets/weightdisplay.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace zorb {

namespace {

// Both the object name of the window and the prefix of its translation keys.
const QString kForm = QStringLiteral("fauto");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Translated text for a Latin-1 key with a UTF-8 default, used for captions that change after
// TranslateWindow.
QString textOf(const char* key, const char* def)
{
    return Translate(QString::fromLatin1(key), QString::fromUtf8(def));
}

} // namespace

TFAuto::TFAuto(Tserial& link, AutoWindowServices services, QWidget* parent)
    : QDialog(parent), m_link(link), m_services(std::move(services))
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Automata mérlegelés"));
    buildControls();
    TranslateWindow(this, kForm);
    // Set after TranslateWindow, so this key and default decide the caption whatever
    // TranslateWindow gave it.
    btnElenged->setText(textOf("fauto.btnelenged", "Jármű elengedése"));
    MLog->clear();

    // The automatic button shows only with a positive threshold in the link's configuration. The
    // remote one shows only when the remoteButton service exists and answers true.
    const bool autoShown = m_link.config().autoThreshold > 0;
    const bool remoteShown = m_services.remoteButton && m_services.remoteButton();
    btnstartstop->setVisible(autoShown);
    btnRemoteControll->setVisible(remoteShown);
    // For example, threshold 0 with the remote button on hides btnstartstop and puts
    // btnRemoteControll at row 0, column 0 across two columns. With both buttons shown or both
    // hidden, the grid stays as built.
    if (autoShown != remoteShown) {
        // The only one shown spans the whole button row.
        auto* grid = static_cast<QGridLayout*>(pnbuttons->layout());
        QPushButton* only = autoShown ? btnstartstop : btnRemoteControll;
        grid->removeWidget(btnstartstop);
        grid->removeWidget(btnRemoteControll);
        grid->addWidget(only, 0, 0, 1, 2);
    }
    // Without makeTemplate there is no template: ShowSummary and EditTemplate do nothing,
    // confirmTemplate passes, and measured fails with "no template".
    if (m_services.makeTemplate)
        m_template = m_services.makeTemplate(this);
    // The editor's ticket-number label takes the translated caption of the Sablon button.
    if (m_template)
        m_template->setTitle(btnSablon->text());
    ShowSummary();
    // Sets the idle look, since m_running is still false here.
    applyRunningLook();
    ScaleForm(this);
    InstallHelpKey(this);
}

TFAuto::~TFAuto()
{
    // Stops a running mode while the link is still attached, so the link is left with no callback
    // into this window.
    stopRunning();
    // Only a window that was shown opened the link and attached the display, so only then are the
    // link's signals to lmerleg disconnected and the link closed.
    if (m_attached) {
        QObject::disconnect(&m_link, nullptr, lmerleg, nullptr);
        m_link.CloseLink();
    }
    m_template.reset();
}

// Creates the controls under the object names their translation keys use. pntop holds the weight
// display, the status and the release button; pnwork holds the template summary and the log;
// pnbuttons holds a two-by-two button grid.
void TFAuto::buildControls()
{
    auto* outer = new QVBoxLayout(this);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("pntop"));
    auto* topBox = new QVBoxLayout(top);
    lmerleg = new TWeightDisplay(top);
    lmerleg->setObjectName(QStringLiteral("lmerleg"));
    // The display's stable, motion and no-signal marks are translated by their own keys, not by
    // TranslateWindow.
    TWeightDisplay::Texts marks;
    marks.stable = textOf("suly.stabil", "STABIL");
    marks.motion = textOf("suly.mozog", "mozgásban");
    marks.noSignal = textOf("suly.nincsjel", "Nincs jel");
    lmerleg->setTexts(marks);
    lMerlegelStatus = new QLabel(top);
    lMerlegelStatus->setObjectName(QStringLiteral("lMerlegelStatus"));
    lMerlegelStatus->setTextFormat(Qt::PlainText);
    lMerlegelStatus->setAlignment(Qt::AlignCenter);
    QFont big = lMerlegelStatus->font();
    // The status text is bold and 1.4 times the default size. The minimum height keeps room for
    // one such line plus 8 pixels even while the label is empty.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lMerlegelStatus->setFont(big);
    lMerlegelStatus->setMinimumHeight(QFontMetrics(big).height() + 8);
    lMerlegelStatus->setWordWrap(true);
    // Hidden until measured leaves a vehicle waiting; applyRunningLook and each release hide it
    // again.
    btnElenged = new QPushButton(QStringLiteral("Jármű elengedése"), top);
    btnElenged->setObjectName(QStringLiteral("btnElenged"));
    btnElenged->setMinimumHeight(40);
    btnElenged->setAutoDefault(false);
    btnElenged->hide();
    topBox->addWidget(lmerleg);
    topBox->addWidget(lMerlegelStatus);
    topBox->addWidget(btnElenged);
    outer->addWidget(top);

    pnwork = new QFrame(this);
    pnwork->setObjectName(QStringLiteral("pnwork"));
    // The background is filled so the colour applyRunningLook sets is painted.
    pnwork->setAutoFillBackground(true);
    pnwork->setFrameShape(QFrame::StyledPanel);
    auto* work = new QVBoxLayout(pnwork);
    auto* summary = new QHBoxLayout;
    lbmjnev = new QLabel(pnwork);
    lbmjnev->setObjectName(QStringLiteral("lbmjnev"));
    lbmjdat = new QLabel(pnwork);
    lbmjdat->setObjectName(QStringLiteral("lbmjdat"));
    for (QLabel* l : {lbmjnev, lbmjdat}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QFont bold = lbmjdat->font();
    bold.setBold(true);
    lbmjdat->setFont(bold);
    summary->addWidget(lbmjnev);
    // Stretch 1 gives the values the rest of the row beside their captions.
    summary->addWidget(lbmjdat, 1);
    work->addLayout(summary);
    MLog = new QPlainTextEdit(pnwork);
    MLog->setObjectName(QStringLiteral("MLog"));
    MLog->setReadOnly(true);
    MLog->setMinimumHeight(120);
    work->addWidget(MLog, 1);
    outer->addWidget(pnwork, 1);

    pnbuttons = new QFrame(this);
    pnbuttons->setObjectName(QStringLiteral("pnbuttons"));
    auto* grid = new QGridLayout(pnbuttons);
    grid->setContentsMargins(0, 0, 0, 0);
    // Every button gets the same minimum height and no auto-default, so a focused button does not
    // become the default for Enter.
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), pnbuttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(40);
        b->setAutoDefault(false);
        return b;
    };
    btnstartstop = button("btnstartstop", "Automata mérlegelés indítása");
    btnRemoteControll = button("btnRemoteControll", "Távvezérelt mérlegelés indítása");
    btnSablon = button("btnSablon", "Sablon");
    btnVissza = button("btnVissza", "Vissza");
    // Row 0 holds the two mode buttons, which the constructor may merge into one cell.
    grid->addWidget(btnstartstop, 0, 0);
    grid->addWidget(btnRemoteControll, 0, 1);
    grid->addWidget(btnSablon, 1, 0);
    grid->addWidget(btnVissza, 1, 1);
    outer->addWidget(pnbuttons);

    connect(btnstartstop, &QPushButton::clicked, this, Logged(this, [this] { StartStop(); }));
    connect(btnRemoteControll, &QPushButton::clicked, this, Logged(this, [this] { RemoteControll(); }));
    connect(btnSablon, &QPushButton::clicked, this, Logged(this, [this] { EditTemplate(); }));
    connect(btnVissza, &QPushButton::clicked, this, Logged(this, [this] { reject(); }));
    connect(btnElenged, &QPushButton::clicked, this, Logged(this, [this] { ReleaseVehicle(); }));
    // The link reports changes of its waiting state, and showWait turns them into status text.
    connect(&m_link, &Tserial::autoWaitChanged, this, Logged(this, [this] { showWait(); }));
    // The journal's entryStored lets journalStored release a vehicle held for that entry.
    if (m_services.journal)
        connect(m_services.journal, &TWeighingJournal::entryStored, this,
                Logged(this, [this](const QString& id, int merlegid) { journalStored(id, merlegid); }));
    resize(560, 520);
}

void TFAuto::ShowSummary()
{
    if (!m_template)
        return;
    // Each text begins with a line break of its own.
    lbmjnev->setText(m_template->summaryCaptions().mid(1));
    lbmjdat->setText(m_template->summaryValues().mid(1));
}

void TFAuto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The link is attached on the first show only. m_attached keeps later shows from opening it
    // again and tells the destructor to close it.
    if (!m_attached) {
        m_attached = true;
        ShowLinkOn(*lmerleg, m_link);
        m_link.OpenLink();
        m_link.RefreshDisplay();
    }
}

void TFAuto::EditTemplate()
{
    if (!m_template)
        return;
    m_template->Edit(this);
    // Refreshes the labels with what the editor stored.
    ShowSummary();
}

bool TFAuto::confirmTemplate(const QString& captionKey)
{
    // Passes without asking when there is no template, the template is complete or there is no ask
    // service. Otherwise it asks with "Igen|Nem", default and Escape both 2, and only answer 1
    // goes on.
    if (!m_template || m_template->complete() || !m_services.ask)
        return true;
    // The button's key serves as its own fallback caption.
    const QString caption = Translate(captionKey, captionKey);
    const QString text = textOf("fauto.hianyossablon", "A sablonban nincs megadva cikk vagy mozgásnem.|Mégis indítja?");
    return m_services.ask(this, caption, text, textOf("igennem", "Igen|Nem"), 2, 2) == 1;
}

void TFAuto::StartStop()
{
    // Only starting asks; stopping always goes ahead.
    if (!m_running && !confirmTemplate(QStringLiteral("fauto.btnstartstop")))
        return;
    m_running = !m_running;
    m_remote = false;
    btnstartstop->setText(m_running ? textOf("fauto.btnstartstopstop", "Automata mérlegelés leállítása")
                                    : textOf("fauto.btnstartstop", "Automata mérlegelés indítása"));
    // While the automatic mode runs, the remote mode cannot be started, and m_remote was cleared
    // just above.
    btnRemoteControll->setEnabled(!m_running);
    applyRunningLook();
    // While the mode runs, the link calls AutoEvent for each event; stopping passes no callback.
    if (m_running)
        m_link.StartAutoWeighing(true, [this](int event) { return AutoEvent(event); });
    else
        m_link.StartAutoWeighing(false, nullptr);
}

void TFAuto::RemoteControll()
{
    // Unlike StartStop, this never starts the link's automatic weighing. It flips the flags and
    // the other button and reports the running state through setRemoteRunning.
    if (!m_running && !confirmTemplate(QStringLiteral("fauto.btnremotecontroll")))
        return;
    m_running = !m_running;
    m_remote = m_running;
    btnRemoteControll->setText(m_running ? textOf("fauto.btnremotecontrollstop", "Távvezérelt mérlegelés leállítása")
                                         : textOf("fauto.btnremotecontroll", "Távvezérelt mérlegelés indítása"));
    btnstartstop->setEnabled(!m_running);
    applyRunningLook();
    if (m_services.setRemoteRunning)
        m_services.setRemoteRunning(m_running);
}

// Runs at each mode change: it resets the status and the release button, gives the work panel the
// Base colour while running and the Button colour otherwise, and shows Vissza and Sablon only when
// idle.
void TFAuto::applyRunningLook()
{
    lMerlegelStatus->clear();
    btnElenged->hide();
    QPalette p = pnwork->palette();
    p.setColor(QPalette::Window, palette().color(m_running ? QPalette::Base : QPalette::Button));
    pnwork->setPalette(p);
    btnVissza->setVisible(!m_running);
    btnSablon->setVisible(!m_running);
}

// First stops the link's own automatic weighing if it is active. Then, if a mode runs, it toggles
// that same mode off through its button method, which also resets the buttons and the look.
void TFAuto::stopRunning()
{
    if (m_link.autoActive())
        m_link.StartAutoWeighing(false, nullptr); // both lamps off, no callback remains
    if (!m_running)
        return;
    if (m_remote)
        RemoteControll(); // the running flag goes back to "0" with the mode
    else
        StartStop();
}

void TFAuto::done(int result)
{
    // Leaving in any way (Vissza, Escape, the close box) stops a running mode first.
    RunLogged(this, [this] { stopRunning(); });
    // The base class closes the dialog only after the mode is stopped.
    QDialog::done(result);
}

// QDialog::closeEvent rejects the dialog, which reaches done again; the second stopRunning then
// finds m_running false.
void TFAuto::closeEvent(QCloseEvent* event)
{
    RunLogged(this, [this] { stopRunning(); });
    QDialog::closeEvent(event);
}

QString TFAuto::AutoEvent(int event)
{
    // Events are handled by number. Event 0 answers "Q" unless the automatic mode runs without
    // remote. Event 1 shows the measuring text, events 2 and 4 clear the status, and event 3
    // answers what measured returns. Any other case answers an empty string.
    switch (event) {
    case 0:
        return m_running && !m_remote ? QString() : QStringLiteral("Q");
    case 1:
        lMerlegelStatus->setText(textOf("automeres", "Jármű a mérlegen, mérés..."));
        break;
    case 2:
    case 4:
        lMerlegelStatus->clear();
        break;
    case 3:
        return measured();
    default:
        break;
    }
    return {};
}

void TFAuto::showWait()
{
    // Only the running automatic mode shows waiting texts; the remote mode and a stopped window
    // leave the status alone.
    if (!m_running || m_remote)
        return;
    switch (m_link.autoWait()) {
    case Tserial::AutoWait::ScaleNotClear:
        lMerlegelStatus->setText(textOf("fauto.varkiurul",
                                        "A mérlegen jármű áll: a következő jármű a mérleg kiürülése után mérhető."));
        break;
    case Tserial::AutoWait::NotStable:
        lMerlegelStatus->setText(textOf("fauto.varstabil", "Jármű a mérlegen: a mérleg még nem jelez nyugalmat..."));
        break;
    case Tserial::AutoWait::Moving:
        // The link's tolerance in kilograms fills the %d.
        lMerlegelStatus->setText(FormatText(textOf("fauto.varmozog", "Jármű a mérlegen: a súly még változik (tűrés: %d kg)..."),
                                            {QVariant(m_link.autoToleranceKg())}));
        break;
    case Tserial::AutoWait::Steadying:
        lMerlegelStatus->setText(textOf("automeres", "Jármű a mérlegen, mérés..."));
        break;
    default:
        break; // the events and the measurement say the rest
    }
}

QString TFAuto::measuredLine(const QDateTime& at, int weight) const
{
    // The time in yyyy-MM-dd hh:mm:ss form, then the weight; for a weight of 18340 the line ends
    // ": 18340 kg.".
    return at.toString(kTimeFormat) + QStringLiteral(": ") + QString::number(weight) + QStringLiteral(" kg.");
}

// Saves the link's reference weight as a new ticket. On success it logs the weighing, shows the
// ticket and returns empty. On failure it keeps the weight and time as the held measurement, tries
// the journal, reports the outcome and returns "H".
QString TFAuto::measured()
{
    const int weight = m_link.autoRefWeight();
    // Stored times are whole seconds, as the weighing on the ticket page stores them.
    const QDateTime at = WholeSecondsOf(m_services.now ? m_services.now() : LocalNow());
    const QString line = measuredLine(at, weight);
    // An empty failure text means the ticket was saved. Any exception, including the missing
    // template, fills it, and "?" stands for an exception of unknown type.
    QString failure;
    int merlegid = 0;
    // SaveMeasured fills attempted before it throws, so the journal entry carries the ticket as it
    // was to be saved.
    Tmerlegjegy attempted;
    try {
        if (!m_template)
            throw std::runtime_error("no template");
        merlegid = m_template->SaveMeasured(weight, at, &attempted);
    } catch (const fb::FbError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("?");
    }
    if (failure.isEmpty()) {
        lMerlegelStatus->setText(FormatText(textOf("fauto.meresstop", "Mérés kész: %d kg. A jármű elhagyhatja a mérleget."),
                                            {QVariant(weight)}));
        AddLogLine(line);
        if (m_services.showTicket)
            RunLogged(this, [&] { m_services.showTicket(merlegid); });
        return {};
    }

    // Not stored: the vehicle waits (the lamps stay at wait) while the measurement goes to the
    // journal, which stores it as soon as the database answers again.
    const QString notSaved = textOf("fauto.mentesihiba", "A mérlegjegy nem menthető!");
    QString journalError = QStringLiteral("no journal");
    // The held id is cleared first, so it stays empty when there is no journal or template or the
    // journal refuses the entry. In that case journalError keeps the journal's reason or "no
    // journal".
    m_heldId.clear();
    m_heldWeight = weight;
    m_heldAt = at;
    if (m_services.journal && m_template) {
        if (attempted.btto == 0) {
            // The template could not even be prepared: the journal still gets the weighing.
            attempted.btto = weight;
            attempted.bttoido = at;
        }
        const JournalEntry entry = m_services.journal->MakeEntry(attempted, JournalSource::Automatic, true, false);
        if (m_services.journal->Add(entry, &journalError))
            m_heldId = entry.id;
    }
    QString logged = line + QLatin1Char(' ') + notSaved + QLatin1Char(' ') + failure;
    // Both branches put the weight, for example 18340 kg, into the status text. The log line names
    // the save failure and then the journal outcome.
    if (m_heldId.isEmpty()) {
        logged += QLatin1Char(' ') + textOf("fauto.naplohiba.log", "A mérés a helyi naplóba sem került:") +
                  QLatin1Char(' ') + journalError;
        lMerlegelStatus->setText(FormatText(
            textOf("fauto.naplohiba", "Az adatbázis nem érhető el, és a mérés (%d kg) a helyi naplóba sem került! "
                                      "Jegyezze fel, majd engedje el a járművet."),
            {QVariant(weight)}));
    } else {
        logged += QLatin1Char(' ') + textOf("fauto.naplozva.log", "A mérés a helyi naplóba került.");
        lMerlegelStatus->setText(FormatText(
            textOf("fauto.adatbazisnincs", "Az adatbázis nem érhető el: a mérés (%d kg) a helyi naplóba került, "
                                           "a mérlegjegy az adatbázis visszatérésekor mentődik. A jármű várjon!"),
            {QVariant(weight)}));
    }
    // The combined line also goes to the error log with this window as the sender.
    LogException(this, std::runtime_error(logged.toStdString()));
    AddLogLine(logged);
    // The release button shows only while a mode runs.
    btnElenged->setVisible(m_running);
    return QStringLiteral("H");
}

void TFAuto::journalStored(const QString& id, int merlegid)
{
    // Acts only for the entry of the current held measurement. Other entries, and every entry when
    // nothing is held (empty id), are ignored.
    if (id.isEmpty() || id != m_heldId)
        return;
    m_heldId.clear();
    AddLogLine(measuredLine(m_heldAt, m_heldWeight) + QLatin1Char(' ') +
               textOf("fauto.naplobolmentve", "A mérlegjegy a naplóból mentve."));
    // If the link still holds the vehicle, it is released here with the ready message. If the
    // operator already let it go, only the log line and the ticket follow.
    if (m_link.autoHeld()) {
        m_link.ReleaseAutoHold();
        btnElenged->hide();
        lMerlegelStatus->setText(FormatText(textOf("fauto.meresstop", "Mérés kész: %d kg. A jármű elhagyhatja a mérleget."),
                                            {QVariant(m_heldWeight)}));
    }
    if (m_services.showTicket)
        RunLogged(this, [&] { m_services.showTicket(merlegid); });
}

void TFAuto::ReleaseVehicle()
{
    // Does nothing unless the link holds a vehicle. The question depends on whether the
    // measurement reached the journal. Only answer 1 releases, and with no ask service the vehicle
    // is released without asking.
    if (!m_link.autoHeld())
        return;
    if (m_services.ask &&
        m_services.ask(this, btnElenged->text(),
                       m_heldId.isEmpty()
                           ? textOf("fauto.elengedq.nincsnaplo",
                                    "A mérés nincs sem az adatbázisban, sem a helyi naplóban.|Elengedi a járművet?")
                           : textOf("fauto.elengedq",
                                    "A mérlegjegy még nincs az adatbázisban; a mérés a helyi naplóban van, és "
                                    "onnan mentődik.|Elengedi a járművet?"),
                       textOf("igennem", "Igen|Nem"), 2, 2) != 1)
        return;
    // m_heldId is kept, so a later journalStored for this entry still logs the save and shows the
    // ticket.
    m_link.ReleaseAutoHold();
    btnElenged->hide();
    lMerlegelStatus->setText(FormatText(textOf("fauto.meresstop", "Mérés kész: %d kg. A jármű elhagyhatja a mérleget."),
                                        {QVariant(m_heldWeight)}));
    AddLogLine(measuredLine(m_heldAt, m_heldWeight) + QLatin1Char(' ') +
               textOf("fauto.elengedve", "A járművet a kezelő elengedte, a mérlegjegy még nincs mentve."));
}

void TFAuto::AddLogLine(const QString& text)
{
    // Each call adds the text as a new plain-text paragraph at the end of the log.
    MLog->appendPlainText(text);
}

} // namespace zorb
