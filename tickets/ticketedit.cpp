/*
 * Holds the editor's logic apart from its controls: a movement kind's TMNEM row becomes KindRules,
 * which ApplyKindRules and RowsForKind turn into ticket fields and visible rows. TicketRecalc then
 * derives deduction, net and drying results from the weights and the article factors that
 * ApplyArticle keeps in the same TicketEditState. TicketColumns turns the record into a FieldList,
 * which TicketSave writes as an UPDATE or an INSERT inside one WithHistory transaction together
 * with the history row. A weighing journalled while the database was away is matched through
 * TJOURNAL in that transaction, so repeating its save updates one ticket instead of inserting
 * another.
 */
#include "tickets/ticketedit.h"

#include "common/text.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "tickets/masterrecords.h"
#include "tickets/tickethistory.h"

namespace zorb {

namespace {

const QString kRemarkFile = QStringLiteral("merlegmegj.txt");
const QString kRemarkSection = QStringLiteral("file");
const QString kRemarkKey = QStringLiteral("merlegmegj");

// An invalid (unset) time becomes a null QVariant, so the bound column receives NULL.
QVariant TimeOrNull(const QDateTime& t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}

} // namespace

// Returns the all-off default for mnemid 0 or below, without a database, or for a missing kind.
// The deduction maps Container to 1, Shrinkage to 2 and anything else to 0.
KindRules ReadKindRules(const TicketEnv& env, int mnemid)
{
    KindRules r;
    if (mnemid <= 0 || !env.db)
        return r;
    const std::optional<MovementKindRecord> kind = ReadMovementKind(*env.db, mnemid);
    if (!kind)
        return r;
    using Deduction = MovementKindRecord::Deduction;
    r.found = true;
    r.type = QString(kind->type);
    r.shortName = kind->shortName;
    r.quantity = kind->quantity;
    r.levok = kind->deduction == Deduction::Container   ? kDeductionContainer
              : kind->deduction == Deduction::Shrinkage ? kDeductionPerUnit
                                                        : kDeductionNone;
    r.drying = kind->drying;
    r.def = kind->def;
    return r;
}

KindRows RowsForKind(const KindRules& rules, const QList<Tmezodef>& fields)
{
    KindRows rows;
    rows.quantity = rules.quantity;
    // The unit deduction row needs the quantity row too: without a quantity there is nothing to
    // multiply. Per-unit deduction is read-only because TicketRecalc computes LEVONAS from it.
    rows.unitDeduction = rules.quantity && rules.levok == kDeductionPerUnit;
    rows.deduction = rules.levok != kDeductionNone;
    rows.deductionReadOnly = rules.levok == kDeductionPerUnit;
    rows.drying = rules.drying;
    for (const Tmezodef& f : fields)
        rows.fields << MezodefAppliesToKind(f, rules.def);
    return rows;
}

double ImpurityForMethod(int method, double impurity)
{
    // For example, method 2 with impurity 1.5 gives 2.0, method 2 with 3.0 keeps 3.0, and method 1
    // with 1.5 keeps 1.5.
    return method == kMinimumImpurityMethod && impurity < kMinimumImpurity ? kMinimumImpurity : impurity;
}

void ApplyKindRules(const TicketEnv& env, TicketEditState& state, const KindRules& rules)
{
    Tmerlegjegy& t = state.ticket;
    // An unknown kind keeps the ticket's MNEMTIPUS, yet LEVOK and SZARITALG are still reset from
    // the default rules to 0.
    if (rules.found)
        t.mnemtipus = rules.type.left(TicketWidth::mnemtipus);
    t.levok = quint8(rules.levok);
    const int method = env.options.cropDrying.defaultMethod;
    // A site default outside 1..kMaxDryingMethod turns drying off even for a kind that dries.
    t.szaritalg = quint8(rules.drying && method >= 1 && method <= kMaxDryingMethod ? method : 0);
    // Runs after SZARITALG is set, so the impurity follows the method just chosen.
    t.szemet = ImpurityForMethod(t.szaritalg, t.szemet);
}

void TicketRecalc(const TicketEnv& env, TicketEditState& state)
{
    Tmerlegjegy& t = state.ticket;
    switch (t.levok) {
    // Container mode keeps the LEVONAS typed by hand.
    case kDeductionContainer:
        state.unitDeduction = 0;
        break;
    case kDeductionPerUnit:
        // For example, quantity 20 at 1.25 kg gives 25, and quantity 3 at 2.5 kg gives 7.5, which
        // half-even rounding makes 8.
        t.levonas = int(RoundHalfEven(double(t.db) * state.unitDeduction));
        break;
    default:
        t.levonas = 0;
        state.unitDeduction = 0;
        break;
    }
    // With BTTO 42000, TARA 15000 and no deduction, NETTO is 27000. The net may go below 0, and
    // the drying step is then skipped.
    t.netto = t.btto - t.tara - t.levonas;
    state.dried = false;
    if ((t.szemet > 0 || t.viz > 0) && t.netto > 0) {
        // Seeded with the current results; they are copied back only when the calculation
        // succeeds.
        DryingResult r{t.tiszta, t.vizelvonas, t.rosta, t.elorosta};
        // Uses the factors cached in state.article, so ApplyArticle must have run for the current
        // article first.
        if (ComputeDrying(t.netto, state.article, t.szaritalg, t.szemet, t.viz,
                          env.options.cropDrying.preScreeningPercent, r)) {
            t.tiszta = r.tiszta;
            t.vizelvonas = r.vizelvonas;
            t.rosta = r.rosta;
            t.elorosta = r.elorosta;
            state.dried = true;
            return;
        }
    }
    // Without impurity or moisture, with a net of 0 or less, or with a failed calculation, the
    // clean weight is the whole net.
    t.tiszta = t.netto;
    t.vizelvonas = 0;
    t.rosta = 0;
    t.elorosta = 0;
}

double UnitDeductionOf(const Tmerlegjegy& ticket)
{
    // For example, LEVONAS 25 over DB 20 gives 1.25. A quantity of 0 gives 0 instead of dividing
    // by zero.
    return ticket.db > 0 ? double(ticket.levonas) / double(ticket.db) : 0.0;
}

void ApplyArticle(const TicketEnv& env, TicketEditState& state, int cikkid)
{
    // Cleared first, so an unset article or a missing database leaves zero factors and no unit.
    state.article = {};
    state.articleUnit.clear();
    if (!env.db || cikkid <= 0)
        return;
    state.article = ArticleDryingFactors(*env.db, cikkid);
    state.articleUnit = SingleValue(*env.db, {QStringLiteral("SELECT MEGYS FROM TCIKK WHERE CIKKID = ?"), {cikkid}},
                                    {.ownStatement = true})
                            .toString();
}

void LoadEditState(const TicketEnv& env, TicketEditState& state, int merlegid)
{
    TicketClear(state.ticket, env);
    TicketLoad(env, state.ticket, merlegid);
    // The unit deduction is not a column: a per-unit ticket would otherwise come back with
    // no unit deduction and its next save would write a deduction of 0.
    state.unitDeduction = UnitDeductionOf(state.ticket);
    // Runs after the load because it uses the loaded CIKK. The kind rules are not applied here.
    ApplyArticle(env, state, state.ticket.cikk);
}

bool MoistureBelowBase(double moisture, double baseMoisture)
{
    return moisture > 0 && moisture < baseMoisture;
}

FieldList TicketColumns(const Tmerlegjegy& t)
{
    FieldList f;
    f.add(QStringLiteral("PRE"), t.pre);
    f.add(QStringLiteral("MEV"), t.mev);
    f.add(QStringLiteral("MSRSZ"), t.msrsz);
    f.add(QStringLiteral("FLAG"), t.flag);
    f.add(QStringLiteral("FRSZ"), t.frsz);
    // Ids of 0 are left out of the statement, so an update keeps whatever the row already stores
    // there.
    if (t.cikk > 0)
        f.add(QStringLiteral("CIKK"), t.cikk);
    if (t.partner > 0)
        f.add(QStringLiteral("PARTNER"), t.partner);
    if (t.fuvar > 0)
        f.add(QStringLiteral("FUVAR"), t.fuvar);
    if (t.mnem > 0) {
        f.add(QStringLiteral("MNEM"), t.mnem);
        f.add(QStringLiteral("MNEMTIPUS"), t.mnemtipus);
    }
    f.add(QStringLiteral("DB"), t.db);
    f.add(QStringLiteral("BTTO"), t.btto);
    f.add(QStringLiteral("TARA"), t.tara);
    f.add(QStringLiteral("LEVONAS"), t.levonas);
    f.add(QStringLiteral("LEVOK"), int(t.levok));
    f.add(QStringLiteral("NETTO"), t.netto);
    f.add(QStringLiteral("KEZIBTTO"), t.kezibtto ? 1 : 0);
    f.add(QStringLiteral("KEZITARA"), t.kezitara ? 1 : 0);
    // A weight typed in by hand has no weighing time: a time left from an earlier weighing
    // would show beside it as if the scale had measured it.
    if (t.kezibtto)
        f.addNullable(QStringLiteral("BTTOIDO"), QVariant());
    else if (t.bttoido.isValid())
        f.addNullable(QStringLiteral("BTTOIDO"), TimeOrNull(WholeSecondsOf(t.bttoido)));
    if (t.kezitara)
        f.addNullable(QStringLiteral("TARAIDO"), QVariant());
    else if (t.taraido.isValid())
        f.addNullable(QStringLiteral("TARAIDO"), TimeOrNull(WholeSecondsOf(t.taraido)));
    f.add(QStringLiteral("SZARITALG"), int(t.szaritalg));
    // Impurity and moisture are stored as 0 without a method, so values typed under a drying kind
    // are not kept.
    f.add(QStringLiteral("SZEMET"), t.szaritalg != 0 ? t.szemet : 0.0);
    f.add(QStringLiteral("VIZ"), t.szaritalg != 0 ? t.viz : 0.0);
    AddDryingFields(f, TicketDryingResult(t));
    f.add(QStringLiteral("MEGJ"), t.megj.left(TicketWidth::megj));
    f.add(QStringLiteral("BIMG"), t.bimg);
    f.add(QStringLiteral("TIMG"), t.timg);
    f.add(QStringLiteral("DEF"), t.def);
    return f;
}

int InsertTicket(TicketHistoryTransaction& h, const FieldList& f)
{
    // A new ticket: CRIDO is the server's time, the same for every station.
    QStringList marks;
    // One placeholder per column, in the same order as f.values().
    for (int i = 0; i < f.count(); ++i)
        marks << QStringLiteral("?");
    const SqlCommand insert{QStringLiteral("INSERT INTO TMERLEG (") + f.columns().join(QLatin1Char(',')) +
                                QStringLiteral(",CRIDO) VALUES (") + marks.join(QLatin1Char(',')) +
                                QStringLiteral(",CURRENT_TIMESTAMP) RETURNING MERLEGID"),
                            f.values()};
    // Column 0 of the returned row is the MERLEGID given by RETURNING.
    return h.firstRow(insert)->value(0).toInt();
}

QStringList NewTicketDetails(const Tmerlegjegy& t)
{
    // For example, BTTO 42000 and TARA 15000 give gross=42000 and tare=15000.
    QStringList details{QStringLiteral("gross=%1").arg(t.btto), QStringLiteral("tare=%1").arg(t.tara)};
    if (t.kezibtto)
        details << QStringLiteral("manualgross=1");
    if (t.kezitara)
        details << QStringLiteral("manualtare=1");
    return details;
}

QDateTime WholeSecondsOf(const QDateTime& t)
{
    if (!t.isValid())
        return t;
    QDateTime r = t;
    // Drops the milliseconds while keeping the date, so 10:15:30.456 becomes 10:15:30.
    r.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return r;
}

int StoredJournalTicket(TicketHistoryTransaction& h, const QString& journalId)
{
    const std::optional<SqlRow> row =
        h.firstRow({QStringLiteral("SELECT MERLEGID FROM TJOURNAL WHERE JOURNALID = ?"), {journalId}});
    return row ? row->value(0).toInt() : 0;
}

void MarkJournalStored(TicketHistoryTransaction& h, const JournalMark& mark, int merlegid)
{
    // STORED is the server's time, RECORDED is whole seconds or NULL, and the machine name is cut
    // to 64 characters.
    h.execute({QStringLiteral("INSERT INTO TJOURNAL (JOURNALID, MERLEGID, RECORDED, STORED, MACHINE) "
                              "VALUES (?, ?, ?, CURRENT_TIMESTAMP, ?)"),
               {mark.id, merlegid, TimeOrNull(WholeSecondsOf(mark.recorded)),
                mark.machine.left(64)}});
}

QStringList JournalNotes(const JournalMark& mark)
{
    // The order is outage, journal, then recorded when valid and weighedby when not empty.
    QStringList notes{QStringLiteral("outage=1"), QStringLiteral("journal=") + mark.id};
    if (mark.recorded.isValid())
        notes << QStringLiteral("recorded=") + mark.recorded.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!mark.weighedBy.isEmpty())
        notes << QStringLiteral("weighedby=") + mark.weighedBy;
    return notes;
}

