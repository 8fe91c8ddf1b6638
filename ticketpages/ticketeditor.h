#pragma once

// The ticket editor Tfmjegy: one ticket's article, vehicle, movement kind, partner and
// carrier picked by typing (the side grid shows the matching master rows), gross and tare
// weighed or typed in, quantity, deduction, impurity and moisture, the definable fields and
// a remark; net, loss and clean weight shown live. Modal. The rules and the saving are in
// tickets/ticketedit.h; the window shows them and hands the operator's input over.
//
//   TicketEditorServices services = ...;          // wired by the program (app/editorlink.h)
//   const TicketEditResult r = OpenTicketEditor(env, services, 0, 0, owner);
//   if (r.saved) Requery(r.merlegid);

#include "tickets/ekaer.h"
#include "tickets/ticketedit.h"
#include "tickets/weighingjournal.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zorb {

class ParamStore;
class TDataset;
class TDBGrid;
class TWeightDisplay;
class Ttablafilter;

struct TicketEditResult
{
    bool saved = false;
    int merlegid = 0;
};

// What the editor needs from the rest of the program; the program wires them
// (app/editorlink.h). A service left empty does nothing (a question gets its default).
struct TicketEditorServices
{
    // Takes a weight with the prompt: kg, 0 or less = none.
    std::function<int(const QString& prompt)> measure;
    // Camera snapshots: configured, still being taken from the last weighing, and the
    // references of the last weighing's snapshots.
    std::function<bool()> cameraOn;
    std::function<bool()> snapshotInProgress;
    std::function<QString()> photoList;
    // The message box with custom buttons: caption, text ("|" breaks lines), buttons
    // ("|"-separated), default button, Esc answer -> the chosen button (1-based).
    std::function<int(QWidget* owner, const QString& caption, const QString& text, const QString& buttons,
                      int defaultButton, int escapeAnswer)>
        ask;
    // Opens the master data editor of table (TMNEM, TPARTNER, TCIKK, TGK, TKOD) for the row
    // with key (0: a new row with defaults "FIELD=value|..."), titled caption; codeList is the
    // TABLA of a TKOD row. Returns the saved row's key, nothing when not saved.
    std::function<std::optional<QVariant>(QWidget* owner, const QString& table, const QVariant& key,
                                          const QString& defaults, const QString& caption,
                                          const QString& codeList)>
        recordEdit;
    // A text in the main window's status bar.
    std::function<void(const QString&)> status;
    // The scale: no indicator (the weigh buttons go), and the live weight shown on the
    // editor's display while it is open.
    std::function<bool()> indicatorNone;
    std::function<void(TWeightDisplay*)> attachWeight;
    std::function<void(TWeightDisplay*)> detachWeight;
    // The barrier's position labels and may-leave button are put on the weighing page
    // (host) while the live weight is shown; nothing without a barrier.
    std::function<void(QWidget* host)> attachBarrier;
    // The EKAER numbers still free, offered in a list titled caption: the record the operator
    // picked, nothing when he cancelled. The button shows only with EKAER on.
    std::function<std::optional<EkaerChoice>(QWidget* owner, const QString& caption)> chooseEkaer;
    // The cached parameters that keep the remark choices (section "file").
    ParamStore* params = nullptr;
    // The station's weighing journal: a measured weight whose save failed waits there until
    // the database is back. Without one such a weight stays only in the window.
    TWeighingJournal* journal = nullptr;
};

// Editor mode bits.
constexpr int kEditorNoWeighing = 1;
constexpr int kEditorViewOnly = 2;

class Tfmjegy : public QDialog
{
    Q_OBJECT

public:
    // env.db is the weighing database; env and services are copied.
    Tfmjegy(const TicketEnv& env, const TicketEditorServices& services, QWidget* owner = nullptr);
    ~Tfmjegy() override;

