#pragma once

// The ticket list page of the main window: the filter panel (ticket state, period,
// movement type, article, partner, carrier, movement kind, plate, remark), the grid of the
// listed tickets sorted by a title click, the totals below it and, with season cumulation
// on, the cumulated totals above it. The conditions and totals come from tickets/ticketlist.h;
// the page shows them and hands the operator's choices over.

#include "platform/dataset.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketlist.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

class TDBGrid;

// Which master table a lookup button browses.
enum class ListLookup { Article, Partner, Carrier, MovementKind, Vehicle };

// A row picked in the table browser: its key (0 for a vehicle) and its name or plate.
struct LookupPick
{
    int key = 0;
    QString name;
};

// What the page needs from the windows of other folders; the program wires them.
struct TicketListServices
{
    // Opens the table browser of kind titled title; the picked row, or none.
    std::function<std::optional<LookupPick>(QWidget* owner, ListLookup kind, const QString& title)> lookup;
    // Opens the table browser over the code list of a definable field (by name) titled
    // title; the picked code (its key and NEV), or none.
    std::function<std::optional<LookupPick>(QWidget* owner, const QString& field, const QString& title)> lookupCode;
    // Edits the season cumulation's start; true on OK (start changed).
    std::function<bool(QWidget* owner, QDate& start)> editCumulation;
    // Activity on the list (mouse over the grid, a title click): the idle interval starts anew.
    std::function<void()> activity;
    // After every re-query: the idle watch is switched on (and its timer started).
    std::function<void()> requeried;
    // Shows the filter in words in the status bar.
    std::function<void(const QString&)> status;
};

class TTicketListPage : public QWidget
{
    Q_OBJECT

public:
    // env.db is the weighing database; the page keeps a copy of env.
    TTicketListPage(const TicketEnv& env, TicketListServices services, QWidget* parent = nullptr);
    ~TTicketListPage() override;

    // The filter as the controls hold it.
    TicketFilter filter() const;
    // Builds the list and cumulation conditions from the controls (SetFilter).
    void SetFilter();
    // Re-runs the list and the totals; with a key the cursor goes to that ticket.
    void Requery(const QVariant& key = {});
    // The search (button, F3, state click): SetFilter, Requery, the texts of the filter.
    void Search();
    // Empties the lookups, plate and movement type, "to" = today; then searches.
    void ResetFilter();
    // Writes the totals into their labels.
    void SetSummaCimkek();
    // The period in words; the filter in words (with the "ll.szuro" prefix when not empty).
    QString PrtTolIgString() const;
    QString PrtSzukitesiFeltetelek();
    // A title click on the grid's column.
    void TitleClick(int column);
    // Re-texts the radio items and the labels after a language change.
    void Retranslate();
    // A button of another window's action on the listed tickets, at the end of the filter
    // panel's last row.
    void addListButton(QPushButton* button);
    // The list type of rgtipus: 0 open, 1 closed, 2 voided tickets.
    int listType() const;
    // Selects a list type and searches (the list is re-run).
    void selectListType(int type);

    const TicketTotals& totals() const { return m_totals; }
    const TicketConditions& conditions() const { return m_conditions; }
    const TicketSort& sort() const { return m_sort; }
    TDataset& dataset() { return *m_ds; }
    bool cumulationOn() const { return m_cumulation; }

    // Controls by name.
    QFrame* pnfilter = nullptr;
    QGroupBox* rgtipus = nullptr;
    QGroupBox* rgmnem = nullptr;
    QLabel* ldttol = nullptr;
    QLabel* ldtig = nullptr;
    QDateTimeEdit* dttol = nullptr;
    QDateTimeEdit* dtig = nullptr;
    QPushButton* lmcikk = nullptr;
    QPushButton* lmpartner = nullptr;
    QPushButton* lmfuvar = nullptr;
    QPushButton* lmnem = nullptr;
    QPushButton* lmfrsz = nullptr;
    QLineEdit* emcikk = nullptr;
    QLineEdit* empartner = nullptr;
    QLineEdit* emfuvar = nullptr;
    QLineEdit* emmnem = nullptr;
    QLineEdit* emfrsz = nullptr;
    QLabel* lbmj = nullptr;
    QComboBox* emj = nullptr;
    QPushButton* btnfilter = nullptr;
    QPushButton* btnfilternull = nullptr;
    QPushButton* btnfiltermore = nullptr;
    // Searchable definable fields beyond the third; shown in the window of more conditions.
    QFrame* pnFilterMore = nullptr;
    QFrame* pnListHeader = nullptr;
    QLabel* lPrevNetto = nullptr;
    QLabel* lPrevTiszta = nullptr;
    QLabel* ltotalnetto = nullptr;
    QLabel* ltotaltiszta = nullptr;
    TDBGrid* grmerlegview = nullptr;
    // Net weight of the listed tickets that came in (incoming and foreign), that went out,
    // and the balance of the two.
    QLabel* lsumnettobe = nullptr;
    QLabel* lsumnettoki = nullptr;
    QLabel* lsumnetto = nullptr;
    QLabel* lsumtiszta = nullptr;
    QLabel* lfiltermore = nullptr;

signals:
    // The filter was applied (SetFilter): the list type may have changed.
    void filterSet();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setupDataset();
    void pick(ListLookup kind, QPushButton* button, QLineEdit* edit, int* key);
    void pickCode(int fieldControl);
    void editCumulation();
    void filterMore();
    void activity();
    void widenColumns();

    TicketEnv m_env;
    TicketListServices m_services;
    std::unique_ptr<TDataset> m_ds;
    QButtonGroup* m_state = nullptr;
    QButtonGroup* m_movement = nullptr;
    int m_articleKey = 0, m_partnerKey = 0, m_carrierKey = 0, m_kindKey = 0;
    TicketConditions m_conditions;
    TicketSort m_sort;
    TicketTotals m_totals;
    bool m_cumulation = false;
    QDate m_cumulationStart{2000, 1, 1};
    bool m_settingText = false;
    QHBoxLayout* m_toolRow = nullptr;
    QString m_deliveryNote; // set in TfFilterMore
    // Filter controls of the searchable definable fields: the field, its caption label and
    // its value control (an edit or a drop-down list).
    struct FieldControl
    {
        Tmezodef field;
        QLabel* caption = nullptr;       // free-text and choice-list fields
        QPushButton* codeButton = nullptr; // code-list fields: picks a code into the edit
        int codeKey = 0;                 // the picked code (0: typed or none)
        QLineEdit* edit = nullptr;
        QComboBox* choice = nullptr;
        bool hidden = false; // on pnFilterMore
        QString value() const;
        QString captionText() const;
        void setCaptionText(const QString& text) const;
    };
    QList<FieldControl> m_fieldControls;
};

// The SQL of a command with "?" placeholders turned into ":p1", ":p2" ... and the values
// by those names (for the dataset's named parameters). The text must hold no "?" inside
// quotes: the conditions of the ticket list never do.
QPair<QString, QVariantHash> NamedParameters(const SqlCommand& command);

} // namespace zorb
