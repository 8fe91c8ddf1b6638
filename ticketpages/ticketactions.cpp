/*
 * Builds the column of ticket buttons, shortcut keys and the print menu next to the ticket list
 * page, and runs each action on the list's current row. Every handler runs inside run, which
 * suspends the idle refresh while the handler works, and most handlers first check that the ticket
 * page is shown and that a row is current. Ticket changes go through free functions that take the
 * ticket environment, and the page is then requeried. Editing, weighing, printing, live weight and
 * the camera come in as optional TicketActionServices callbacks, and each one is skipped when it
 * is unset.
 */
#include "ticketpages/ticketactions.h"

#include "ticketpages/ticketlistpage.h"

#include "common/textformat.h"
#include "core/errorlog.h"
#include "platform/dataset.h"
#include "shell/bigbutton.h"
#include "tickets/userlists.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"
#include "widgets/dbgrid.h"

#include <QAction>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Design names passed to the print and missing-design callbacks.
const QString kPrintTicket = QStringLiteral("prt.merlegjegy");
const QString kPrintDeliveryNote = QStringLiteral("prt.szallito");

// Values of the page's listType; they match the order of the "mainlistaszuro" items that stateText
// picks from.
constexpr int kListOpen = 0;
constexpr int kListClosed = 1;
constexpr int kListVoided = 2;

// With the window shortcut context, the key works anywhere in the owner's window while that window
// is active.
QAction* KeyAction(QWidget* owner, const char* name, const QKeySequence& key)
{
    auto* a = new QAction(owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    return a;
}

// Stops the idle refresh for the life of a handler.
class IdleSuspended
{
public:
    // Each callback is optional and called only when set; the destructor resumes the idle refresh
    // even when the handler leaves by an exception.
    explicit IdleSuspended(const TicketActionServices& s) : m_s(s)
    {
        if (m_s.suspendIdle)
            m_s.suspendIdle();
    }
    ~IdleSuspended()
    {
        if (m_s.resumeIdle)
            m_s.resumeIdle();
    }

private:
    // Only a reference is kept, so the services must outlive the guard; in run they are this
    // object's own member.
    const TicketActionServices& m_s;
};

} // namespace

TTicketActions::TTicketActions(TTicketListPage& page, const TicketEnv& env, TicketActionServices services,
                               QWidget* parent)
    : QFrame(parent), m_page(page), m_env(env), m_services(std::move(services))
{
    setObjectName(QStringLiteral("pnlmjegy"));
    // The default ask callback means ask() can call m_services.ask without a null check.
    if (!m_services.ask)
        m_services.ask = [](QWidget* owner, const QString& caption, const QString& text, const QString& buttons,
                            int def, int esc) { return TCustomMessage::Ask(owner, caption, text, buttons, def, esc); };
    build();
    TranslateWindow(this, QStringLiteral("fmain"));
    ScaleForm(this);
    InstallHelpKey(this);
    // A new filter re-applies the list type, and a new current row updates the enabled state of
    // the delivery note menu item.
    connect(&m_page, &TTicketListPage::filterSet, this, [this] { applyListType(); });
    connect(&m_page.dataset(), &TDataset::currentRowChanged, this, [this] { updatePrintMenu(); });
    // Run once here so that the buttons match the list type shown at start.
    applyListType();
}