    // 0 full editing, 1 without weighing, 3 view only.
    void SetMode(int mode);
    int mode() const { return m_mode; }
    // Fills the window from ticket merlegid (0: none) or from a key/value template
    // (TAB-separated; used when merlegid is 0).
    void SetMjegy(int merlegid, const QString& templateText = {});
    // The save step that closing the window runs: writes the ticket when saving was asked
    // for (F2, Mentés), stores changed remark choices in any case. Returns MERLEGID. Throws
    // only when the ticket cannot be written (then closing keeps the window open, tells the
    // operator and puts a measured weight into the journal).
    int Save();
    // The input as a key/value template (TAB-separated) for the automatic weighing.
    QString ExportTemplate();
    // Closing does not run the save step (the automatic weighing calls Save itself).
    void setNoSaveOnClose(bool on) { m_noSaveOnClose = on; }
    void setSaveRequested(bool on) { m_saveRequested = on; }
    // The automatic weighing's measurement: the template with the gross weight and its time
    // saved as a new open ticket, whether or not the operator asked for saving. Afterwards
    // the gross weight, its time, the key and the EKAER link are empty again, so the next
    // vehicle gets a new ticket too (also when the save throws). Returns the new MERLEGID.
    // When the save throws, attempted (when given) gets the ticket as it was to be saved.
    int SaveMeasuredTemplate(int weight, const QDateTime& at, Tmerlegjegy* attempted = nullptr);
    // The save step writes the ticket as the automatic weighing's (its history event).
    void setAutomatic(bool on) { m_automatic = on; }

    bool saved() const { return m_saved; }
    const TicketEditState& state() const { return m_state; }
    int vehicleId() const { return m_gkid; }
    QStringList remarkChoices() const;

    // Recalculation from the fields.
    void Recalc();
    // The EKAER button: the list of free EKAER numbers, and the picked one onto the ticket.
    void ChooseEkaer();
    // The ticket takes an EKAER record: its id (linked when the window closes), the plate,
    // article, carrier and buyer as partner, the number in the definable field "ekaer";
    // the movement kind is next.
    void TakeEkaer(const EkaerChoice& choice);
    // Weighing into gross (true) or tare (false).
    void Weigh(bool gross);

    // Controls by name.
    QTabWidget* mjnotebook = nullptr;
    QWidget* pgmeres = nullptr;
    QWidget* pgtable = nullptr;
    QCheckBox* chkmanbtto = nullptr;
    QCheckBox* chkmantara = nullptr;
    QLabel* lmjkalo = nullptr;
    QLineEdit* emjkalo = nullptr;
    QLabel* grlnev = nullptr;
    TDBGrid* grgr = nullptr;
    QPushButton* grbtnaktiv = nullptr;
    QPushButton* grbtnkot = nullptr;
    QPushButton* grbtnnew = nullptr;
    QPushButton* grbtnedit = nullptr;

    QFrame* mjprop = nullptr;
    QLabel* lblmerlegid = nullptr;
    QLabel* lmintaszam = nullptr;
    QLabel* lmjcikk = nullptr;
    QLineEdit* emjcikk = nullptr;
    QLabel* lmjfrsz = nullptr;
    QLineEdit* emjfrsz = nullptr;
    QLabel* lmjmnem = nullptr;
    QLineEdit* emjmnem = nullptr;
    QLabel* lmjpartner = nullptr;
    QLineEdit* emjpartner = nullptr;
    QLabel* lmjfuvar = nullptr;
    QLineEdit* emjfuvar = nullptr;
    QLabel* lmjdb = nullptr;
    QLineEdit* emjdb = nullptr;
    QLabel* lmegys = nullptr;
    QLabel* lmjbtto = nullptr;
    QLineEdit* emjbtto = nullptr;
    QLabel* lmjbttoido = nullptr;
    QToolButton* btnbtto = nullptr;
    QLabel* lmjtara = nullptr;
    QLineEdit* emjtara = nullptr;
    QLabel* lmjtaraido = nullptr;
    QToolButton* btntara = nullptr;
    QLabel* lmjlevonas = nullptr;
    QLineEdit* emjlevonas = nullptr;
    QLabel* lmjnetto = nullptr;
    QLabel* lmjnettoertek = nullptr;
    QLabel* lmjszemet = nullptr;
    QLineEdit* emjszemet = nullptr;
    QLabel* lmjviz = nullptr;
    QLineEdit* emjviz = nullptr;
    QLabel* lmjveszteseg = nullptr;
    QLabel* lmjvesztesegertek = nullptr;
    QLabel* lmjtiszta = nullptr;
    QLabel* lmjtisztaertek = nullptr;
    QLabel* lmjmegj = nullptr;
    QComboBox* emjmegj = nullptr;
    QToolButton* btnmegjadd = nullptr;
    QToolButton* btnmegjdel = nullptr;
    TWeightDisplay* lmerleg = nullptr;
    QLabel* lpozicio = nullptr;
    QLabel* lpozicioNincs = nullptr;
    QToolButton* btnTavozhat = nullptr;
    QPushButton* btnmjsave = nullptr;
    QPushButton* btnmjexit = nullptr;
    QPushButton* btnEkaer = nullptr;
    QPushButton* btnhistory = nullptr; // view mode: the ticket's history

