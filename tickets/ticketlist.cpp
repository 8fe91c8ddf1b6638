/*
 * Builds the ticket list's SQL, turns its rows into ticket records and computed column values,
 * recalculates drying results, and sums the listed tickets. Rows are QVariantMaps read through
 * RowValue and the small readers below, which turn NULL into 0, empty or an invalid time.
 * FilterStr makes the list and cumulation conditions; From adds only the joins their text uses;
 * TicketListCommand and ListTotals join them with TicketSort's order. SumRows repeats ListTotals'
 * sums in memory, with RowWeightCounts as the row form of kWeightCounts.
 */
#include "tickets/ticketlist.h"

#include "common/text.h"
#include "common/textformat.h"
#include "core/sqlkit.h"
#include "tickets/tickethistory.h"
#include "tickets/ticketvalue.h"

#include <QHash>

namespace zorb {

namespace {

// NULL gives 0; a value that converts as a number is used as is, any other is read as text through
// IntFromDigits.
int intOf(const TicketRow& row, const QString& column)
{
    const QVariant v = RowValue(row, column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? int(n) : IntFromDigits(v.toString());
}

// Same pattern as intOf: NULL gives 0, a failed numeric conversion falls back to FloatFromText on
// the text.
double doubleOf(const TicketRow& row, const QString& column)
{
    const QVariant v = RowValue(row, column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : FloatFromText(v.toString());
}

// A negative width keeps the whole text; width 3 turns "ABCDE" into "ABC".
QString textOf(const TicketRow& row, const QString& column, int width = -1)
{
    const QString s = VariantToText(RowValue(row, column));
    return width >= 0 ? s.left(width) : s;
}

// NULL gives an invalid QDateTime, which stands for "not set".
QDateTime timeOf(const TicketRow& row, const QString& column)
{
    const QVariant v = RowValue(row, column);
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// The cast keeps only the low 8 bits of intOf, so 258 would become 2.
quint8 byteOf(const TicketRow& row, const QString& column)
{
    return static_cast<quint8>(intOf(row, column));
}

// Compared exactly, with no trimming and no case folding: only the text "K" marks an outgoing
// ticket.
bool isOutgoing(const TicketRow& row)
{
    return textOf(row, QStringLiteral("MNEMTIPUS")) == QLatin1String("K");
}

} // namespace

// Every join is a left join, so a ticket is listed even when its partner, carrier, article or kind
// is missing. The carrier's name is renamed FUVARNEV so that it does not collide with the
// partner's PARTNERNEV.
QString TicketListSelect()
{
    return QStringLiteral("SELECT a.*, p.PARTNERNEV, f.PARTNERNEV AS FUVARNEV, c.CIKKNEV, c.MEGYS, "
                          "m.ROVIDNEV AS MNEMNEV, m.SZALLMINTA FROM TMERLEG a "
                          "LEFT JOIN TPARTNER p ON p.PARTNERID=a.PARTNER "
                          "LEFT JOIN TPARTNER f ON f.PARTNERID=a.FUVAR "
                          "LEFT JOIN TCIKK c ON c.CIKKID=a.CIKK "
                          "LEFT JOIN TMNEM m ON m.MNEMID=a.MNEM");
}

// The exact key is tried first because it is a map lookup; only when that fails does a linear
// case-insensitive scan run, returning the first match in key order. A missing column gives an
// invalid QVariant, which the readers treat as NULL.
QVariant RowValue(const TicketRow& row, const QString& column)
{
    auto it = row.constFind(column);
    if (it != row.constEnd())
        return it.value();
    for (auto i = row.constBegin(); i != row.constEnd(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0)
            return i.value();
    return {};
}

// Each field goes through the NULL-tolerant readers above, so a row without a column still yields
// a record with zero, empty or unset values. BIMG, TIMG and DEF are taken whole; the other texts
// are cut to their TicketWidth.
Tmerlegjegy TicketFromRow(const TicketEnv& env, const TicketRow& row)
{
    Tmerlegjegy t;
    t.merlegid = intOf(row, QStringLiteral("MERLEGID"));
    t.pre = textOf(row, QStringLiteral("PRE"), TicketWidth::pre);
    t.mev = intOf(row, QStringLiteral("MEV"));
    t.msrsz = intOf(row, QStringLiteral("MSRSZ"));
    t.flag = textOf(row, QStringLiteral("FLAG"), TicketWidth::flag);
    t.frsz = textOf(row, QStringLiteral("FRSZ"), TicketWidth::frsz);
    t.cikk = intOf(row, QStringLiteral("CIKK"));
    t.mnem = intOf(row, QStringLiteral("MNEM"));
    t.partner = intOf(row, QStringLiteral("PARTNER"));
    t.fuvar = intOf(row, QStringLiteral("FUVAR"));
    t.cikknev = textOf(row, QStringLiteral("CIKKNEV"), TicketWidth::name);
    t.mnemnev = textOf(row, QStringLiteral("MNEMNEV"), TicketWidth::name);
    t.partnernev = textOf(row, QStringLiteral("PARTNERNEV"), TicketWidth::name);
    t.fuvarnev = textOf(row, QStringLiteral("FUVARNEV"), TicketWidth::name);
    t.mnemtipus = textOf(row, QStringLiteral("MNEMTIPUS"), TicketWidth::mnemtipus);
    t.levok = byteOf(row, QStringLiteral("LEVOK"));
    t.szaritalg = byteOf(row, QStringLiteral("SZARITALG"));
    t.viz = doubleOf(row, QStringLiteral("VIZ"));
    t.szemet = doubleOf(row, QStringLiteral("SZEMET"));
    t.db = intOf(row, QStringLiteral("DB"));
    t.btto = intOf(row, QStringLiteral("BTTO"));
    t.tara = intOf(row, QStringLiteral("TARA"));
    t.levonas = intOf(row, QStringLiteral("LEVONAS"));
    t.netto = intOf(row, QStringLiteral("NETTO"));
    t.elorosta = intOf(row, QStringLiteral("ELOROSTA"));
    t.rosta = intOf(row, QStringLiteral("ROSTA"));
    t.vizelvonas = intOf(row, QStringLiteral("VIZELVONAS"));
    t.tiszta = intOf(row, QStringLiteral("TISZTA"));
    t.crido = timeOf(row, QStringLiteral("CRIDO"));
    t.bttoido = timeOf(row, QStringLiteral("BTTOIDO"));
    t.taraido = timeOf(row, QStringLiteral("TARAIDO"));
    t.printido = timeOf(row, QStringLiteral("PRINTIDO"));
    t.megj = textOf(row, QStringLiteral("MEGJ"), TicketWidth::megj);
    t.kezibtto = intOf(row, QStringLiteral("KEZIBTTO")) != 0;
    t.kezitara = intOf(row, QStringLiteral("KEZITARA")) != 0;
    t.bimg = textOf(row, QStringLiteral("BIMG"));
    t.timg = textOf(row, QStringLiteral("TIMG"));
    t.def = textOf(row, QStringLiteral("DEF"));
    t.szallminta = textOf(row, QStringLiteral("SZALLMINTA"), TicketWidth::szallminta);
    t.szallidc = textOf(row, QStringLiteral("SZALLIDC"), TicketWidth::szallidc);
    t.szallido = timeOf(row, QStringLiteral("SZALLIDO"));
    // Built from the PRE already cut to its width, then cut itself, so the number text matches the
    // record's own fields.
    t.mjegyid = TicketNumberText(env, t.pre, t.mev, t.msrsz).left(TicketWidth::mjegyid);
    return t;
}

// Order: the four fixed columns, the sample number column, then one column per definable field.
// col gives width 0 and visible, with the caption translated under "tmerleg." plus the name and
// the built-in text as default.
QList<TicketListColumn> TicketListColumns(const TicketEnv& env)
{
    auto col = [&](const QString& name, const QString& caption) {
        return TicketListColumn{name, env.tr(QStringLiteral("tmerleg.") + name, caption), 0, true};
    };
    QList<TicketListColumn> cols;
    cols << col(QStringLiteral("mjegyid"), QStringLiteral("Mérlegjegy"))
         << col(QStringLiteral("nettopm"), QStringLiteral("Nettó+/-"))
         << col(QStringLiteral("tisztapm"), QStringLiteral("Tiszta+/-"))
         << col(QStringLiteral("dbmegys"), QStringLiteral("Mennyiség"));
    // The sample column is always present so the list's columns stay the same; only its visibility
    // follows the option.
    TicketListColumn sample = col(QStringLiteral("mintaszam"), QStringLiteral("Mintaszám"));
    sample.width = 10;
    sample.visible = env.options.sampleNumber.column;
    cols << sample;
    for (const Tmezodef& f : env.fields)
        cols << TicketListColumn{f.name, f.caption, 10, true};
    return cols;
}

// The same sign rule as SumRows: an outgoing NETTO of 12000 shows as -12000 in nettopm.
QVariantMap TicketListValues(const TicketEnv& env, const TicketRow& row)
{
    QVariantMap v;
    const bool out = isOutgoing(row);
    const int netto = intOf(row, QStringLiteral("NETTO"));
    const int tiszta = intOf(row, QStringLiteral("TISZTA"));
    const int db = intOf(row, QStringLiteral("DB"));
    // Built from the uncut PRE and not cut to TicketWidth::mjegyid, unlike TicketFromRow.
    v.insert(QStringLiteral("mjegyid"),
             TicketNumberText(env, textOf(row, QStringLiteral("PRE")), intOf(row, QStringLiteral("MEV")),
                              intOf(row, QStringLiteral("MSRSZ"))));
    v.insert(QStringLiteral("nettopm"), out ? -netto : netto);
    v.insert(QStringLiteral("tisztapm"), out ? -tiszta : tiszta);
    // A DB of 0 leaves the quantity blank rather than showing "0 <unit>".
    v.insert(QStringLiteral("dbmegys"),
             db != 0 ? FormatText(QStringLiteral("%.0n %s"), {db, textOf(row, QStringLiteral("MEGYS"))})
                     : QString());
    v.insert(
        QStringLiteral("mintaszam"),
        SampleNumber(env, intOf(row, QStringLiteral("MERLEGID")), textOf(row, QStringLiteral("MNEMTIPUS"))));
    // DEF is read once and each definable field's value is picked from it by name through
    // PipedValue.
    const QString def = textOf(row, QStringLiteral("DEF"));
    for (const Tmezodef& f : env.fields)
        v.insert(f.name, PipedValue(def, f.name));
    return v;
}

// Pure planning with no database access, so it can be run on rows alone; factorsOf supplies the
// article data.
QList<DryingUpdate> PlanDryingRecalc(const QList<TicketRow>& rows,
                                     const std::function<DryingFactors(int)>& factorsOf, double preScreening)
{
    QList<DryingUpdate> updates;
    for (const TicketRow& row : rows) {
        const int method = intOf(row, QStringLiteral("SZARITALG"));
        // Method 0 means no drying, so such tickets are never touched.
        if (method == 0)
            continue;
        // The row's four stored results, in the order DryingResult takes them.
        const DryingResult stored{
            intOf(row, QStringLiteral("TISZTA")), intOf(row, QStringLiteral("VIZELVONAS")),
            intOf(row, QStringLiteral("ROSTA")), intOf(row, QStringLiteral("ELOROSTA"))};
        // fresh starts equal to stored and ComputeDrying writes the new results into it; only
        // tickets where the two then differ are collected.
        DryingResult fresh = stored;
        ComputeDrying(intOf(row, QStringLiteral("NETTO")), factorsOf(intOf(row, QStringLiteral("CIKK"))),
                      method, doubleOf(row, QStringLiteral("SZEMET")), doubleOf(row, QStringLiteral("VIZ")),
                      preScreening, fresh);
        // Only operator== is used, so DryingResult needs no operator!=.
        if (!(fresh == stored))
            updates << DryingUpdate{intOf(row, QStringLiteral("MERLEGID")), fresh};
    }
    return updates;
}

int RecalcDrying(const TicketEnv& env, const QList<TicketRow>& rows)
{
    // Without a database nothing is planned and 0 is returned.
    if (!env.db)
        return 0;
    // Articles are cached for this call only; 50 rows of 2 articles cost 2 reads of
    // ArticleDryingFactors.
    QHash<int, DryingFactors> articles;
    auto factorsOf = [&](int article) {
        auto it = articles.constFind(article);
        if (it != articles.constEnd())
            return it.value();
        const DryingFactors f = ArticleDryingFactors(*env.db, article);
        articles.insert(article, f);
        return f;
    };
    const QList<DryingUpdate> updates = PlanDryingRecalc(rows, factorsOf,
                                                         env.options.cropDrying.preScreeningPercent);
    // Each ticket with its history row.
    for (const DryingUpdate& u : updates) {
        FieldList fields;
        AddDryingFields(fields, u.result);
        // Each ticket gets its own history transaction, so the UPDATE and its history entry go
        // together.
        WithHistory(env, [&](TicketHistoryTransaction& h) {
            // Read before the UPDATE so the history entry keeps the old values.
            const std::optional<SqlRow> before = h.ticketRow(u.merlegid);
            if (h.execute(BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), fields,
                                         QStringLiteral("WHERE MERLEGID=?"), {u.merlegid})) > 0)
                h.record(HistoryEvent::Edit, u.merlegid, {QStringLiteral("dryingrecalc=1")}, before);
        });
    }
    // The count of planned updates.
    return int(updates.size());
}

// --- the list filter ---------------------------------------------------------------------

namespace {

// FROM with the joins the statement needs: those whose alias the text (condition, order,
// columns) uses. Every join is a left join on a key, so leaving one out changes no count.
QString From(const QString& uses)
{
    QString from = QStringLiteral(" FROM TMERLEG a");
    const std::pair<const char*, const char*> joins[] = {
        {"p.", " LEFT JOIN TPARTNER p ON p.PARTNERID=a.PARTNER"},
        {"f.", " LEFT JOIN TPARTNER f ON f.PARTNERID=a.FUVAR"},
        {"c.", " LEFT JOIN TCIKK c ON c.CIKKID=a.CIKK"},
        {"m.", " LEFT JOIN TMNEM m ON m.MNEMID=a.MNEM"}};
    // Joins are added in the fixed order p, f, c, m whatever order the aliases appear in the text.
    for (const auto& [alias, join] : joins) {
        const QString a = QString::fromLatin1(alias);
        // the alias as a word of its own: "(p.", " p." ...
        for (qsizetype k = uses.indexOf(a); k >= 0; k = uses.indexOf(a, k + 1))
            if (k == 0 || !(uses.at(k - 1).isLetterOrNumber() || uses.at(k - 1) == QLatin1Char('_'))) {
                // The break stops after the first standalone use, so each join is added at most
                // once; "(p.X" counts for p. but "cp.X" does not.
                from += QString::fromLatin1(join);
                break;
            }
    }
    return from;
}

SqlCondition Cond(const QString& text, const QVariantList& params = {})
{
    return SqlCondition{text, params};
}

// "a AND b" without the extra brackets of SqlCondition::joined: the parts bring their own.
void And(SqlCondition& c, const SqlCondition& part)
{
    if (part.isEmpty())
        return;
    // Text and parameters are appended in the same order, so each placeholder stays aligned with
    // its value; an empty part adds neither.
    c.text += c.text.isEmpty() ? part.text : QStringLiteral(" AND ") + part.text;
    c.params += part.params;
}

// A key of 1 or more wins over the typed text; key 0 or less with blank text gives an empty
// condition, which And skips.
SqlCondition Lookup(const LookupFilter& f, const QString& keyColumn, const QString& nameColumn)
{
    if (f.key >= 1)
        return Cond(QLatin1Char('(') + keyColumn + QStringLiteral("=?)"), {f.key});
    const QString text = f.text.trimmed();
    if (text.isEmpty())
        return {};
    // The trimmed text gets a trailing "%", so " Búza " searches names beginning with "Búza".
    return LikeFilter(nameColumn, text + QLatin1Char('%'));
}

// Drops seconds and milliseconds: 10:15:42 becomes 10:15:00.
QDateTime Minute(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

// A half-open range, from inclusive and end exclusive, so two periods that meet never count the
// same ticket twice.
SqlCondition Period(const QString& column, const QDateTime& from, const QDateTime& beforeThis)
{
    return Cond(QStringLiteral("(") + column + QStringLiteral(">=?) AND (") + column + QStringLiteral("<?)"),
                {from, beforeThis});
}

// Columns of TMERLEG a title click may sort on (blobs left out).
const QStringList& SortableTicketColumns()
{
    // Built once on first use and shared by every later call.
    static const QStringList cols = {
        QStringLiteral("MERLEGID"),  QStringLiteral("PRE"),      QStringLiteral("MEV"),
        QStringLiteral("MSRSZ"),     QStringLiteral("FLAG"),     QStringLiteral("FRSZ"),
        QStringLiteral("CIKK"),      QStringLiteral("MNEM"),     QStringLiteral("MNEMTIPUS"),
        QStringLiteral("PARTNER"),   QStringLiteral("FUVAR"),    QStringLiteral("DB"),
        QStringLiteral("BTTO"),      QStringLiteral("TARA"),     QStringLiteral("NETTO"),
        QStringLiteral("LEVOK"),     QStringLiteral("LEVONAS"),  QStringLiteral("KEZIBTTO"),
        QStringLiteral("KEZITARA"),  QStringLiteral("BTTOIDO"),  QStringLiteral("TARAIDO"),
        QStringLiteral("SZARITALG"), QStringLiteral("SZEMET"),   QStringLiteral("VIZ"),
        QStringLiteral("ELOROSTA"),  QStringLiteral("ROSTA"),    QStringLiteral("VIZELVONAS"),
        QStringLiteral("TISZTA"),    QStringLiteral("CRIDO"),    QStringLiteral("PRINTIDO"),
        QStringLiteral("MEGJ"),      QStringLiteral("SZALLIDC"), QStringLiteral("SZALLIDO"),
        QStringLiteral("SZINKRON")};
    return cols;
}

} // namespace

TicketConditions FilterStr(const TicketFilter& filter)
{
    TicketConditions out;
    const QString flag = TicketFlag(filter.state);
    // Open tickets have no print time yet, so they are dated by creation; closed and voided ones
    // by printing.
    out.dateColumn = filter.state == TicketState::Open ? QStringLiteral("CRIDO") : QStringLiteral("PRINTIDO");
    const QString dateColumn = QStringLiteral("a.") + out.dateColumn;

    out.to = filter.to;
    // An end of exactly 00:00 means "this whole day", so it is moved to 23:59 of that day.
    if (out.to.isValid() && out.to.time().hour() == 0 && out.to.time().minute() == 0)
        out.to = QDateTime(out.to.date(), QTime(23, 59));
    out.plate = filter.plate.trimmed();

    const QDateTime from = Minute(filter.from);
    const SqlCondition state = Cond(QStringLiteral("(a.FLAG=?)"), {flag});
    // The end bound is one minute past the last minute: an end of 14:30:20 gives "< 14:31:00", and
    // 23:59 gives the next midnight.
    const SqlCondition period = Period(dateColumn, from, Minute(out.to).addSecs(60));
    // The cumulation runs from midnight of its start up to the period's start exclusive, so it
    // meets the listed period without overlap.
    const SqlCondition cumulationPeriod = Period(dateColumn, QDateTime(filter.cumulationStart, QTime(0, 0)),
                                                 from);

    SqlCondition rest;
    if (!out.plate.isEmpty())
        And(rest, LikeFilter(QStringLiteral("a.FRSZ"), out.plate + QLatin1Char('%')));
    switch (filter.movement) {
    case MovementFilter::All:
        break;
    case MovementFilter::Own:
        And(rest, Cond(QStringLiteral("(a.MNEMTIPUS<>'X')")));
        break;
    case MovementFilter::Incoming:
        And(rest, Cond(QStringLiteral("(a.MNEMTIPUS='B')")));
        break;
    case MovementFilter::Outgoing:
        And(rest, Cond(QStringLiteral("(a.MNEMTIPUS='K')")));
        break;
    case MovementFilter::Foreign:
        And(rest, Cond(QStringLiteral("(a.MNEMTIPUS='X')")));
        break;
    }
    And(rest, Lookup(filter.article, QStringLiteral("a.CIKK"), QStringLiteral("c.CIKKNEV")));
    And(rest, Lookup(filter.partner, QStringLiteral("a.PARTNER"), QStringLiteral("p.PARTNERNEV")));
    And(rest, Lookup(filter.carrier, QStringLiteral("a.FUVAR"), QStringLiteral("f.PARTNERNEV")));
    And(rest, Lookup(filter.kind, QStringLiteral("a.MNEM"), QStringLiteral("m.ROVIDNEV")));
    if (!filter.remark.trimmed().isEmpty())
        And(rest, LikeFilter(QStringLiteral("a.MEGJ"), filter.remark + QLatin1Char('%')));
    // Unlike the other texts, the delivery note has "%" on both sides, so it matches anywhere in
    // the value.
    if (!filter.deliveryNote.trimmed().isEmpty())
        And(rest,
            LikeFilter(QStringLiteral("a.SZALLIDC"),
                       QLatin1Char('%') + filter.deliveryNote.trimmed() + QLatin1Char('%')));
    // DEF holds "name=value|" entries; a bar put in front of the text anchors the name, so
    // field "ja" does not find "fajta=...".
    for (const auto& [name, value] : filter.fields) {
        // A blank value or a nameless field adds no condition.
        if (value.trimmed().isEmpty() || name.isEmpty())
            continue;
        // Field "fajta" with value "x" gives the parameter "%|fajta=x%", matched against "|" plus
        // DEF so that an entry at the very start of DEF also has a bar before it.
        And(rest,
            Cond(QStringLiteral("(UPPER('|' || a.DEF) LIKE UPPER(?))"),
                 {QStringLiteral("%|") + name + QLatin1Char('=') + value + QLatin1Char('%')}));
    }

    // Both conditions share state and the other filters and differ only in their period; the
    // period's parameters come before the rest's, in the order of the placeholders.
    out.list = state;
    And(out.list, period);
    And(out.list, rest);
    out.cumulation = state;
    And(out.cumulation, cumulationPeriod);
    And(out.cumulation, rest);
    return out;
}

// The name is uppercased first, so "fuvarnev" and "FUVARNEV" both give f.PARTNERNEV; a name in
// neither list gives the empty string QHash::value returns.
QString TicketSortExpression(const QString& field)
{
    const QString f = field.toUpper();
    if (SortableTicketColumns().contains(f))
        return QStringLiteral("a.") + f;
    static const QHash<QString, QString> joined = {
        {QStringLiteral("PARTNERNEV"), QStringLiteral("p.PARTNERNEV")},
        {QStringLiteral("FUVARNEV"), QStringLiteral("f.PARTNERNEV")},
        {QStringLiteral("CIKKNEV"), QStringLiteral("c.CIKKNEV")},
        {QStringLiteral("MEGYS"), QStringLiteral("c.MEGYS")},
        {QStringLiteral("MNEMNEV"), QStringLiteral("m.ROVIDNEV")},
        {QStringLiteral("SZALLMINTA"), QStringLiteral("m.SZALLMINTA")}};
    return joined.value(f);
}

bool TicketSort::click(const QString& name)
{
    if (TicketSortExpression(name).isEmpty())
        return false;
    // The same column, in any letter case, flips the direction; a new one is stored uppercased and
    // keeps the current direction.
    if (name.compare(field, Qt::CaseInsensitive) == 0)
        ascending = !ascending;
    else
        field = name.toUpper();
    return true;
}

QString TicketSort::orderBy() const
{
    // An unknown or calculated field falls back to a.CRIDO rather than producing an ORDER BY with
    // no expression.
    QString expr = TicketSortExpression(field);
    if (expr.isEmpty())
        expr = QStringLiteral("a.CRIDO");
    const QString dir = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString s = QStringLiteral(" ORDER BY ") + expr + dir;
    // FRSZ descending gives " ORDER BY a.FRSZ DESC, a.MERLEGID DESC"; sorting by MERLEGID itself
    // skips the duplicate.
    if (expr != QLatin1String("a.MERLEGID"))
        s += QStringLiteral(", a.MERLEGID") + dir;
    return s;
}

QString TicketListFrom(const QString& uses)
{
    return From(uses);
}

// Follows orderBy's choices: the same fallback to CRIDO and the same MERLEGID term, paired with
// field names and without direction.
QList<QPair<QString, QString>> TicketSortTerms(const TicketSort& sort)
{
    QString expr = TicketSortExpression(sort.field);
    QString field = sort.field.toUpper();
    if (expr.isEmpty()) {
        expr = QStringLiteral("a.CRIDO");
        field = QStringLiteral("CRIDO");
    }
    QList<QPair<QString, QString>> terms{{expr, field}};
    if (expr != QLatin1String("a.MERLEGID"))
        terms.append({QStringLiteral("a.MERLEGID"), QStringLiteral("MERLEGID")});
    return terms;
}

SqlCommand TicketListCommand(const SqlCondition& condition, const TicketSort& sort)
{
    // The parameters come from the condition unchanged, since the ORDER BY adds no placeholders.
    SqlCommand c{TicketListSelect(), condition.params};
    if (!condition.isEmpty())
        c.sql += QStringLiteral(" WHERE ") + condition.text;
    c.sql += sort.orderBy();
    return c;
}

QDate SeasonStart(const QString& option, const QDate& today)
{
    const QString text = option.trimmed();
    // Every input that cannot be used gives this same three-months-back date.
    const QDate fallback = today.addMonths(-3);
    if (text.isEmpty())
        return fallback;
    const QStringList parts = text.split(QLatin1Char('.'));
    QList<int> n;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        // Any part that is not a whole number, such as "9.x", abandons parsing.
        if (!ok)
            return fallback;
        n << v;
    }
    if (n.size() == 1)
        return n[0] >= 0 ? today.addMonths(-n[0]) : fallback;
    if (n.size() == 2) {
        QDate d(today.year(), n[0], n[1]);
        if (!d.isValid())
            return fallback;
        if (d > today)
            d = QDate(today.year() - 1, n[0], n[1]);
        return d.isValid() ? d : fallback;
    }
    if (n.size() == 3) {
        const QDate d(n[0], n[1], n[2]);
        return d.isValid() ? d : fallback;
    }
    // Four or more parts fall back.
    return fallback;
}

QString PeriodText(const QDateTime& from, const QDateTime& to, bool hourMinute)
{
    const QString format = hourMinute ? QStringLiteral("yyyy.MM.dd HH:mm.") : QStringLiteral("yyyy.MM.dd.");
    // An invalid QDateTime prints as an empty string on its side of the dash.
    return from.toString(format) + QStringLiteral(" - ") + to.toString(format);
}

namespace {

// The SQL form of RowWeightCounts: closed or voided, or both weights on an open ticket.
const QString kWeightCounts =
    QStringLiteral("(COALESCE(a.FLAG,'')<>'' OR (COALESCE(a.BTTO,0)>0 AND COALESCE(a.TARA,0)>0))");

} // namespace

// NULL BTTO or TARA read as 0 here, as COALESCE does in kWeightCounts, so both forms agree.
bool RowWeightCounts(const TicketRow& row)
{
    return !textOf(row, QStringLiteral("FLAG")).trimmed().isEmpty() ||
           (intOf(row, QStringLiteral("BTTO")) > 0 && intOf(row, QStringLiteral("TARA")) > 0);
}

TicketTotals ListTotals(SqlConnection& conn, const TicketConditions& conditions, bool cumulation,
                        const TicketSort& sort)
{
    TicketTotals t;
    auto where = [](const SqlCondition& c) {
        return c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.text;
    };
    if (cumulation) {
        // Sums incoming (B) and outgoing (K) separately; foreign and untyped tickets add nothing
        // to the previous totals, unlike the list totals below.
        const std::optional<SqlRow> r = FirstRow(
            conn,
            {QStringLiteral("SELECT SUM(IIF(a.MNEMTIPUS='B' AND %1,a.NETTO,0)) NB, "
                            "SUM(IIF(a.MNEMTIPUS='K' AND %1,a.NETTO,0)) NK, "
                            "SUM(IIF(a.MNEMTIPUS='B' AND %1,a.TISZTA,0)) TB, "
                            "SUM(IIF(a.MNEMTIPUS='K' AND %1,a.TISZTA,0)) TK")
                     .arg(kWeightCounts) +
                 From(conditions.cumulation.text) + where(conditions.cumulation),
             conditions.cumulation.params});
        // Without a result row the previous totals stay 0.
        if (r) {
            t.prevNetto = r->value(0).toLongLong() - r->value(1).toLongLong();
            t.prevTiszta = r->value(2).toLongLong() - r->value(3).toLongLong();
        }
    }
    // A blank unit becomes NULL, so MIN and MAX ignore it and an all-blank list gives NULL.
    const QString unit = QStringLiteral("NULLIF(TRIM(c.MEGYS),'')");
    // IS DISTINCT FROM puts tickets with no type on the incoming side. DB is signed for every
    // ticket, even those whose weights do not count.
    const std::optional<SqlRow> r = FirstRow(
        conn,
        {QStringLiteral("SELECT SUM(IIF(%1 AND a.MNEMTIPUS IS DISTINCT FROM 'K',a.NETTO,0)), "
                        "SUM(IIF(%1 AND a.MNEMTIPUS='K',a.NETTO,0)), "
                        "SUM(IIF(%1,IIF(a.MNEMTIPUS='K',-a.TISZTA,a.TISZTA),0)), "
                        "SUM(IIF(a.MNEMTIPUS='K',-a.DB,a.DB)), ")
                 .arg(kWeightCounts) +
             QStringLiteral("MIN(UPPER(%1)), MAX(UPPER(%1)), MIN(%1), MAX(%1), COUNT(*)").arg(unit) +
             From(unit + conditions.list.text) + where(conditions.list),
         conditions.list.params});
    // Without a result row every total stays 0.
    if (!r)
        return t;
    t.nettoIn = r->value(0).toLongLong();
    t.nettoOut = r->value(1).toLongLong();
    t.netto = t.nettoIn - t.nettoOut;
    t.tiszta = r->value(2).toLongLong();
    t.db = r->value(3).toLongLong();
    t.rows = r->value(8).toLongLong();
    const QString lowU = r->value(4).toString(), highU = r->value(5).toString();
    const QString low = r->value(6).toString(), high = r->value(7).toString();
    // Uppercased MIN and MAX differ, or the raw ones differ beyond case: mixed units. Equal raw
    // values: that one unit. Otherwise, as with "kg" and "KG", one unit in several cases, settled
    // by the query below.
    if (r->value(4).isNull())
        t.unit.clear();
    else if (lowU != highU || low.compare(high, Qt::CaseInsensitive) != 0)
        t.unit = QString(TicketTotals::MixedUnit());
    else if (low == high)
        t.unit = low;
    else {
        // One unit in several letter cases: the first listed one is shown.
        SqlCondition c = conditions.list;
        // Rows with a blank unit are excluded so the first row found has a unit.
        c.text = (c.isEmpty() ? QString() : QLatin1Char('(') + c.text + QStringLiteral(") AND ")) +
            QStringLiteral("(") + unit + QStringLiteral(" IS NOT NULL)");
        // The ORDER BY text is passed to From too, so a sort on a joined column gets its join.
        t.unit = SingleValue(conn,
                             {QStringLiteral("SELECT FIRST 1 TRIM(c.MEGYS)") + From(c.text + sort.orderBy()) +
                                  where(c) + sort.orderBy(),
                              c.params})
                     .toString();
    }
    return t;
}

QString ListTotalTexts::line() const
{
    // Three spaces separate the parts.
    return in + QStringLiteral("   ") + out + QStringLiteral("   ") + balance;
}

ListTotalTexts ListTotalsText(const TicketEnv& env, const TicketTotals& totals)
{
    // kg goes in as a double for the "%.0n" format of the translation or its default.
    auto text = [&](const char* key, const QString& def, qint64 kg) {
        return FormatText(env.tr(QString::fromLatin1(key), def), {double(kg)});
    };
    ListTotalTexts t;
    t.in = text("sumnettobe", QStringLiteral("Nettó be: %.0n kg"), totals.nettoIn);
    t.out = text("sumnettoki", QStringLiteral("Nettó ki: %.0n kg"), totals.nettoOut);
    t.balance = text("sumnettoegyenleg", QStringLiteral("Egyenleg (be – ki): %.0n kg"), totals.netto);
    const QString only = env.tr(QStringLiteral("sumnetto.csaknetto"),
                                QStringLiteral("Lezáratlan mérlegjegy csak bruttó és tára után számít."));
    // Each hint is its own text, then the shared note about open tickets on a new line.
    t.inHint = env.tr(QStringLiteral("sumnettobe.hint"),
                      QStringLiteral("A bevételek és az idegen mérlegelések nettó súlya.")) +
               QLatin1Char('\n') + only;
    t.outHint = env.tr(QStringLiteral("sumnettoki.hint"), QStringLiteral("A kiadások nettó súlya.")) +
                QLatin1Char('\n') + only;
    t.balanceHint = env.tr(QStringLiteral("sumnettoegyenleg.hint"),
                           QStringLiteral("A beérkezett és a kiadott nettó súly különbsége.")) +
                    QLatin1Char('\n') + only;
    return t;
}

TicketTotals SumRows(const QList<TicketRow>& rows)
{
    TicketTotals t;
    for (const TicketRow& row : rows) {
        ++t.rows;
        // Only outgoing tickets are subtracted; foreign and untyped ones add, as in ListTotals.
        const int sign = isOutgoing(row) ? -1 : 1;
        if (RowWeightCounts(row)) {
            // Widened to qint64 before summing so the totals use the same width as ListTotals.
            const qint64 netto = intOf(row, QStringLiteral("NETTO"));
            (sign < 0 ? t.nettoOut : t.nettoIn) += netto;
            t.netto += sign * netto;
            t.tiszta += sign * intOf(row, QStringLiteral("TISZTA"));
        }
        t.db += sign * intOf(row, QStringLiteral("DB"));
        const QString unit = textOf(row, QStringLiteral("MEGYS")).trimmed();
        if (unit.isEmpty())
            continue;
        // The first non-blank unit in row order is kept, whereas ListTotals picks the first in the
        // sort order.
        if (t.unit.isEmpty())
            t.unit = unit;
        else if (t.unit.compare(unit, Qt::CaseInsensitive) != 0)
            t.unit = QString(TicketTotals::MixedUnit());
    }
    return t;
}

} // namespace zorb