void TTicketActions::build()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    btnmainnew = BigButton(this, "btnmainnew", QStringLiteral("&Új mérlegjegy"));
    // eventFilter catches a right click on this button and starts a full clone.
    btnmainnew->installEventFilter(this);
    col->addWidget(btnmainnew);

    pnlfelkesz = new QFrame(this);
    pnlfelkesz->setObjectName(QStringLiteral("pnlfelkesz"));
    auto* weigh = new QVBoxLayout(pnlfelkesz);
    weigh->setContentsMargins(0, 0, 0, 0);
    weigh->setSpacing(6);
    auto* pair = new QHBoxLayout;
    btnbtto = BigButton(pnlfelkesz, "btnbtto", QStringLiteral("Bruttó"));
    btnbtto->setToolTip(QStringLiteral("Bruttó mérlegelés"));
    btntara = BigButton(pnlfelkesz, "btntara", QStringLiteral("Tára"));
    btntara->setToolTip(QStringLiteral("Tára mérlegelés"));
    pair->addWidget(btnbtto);
    pair->addWidget(btntara);
    weigh->addLayout(pair);
    btnlezar = BigButton(pnlfelkesz, "btnlezar", QStringLiteral("Lezárás"));
    weigh->addWidget(btnlezar);
    col->addWidget(pnlfelkesz);

    btnmedit = BigButton(this, "btnmedit", QStringLiteral("javítás"));
    btnmdel = BigButton(this, "btnmdel", QStringLiteral("törlés"));
    btnmdelVissza = BigButton(this, "btnmdelVissza", QStringLiteral("vissza"));
    btnmklon = BigButton(this, "btnmklon", QStringLiteral("klón"));
    btnprint = BigButton(this, "btnprint", QStringLiteral("Nyomtat"));
    btnvprint = BigButton(this, "btnvprint", QStringLiteral("forgalom"));
    btnvprint2 = BigButton(this, "btnvprint2", QStringLiteral("szárítás"));
    btnvprintmas = BigButton(this, "btnvprintmas", QStringLiteral("egyéb"));
    // Buttons of a kind side by side, so that the column fits a 768-pixel-high screen:
    // correct and clone, delete (or restore) alone, the ticket printouts, the lists (the
    // drying list only with crop drying).
    const auto row = [col](std::initializer_list<QPushButton*> buttons) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        for (QPushButton* b : buttons)
            line->addWidget(b);
        col->addLayout(line);
    };
    row({btnmedit, btnmklon});
    row({btnmdel, btnmdelVissza});
    row({btnprint, btnvprintmas});
    row({btnvprint, btnvprint2});

    MenuPrint = new QMenu(this);
    MenuPrint->setObjectName(QStringLiteral("MenuPrint"));
    // The delivery note item exists only when the prt.szallev option is non-blank; everywhere else
    // its pointer is checked for null before use.
    if (!m_env.option(QStringLiteral("prt.szallev")).trimmed().isEmpty()) {
        mnuol_szallitolevelnyomtat_ = MenuPrint->addAction(m_env.tr(QStringLiteral("szallevnyomtat")));
        mnuol_szallitolevelnyomtat_->setObjectName(QStringLiteral("mnuol_szallitolevelnyomtat_"));
        MenuPrint->addSeparator();
        connect(mnuol_szallitolevelnyomtat_, &QAction::triggered, this,
                Logged(this, [this] { run([this] { PrintDeliveryNote(); }); }));
    }
    buildListItems();
    btnvprintmas->setMenu(MenuPrint);
    // The item states are refreshed each time the menu opens from the "egyéb" button, not only
    // when the row changes.
    connect(MenuPrint, &QMenu::aboutToShow, this, [this] { updatePrintMenu(); });

    acnew = KeyAction(this, "acnew", QKeySequence(Qt::Key_Insert));
    acmjbtto = KeyAction(this, "acmjbtto", QKeySequence(Qt::CTRL | Qt::Key_B));
    acmjtara = KeyAction(this, "acmjtara", QKeySequence(Qt::CTRL | Qt::Key_T));
    acviewjav = KeyAction(this, "acviewjav", QKeySequence(Qt::Key_F4));
    acdel = KeyAction(this, "acdel", QKeySequence(Qt::Key_Delete));
    acmjprint = KeyAction(this, "acmjprint", QKeySequence(Qt::Key_F7));

    // bind wraps every handler in Logged and run, so a button, a shortcut and a double click on
    // the same handler all behave alike.
    auto bind = [this](auto* sender, auto signal, void (TTicketActions::*handler)()) {
        connect(sender, signal, this, Logged(this, [this, handler] { run([this, handler] { (this->*handler)(); }); }));
    };
    bind(btnmainnew, &QPushButton::clicked, &TTicketActions::NewTicket);
    bind(acnew, &QAction::triggered, &TTicketActions::NewTicket);
    bind(btnbtto, &QPushButton::clicked, &TTicketActions::WeighGross);
    bind(acmjbtto, &QAction::triggered, &TTicketActions::WeighGross);
    bind(btntara, &QPushButton::clicked, &TTicketActions::WeighTare);
    bind(acmjtara, &QAction::triggered, &TTicketActions::WeighTare);
    bind(btnmedit, &QPushButton::clicked, &TTicketActions::EditTicket);
    bind(acviewjav, &QAction::triggered, &TTicketActions::EditTicket);
    bind(m_page.grmerlegview, &QAbstractItemView::doubleClicked, &TTicketActions::EditTicket);
    // B and T let go on the list weigh gross and tare, for a keyboard at the scale house.
    m_grid = m_page.grmerlegview;
    // The key releases themselves are handled in eventFilter.
    m_page.grmerlegview->installEventFilter(this);
    bind(btnmdel, &QPushButton::clicked, &TTicketActions::DeleteTicket);
    bind(acdel, &QAction::triggered, &TTicketActions::DeleteTicket);
    bind(btnmdelVissza, &QPushButton::clicked, &TTicketActions::RestoreTicket);
    bind(btnmklon, &QPushButton::clicked, &TTicketActions::CloneTicket);
    bind(btnprint, &QPushButton::clicked, &TTicketActions::PrintTicket);
    bind(btnvprint, &QPushButton::clicked, &TTicketActions::PrintTrafficList);
    bind(btnvprint2, &QPushButton::clicked, &TTicketActions::PrintDryingList);
    bind(acmjprint, &QAction::triggered, &TTicketActions::PrintTicket);
    connect(btnlezar, &QPushButton::clicked, this,
            Logged(this, [this] { run([this] { MerlegjegyLezarIndit(false); }); }));
}