    // The controls of the definable fields (xmj + name), in definition order.
    QList<QWidget*> definableControls() const { return m_defControls; }
    QWidget* definableControl(const QString& name) const;
    // The grey label of a lookup edit (the matched name).
    QLabel* greyLabel(QLineEdit* edit) const;
    // The dataset the side grid shows for a lookup edit.
    TDataset* lookupDataset(QLineEdit* edit) const;

    // A weight was taken from the scale and not saved yet: leaving asks first.
    bool hasUnsavedWeight() const { return m_unsavedWeight; }

    // Esc, Kilépés and the window's close button: a weight taken from the scale is never
    // dropped without a question (save, discard, or back to the editor). A weight that waits
    // in the journal is kept there (the default), given up, or the editor stays.
    void reject() override;

    // The id of the journal entry that holds this editor's measured weight (empty: none).
    QString journalId() const { return m_journal.id; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TGr;

    void buildControls();
    void buildDefinableRows();
    void addBinding(QLineEdit* edit, QLabel* grey, const QString& table, const QString& sql,
                    const QString& keyCol, const QString& displayCol, const QString& filterFields,
                    const QString& captionKey, int* keyTarget, const QString& codeList = {});
    TGr* bindingOf(QObject* edit) const;
    void enterLookup(TGr& gr);
    void typeLookup(TGr& gr, const QString& text);
    void exitLookup(TGr& gr);
    void takeGridRow(TGr& gr);
    void takeRow(TGr& gr, int row);
    void setRed(QLineEdit* edit, bool red);
    void exitVehicle();
    void exitArticle();
    void applyMovementKind();
    void layoutRows();
    void applyManual(bool gross);
    void manualToggled(bool gross, bool on);
    void readFields();
    void showCalculated();
    void showTimes();
    void showTitle();
    void fillControls();
    void newRecord();
    void editRecord();
    void addRemark();
    void deleteRemark();
    void keepOnScreen();
    int ask(const QString& caption, const QString& text, const QString& buttons, int def, int esc);
    // The checks before saving: a hand-typed weight within 0 and the scale's capacity, and
    // the swap offered when the tare exceeds the gross. False: stay in the editor.
    bool checkWeightsBeforeSave();
    void swapGrossAndTare();
    // The save that closing runs when saving was asked for: false when it failed, after the
    // operator was told and a measured weight went to the journal; the editor stays open.
    bool saveOrKeep();
    // Writes the measured weight of the ticket as it was to be saved into the journal (its
    // own entry replaced while that is still pending). False with the reason when it cannot.
    bool journalMeasuredWeight(QString* error);
    // The journal stored an entry: when it is this editor's, the ticket is that one now.
    void journalStored(const QString& id, int merlegid);
    bool journalPending() const;
    TicketEnv m_env;
    TicketEditorServices m_services;
    TicketEditState m_state;
    KindRules m_kind;
    int m_mode = 0;
    int m_gkid = 0;
    bool m_saveRequested = false;
    bool m_noSaveOnClose = false;
    bool m_automatic = false;
    bool m_saved = false;
    bool m_inRecalc = false;
    bool m_filling = false;
    bool m_weightAttached = false;
    bool m_unsavedWeight = false;
    bool m_grossMeasured = false;   // taken from the scale since the last save
    bool m_tareMeasured = false;
    bool m_weighedSinceJournal = false;
    JournalMark m_journal;          // the journal entry of the measured weight, if any
    QElapsedTimer m_lastGridTake; // a double click in the grid takes one row
    QString m_bimg;
    QString m_timg;
    QStringList m_remarksLoaded;
    QList<TGr*> m_bindings;
    TGr* m_current = nullptr;
    QList<QWidget*> m_defControls;
    QList<QWidget*> m_defLabels;
};

// Opens the editor for ticket merlegid (0: a new ticket) in mode (0, 1, 3), modal over
// owner, and frees it: whether it saved and the saved or loaded ticket's MERLEGID (0 for a
// new ticket that was not saved).
TicketEditResult OpenTicketEditor(const TicketEnv& env, const TicketEditorServices& services, int merlegid,
                                  int mode, QWidget* owner);

} // namespace zorb
