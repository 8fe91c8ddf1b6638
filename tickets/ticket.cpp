/*
 * Weighing-ticket helpers. Flags map to states ("C" closed, "D" voided, anything else open), and
 * each state allows one action. The file also builds the ticket's number text and confirmation
 * text. SummaryBuilder assembles the summary panel as two parallel newline-separated strings, one
 * of captions and one of values. TicketExtraSummary continues from the texts TicketSummary
 * returns, and both store the result back into the ticket.
 */
#include "tickets/ticket.h"

#include "common/text.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "common/textformat.h"


namespace zorb {

namespace {

const QString kTimestamp = QStringLiteral("yyyy-mm-dd hh:mm:ss");

// Zero-pads the absolute value and puts the sign in front, e.g. -5 with 2 digits gives "-05".
// Widening to qint64 first keeps negating the smallest int from overflowing.
QString padded(int value, int digits)
{
    const qint64 v = value;
    QString s = QString::number(v < 0 ? -v : v);
    if (s.size() < digits)
        s = QString(digits - s.size(), QLatin1Char('0')) + s;
    return v < 0 ? QLatin1Char('-') + s : s;
}

class SummaryBuilder
{
public:
    // Starting from existing texts lets a second summary append to the first.
    SummaryBuilder(const TicketEnv& env, const SummaryTexts& start) : m_env(env), m_t(start) {}

