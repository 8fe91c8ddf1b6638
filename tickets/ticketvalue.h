#pragma once

// Ticket values by name, as export templates and the automatic weighing template use
// them: "netto", "tonna@netto", "getfreemegj@fajta", ...

#include "tickets/ticket.h"

#include <QString>

namespace zorb {

// A name with "@" is a function call: the text before the first "@" names the function,
// the rest is evaluated again (so calls nest) and handed to TicketValueFunction. Otherwise
// the name (exact, lower case) selects a field; a name that is no field gives itself.
QString TicketValue(const TicketEnv& env, const Tmerlegjegy& ticket, const QString& name);

// par, irany, tonna, float, getfree, getfreemegj, getfreeid, okoilstat; any other function
// gives the value unchanged. par needs env.params, getfreemegj/getfreeid need env.db.
QString TicketValueFunction(const TicketEnv& env, const Tmerlegjegy& ticket,
                            const QString& function, const QString& value);

// The names written by TicketToKeyValues, in order.
QStringList TicketKeyValueNames();

// name=value items of TicketKeyValueNames() joined by separator. A separator inside a
// value is written as a space, so the text always reads back item by item.
QString TicketToKeyValues(const TicketEnv& env, const Tmerlegjegy& ticket, const QString& separator);

// Sets the fields named in the text (frsz, mnem, cikk, partnerid, fuvarid, db, szemet,
// viz, megj, def); the names of movement kind, article, partner and carrier (and the
// movement type letter) are looked up in env.db when there is one. Other names are
// ignored; an empty text changes nothing.
void TicketFromKeyValues(const TicketEnv& env, Tmerlegjegy& ticket, const QString& text,
                         const QString& separator);

// The sample number of a ticket: env.options.sampleNumber holds the format and the letters
// of option prt.mintaszam ("format|letters"); when it is set, the movement type letter is
// among the letters and the id is > 0, the format applied to the id ("M%d" and 1234 give
// "M1234"); otherwise empty.
QString SampleNumber(const TicketEnv& env, int merlegid, const QString& movementType);

// The code-list lookups of getfreemegj / getfreeid: column (MEGJ or KODID) of the TKOD row
// with TABLA = field and NEV = value; empty when there is none.
QString CodeListValue(SqlConnection& db, const QString& column, const QString& field,
                      const QString& value);

} // namespace zorb
