#pragma once

// The automatic weighing window TFAuto. While its automatic mode runs, every vehicle that
// drives on the scale gets a new open ticket made from a stored template, with the gross
// weight taken once the load stayed steady (the state machine runs on the link,
// Tserial::StartAutoWeighing). In remote mode the weighing is driven from outside: the
// window stays open, shows the messages that come (AddLogLine) and keeps the running flag
// of the database. The template is held by a ticket editor the program provides
// (app/autolink.cpp), kept for the window's life.

#include "tickets/weighingjournal.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace zorb {

class Tserial;
class TWeightDisplay;

// The template ticket of the automatic weighing.
class AutoTemplate
{
public:
    virtual ~AutoTemplate() = default;
    // Shows the template editor modally over owner; the template is stored afterwards.
    virtual void Edit(QWidget* owner) = 0;
    // The template's summary: captions and values, one line each.
    virtual QString summaryCaptions() = 0;
    virtual QString summaryValues() = 0;
    // Both an article and a movement kind are set.
    virtual bool complete() = 0;
    // The caption of the editor's ticket-number label.
    virtual void setTitle(const QString& caption) = 0;
    // Inserts a new open ticket from the template with the gross weight measured at at;
    // returns its key. Throws when the ticket cannot be written; attempted then gets the
    // ticket as it was to be saved.
    virtual int SaveMeasured(int weight, const QDateTime& at, Tmerlegjegy* attempted) = 0;
};

struct AutoWindowServices
{
    // The template, made when the window is built.
    std::function<std::unique_ptr<AutoTemplate>(QWidget* owner)> makeTemplate;
    // Whether the remote-control button shows (parameter prg.tavvezerles).
    std::function<bool()> remoteButton;
    // Stores the remote running flag ("1" running, "0" not).
    std::function<void(bool running)> setRemoteRunning;
    // A new ticket was saved: the ticket list is refreshed and positioned on it.
    std::function<void(int merlegid)> showTicket;
    // The message box with custom buttons (caption, text, buttons, default, Esc answer).
    std::function<int(QWidget* owner, const QString& caption, const QString& text, const QString& buttons,
                      int defaultButton, int escapeAnswer)>
        ask;
    // The time of a measurement (the local time by default).
    std::function<QDateTime()> now;
    // The station's weighing journal: a measurement whose ticket could not be stored goes
    // there, and its vehicle waits until the journal stored it or the operator lets it go.
    TWeighingJournal* journal = nullptr;
};

class TFAuto : public QDialog
{
    Q_OBJECT

public:
    // link outlives the window.
    TFAuto(Tserial& link, AutoWindowServices services, QWidget* parent = nullptr);
    ~TFAuto() override;

    bool running() const { return m_running; }
    bool remoteRunning() const { return m_running && m_remote; }

    // The buttons.
    void StartStop();
    void RemoteControll();
    void EditTemplate();
    // An event of the automatic weighing (see Tserial::AutoCallback).
    QString AutoEvent(int event);
    // Lets a vehicle held for its unsaved measurement go, after asking.
    void ReleaseVehicle();
    // The journal entry of the measurement the vehicle on the scale waits for (empty: none).
    QString heldJournalId() const { return m_heldId; }
    // A line in the log (remote messages, measurements).
    void AddLogLine(const QString& text);
    // The template's summaries into lbmjnev/lbmjdat.
    void ShowSummary();

    // Controls by name.
    TWeightDisplay* lmerleg = nullptr;
    QLabel* lMerlegelStatus = nullptr;
    QLabel* lbmjnev = nullptr;
    QLabel* lbmjdat = nullptr;
    QPlainTextEdit* MLog = nullptr;
    QFrame* pnwork = nullptr;
    QFrame* pnbuttons = nullptr;
    QPushButton* btnstartstop = nullptr;
    QPushButton* btnRemoteControll = nullptr;
    QPushButton* btnSablon = nullptr;
    QPushButton* btnVissza = nullptr;
    QPushButton* btnElenged = nullptr; // shown while a vehicle is held

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    bool confirmTemplate(const QString& captionKey);
    void applyRunningLook();
    void stopRunning();
    QString measured();
    void showWait();
    void journalStored(const QString& id, int merlegid);
    QString measuredLine(const QDateTime& at, int weight) const;

    Tserial& m_link;
    AutoWindowServices m_services;
    std::unique_ptr<AutoTemplate> m_template;
    bool m_running = false;
    bool m_remote = false;
    bool m_attached = false;
    // The measurement the held vehicle waits for.
    QString m_heldId;
    int m_heldWeight = 0;
    QDateTime m_heldAt;
};

} // namespace zorb
