#pragma once

// The life of a ticket in the database: cloning, weighing onto it, swapping gross and tare,
// the checks before closing, closing with the year's serial number, deleting an open ticket,
// voiding and restoring a closed one, and giving it a delivery note number.
//
// Several stations share one weighing database. A closed ticket's (MEV, MSRSZ) and a
// delivery note number are unique in the schema; the numbering statements take the highest
// number + 1 and, when the database refuses it because another station took that number at
// the same moment, read the new highest number and try again (up to kHistoryTries times),
// so no number is skipped or given twice and the operator sees no database error.
//
// Every change is written together with its row of the ticket history, in one transaction
// (tickets/tickethistory.h); the history's head serialises the stations' changes, and a
// change that met another station's is run again like a taken number.
//
// No windows: the questions around these steps belong to the ticket page.

#include "tickets/ticket.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zorb {

namespace fb {
class FbError;
}

// Writes the ticket export file of a ticket after it was closed, voided or restored.
// Empty: nothing is written.
using TicketExportFn = std::function<void(int merlegid)>;

// True for the database's refusal of a number another transaction already holds (a unique
// key violation, or the lock conflict a waiting transaction ends with).
bool IsNumberTaken(const fb::FbError& error);

// Inserts a copy of the ticket as a new open ticket and returns its MERLEGID (0 when the
// source does not exist). Always copied: PRE, the plate, MNEMTIPUS, SZEMET, VIZ, MEGJ, DEF;
// article, movement kind, partner and carrier when set; CRIDO = now. full: also the
// quantity, the deduction, both weights with their times and manual flags, the net, the
// drying method and results. Not full: the tare and its time are the vehicle's stored tare
// when the plate is a known vehicle. Never copied: number, flag, snapshots, delivery note.
int MakeKlon(const TicketEnv& env, int merlegid, bool full);

// Which weight a weighing gives.
enum class WeighColumn { Gross, Tare };

struct WeighingResult
{
    bool stored = false;    // the ticket existed and was updated
    bool completes = false; // the ticket lacked a weight before (gross x tare was 0)
    int netto = 0;
};

// Stores a measured weight on the ticket: the column, its time (at, default now), its
// manual flag 0, the net (gross - tare - deduction) and the drying results. photos, when
// given (a camera is configured), goes into BIMG (gross) or TIMG (tare). Committed at once.
WeighingResult StoreWeighing(const TicketEnv& env, int merlegid, WeighColumn column, int weight,
                             const std::optional<QString>& photos = std::nullopt,
                             const QDateTime& at = QDateTime());

// Swaps gross and tare with their manual flags and times; the net and the drying results
// follow the new weights. Snapshot references stay where they are.
void MerlegjegyBttoTaraCsere(const TicketEnv& env, int merlegid);

// The translation keys of the checks a ticket fails before it can be closed, in order:
// mjegyhibabtto (no gross time, not manual), mjegyhibatara (no tare time, not manual),
// mjegyhibafrsz (no plate, tare not manual), mjegyhibamnem, mjegyhibaugyfel, mjegyhibacikk
// (no movement kind, partner, article name). Empty: it can be closed.
QStringList TicketClosingFaults(const Tmerlegjegy& ticket);

struct ClosingResult
{
    int year = 0;
    int serial = 0;  // 0: the ticket was not open (closed elsewhere, or gone)
    int retries = 0; // numbers another station took first
};

// Closes an open ticket: MEV = year (0: the current year), MSRSZ = the year's highest
// serial + 1 (numbers are shared by every prefix), FLAG C, PRINTIDO now, read and written by
// one statement; a number another station took first is tried again. Then writes the
// export file.
ClosingResult Merlegjegylezar(const TicketEnv& env, int merlegid, const TicketExportFn& exportFile = {},
                              int year = 0);

// Deletes an open ticket (a closed or voided one stays). True when a row was deleted.
bool DeleteOpenTicket(const TicketEnv& env, int merlegid);
// Voids a closed ticket (FLAG D, its number kept) and writes the export file. True when it
// was closed.
bool VoidTicket(const TicketEnv& env, int merlegid, const TicketExportFn& exportFile = {});
// Restores a voided ticket to closed and writes the export file. True when it was voided.
bool RestoreTicket(const TicketEnv& env, int merlegid, const TicketExportFn& exportFile = {});

// A copy of a ticket that stands for the same load: a full copy made of it (void and
// clone, or the full clone) that is still open or closed. Copies made before the ticket
// history kept where a copy came from are known by the same plate, weights and weighing
// times.
struct TicketCopy
{
    int merlegid = 0;
    QString flag; // "" open, "C" closed
    QString pre;
    int mev = 0, msrsz = 0;
    QDateTime crido;
};
QList<TicketCopy> LiveCopiesOf(const TicketEnv& env, int merlegid);

// What the operator is told before restoring a ticket that has such copies: the load would
// count twice. Empty when there are none. Translation key "mjegyvisszamasolat" (a format
// with the copies in words).
QString LiveCopiesWarning(const TicketEnv& env, const QList<TicketCopy>& copies);

// A delivery note pattern ("SZ-####/A"): the text before the first "#", the text after
// the "#"s that follow, and their count. "#"s further on are dropped. Without "#", the whole
// pattern is the prefix and the number is not padded.
struct DeliveryNotePattern
{
    QString prefix;
    QString suffix;
    int width = 0;

    static DeliveryNotePattern Parse(const QString& pattern);
    // The number written in decimal, left-padded with "0" to the width.
    QString Format(qint64 number) const;
    // The number of a text that is the prefix, digits and the suffix; nothing otherwise.
    std::optional<qint64> NumberOf(const QString& text) const;
};

// The highest number of the pattern among the tickets' delivery notes, by value (not by
// text order: SZ-10000/A is above SZ-9999/A); 0 when none matches.
qint64 HighestDeliveryNote(const TicketEnv& env, const DeliveryNotePattern& pattern);

struct DeliveryNoteResult
{
    QString number;  // the ticket's delivery note number (empty: no ticket, no pattern)
    bool given = false; // given now (false: it had one already)
    int retries = 0;
};

// Gives the ticket the next delivery note number of its movement kind's pattern
// (SZALLMINTA) with SZALLIDO now; a ticket that has one keeps it. A number another station
// took first is tried again.
DeliveryNoteResult PutSzallLevSrsz(const TicketEnv& env, int merlegid);

} // namespace zorb
