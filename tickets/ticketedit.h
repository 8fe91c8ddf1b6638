#pragma once

// What the ticket editor does besides showing controls: the rules a movement kind gives
// the ticket (which rows apply, the deduction mode, the drying method), the recalculation
// of deduction, net and clean weight, writing the ticket, the vehicle's stored tare rule,
// the remark choices kept in TFILE, and the DEF text of the definable fields.
//
//   TicketEditState s;                       // the ticket and the editor's own values
//   TicketClear(s.ticket, env);
//   ApplyMovementKind(env, s, ReadKindRules(env, mnemid));
//   s.ticket.btto = 42000; s.ticket.tara = 15000;
//   TicketRecalc(env, s);                    // LEVONAS, NETTO, drying results
//   const int id = TicketSave(env, s.ticket); // INSERT ... RETURNING MERLEGID, or UPDATE

#include "tickets/drying.h"
#include "tickets/ticket.h"
#include "tickets/tickethistory.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zorb {

class ParamStore;
class SqlConnection;

// Deduction modes (LEVOK).
constexpr int kDeductionNone = 0;
constexpr int kDeductionContainer = 1; // typed in kg
constexpr int kDeductionPerUnit = 2;   // quantity x unit deduction

// The drying method that raises a low impurity, and the impurity it raises it to.
constexpr int kMinimumImpurityMethod = 2;
constexpr double kMinimumImpurity = 2.0;

// What a movement kind (TMNEM row) says about its tickets.
struct KindRules
{
    bool found = false;    // the movement kind exists
    QString type;          // TIPUS: B, K or X
    QString shortName;     // ROVIDNEV
    bool quantity = false; // DB: the quantity row applies
    int levok = kDeductionNone; // 1 KONTENER, else 2 KALO, else 0
    bool drying = false;   // SZARIT
    QString def;           // the kind's DEF switches of the definable fields
};

// The rules of movement kind mnemid; found false (every rule off) for 0 or a missing one.
KindRules ReadKindRules(const TicketEnv& env, int mnemid);

// The rows of the editor that a movement kind shows.
struct KindRows
{
    bool quantity = false;
    bool unitDeduction = false;     // quantity row shown and per-unit deduction
    bool deduction = false;         // any deduction mode
    bool deductionReadOnly = false; // per-unit: the deduction is computed
    bool drying = false;            // impurity, moisture, loss and clean weight
    QList<bool> fields;             // per definable field, in definition order
};

KindRows RowsForKind(const KindRules& rules, const QList<Tmezodef>& fields);

// The ticket being edited and what the editor keeps beside it.
struct TicketEditState
{
    Tmerlegjegy ticket;
    double unitDeduction = 0;   // kg per unit in per-unit mode (not a stored column)
    DryingFactors article;      // the article's base moisture, factor and storage loss
    QString articleUnit;        // the article's second unit (MEGYS)
    bool dried = false;         // the last recalculation ran the drying calculation
};

// Applies movement kind rules to the ticket: MNEMTIPUS = the type, LEVOK, SZARITALG = the
// site's default method when the kind dries (else 0), and with method 2 an impurity below 2
// becomes 2. A loaded ticket thus follows its kind's current settings, not its stored ones.
void ApplyKindRules(const TicketEnv& env, TicketEditState& state, const KindRules& rules);

// The impurity as method applies it: method 2 raises anything below 2 to 2.
double ImpurityForMethod(int method, double impurity);

// Recalculation: the deduction by LEVOK (0: none and no unit deduction; 1: as typed, no
// unit deduction; 2: round(quantity x unit deduction)), NETTO = BTTO - TARA - LEVONAS, and
// the drying results: ComputeDrying when impurity or moisture is above 0 and the net is
// above 0, otherwise clean = net and no losses (state.dried tells which).
void TicketRecalc(const TicketEnv& env, TicketEditState& state);

// The unit deduction a loaded ticket had: its deduction divided by its quantity when the
// quantity is above 0 (the unit deduction itself is not stored), else 0.
double UnitDeductionOf(const Tmerlegjegy& ticket);

// Loads the ticket for editing: TicketLoad, the article's drying factors and unit, and the
// unit deduction derived back from the stored deduction and quantity.
void LoadEditState(const TicketEnv& env, TicketEditState& state, int merlegid);

// The article's drying factors and second unit into the state.
void ApplyArticle(const TicketEnv& env, TicketEditState& state, int cikkid);