void TTicketActions::buildListItems()
{
    // Without a database no user lists are added to the menu.
    if (!m_env.db)
        return;
    for (const UserListDef& list : ReadUserLists(*m_env.db)) {
        // The traffic list is left out because it has its own button, btnvprint.
        if (list.id == TrafficListId())
            continue;
        QAction* item = MenuPrint->addAction(list.caption);
        item->setObjectName(QStringLiteral("mnuol") + list.id);
        // The caption is the list's own, not a translation: kept to be put back after the
        // window's texts are translated.
        item->setData(list.caption);
        connect(item, &QAction::triggered, this, Logged(this, [this, id = list.id, item] {
            run([this, id, item] { PrintListItem(id, item->data().toString()); });
        }));
        listItems << item;
    }
    // The separator is added only when at least one list item was added.
    if (!listItems.isEmpty())
        MenuPrint->addSeparator();
}

void TTicketActions::updateListPrint()
{
    const bool incoming = m_page.filter().movement == MovementFilter::Incoming;
    btnvprint2->setVisible(m_env.options.cropDrying.on);
    // The button shows only with crop drying on and works only while the page filters for incoming
    // movement; the hint below checks the two conditions in the same order.
    btnvprint2->setEnabled(m_env.options.cropDrying.on && incoming);
    // A button that cannot be used says why.
    btnvprint2->setToolTip(
        !m_env.options.cropDrying.on
            ? m_env.tr(QStringLiteral("fmain.szaritaski.hint"),
                       QStringLiteral("A terményszárítás ki van kapcsolva (Opciók: prg.termenyszaritas)."))
        : !incoming ? m_env.tr(QStringLiteral("fmain.csakbevetel.hint"),
                               QStringLiteral("Csak a bevételek listáján: válassza a Mozgásnem „bevétel” szűrőjét."))
                    : m_env.tr(QStringLiteral("fmain.btnvprint2.hint"), QStringLiteral("Szárítási lista nyomtatása")));
}

