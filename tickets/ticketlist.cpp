#include "tickets/ticketlist.h"

#include "common/text.h"
#include "core/sqlkit.h"
#include "common/textformat.h"
#include "tickets/ticketvalue.h"

#include <QHash>

namespace zorb {

namespace {

int intOf(const TicketRow& row, const QString& column)
{
    const QVariant v = RowValue(row, column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? int(n) : IntFromDigits(v.toString());
}

double doubleOf(const TicketRow& row, const QString& column)
{
    const QVariant v = RowValue(row, column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : FloatFromText(v.toString());
}

QString textOf(const TicketRow& row, const QString& column, int width = -1)
{
    const QString s = VariantToText(RowValue(row, column));
    return width >= 0 ? s.left(width) : s;
}

QDateTime timeOf(const TicketRow& row, const QString& column)
{
    const QVariant v = RowValue(row, column);
    return v.isNull() ? QDateTime() : v.toDateTime();
}

quint8 byteOf(const TicketRow& row, const QString& column)
{
    return static_cast<quint8>(intOf(row, column));
}

bool isOutgoing(const TicketRow& row)
{
    return textOf(row, QStringLiteral("MNEMTIPUS")) == QLatin1String("K");
}

} // namespace

QString TicketListSelect()
{
    return QStringLiteral(
        "SELECT a.*, p.PARTNERNEV, f.PARTNERNEV AS FUVARNEV, c.CIKKNEV, c.MEGYS, "
        "m.ROVIDNEV AS MNEMNEV, m.SZALLMINTA FROM TMERLEG a "
        "LEFT JOIN TPARTNER p ON p.PARTNERID=a.PARTNER "
        "LEFT JOIN TPARTNER f ON f.PARTNERID=a.FUVAR "
        "LEFT JOIN TCIKK c ON c.CIKKID=a.CIKK "
        "LEFT JOIN TMNEM m ON m.MNEMID=a.MNEM");
}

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
    t.mjegyid = TicketNumberText(env, t.pre, t.mev, t.msrsz).left(TicketWidth::mjegyid);
    return t;
}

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
    TicketListColumn sample = col(QStringLiteral("mintaszam"), QStringLiteral("Mintaszám"));
    sample.width = 10;
    sample.visible = env.options.sampleNumber.column;
    cols << sample;
    for (const Tmezodef& f : env.fields)
        cols << TicketListColumn{f.name, f.caption, 10, true};
    return cols;
}

QVariantMap TicketListValues(const TicketEnv& env, const TicketRow& row)
{
    QVariantMap v;
    const bool out = isOutgoing(row);
    const int netto = intOf(row, QStringLiteral("NETTO"));
    const int tiszta = intOf(row, QStringLiteral("TISZTA"));
    const int db = intOf(row, QStringLiteral("DB"));
    v.insert(QStringLiteral("mjegyid"),
             TicketNumberText(env, textOf(row, QStringLiteral("PRE")), intOf(row, QStringLiteral("MEV")),
                              intOf(row, QStringLiteral("MSRSZ"))));
    v.insert(QStringLiteral("nettopm"), out ? -netto : netto);
    v.insert(QStringLiteral("tisztapm"), out ? -tiszta : tiszta);
    v.insert(QStringLiteral("dbmegys"),
             db != 0 ? FormatText(QStringLiteral("%.0n %s"), {db, textOf(row, QStringLiteral("MEGYS"))})
                     : QString());
    v.insert(QStringLiteral("mintaszam"),
             SampleNumber(env, intOf(row, QStringLiteral("MERLEGID")), textOf(row, QStringLiteral("MNEMTIPUS"))));
    const QString def = textOf(row, QStringLiteral("DEF"));
    for (const Tmezodef& f : env.fields)
        v.insert(f.name, PipedValue(def, f.name));
    return v;
}

QList<DryingUpdate> PlanDryingRecalc(const QList<TicketRow>& rows,
                                     const std::function<DryingFactors(int)>& factorsOf,
                                     double preScreening)
{
    QList<DryingUpdate> updates;
    for (const TicketRow& row : rows) {
        const int method = intOf(row, QStringLiteral("SZARITALG"));
        if (method == 0)
            continue;
        const DryingResult stored{intOf(row, QStringLiteral("TISZTA")),
                                  intOf(row, QStringLiteral("VIZELVONAS")),
                                  intOf(row, QStringLiteral("ROSTA")),
                                  intOf(row, QStringLiteral("ELOROSTA"))};
        DryingResult fresh = stored;
        ComputeDrying(intOf(row, QStringLiteral("NETTO")), factorsOf(intOf(row, QStringLiteral("CIKK"))),
                      method, doubleOf(row, QStringLiteral("SZEMET")), doubleOf(row, QStringLiteral("VIZ")),
                      preScreening, fresh);
        if (!(fresh == stored))
            updates << DryingUpdate{intOf(row, QStringLiteral("MERLEGID")), fresh};
    }
    return updates;
}

int RecalcDrying(const TicketEnv& env, const QList<TicketRow>& rows)
{
    if (!env.db)
        return 0;
    QHash<int, DryingFactors> articles;
    auto factorsOf = [&](int article) {
        auto it = articles.constFind(article);
        if (it != articles.constEnd())
            return it.value();
        const DryingFactors f = ArticleDryingFactors(*env.db, article);
        articles.insert(article, f);
        return f;
    };
    const QList<DryingUpdate> updates = PlanDryingRecalc(rows, factorsOf, env.options.cropDrying.preScreeningPercent);
    for (const DryingUpdate& u : updates) {
        FieldList fields;
        fields.add(QStringLiteral("ELOROSTA"), u.result.elorosta);
        fields.add(QStringLiteral("ROSTA"), u.result.rosta);
        fields.add(QStringLiteral("VIZELVONAS"), u.result.vizelvonas);
        fields.add(QStringLiteral("TISZTA"), u.result.tiszta);
        RunStatement(*env.db,
                     BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), fields,
                                    QStringLiteral("WHERE MERLEGID=?"), {u.merlegid}));
    }
    return int(updates.size());
}

} // namespace zorb