// The moisture caption is drawn red while the moisture is above 0 and below the article's
// base moisture.
bool MoistureBelowBase(double moisture, double baseMoisture);

// The columns a save writes: PRE, MEV, MSRSZ, FLAG, FRSZ; CIKK, PARTNER, FUVAR when above
// 0; MNEM and MNEMTIPUS when MNEM is above 0; DB, BTTO, TARA, LEVONAS, LEVOK, NETTO,
// KEZIBTTO, KEZITARA; BTTOIDO and TARAIDO (whole seconds) when set, NULL for a weight typed
// in by hand; SZARITALG; SZEMET and VIZ (0 without a drying method); ELOROSTA, ROSTA,
// VIZELVONAS, TISZTA, MEGJ, BIMG, TIMG, DEF.
FieldList TicketColumns(const Tmerlegjegy& ticket);
// Inserts a new ticket of the columns in the transaction, CRIDO = the server's time;
// returns its MERLEGID.
int InsertTicket(TicketHistoryTransaction& h, const FieldList& columns);
// The history details of a new ticket: its weights and manual marks.
QStringList NewTicketDetails(const Tmerlegjegy& ticket);
// The time without its fraction of a second: stored weighing times are whole seconds.
QDateTime WholeSecondsOf(const QDateTime& time);

// A weighing that went to the station's journal while the database was away
// (tickets/weighingjournal.h). TJOURNAL keeps its id with the ticket it became, written in
// the ticket's own transaction, so that it is stored once only.
struct JournalMark
{
    QString id;         // the journal entry's id
    QDateTime recorded; // when it went to the journal
    QString machine;    // the station that journalled it
    QString weighedBy;  // the user at the scale then
};
// The ticket the journal entry became; 0 when it is not stored yet.
int StoredJournalTicket(TicketHistoryTransaction& h, const QString& journalId);
// Notes in the transaction that the entry became ticket merlegid.
void MarkJournalStored(TicketHistoryTransaction& h, const JournalMark& mark, int merlegid);
// What the ticket's history row says of it: outage=1, journal=<id>, recorded=<time>,
// weighedby=<user>.
QStringList JournalNotes(const JournalMark& mark);

// Writes the ticket (the columns of TicketColumns). A ticket with a MERLEGID is updated by
// it; a new one is inserted with CRIDO = the server's time and its new MERLEGID is kept in
// the record. Every value is bound; committed together with the ticket's history row:
// createEvent for a new ticket, an edit listing the changed columns for an existing one (the
// automatic weighing gives Automatic: its row lists them too). With a journal mark the
// weighing is the journal's: when the journal stored it meanwhile, its ticket is updated
// instead of inserting another; otherwise TJOURNAL notes it in the same transaction, and the
// history row carries JournalNotes. Returns MERLEGID.
int TicketSave(const TicketEnv& env, Tmerlegjegy& ticket, HistoryEvent createEvent = HistoryEvent::Create,
               const JournalMark* journal = nullptr);

// A weight typed in by hand may stand on a ticket: not below 0 and not above the scale's
// capacity (kg).
bool ManualWeightAllowed(int weight, int capacityKg);

// The vehicle's stored tare against the tare on the ticket.
enum class StoredTare {
    Keep, // no stored tare, or the same one is already there
    Take, // the tare is empty or 0: take the stored one without a question
    Ask,  // a different tare is there: ask before taking it
};
StoredTare StoredTareRule(const QString& currentTareText, int storedTare);

// The remark choices: the cached parameter "merlegmegj" of section "file" split at "|"
// (empty items dropped).
QStringList RemarkChoices(const ParamStore* params);
// Stores the choices in TFILE under "merlegmegj.txt" (one per line, CR LF) and in the cached
// parameter (joined by "|") when params is given. Committed.
void StoreRemarkChoices(SqlConnection& db, ParamStore* params, const QStringList& choices);

// The DEF text of the definable fields' values (by field name, lower case): name=value|
// for every definition in order.
QString DefTextOf(const QList<Tmezodef>& fields, const QHash<QString, QString>& values);

// Reads a decimal as typed: "," or "." as the separator, spaces ignored, empty = 0.
double DecimalFromInput(const QString& text);
// A percentage or unit deduction for an edit: fixed with the given decimals, "." separator.
QString DecimalText(double value, int decimals);

} // namespace zorb