QString TTicketActions::stateText() const
{
    const QStringList items =
        m_env.tr(QStringLiteral("mainlistaszuro"), QStringLiteral("lezáratlan|befejezett|törölt")).split(QLatin1Char('|'));
    // value gives an empty string for a list type past the last item, so a translation with two
    // items names no state for the voided list.
    return items.value(m_page.listType()).trimmed();
}

void TTicketActions::PrintTrafficList()
{
    // listEmpty is also true when the current key reads as 0, so nothing is printed for such a
    // row.
    if (listEmpty() || !m_services.printList)
        return;
    const QString title =
        FormatText(m_env.tr(QStringLiteral("ll.cim"), QStringLiteral("Forgalmi lista (%s)")), {stateText()});
    m_services.printList(TrafficListId(), title);
}

void TTicketActions::PrintDryingList()
{
    if (listEmpty() || !m_services.printDrying)
        return;
    const QString title =
        FormatText(m_env.tr(QStringLiteral("lsz.cim"), QStringLiteral("Szárítási lista (%s)")), {stateText()});
    m_services.printDrying(title);
}

void TTicketActions::PrintListItem(const QString& listId, const QString& caption)
{
    if (listEmpty() || !m_services.printList)
        return;
    QString title = caption;
    // The menu caption's '&' mnemonic markers are dropped, so "&Napi" on the closed list becomes
    // "Napi - befejezett mérlegjegyek".
    title.remove(QLatin1Char('&'));
    title += QStringLiteral(" - ") + stateText() + QLatin1Char(' ')
             + m_env.tr(QStringLiteral("ll.mjegyek"), QStringLiteral("mérlegjegyek"));
    m_services.printList(listId, title);
}

void TTicketActions::applyListType()
{
    const int type = m_page.listType();
    // The weighing panel shows on the open list only, delete shows on the open and closed lists,
    // and restore shows on the voided list only.
    pnlfelkesz->setVisible(type == kListOpen);
    btnmdel->setVisible(type == kListOpen || type == kListClosed);
    btnmdelVissza->setVisible(type == kListVoided);
    // The edit button's caption follows editMode, so it reads "megtekint" wherever the ticket can
    // only be viewed.
    btnmedit->setText(editMode() == EditViewOnly ? m_env.tr(QStringLiteral("megtekint"), QStringLiteral("megtekint"))
                                                 : m_env.tr(QStringLiteral("javitas"), QStringLiteral("javítás")));
    // Hints of push buttons and the menu item are not the window translation's.
    btnbtto->setToolTip(m_env.tr(QStringLiteral("fmain.btnbtto.hint"), QStringLiteral("Bruttó mérlegelés")));
    btntara->setToolTip(m_env.tr(QStringLiteral("fmain.btntara.hint"), QStringLiteral("Tára mérlegelés")));
    if (mnuol_szallitolevelnyomtat_)
        mnuol_szallitolevelnyomtat_->setText(m_env.tr(QStringLiteral("szallevnyomtat")));
    for (QAction* item : listItems)
        item->setText(item->data().toString());
    updatePrintMenu();
    updateListPrint();
}

void TTicketActions::updatePrintMenu()
{
    if (!mnuol_szallitolevelnyomtat_)
        return;
    const TDataset& ds = m_page.dataset();
    // Enabled only on the closed list, with a current row whose SZALLMINTA is non-blank.
    mnuol_szallitolevelnyomtat_->setEnabled(
        m_page.listType() == kListClosed && !listEmpty() &&
        !ds.value(QStringLiteral("SZALLMINTA")).toString().trimmed().isEmpty());
}

