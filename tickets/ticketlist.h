#pragma once

// The ticket list's part of the ticket rules: the list query, a ticket from one of its
// rows, the computed columns of a row, the drying recalculation over listed tickets, and
// the list filter: the condition (text with placeholders and its bound values) that the
// list, the totals, the season cumulation and everything working on the listed tickets
// share, the sort order, the first period and the totals from one aggregate query.

#include "core/sqlkit.h"
#include "tickets/drying.h"
#include "tickets/ticket.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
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
    int width = 0; // display width in characters, 0 = the list's choice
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
                                     const std::function<DryingFactors(int)>& factorsOf, double preScreening);

// PlanDryingRecalc with the articles read from env.db (each once), then one UPDATE of the
// four columns per changed ticket. Open and closed tickets alike. Returns the number of
// tickets updated.
int RecalcDrying(const TicketEnv& env, const QList<TicketRow>& rows);

// --- the list filter ---------------------------------------------------------------------

// Movement type filter, in the order of its radio group.
enum class MovementFilter { All, Own, Incoming, Outgoing, Foreign };

// An article, partner, carrier or movement-kind filter: a picked key (1 or more) is searched
// by key; without one the typed text is searched as the beginning of the name.
struct LookupFilter
{
    int key = 0;
    QString text;
};

// Everything the filter panel holds.
struct TicketFilter
{
    // Which tickets: open (FLAG empty, dated by CRIDO), closed or voided (dated by PRINTIDO),
    // in the order of the state radio group.
    TicketState state = TicketState::Open;
    QDateTime from;
    QDateTime to;
    MovementFilter movement = MovementFilter::All;
    LookupFilter article, partner, carrier, kind;
    QString plate;
    QString remark;
    QString deliveryNote;
    QList<QPair<QString, QString>> fields; // definable field name -> typed or chosen value
    QDate cumulationStart{2000, 1, 1};
};

// What FilterStr makes of a filter.
struct TicketConditions
{
    SqlCondition list; // the listed tickets
    SqlCondition cumulation; // the same tickets from the cumulation start to the period's start
    QString dateColumn; // CRIDO for open tickets, PRINTIDO otherwise
    QDateTime to; // the period's end as used: 00:00 becomes 23:59 of that day
    QString plate; // the plate as used: trimmed of spaces
};

// The list condition and the cumulation condition of a filter. Every value is a bound
// parameter; a name search matches values beginning with the text regardless of letter
// case, a "%" in the text being the wildcard of LIKE; the delivery note matches values
// containing the text; a definable field matches tickets whose value of that field begins
// with the text. The period takes whole minutes: from its first minute to the end of its
// last one, so a period ending at 23:59 takes the whole day.
TicketConditions FilterStr(const TicketFilter& filter);

// The SQL expression behind a list column a title click may sort on (a.FRSZ, p.PARTNERNEV,
// ...); empty for a calculated column or an unknown name.
QString TicketSortExpression(const QString& field);

// The list's sort order: a column and a direction.
struct TicketSort
{
    QString field = QStringLiteral("CRIDO");
    bool ascending = true;

    // A title click: the same column flips the direction, another one becomes the sort
    // column keeping the direction; a calculated column changes nothing (returns false).
    bool click(const QString& field);
    // " ORDER BY <expression> ASC|DESC, a.MERLEGID ASC|DESC" (the key keeps equal values in a
    // fixed order).
    QString orderBy() const;
};

// The list statement: TicketListSelect(), the condition and the order.
SqlCommand TicketListCommand(const SqlCondition& condition, const TicketSort& sort);

// " FROM TMERLEG a" with the joins the SQL text uses (an alias p., f., c. or m. in it).
QString TicketListFrom(const QString& uses);

// The list's order as expression and field pairs: the sort column, then the key
// (a.MERLEGID) in the same direction.
QList<QPair<QString, QString>> TicketSortTerms(const TicketSort& sort);

// The first day of the list's first period from option attekint.szezon: "month.day" that
// day of today's year (of the year before when it is still ahead), "year.month.day" that
// day, "n" n months before today; blank or a date that cannot be built: 3 months before.
QDate SeasonStart(const QString& option, const QDate& today);

// The period in words: "yyyy.MM.dd HH:mm." with hours and minutes, "yyyy.MM.dd." without,
// joined by " - ".
QString PeriodText(const QDateTime& from, const QDateTime& to, bool hourMinute);

// Totals of the listed tickets and, with cumulation on, the previous ones. A ticket's NETTO
// and TISZTA count only when they are a net weight: the ticket is closed (or voided), or it
// is open with both a gross and a tare. An open ticket weighed once has no net yet: its
// NETTO is only the gross (or minus the tare) and adds nothing.
struct TicketTotals
{
    qint64 netto = 0; // NETTO summed, outgoing tickets subtracted: nettoIn - nettoOut
    qint64 nettoIn = 0; // NETTO of the tickets that add (incoming, foreign, no type)
    qint64 nettoOut = 0; // NETTO of the outgoing tickets (MNEMTIPUS K), as a positive sum
    qint64 tiszta = 0; // TISZTA the same way as netto
    qint64 db = 0; // DB the same way
    QString unit; // the common unit (first non-blank one), MixedUnit when they differ
    qint64 rows = 0; // tickets listed
    qint64 prevNetto = 0; // incoming minus outgoing NETTO before the period (cumulation)
    qint64 prevTiszta = 0; // the same of TISZTA

    static QChar MixedUnit() { return QChar(0xFF); }
};

// The totals over condition from one aggregate query on the server (a second, one-row query
// only to learn the letter case of a unit written in several cases); with cumulation set
// the previous totals from the cumulation query. The order tells which unit is the first.
TicketTotals ListTotals(SqlConnection& conn, const TicketConditions& conditions, bool cumulation,
                        const TicketSort& sort = {});

// The same totals by one pass over listed rows (NULL counts as 0), for checking.
TicketTotals SumRows(const QList<TicketRow>& rows);

// The net totals in words, as the ticket page shows them and the lists print them: what came
// in ("sumnettobe"), what went out ("sumnettoki") and the balance ("sumnettoegyenleg"), each
// the translation's format of its kilograms, and a hint of what each counts ("...hint").
struct ListTotalTexts
{
    QString in, out, balance;
    QString inHint, outHint, balanceHint;
    // The three in one line, for the foot of a printed list.
    QString line() const;
};
ListTotalTexts ListTotalsText(const TicketEnv& env, const TicketTotals& totals);

// Whether a listed row's NETTO and TISZTA count in the totals (see TicketTotals).
bool RowWeightCounts(const TicketRow& row);

} // namespace zorb