int TicketSave(const TicketEnv& env, Tmerlegjegy& t, HistoryEvent createEvent, const JournalMark* journal)
{
    const FieldList f = TicketColumns(t);
    const QStringList notes = journal ? JournalNotes(*journal) : QStringList();
    int saved = 0;
    WithHistory(env, [&](TicketHistoryTransaction& h) {
        // The journal lookup runs inside the transaction, so the check and the insert of TJOURNAL
        // commit together.
        int id = t.merlegid;
        // A weighing of the journal that was stored meanwhile: this save changes that ticket.
        const int stored = journal ? StoredJournalTicket(h, journal->id) : 0;
        if (stored > 0)
            id = stored;
        if (id > 0) {
            // The history row lists every column the save changed, old -> new.
            const std::optional<SqlRow> before = h.ticketRow(id);
            // History is written only when the update touched a row. Notes are dropped for an
            // already stored journal entry, because its first save carried them.
            if (h.execute(BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), f,
                                         QStringLiteral("WHERE MERLEGID = ?"), {id})) > 0)
                h.record(createEvent == HistoryEvent::Automatic ? HistoryEvent::Automatic : HistoryEvent::Edit, id,
                         stored > 0 ? QStringList() : notes, before);
        } else {
            id = InsertTicket(h, f);
            h.record(createEvent, id, NewTicketDetails(t) + notes);
        }
        // TJOURNAL is noted only on the first store, which keeps one row per journal id.
        if (journal && stored == 0)
            MarkJournalStored(h, *journal, id);
        saved = id;
    });
    t.merlegid = saved;
    return saved;
}

