#pragma once

// The weighing ticket: the in-memory record Tmerlegjegy of one TMERLEG row with the names
// from its joins, its states and number, and the texts built from it.

#include "tickets/drying.h"
#include "tickets/ticketenv.h"

#include <QDateTime>
#include <QString>


namespace zorb {

class FieldList;

// Widths of the record's text fields; longer texts are cut when stored into the record.
namespace TicketWidth {
constexpr int pre = 10;
constexpr int mjegyid = 30;
constexpr int flag = 1;
constexpr int frsz = 30;
constexpr int name = 50; // cikknev, mnemnev, partnernev, fuvarnev
constexpr int mnemtipus = 1;
constexpr int megj = 80;
constexpr int szallminta = 20;
constexpr int szallidc = 20;
} // namespace TicketWidth

struct Tmerlegjegy
{
    int merlegid = 0;
    QString pre;
    int mev = 0;
    int msrsz = 0;
    QString mjegyid; // ticket number text, built at load
    QString flag;    // "" open, "C" closed, "D" voided
    QString frsz;
    int cikk = 0;
    int mnem = 0;
    int partner = 0;
    int fuvar = 0;
    QString cikknev;
    QString mnemnev;
    QString partnernev;
    QString fuvarnev;
    QString mnemtipus; // "B" incoming, "K" outgoing, "X" foreign
    quint8 levok = 0;
    quint8 szaritalg = 0;
    double viz = 0;
    double szemet = 0;
    int db = 0;
    int btto = 0;
    int tara = 0;
    int levonas = 0;
    int netto = 0;
    int elorosta = 0;
    int rosta = 0;
    int vizelvonas = 0;
    int tiszta = 0;
    QDateTime crido;   // invalid = not set
    QDateTime bttoido;
    QDateTime taraido;
    QDateTime printido;
    QString megj;
    bool kezibtto = false;
    bool kezitara = false;
    QString bimg;
    QString timg;
    QString def;        // definable field values: name=value|...
    QString szallminta; // the movement kind's delivery note pattern
    QString szallidc;
    QDateTime szallido;
    int ekaerid = 0;    // EKAER record, 0 = none
    QString captionLines; // work area of the summary texts
    QString valueLines;
};

// Ticket states by FLAG.
enum class TicketState { Open, Closed, Voided };

// "" (or anything else) open, "C" closed, "D" voided.
TicketState TicketStateFromFlag(const QString& flag);
QString TicketFlag(TicketState state);
// An open ticket can be deleted for good, a closed one only voided, a voided one restored
// to closed.
bool TicketCanDelete(TicketState state);
bool TicketCanVoid(TicketState state);
bool TicketCanRestore(TicketState state);

// Movement type letters.
constexpr char kMovementIn = 'B';
constexpr char kMovementOut = 'K';
constexpr char kMovementForeign = 'X';

// MERLEGID 0, PRE = the station prefix (cut to its width), every other number 0, every
// text empty, every time unset, both flags false.
void TicketClear(Tmerlegjegy& ticket, const QString& stationPrefix);
inline void TicketClear(Tmerlegjegy& ticket, const TicketEnv& env)
{
    TicketClear(ticket, env.stationPrefix);
}

// "K1-24/0012": the prefix and "-" when there is one, then for a closed number the year's
// last two digits and the serial with at least four digits; for serial 0 the translation of
// flag_lezaratlan (the unclosed word).
QString TicketNumberText(const TicketEnv& env, const QString& pre, int mev, int msrsz);

// The translation of mjegydat used as a format with MNEMNEV, FRSZ, CIKKNEV, PARTNERNEV,
// BTTO, TARA, NETTO: the body of the closing, delivery note and cloning questions.
QString TicketConfirmText(const TicketEnv& env, const Tmerlegjegy& ticket);

// Two-column texts: captions and values, one line each, every line preceded by a line
// break ("\n").
struct SummaryTexts
{
    QString captions;
    QString values;
};

// The ticket's main lines (number, state, plate, names, times, weights, percentages).
// Also left in ticket.captionLines / valueLines.
SummaryTexts TicketSummary(const TicketEnv& env, Tmerlegjegy& ticket);
// Definable field values, remark and delivery note, appended to start (keep) or to empty
// texts. Also left in ticket.captionLines / valueLines.
SummaryTexts TicketExtraSummary(const TicketEnv& env, Tmerlegjegy& ticket,
                                const SummaryTexts& start = {});

// The drying calculation of the ticket's own NETTO, CIKK, SZARITALG, SZEMET and VIZ with
// the article read from env.db and the pre-screening percentage of env.options; sets
// ELOROSTA, ROSTA, VIZELVONAS and TISZTA (an unknown method leaves them as they are).
// Returns the result of ComputeDrying.
bool TicketComputeDrying(const TicketEnv& env, Tmerlegjegy& ticket);

// The ticket's four drying results.
DryingResult TicketDryingResult(const Tmerlegjegy& ticket);
// The drying results as the columns ELOROSTA, ROSTA, VIZELVONAS and TISZTA of a change.
void AddDryingFields(FieldList& fields, const DryingResult& result);

// Loads the ticket with the list query's columns (names from the joins) and builds its
// number text. When there is no such ticket only MERLEGID is set. The reading transaction
// is committed with retaining afterwards. Needs env.db.
void TicketLoad(const TicketEnv& env, Tmerlegjegy& ticket, int merlegid);

} // namespace zorb
