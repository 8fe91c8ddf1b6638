// The ticket operations that read the weighing database.

#include "common/text.h"
#include "core/sqlkit.h"
#include "tickets/drying.h"
#include "tickets/ticket.h"
#include "tickets/ticketlist.h"

namespace zorb {

namespace {

// The first row of a query with one bound id, as column -> value; empty without a row.
// On a statement of its own, committed with retaining.
TicketRow firstRow(SqlConnection& db, const QString& sql, const QVariant& id)
{
    // An empty optional, meaning no row, becomes an empty TicketRow.
    const std::optional<SqlRow> row = FirstRow(db, {sql, {id}}, {.ownStatement = true});
    return row ? row->toMap() : TicketRow();
}

} // namespace

void TicketLoad(const TicketEnv& env, Tmerlegjegy& ticket, int merlegid)
{
    // Reset first, so no field of a previously loaded ticket survives a failed or missing load.
    ticket = Tmerlegjegy();
    ticket.merlegid = merlegid;
    if (!env.db)
        return;
    const TicketRow row =
        firstRow(*env.db, TicketListSelect() + QStringLiteral(" WHERE a.MERLEGID=?"), merlegid);
    if (!row.isEmpty())
        ticket = TicketFromRow(env, row);
}

DryingFactors ArticleDryingFactors(SqlConnection& db, int article)
{
    DryingFactors f;
    // No query is made for an article of 0 or below, which leaves the default factors.
    if (article <= 0)
        return f;
    const TicketRow row = firstRow(
        db, QStringLiteral("SELECT VIZ, VIZFAKTOR, TARVESZT FROM TCIKK WHERE CIKKID=?"), article);
    f.baseMoisture = RowValue(row, QStringLiteral("VIZ")).toDouble();
    f.factor = RowValue(row, QStringLiteral("VIZFAKTOR")).toDouble();
    f.storageLoss = RowValue(row, QStringLiteral("TARVESZT")).toDouble();
    return f;
}

bool ComputeDrying(SqlConnection& db, int net, int article, int method, double impurity,
                   double moisture, double preScreening, DryingResult& result)
{
    // A method out of range fails before any database read. Method 0 then uses the default factors
    // without reading the article.
    if (method < 0 || method > kMaxDryingMethod)
        return false;
    const DryingFactors f = method == 0 ? DryingFactors() : ArticleDryingFactors(db, article);
    return ComputeDrying(net, f, method, impurity, moisture, preScreening, result);
}

bool TicketComputeDrying(const TicketEnv& env, Tmerlegjegy& t)
{
    // Seeded with the ticket's current results. They are written back only on success, so a
    // failing method leaves the ticket unchanged.
    DryingResult r{t.tiszta, t.vizelvonas, t.rosta, t.elorosta};
    // Without a database, or with method 0, the default factors are used.
    const DryingFactors f = (t.szaritalg == 0 || !env.db) ? DryingFactors()
                                                          : ArticleDryingFactors(*env.db, t.cikk);
    if (!ComputeDrying(t.netto, f, t.szaritalg, t.szemet, t.viz, env.options.cropDrying.preScreeningPercent, r))
        return false;
    t.tiszta = r.tiszta;
    t.vizelvonas = r.vizelvonas;
    t.rosta = r.rosta;
    t.elorosta = r.elorosta;
    return true;
}

} // namespace zorb