    // A line whose caption is the translation of key.
    void line(const QString& key, const QString& value)
    {
        add(key.isEmpty() ? QString() : m_env.tr(key), value);
    }
    void add(QString caption, const QString& value)
    {
        // A colon is appended unless the caption is empty or already ends with one.
        if (!caption.isEmpty() && !caption.endsWith(QLatin1Char(':')))
            caption += QLatin1Char(':');
        // Every line, blank ones included, adds a newline to both strings. This keeps captions and
        // values line-aligned, and a summary started empty begins with a newline.
        m_t.captions += QLatin1Char('\n') + caption;
        m_t.values += QLatin1Char('\n') + value;
    }
    void empty() { add(QString(), QString()); }
    const SummaryTexts& texts() const { return m_t; }

private:
    const TicketEnv& m_env;
    SummaryTexts m_t;
};

QString kg(int value)
{
    return FormatWhole(value) + QStringLiteral(" kg");
}

QString percent(double value)
{
    // Always two decimals with '.', independent of locale.
    return QString::number(value, 'f', 2) + QLatin1Char('%');
}

QString weighing(const TicketEnv& env, int weight, bool manual, const QDateTime& time)
{
    // A manually entered weight shows the translated label instead of its weighing time.
    const QString how = manual ? env.tr(QStringLiteral("keziadatrogzites"))
                               : DateToText(time, kTimestamp);
    return FormatWhole(weight) + QStringLiteral(" kg (") + how + QLatin1Char(')');
}


} // namespace

TicketState TicketStateFromFlag(const QString& flag)
{
    if (flag == QLatin1String("C"))
        return TicketState::Closed;
    if (flag == QLatin1String("D"))
        return TicketState::Voided;
    // Any other flag, the empty one included, is an open ticket.
    return TicketState::Open;
}

QString TicketFlag(TicketState state)
{
    switch (state) {
    case TicketState::Closed:
        return QStringLiteral("C");
    case TicketState::Voided:
        return QStringLiteral("D");
    case TicketState::Open:
        break;
    }
    // An open ticket maps to an empty flag, so TicketStateFromFlag reads it back as Open.
    return QString(QLatin1String(""));
}

// Deleting is allowed only for open tickets, voiding only for closed ones, and restoring only for
// voided ones.
bool TicketCanDelete(TicketState state) { return state == TicketState::Open; }
bool TicketCanVoid(TicketState state) { return state == TicketState::Closed; }
bool TicketCanRestore(TicketState state) { return state == TicketState::Voided; }

void TicketClear(Tmerlegjegy& ticket, const QString& stationPrefix)
{
    // Every field is reset to its default. Only the station prefix is kept, cut to the ticket's
    // prefix width.
    ticket = Tmerlegjegy();
    ticket.pre = stationPrefix.left(TicketWidth::pre);
}

QString TicketNumberText(const TicketEnv& env, const QString& pre, int mev, int msrsz)
{
    QString s = pre;
    if (!pre.isEmpty())
        s += QLatin1Char('-');
    // A serial of 0 means the ticket has no number yet. Otherwise the format is "pre-yy/nnnn",
    // e.g. prefix "A", a year ending in 7 and serial 42 give "A-07/0042".
    if (msrsz == 0)
        s += env.tr(QStringLiteral("flag_lezaratlan"));
    else
        s += padded(mev % 100, 2) + QLatin1Char('/') + padded(msrsz, 4);
    return s;
}

QString TicketConfirmText(const TicketEnv& env, const Tmerlegjegy& t)
{
    return FormatText(env.tr(QStringLiteral("mjegydat")),
                      {t.mnemnev, t.frsz, t.cikknev, t.partnernev, t.btto, t.tara, t.netto});
}

// The ticket is changed: its captionLines and valueLines get the built texts, which are also
// returned.
SummaryTexts TicketSummary(const TicketEnv& env, Tmerlegjegy& t)
{
    SummaryBuilder b(env, {});
    if (t.merlegid > 0)
        b.line(QStringLiteral("fmjegy.caption"), t.mjegyid);
    if (t.flag == QLatin1String("D"))
        b.add(QString(), env.tr(QStringLiteral("flag_d")));
    if (!t.frsz.isEmpty())
        b.line(QStringLiteral("fmain.lmfrsz"), t.frsz);
    if (t.mnem > 0)
        b.line(QStringLiteral("fmain.lmnem"), t.mnemnev);
    if (t.fuvar > 0)
        b.line(QStringLiteral("fmain.lmfuvar"), t.fuvarnev);
    if (t.partner > 0)
        b.line(QStringLiteral("fmain.lmpartner"), t.partnernev);
    if (t.cikk > 0)
        b.line(QStringLiteral("fmain.lmcikk"), t.cikknev);
    b.empty();
    if (t.crido.isValid())
        b.line(QStringLiteral("tmerleg.crido"), DateToText(t.crido, kTimestamp));
    if (t.printido.isValid())
        b.line(QStringLiteral("tmerleg.printido"), DateToText(t.printido, kTimestamp));
    if (t.btto > 0)
        b.line(QStringLiteral("tmerleg.btto"), weighing(env, t.btto, t.kezibtto, t.bttoido));
    if (t.tara > 0)
        b.line(QStringLiteral("tmerleg.tara"), weighing(env, t.tara, t.kezitara, t.taraido));
    if (t.levonas > 0)
        b.line(QStringLiteral("fmjegy.lmjlevonas"), kg(t.levonas));
    // The net weight is shown once both weighings exist, or when a net value is already set.
    if ((t.btto > 0 && t.tara > 0) || t.netto > 0)
        b.line(QStringLiteral("tmerleg.netto"), kg(t.netto));
    // A blank separator line is added only when impurity or moisture lines follow.
    if (t.szemet > 0 || t.viz > 0)
        b.empty();
    if (t.szemet > 0)
        b.line(QStringLiteral("fmjegy.lmjszemet"), percent(t.szemet));
    if (t.viz > 0)
        b.line(QStringLiteral("fmjegy.lmjviz"), percent(t.viz));
    if (t.tiszta > 0)
        b.line(QStringLiteral("fmjegy.lmjtiszta"), kg(t.tiszta));
    t.captionLines = b.texts().captions;
    t.valueLines = b.texts().values;
    return b.texts();
}

SummaryTexts TicketExtraSummary(const TicketEnv& env, Tmerlegjegy& t, const SummaryTexts& start)
{
    SummaryBuilder b(env, start);
    // Extra fields are listed in env.fields order, with values taken from the ticket's piped def
    // text. Empty values are skipped, and captions are used as given, not translated.
    for (const Tmezodef& f : env.fields) {
        const QString v = PipedValue(t.def, f.name);
        if (!v.isEmpty())
            b.add(f.caption, v);
    }
    b.empty();
    if (!t.megj.isEmpty())
        b.line(QStringLiteral("tmerleg.megj"), t.megj);
    if (!t.szallidc.isEmpty())
        b.line(QStringLiteral("tmerleg.szallidc"),
               t.szallidc + QStringLiteral(" (") + DateToText(t.szallido, QStringLiteral("yyyy-mm-dd"))
                   + QLatin1Char(')'));
    t.captionLines = b.texts().captions;
    t.valueLines = b.texts().values;
    return b.texts();
}

DryingResult TicketDryingResult(const Tmerlegjegy& ticket)
{
    DryingResult r;
    r.tiszta = ticket.tiszta;
    r.vizelvonas = ticket.vizelvonas;
    r.rosta = ticket.rosta;
    r.elorosta = ticket.elorosta;
    return r;
}

void AddDryingFields(FieldList& fields, const DryingResult& result)
{
    // The drying result's four values are added under the TMERLEG column names.
    fields.add(QStringLiteral("ELOROSTA"), result.elorosta);
    fields.add(QStringLiteral("ROSTA"), result.rosta);
    fields.add(QStringLiteral("VIZELVONAS"), result.vizelvonas);
    fields.add(QStringLiteral("TISZTA"), result.tiszta);
}

} // namespace zorb
