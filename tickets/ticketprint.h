#pragma once

// What a weighing ticket and its delivery note print: every parameter of the two report
// designs, filled from the loaded ticket, its article, movement kind, partner and carrier,
// the translations and the printout options. The report run itself is the report engine's
// (reports/printproject.h); this is the ticket's side, without windows.

#include "tickets/ticket.h"

#include <QMap>
#include <QString>

#include <functional>

namespace zorb {

// The report options of the ticket printouts; their built-in project files.
inline const QString kTicketReport = QStringLiteral("prt.merlegjegy");
inline const QString kDeliveryNoteReport = QStringLiteral("prt.szallito");
inline const QString kTicketReportFile = QStringLiteral("rvmerlegjegy");
inline const QString kDeliveryNoteReportFile = QStringLiteral("rvszallito");

// What the printout reads besides the ticket row.
struct PrintPartnerColumns
{
    QString city;      // CIM_VAROS
    QString street;    // CIM_UTCA
    QString taxNumber; // ADOSZAM
    // "town, street" as the partner list shows it.
    QString address() const;
};

struct TicketPrintLookup
{
    QString articleRemark; // TCIKK.MEGJ
    QString articleUnit;   // TCIKK.MEGYS, the article's second unit
    QString kindLongName;  // TMNEM.HOSSZUNEV
    QString kindDef;       // TMNEM.DEF: which definable fields the movement kind has
    PrintPartnerColumns partner, carrier;
};

// Reads the lookup of a loaded ticket from the weighing database.
TicketPrintLookup LoadTicketPrintLookup(SqlConnection& db, const Tmerlegjegy& ticket);

// Every parameter of the ticket and delivery note designs (weights as "32 000 kg").
// signer: the logged-in user's name, printed when mjegy.alairo is empty.
QMap<QString, QString> TicketPrintParams(const TicketEnv& env, const Tmerlegjegy& ticket,
                                         const TicketPrintLookup& lookup, const QString& signer);

// A ticket printout ready for the report run: the option naming its project, the built-in
// file, the title (nyomtatmjegy with the ticket number, or szallevnyomtat for the delivery
// note) and the parameters.
struct TicketPrintout
{
    QString reportKey;
    QString defaultFile;
    QString title;
    QMap<QString, QString> params;
};

// Loads the ticket and makes its printout for reportKey (kTicketReport or
// kDeliveryNoteReport); trace gets "fn.Merlegjegynyomtat/mjegy.get ok" and
// "fn.Merlegjegynyomtat/mjegy.setprinter ok". Throws std::runtime_error when there is no
// such ticket.
TicketPrintout MakeTicketPrintout(const TicketEnv& env, int merlegid, const QString& reportKey, const QString& signer,
                                  const std::function<void(const QString&)>& trace = {});

} // namespace zorb
