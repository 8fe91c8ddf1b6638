/*
 * PlanGroupDeduction decides, without touching the database, which tickets get new percentages and
 * recomputes their drying through a supplied factor lookup. GroupDeductionCommand turns each plan
 * entry into a TMERLEG UPDATE. ApplyGroupDeduction ties these together with an article cache and
 * one history transaction.
 */
#include "tickets/groupdeduction.h"

#include "common/textformat.h"
#include "tickets/tickethistory.h"

#include <QHash>

namespace zorb {

QList<GroupDeductionUpdate> PlanGroupDeduction(const QList<TicketRow>& rows, const GroupDeduction& choice,
                                               const std::function<DryingFactors(int)>& factorsOf,
                                               double preScreening)
{
    QList<GroupDeductionUpdate> updates;
    // With neither percentage chosen the plan is empty, so ApplyGroupDeduction writes nothing and
    // returns 0.
    if (!choice.setImpurity && !choice.setMoisture)
        return updates;
    for (const TicketRow& row : rows) {
        GroupDeductionUpdate u;
        u.merlegid = RowValue(row, QStringLiteral("MERLEGID")).toInt();
        u.moisture = RowValue(row, QStringLiteral("VIZ")).toDouble();
        u.impurity = RowValue(row, QStringLiteral("SZEMET")).toDouble();
        bool changed = false;
        // Without overwrite only an unset percentage is replaced: a stored VIZ of 14.5 stays,
        // while 0 (or NULL, read as 0) takes the new value.
        if (choice.setMoisture && (choice.overwriteMoisture || u.moisture < kUnsetPercent)) {
            u.moisture = choice.moisture;
            changed = true;
        }
        if (choice.setImpurity && (choice.overwriteImpurity || u.impurity < kUnsetPercent)) {
            u.impurity = choice.impurity;
            changed = true;
        }
        // Changed means a value was assigned, not that it differs: with overwrite, a ticket
        // already holding the chosen percentage is rewritten too.
        if (!changed)
            continue;
        const int article = RowValue(row, QStringLiteral("CIKK")).toInt();
        const int net = RowValue(row, QStringLiteral("NETTO")).toInt();
        const int method = RowValue(row, QStringLiteral("SZARITALG")).toInt();
        // A stored SZARITALG outside 0 to 3 fails and leaves result untouched, so method 0 fills
        // it: clean = net, no losses.
        if (!ComputeDrying(net, factorsOf(article), method, u.impurity, u.moisture, preScreening, u.result))
            ComputeDrying(net, factorsOf(article), 0, u.impurity, u.moisture, preScreening, u.result);
        updates << u;
    }
    return updates;
}

SqlCommand GroupDeductionCommand(const GroupDeductionUpdate& u)
{
    FieldList fields;
    AddDryingFields(fields, u.result);
    fields.add(QStringLiteral("SZEMET"), GeneralNumberText(u.impurity));
    fields.add(QStringLiteral("VIZ"), GeneralNumberText(u.moisture));
    return BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), fields, QStringLiteral("WHERE MERLEGID=?"),
                          {u.merlegid});
}

int ApplyGroupDeduction(SqlConnection& db, const QList<TicketRow>& rows, const GroupDeduction& choice,
                        double preScreening)
{
    // The cache lives for this call only. Each article reached is read once, though factorsOf may
    // be called twice for one ticket.
    QHash<int, DryingFactors> articles;
    auto factorsOf = [&](int article) {
        auto it = articles.constFind(article);
        if (it != articles.constEnd())
            return it.value();
        const DryingFactors f = ArticleDryingFactors(db, article);
        articles.insert(article, f);
        return f;
    };
    const QList<GroupDeductionUpdate> updates = PlanGroupDeduction(rows, choice, factorsOf, preScreening);
    // Every ticket with its history row, all in one transaction: all of them change or none.
    if (!updates.isEmpty()) {
        TicketEnv env;
        env.db = &db;
        WithHistory(env, [&](TicketHistoryTransaction& h) {
            for (const GroupDeductionUpdate& u : updates) {
                // Read before the UPDATE so the history row keeps the old values.
                const std::optional<SqlRow> before = h.ticketRow(u.merlegid);
                // A ticket whose UPDATE hits no row gets no history row, yet still counts in the
                // returned number.
                if (h.execute(GroupDeductionCommand(u)) > 0)
                    h.record(HistoryEvent::Edit, u.merlegid, {QStringLiteral("groupdeduction=1")}, before);
            }
        });
    }
    return int(updates.size());
}

} // namespace zorb