bool ManualWeightAllowed(int weight, int capacityKg)
{
    // With a capacity of 60000, 60000 is allowed, while 60001 and -1 are not.
    return weight >= 0 && weight <= capacityKg;
}

StoredTare StoredTareRule(const QString& currentTareText, int storedTare)
{
    // No stored tare means Keep, and an empty text or "0" (after trimming) means Take. Otherwise
    // the parsed text decides: equal to the stored tare means Keep, and different means Ask.
    if (storedTare == 0)
        return StoredTare::Keep;
    const QString current = currentTareText.trimmed();
    if (current.isEmpty() || current == QLatin1String("0"))
        return StoredTare::Take;
    return IntFromDigits(current) == storedTare ? StoredTare::Keep : StoredTare::Ask;
}

QStringList RemarkChoices(const ParamStore* params)
{
    if (!params)
        return {};
    // Without a parameter store there are no choices.
    return params->read(kRemarkSection, kRemarkKey).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

void StoreRemarkChoices(SqlConnection& db, ParamStore* params, const QStringList& choices)
{
    SetTableValue(db, QStringLiteral("TFILE"), kRemarkFile, choices.join(QStringLiteral("\r\n")), true);
    if (params)
        params->set(kRemarkSection, kRemarkKey, choices.join(QLatin1Char('|')));
}

QString DefTextOf(const QList<Tmezodef>& fields, const QHash<QString, QString>& values)
{
    QStringList ordered;
    for (const Tmezodef& f : fields)
        ordered << values.value(f.name);
    return BuildDefText(fields, ordered);
}

double DecimalFromInput(const QString& text)
{
    QString t = text;
    // For example, "1 234,5" becomes "1234.5" before parsing.
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return FloatFromText(t);
}

QString DecimalText(double value, int decimals)
{
    // For example, 2.5 with 2 decimals gives "2.50".
    return QString::number(value, 'f', decimals);
}

} // namespace zorb
