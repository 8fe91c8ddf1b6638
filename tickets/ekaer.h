#pragma once

// EKAER numbers: road-transport registration numbers that a separate EKAER program keeps in
// TEKAER. The operator picks a free one for the ticket he edits (the choice list: a number,
// no ticket yet, state B or V); the ticket takes the vehicle, article, carrier and buyer from
// it, and when the editor closes the record is marked as used by the ticket.
//
//   const EkaerChoice c = EkaerChoiceFromRow([&](const QString& col) { return ds.value(col); });
//   ApplyEkaerChoice(ticket, c);           // EKAERID, plate, article, carrier, partner
//   ...                                    // the ticket saved: MERLEGID known
//   LinkEkaer(db, ticket.ekaerid, ticket.merlegid);
//
// No windows.

#include "tickets/deffields.h"
#include "tickets/ticket.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace zorb {

class SqlConnection;

// What the ticket takes from a row of the choice list.
struct EkaerChoice
{
    int ekaerid = 0;
    QString ekaer;       // the number
    QString frsz;        // tractor plate
    QString pot;         // trailer plate
    int cikk = 0;        // article
    QString cikknev;
    int fuvarozo = 0;    // carrier
    QString fuvarozonev;
    int vevo = 0;        // buyer: the ticket's partner
    QString vevonev;
};

// The choice from a row: value(column) gives a column of the row (EKAERID, EKAER, FRSZ, POT,
// CIKK, CIKKNEV, FUVAROZO, FUVAROZONEV, VEVO, VEVONEV); a NULL key reads as 0.
EkaerChoice EkaerChoiceFromRow(const std::function<QVariant(const QString& column)>& value);

// The ticket's plate from the record: the tractor's, and with a trailer a space and the
// trailer's; cut to the ticket's 30 characters.
QString EkaerPlate(const QString& frsz, const QString& pot);

// The ticket takes the record: EKAERID, plate, article, carrier and buyer as partner (ids and
// names).
void ApplyEkaerChoice(Tmerlegjegy& ticket, const EkaerChoice& choice);

// The definable free-text field named "ekaer", which receives the number: its index among
// fields, -1 when there is none.
int EkaerFieldIndex(const QList<Tmezodef>& fields);

// Marks the record as used by ticket merlegid, on a statement of its own, committed at once.
// Nothing happens for no record (ekaerid 0) or no ticket (merlegid 0: a new ticket that was
// not saved leaves the record free), and a record that another ticket took meanwhile keeps
// that ticket. True when the record now belongs to the ticket.
bool LinkEkaer(SqlConnection& db, int ekaerid, int merlegid);

// The EKAER program of option prg.ekaer-exe: a name without a folder ("\" or "/") is taken
// in the data folder; empty when the option is empty.
QString EkaerProgramPath(const QString& option, const QString& dataDir);

} // namespace zorb
