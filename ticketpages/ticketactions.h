#pragma once

// The ticket workflow on the ticket page: the buttons beside the list (new ticket, weigh
// gross and tare, close, edit or view, delete or void, restore, clone, print, the other
// prints with the delivery note) with their keys, shown by list type, and their handlers.
// Every handler works on the ticket under the list cursor, stops the idle refresh while it
// runs and re-runs the list on the right ticket afterwards. The database steps are
// tickets/ticketflow.h; questions, the editor, the scale and printing are services.

#include "tickets/ticketflow.h"

#include <QFrame>

#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace zorb {

class TTicketListPage;

// How the ticket editor ended: whether it saved, and the ticket it saved (the new id for a
// new ticket).
struct TicketEditOutcome
{
    bool saved = false;
    int merlegid = 0;
};

// Editor modes: full editing with weighing, editing without weighing, view only.
enum TicketEditMode { EditFull = 0, EditNoWeighing = 1, EditViewOnly = 3 };

// What the handlers need from outside the ticket page; the program wires them.
struct TicketActionServices
{
    // A question with custom buttons: the 1-based answer, 0 (closed) counting as the
    // default button. Default: the message box with custom buttons.
    std::function<int(QWidget* owner, const QString& caption, const QString& text, const QString& buttons,
                      int defaultButton, int escapeAnswer)>
        ask;
    // Opens the ticket editor on merlegid (0: a new ticket) in a TicketEditMode.
    std::function<TicketEditOutcome(QWidget* owner, int merlegid, int mode)> edit;
    // Takes a weight with the translated prompt: kg, 0 or less = none.
    std::function<int(const QString& prompt)> measure;
    // The snapshots of the previous weighing are still being taken.
    std::function<bool()> snapshotInProgress;
    // A camera is configured; the snapshots of the last weighing.
    std::function<bool()> cameraOn;
    std::function<QString()> photoList;
    // Prints a ticket with the report of the parameter key (prt.merlegjegy, prt.szallito).
    std::function<void(int merlegid, const QString& reportKey)> print;
    // The operator's message when the design of the report key cannot be found (empty when
    // it is there): "close and print" asks it before anything is closed.
    std::function<QString(const QString& reportKey)> missingDesign;
    // Prints the listed tickets as the user list of the identifier (mode 2), titled title.
    std::function<void(const QString& listId, const QString& title)> printList;
    // Prints the listed tickets as the drying list, titled title.
    std::function<void(const QString& title)> printDrying;
    // Writes the ticket export file after closing, voiding, restoring.
    TicketExportFn writeExport;
    // The idle refresh: stopped while a handler runs, started again after it.
    std::function<void()> suspendIdle;
    std::function<void()> resumeIdle;
    // The status bar.
    std::function<void(const QString&)> status;
    // The ticket page is the shown page (the keys act only there).
    std::function<bool()> onTicketPage;
    // Shows the ticket page (after a new ticket).
    std::function<void()> showTicketPage;
    // The live weight display: stopped before the editor opens, started again after it.
    std::function<void()> stopLiveWeight;
    std::function<void()> startLiveWeight;
};

class TTicketActions : public QFrame
{
    Q_OBJECT

public:
    // page and env outlive the panel.
    TTicketActions(TTicketListPage& page, const TicketEnv& env, TicketActionServices services,
                   QWidget* parent = nullptr);

    // Visibility by list type and the caption of btnmedit (after every filter change and
    // language change).
    void applyListType();
    // Enables the delivery note item for the current ticket.
    void updatePrintMenu();
    // The drying list's button: shown with crop drying on, usable for incoming tickets only.
    void updateListPrint();

    // --- the handlers ---------------------------------------------------------------------
    void NewTicket();
    // Right mouse button on btnmainnew: a full clone after a question.
    void FullCloneAsked();
    void CloneTicket();
    // Merlegjegymeres for gross (BTTO) or tare (TARA).
    void WeighGross();
    void WeighTare();
    void Merlegjegymeres(WeighColumn column);
    // Validates the current ticket and, when the operator agrees, closes it (and prints).
    // Silent: no message, no swap offer. True when it was closed.
    bool MerlegjegyLezarIndit(bool silent);
    // btnmedit, F4, double click: the editor in the mode of the list type.
    void EditTicket();
    // btnmdel, Delete: deletes an open ticket, voids (and clones) a closed one.
    void DeleteTicket();
    void RestoreTicket();
    // btnprint, F7: closing on the open list, printing on the closed list.
    void PrintTicket();
    // The delivery note item of MenuPrint: gives a number when there is none, then prints.
    void PrintDeliveryNote();
    // btnvprint: the traffic list "forgalom" of the listed tickets.
    void PrintTrafficList();
    // btnvprint2: the drying list of the listed tickets.
    void PrintDryingList();
    // A list item of MenuPrint: the user list of the identifier, titled after its caption.
    void PrintListItem(const QString& listId, const QString& caption);
    // The chosen ticket state's item text ("lezáratlan", "befejezett", "törölt").
    QString stateText() const;
    // Gives the current ticket its delivery note number; not silent asks first. True when
    // the ticket has a number afterwards.
    bool PutSzallLevSrsz(bool silent);

    int editMode() const;

    // Controls by name.
    QPushButton* btnmainnew = nullptr;
    QFrame* pnlfelkesz = nullptr;
    QPushButton* btnbtto = nullptr;
    QPushButton* btntara = nullptr;
    QPushButton* btnlezar = nullptr;
    QPushButton* btnmedit = nullptr;
    QPushButton* btnmdel = nullptr;
    QPushButton* btnmdelVissza = nullptr;
    QPushButton* btnmklon = nullptr;
    QPushButton* btnprint = nullptr;
    QPushButton* btnvprint = nullptr;
    QPushButton* btnvprint2 = nullptr;
    QPushButton* btnvprintmas = nullptr;
    QMenu* MenuPrint = nullptr;
    QAction* mnuol_szallitolevelnyomtat_ = nullptr;
    // The print menu's user lists ("mnuol" + identifier), in the stored order.
    QList<QAction*> listItems;
    QAction* acnew = nullptr;
    QAction* acmjbtto = nullptr;
    QAction* acmjtara = nullptr;
    QAction* acviewjav = nullptr;
    QAction* acdel = nullptr;
    QAction* acmjprint = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // One item per stored list but the traffic list, then a separator.
    void buildListItems();
    // Runs a handler with the idle refresh stopped.
    void run(const std::function<void()>& handler);
    int ask(const QString& caption, const QString& text, const QString& buttons, int def, int esc);
    // The current ticket's id, 0 when the list is empty.
    int currentId() const;
    bool listEmpty() const;
    bool onPage() const;
    void requery(int merlegid = 0);

    TTicketListPage& m_page;
    // The list's grid, whose keys the panel watches: compared by address only, since its
    // events still come while the page is being destroyed.
    const QObject* m_grid = nullptr;
    TicketEnv m_env;
    TicketActionServices m_services;
};

} // namespace zorb