int TTicketActions::editMode() const
{
    switch (m_page.listType()) {
    case kListOpen:
        return EditFull;
    case kListClosed:
        // A blank or non-numeric option reads as 0 and gives view only; any other number allows
        // editing without weighing.
        return m_env.option(QStringLiteral("attekint.lezartjegy.jav")).trimmed().toInt() != 0 ? EditNoWeighing
                                                                                                : EditViewOnly;
    default:
        return EditViewOnly;
    }
}

bool TTicketActions::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the right-button press, so the button itself does not react to it.
    if (watched == btnmainnew && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        RunLogged(this, [this] { run([this] { FullCloneAsked(); }); });
        return true;
    }
    if (watched == m_grid && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad is the only modifier allowed, so Ctrl+B and Ctrl+T are left to their shortcuts,
        // and a held key weighs once on release instead of repeating.
        const bool plain = !key->isAutoRepeat() && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_B || key->key() == Qt::Key_T)) {
            const bool gross = key->key() == Qt::Key_B;
            RunLogged(this, [this, gross] { run([this, gross] { gross ? WeighGross() : WeighTare(); }); });
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TTicketActions::run(const std::function<void()>& handler)
{
    IdleSuspended idle(m_services);
    handler();
}

int TTicketActions::ask(const QString& caption, const QString& text, const QString& buttons, int def, int esc)
{
    const int answer = m_services.ask(this, caption, text, buttons, def, esc);
    // An answer of 0 becomes the default button's number, so callers only need to compare with
    // button numbers.
    return answer == 0 ? def : answer;
}

int TTicketActions::currentId() const
{
    const TDataset& ds = m_page.dataset();
    // Gives 0 when the dataset is closed or has no current row; a key that does not convert to int
    // also gives 0.
    return ds.isOpen() && ds.currentRow() >= 0 ? ds.keyValue().toInt() : 0;
}

bool TTicketActions::listEmpty() const
{
    return currentId() == 0;
}

bool TTicketActions::onPage() const
{
    // Without an onTicketPage callback the page counts as shown.
    return !m_services.onTicketPage || m_services.onTicketPage();
}

void TTicketActions::requery(int merlegid)
{
    // An id of 0 or less passes a null QVariant to Requery.
    m_page.Requery(merlegid > 0 ? QVariant(merlegid) : QVariant());
    // A requery can move the current row, so the delivery note item's state is refreshed.
    updatePrintMenu();
}

// --- new, clone ------------------------------------------------------------------------------

void TTicketActions::NewTicket()
{
    if (!m_services.edit)
        return;
    // Live weight is stopped while the edit dialog is open and started again at the end, even when
    // nothing was saved.
    if (m_services.stopLiveWeight)
        m_services.stopLiveWeight();
    const TicketEditOutcome out = m_services.edit(this, 0, EditFull);
    // The new ticket is open: the open list shows it, and it is offered for closing when it
    // is complete.
    if (m_page.listType() != kListOpen)
        m_page.selectListType(kListOpen);
    if (m_services.showTicketPage)
        m_services.showTicketPage();
    requery(out.saved ? out.merlegid : 0);
    // The offer is silent, so an incomplete new ticket stays open without any message; it is made
    // only when the requery left the new ticket current.
    if (out.saved && out.merlegid > 0 && currentId() == out.merlegid)
        MerlegjegyLezarIndit(true);
    if (m_services.startLiveWeight)
        m_services.startLiveWeight();
}

void TTicketActions::FullCloneAsked()
{
    if (!onPage() || listEmpty())
        return;
    const int id = currentId();
    Tmerlegjegy t;
    TicketLoad(m_env, t, id);
    // Yes is button 1 and also the default, and Escape answers 2; any answer other than yes stops
    // the clone.
    if (ask(m_env.tr(QStringLiteral("klonozas")),
            TicketConfirmText(m_env, t) + QLatin1Char('|') + m_env.tr(QStringLiteral("klonozasq")),
            m_env.tr(QStringLiteral("igennem")), 1, 2) != 1)
        return;
    const int copy = MakeKlon(m_env, id, true);
    // The copy is selected only when the open list is shown; otherwise the list stays as it is.
    if (m_page.listType() == kListOpen)
        requery(copy);
}

void TTicketActions::CloneTicket()
{
    if (!onPage() || listEmpty())
        return;
    const int copy = MakeKlon(m_env, currentId(), false);
    if (m_page.listType() != kListOpen)
        m_page.selectListType(kListOpen);
    // Unlike the full clone, this copy is made without asking, and the open list is selected so
    // that the copy can be shown.
    requery(copy);
}

// --- weighing --------------------------------------------------------------------------------

void TTicketActions::WeighGross()
{
    Merlegjegymeres(WeighColumn::Gross);
}

void TTicketActions::WeighTare()
{
    Merlegjegymeres(WeighColumn::Tare);
}

void TTicketActions::Merlegjegymeres(WeighColumn column)
{
    // Weighing works only on the open list with a current ticket.
    if (!onPage() || m_page.listType() != kListOpen || listEmpty())
        return;
    const bool gross = column == WeighColumn::Gross;
    // While a snapshot is in progress the weighing is refused and the status line says so.
    if (m_services.snapshotInProgress && m_services.snapshotInProgress()) {
        if (m_services.status)
            m_services.status(m_env.tr(QStringLiteral("meres.folyamatban")));
        return;
    }
    const int id = currentId();
    const int before = m_page.dataset().value(gross ? QStringLiteral("BTTO") : QStringLiteral("TARA")).toInt();
    const bool camera = m_services.cameraOn && m_services.cameraOn();
    if (camera && m_services.status)
        m_services.status(QString());
    // A stored weight above 0 means this side was already weighed; the default and Escape are both
    // button 2, so only an explicit button 1 weighs again.
    if (before > 0 &&
        ask(m_env.tr(QStringLiteral("merlegeles")),
            m_env.tr(gross ? QStringLiteral("marmertelbtto") : QStringLiteral("marmerteltara")),
            m_env.tr(QStringLiteral("ujmeresvagynem")), 2, 2) != 1)
        return;
    if (!m_services.measure)
        return;
    const int weight =
        m_services.measure(m_env.tr(gross ? QStringLiteral("abruttomeres") : QStringLiteral("atarameres")));
    // A weight of 0 or less from the measure callback ends the weighing with nothing stored.
    if (weight <= 0)
        return;
    std::optional<QString> photos;
    if (camera) {
        // With the camera on, photos always holds a value (an empty string without a photoList
        // callback), so the dereference below is valid; with the camera off it stays empty.
        photos = m_services.photoList ? m_services.photoList() : QString();
        if (m_services.status)
            m_services.status(m_env.tr(QStringLiteral("olvasottfotok")) + *photos);
    }
    const WeighingResult r = StoreWeighing(m_env, id, column, weight, photos);
    requery(id);
    // The silent close offer follows only when the weighing completed the ticket and the requery
    // kept it current.
    if (r.completes && currentId() == id)
        MerlegjegyLezarIndit(true);
}

// --- closing ---------------------------------------------------------------------------------

bool TTicketActions::MerlegjegyLezarIndit(bool silent)
{
    // A row whose MEV value is 1 or more is not offered for closing.
    if (listEmpty() || m_page.dataset().value(QStringLiteral("MEV")).toInt() >= 1)
        return false;
    const int id = currentId();
    Tmerlegjegy t;
    TicketLoad(m_env, t, id);
    const QString caption = m_env.tr(QStringLiteral("mjegyzarasa"));
    const QStringList faults = TicketClosingFaults(t);
    if (!faults.isEmpty()) {
        if (!silent) {
            QString text = m_env.tr(QStringLiteral("mjegyhiba"));
            // Each fault is a translation key, and its text is appended to the message; in silent
            // mode nothing is shown and the ticket stays open.
            for (const QString& key : faults)
                text += m_env.tr(key);
            ask(caption, text, QStringLiteral("OK"), 1, 1);
        }
        return false;
    }
    // A negative net stops a silent close; otherwise button 1 swaps gross and tare, and the ticket
    // is requeried and reloaded so that the confirmation shows the swapped weights.
    if (t.netto < 0) {
        if (silent)
            return false;
        if (ask(caption, m_env.tr(QStringLiteral("mjegyhiba")) + m_env.tr(QStringLiteral("mjegyhibanetto")),
                m_env.tr(QStringLiteral("mjegyhibanettomo")), 2, 2) != 1)
            return false;
        MerlegjegyBttoTaraCsere(m_env, id);
        requery(id);
        TicketLoad(m_env, t, id);
    }
    // Escape leaves the ticket open: it answers the last button, not the default one.
    const int answer = ask(caption, TicketConfirmText(m_env, t), m_env.tr(QStringLiteral("mjegyzarsel")), 1, 3);
    // Button 1 closes and prints (see below), button 2 closes without printing, and button 3 or
    // Escape leaves the ticket open.
    if (answer != 1 && answer != 2)
        return false;
    // A printout without its design would close the ticket and print nothing: the operator is
    // told first and the ticket stays open (closing without printing is still offered).
    if (answer == 1 && m_services.missingDesign) {
        // An empty string means the design is there.
        const QString missing = m_services.missingDesign(kPrintTicket);
        if (!missing.isEmpty()) {
            ask(caption,
                missing + u'|' + m_env.tr(QStringLiteral("mjegynyitvamarad"), QStringLiteral("A mérlegjegy nyitva maradt.")),
                QStringLiteral("OK"), 1, 1);
            return false;
        }
    }
    const ClosingResult closed = Merlegjegylezar(m_env, id, m_services.writeExport);
    if (closed.serial <= 0) {
        // Another station closed (or deleted) the ticket while the question was open: it
        // keeps the number it got there, and the operator here is told so.
        Tmerlegjegy now;
        TicketLoad(m_env, now, id);
        // A serial number above 0 on the reloaded ticket picks the "closed elsewhere" text, filled
        // with its mjegyid; otherwise the "deleted elsewhere" text is shown.
        const QString text =
            now.msrsz > 0
                ? FormatTexts(m_env.tr(QStringLiteral("mjegymaslezarta"),
                                       QStringLiteral("Ezt a mérlegjegyet közben egy másik állomás lezárta: %s.|"
                                                      "Itt nem lett újra lezárva.")),
                              {now.mjegyid})
                : m_env.tr(QStringLiteral("mjegymastorolte"),
                           QStringLiteral("Ezt a mérlegjegyet közben egy másik állomás törölte, nem lett lezárva."));
        requery();
        ask(caption, text, QStringLiteral("OK"), 1, 1);
        return false;
    }
    // The printout comes only after the close has succeeded, and only for button 1.
    if (answer == 1 && m_services.print)
        m_services.print(id, kPrintTicket);
    requery();
    return true;
}

// --- edit, delete, restore, print --------------------------------------------------------------

void TTicketActions::EditTicket()
{
    if (!onPage() || listEmpty() || !m_services.edit)
        return;
    const int id = currentId();
    if (m_services.stopLiveWeight)
        m_services.stopLiveWeight();
    const TicketEditOutcome out = m_services.edit(this, id, editMode());
    // An id above 0 returned by the edit is selected; otherwise the ticket that was opened is
    // selected.
    const int edited = out.merlegid > 0 ? out.merlegid : id;
    requery(edited);
    // The silent close offer applies only on the open list, to the ticket that is still current
    // after the requery.
    if (m_page.listType() == kListOpen && currentId() == edited)
        MerlegjegyLezarIndit(true);
    if (m_services.startLiveWeight)
        m_services.startLiveWeight();
}

void TTicketActions::DeleteTicket()
{
    if (!onPage() || listEmpty())
        return;
    const int id = currentId();
    switch (m_page.listType()) {
    case kListOpen:
        // An open ticket is deleted only on button 1; the default and Escape are both 2.
        if (ask(m_env.tr(QStringLiteral("mjegytorles")), m_env.tr(QStringLiteral("mjegytorlesq")),
                m_env.tr(QStringLiteral("mjegytorlesa")), 2, 2) != 1)
            return;
        DeleteOpenTicket(m_env, id);
        requery();
        break;
    case kListClosed: {
        // Button 1 voids the ticket, button 2 voids it and makes a copy (only when VoidTicket
        // reports success), and 3, the default and Escape, cancels.
        const int answer = ask(m_env.tr(QStringLiteral("mjegylerontas")), m_env.tr(QStringLiteral("mjegylerontasq")),
                               m_env.tr(QStringLiteral("mjegylerontasa")), 3, 3);
        if (answer != 1 && answer != 2)
            return;
        if (VoidTicket(m_env, id, m_services.writeExport) && answer == 2)
            MakeKlon(m_env, id, true);
        requery();
        break;
    }
    default:
        break;
    }
}

void TTicketActions::RestoreTicket()
{
    if (!onPage() || listEmpty() || m_page.listType() != kListVoided)
        return;
    const int id = currentId();
    // A copy made when it was voided may still be open or closed: restoring the ticket
    // would count the load twice. The operator is told before he answers.
    QString question = m_env.tr(QStringLiteral("mjegyvisszaq"));
    const QString copies = LiveCopiesWarning(m_env, LiveCopiesOf(m_env, id));
    if (!copies.isEmpty())
        question += QStringLiteral("||") + copies;
    // Restoring needs button 1, since the default and Escape are 2; the list is requeried whatever
    // the answer.
    if (ask(m_env.tr(QStringLiteral("mjegyvissza")), question, m_env.tr(QStringLiteral("mjegyvisszaa")), 2, 2) == 1)
        zorb::RestoreTicket(m_env, id, m_services.writeExport);
    requery();
}

void TTicketActions::PrintTicket()
{
    if (!onPage() || listEmpty())
        return;
    switch (m_page.listType()) {
    case kListOpen:
        // On the open list, printing goes through the closing with its questions, which prints
        // when the operator chooses to close and print.
        MerlegjegyLezarIndit(false);
        break;
    case kListClosed:
        if (m_services.print)
            m_services.print(currentId(), kPrintTicket);
        break;
    default:
        break;
    }
}

void TTicketActions::PrintDeliveryNote()
{
    if (listEmpty() || m_page.listType() != kListClosed)
        return;
    const int id = currentId();
    // With no delivery note number yet, the operator is asked for one first; the print callback is
    // called whatever the answer.
    if (m_page.dataset().value(QStringLiteral("SZALLIDC")).toString().trimmed().isEmpty())
        PutSzallLevSrsz(false);
    if (m_services.print)
        m_services.print(id, kPrintDeliveryNote);
}

bool TTicketActions::PutSzallLevSrsz(bool silent)
{
    if (listEmpty())
        return false;
    const int id = currentId();
    // Silent mode skips the question and gives the number at once.
    if (!silent) {
        Tmerlegjegy t;
        TicketLoad(m_env, t, id);
        // Escape gives no number: it answers "no", not the default "yes".
        if (ask(m_env.tr(QStringLiteral("szallevnyomtat")),
                m_env.tr(QStringLiteral("szallevgeneral")) + QStringLiteral("||") + TicketConfirmText(m_env, t),
                m_env.tr(QStringLiteral("igennem")), 1, 2) != 1)
            return false;
    }
    const DeliveryNoteResult r = zorb::PutSzallLevSrsz(m_env, id);
    requery(id);
    // Returns true only when a number came back.
    return !r.number.isEmpty();
}

} // namespace zorb
