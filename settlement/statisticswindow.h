#pragma once

// The statistics dialog (TFrmPrtStat, translation key "prtstat"): up to three grouping
// criteria from the stored definitions, net or clean weight, the list's period and filter
// in words; "Nyomtatás" stores the choice, runs the grouped query over the listed tickets,
// lays the report out and shows it, and closes the dialog.

#include "settlement/settlementservices.h"
#include "tickets/statistics.h"
#include "tickets/ticketenv.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zorb {

class TFrmPrtStat : public QDialog
{
    Q_OBJECT
public:
    // condition: the list's condition with its values; period and filter: the list's in words.
    TFrmPrtStat(const TicketEnv& env, const SqlCondition& condition, const QString& period, const QString& filter,
                SettlementServices services, QWidget* parent = nullptr);

    // The boxes' choice.
    StatChoice choice() const;
    // The statement of the current choice (empty text without a criterion).
    SqlCommand query() const;
    // Stores the choice, runs the query and lays the report out; the snapshot (no pages
    // without a criterion).
    reports::Snapshot Run();
    // Run, the preview, and the dialog closes.
    void Print();

    const StatDefinitions& definitions() const { return m_defs; }

    QLabel* lcsop = nullptr;
    QComboBox *cb1 = nullptr, *cb2 = nullptr, *cb3 = nullptr;
    QGroupBox* rgsuly = nullptr;
    QRadioButton *rbnetto = nullptr, *rbtiszta = nullptr;
    QLabel *lidoszak = nullptr, *lfilter = nullptr;
    QPushButton* BtnPrt = nullptr;

private:
    void build();

    TicketEnv m_env;
    SqlCondition m_condition;
    QString m_period, m_filter;
    SettlementServices m_services;
    StatDefinitions m_defs;
};

} // namespace zorb
