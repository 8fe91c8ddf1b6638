#pragma once

// The ticket list's part of the ticket rules: the list query, a ticket from one of its
// rows, the computed columns of a row, and the drying recalculation over listed tickets.

#include "tickets/drying.h"
#include "tickets/ticket.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace zorb {

// SELECT part of the ticket list: TMERLEG a with the partner, carrier, article (name and
// second unit) and movement kind (short name and delivery note pattern) names.
QString TicketListSelect();

// A row of the list query: column name (any letter case) -> value.
using TicketRow = QVariantMap;

// The value of column in row, looked up ignoring letter case; null when missing.
QVariant RowValue(const TicketRow& row, const QString& column);

// The record of one list row: every TMERLEG column and the joined names, texts cut to
// their widths, flags non-zero = true, NULL = 0 / empty / unset; the number text built.
Tmerlegjegy TicketFromRow(const TicketEnv& env, const TicketRow& row);

// A computed column of the list.
struct TicketListColumn
{
    QString name;
    QString caption;
    int width = 0;        // display width in characters, 0 = the list's choice
    bool visible = true;
};

// mjegyid, nettopm, tisztapm, dbmegys, mintaszam (visible only when prt.mintaszam is set)
// and one per definable field (width 10, shown after MEGJ). Captions are the translations
// of "tmerleg." + name with the built-in texts as defaults; definable fields use their own.
QList<TicketListColumn> TicketListColumns(const TicketEnv& env);

// The computed columns' values for one row: mjegyid (text), nettopm and tisztapm (NETTO and
// TISZTA, negated for outgoing tickets), dbmegys ("%.0n %s" of DB and MEGYS, empty when DB
// is 0), mintaszam (SampleNumber), and each definable field's value from DEF.
QVariantMap TicketListValues(const TicketEnv& env, const TicketRow& row);

// One ticket whose stored drying results differ from a fresh calculation.
struct DryingUpdate
{
    int merlegid = 0;
    DryingResult result;
};

// The tickets among rows (drying method not 0) whose ELOROSTA, ROSTA, VIZELVONAS or
// TISZTA differ from ComputeDrying of NETTO, CIKK, SZARITALG, SZEMET and VIZ. factorsOf
// gives an article's drying factors.
QList<DryingUpdate> PlanDryingRecalc(const QList<TicketRow>& rows,
                                     const std::function<DryingFactors(int)>& factorsOf,
                                     double preScreening);

// PlanDryingRecalc with the articles read from env.db (each once), then one UPDATE of the
// four columns per changed ticket. Open and closed tickets alike. Returns the number of
// tickets updated.
int RecalcDrying(const TicketEnv& env, const QList<TicketRow>& rows);

} // namespace zorb
