#pragma once

// Sample data for a weighing database: a few partners, carriers, articles (one crop with
// drying factors, one counted in pieces), vehicles with stored tares, movement kinds
// (incoming, outgoing, foreign; one with a delivery-note pattern), a searchable definable
// field, and tickets spread over a period in every state. The demo installation gets a few
// hundred tickets of the last months; the list benchmark a million over four years.
//
// The tickets are made on the server by one block with a fixed pseudo-random sequence, so
// the same seed gives the same tickets.

#include <QDateTime>
#include <QString>

namespace zorb {

class SqlConnection;

struct DemoDataSpec
{
    int tickets = 300;
    QDateTime from; // the first ticket's time
    QDateTime to; // the last one's
    int partners = 12; // partners (carriers come on top: a third of that)
    int vehicles = 15;
    qint64 seed = 20241;
    // Every ticket gets its row in the ticket history, so the database verifies clean; the
    // list benchmark's million tickets go without (they then count as made before the history).
    bool history = true;
    // The station prefix of every ticket (TMERLEG.PRE, up to 3 characters): the prefix that
    // the station's zorbp.ini gives its new tickets (prg/pre), so its own tickets and the
    // sample ones read alike.
    QString prefix = QStringLiteral("A");
};

// The station prefix of the station whose zorbp.ini is in configDir (prg/pre; empty when it
// has none or there is no such file).
QString StationPrefixOf(const QString& configDir);

struct DemoDataResult
{
    int partners = 0, carriers = 0, articles = 0, kinds = 0, vehicles = 0;
    qint64 tickets = 0;
};

// Fills db; the master data first (only when TPARTNER is empty), then spec.tickets tickets:
// the last two days' tickets partly open, about 3 % of the others voided, the rest closed,
// numbered per year, each with its history row (create, close with its number, or void)
// unless spec.history is off. Committed. Throws fb::FbError on a database error.
DemoDataResult GenerateDemoData(SqlConnection& db, const DemoDataSpec& spec);

} // namespace zorb
