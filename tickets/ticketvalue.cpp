/*
 * Resolves ticket values by name for templates and key-value text, and reads such text back into a
 * ticket. TicketValue splits a name at "@", takes the last part as a field through fieldValue and
 * applies the other parts as functions from right to left through TicketValueFunction, some of
 * which read options or the TKOD code list. TicketToKeyValues writes the fields named by
 * TicketKeyValueNames through TicketValue, and TicketFromKeyValues parses such text, refilling
 * looked-up names from env.db when one is set. SampleNumber formats a ticket id from the prebuilt
 * sample-number options.
 */
#include "tickets/ticketvalue.h"

#include "common/text.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "common/textformat.h"

namespace zorb {

namespace {

// Unset times give an empty text rather than a formatted invalid date.
QString timeText(const QDateTime& t, const QString& format)
{
    return t.isValid() ? DateToText(t, format) : QString();
}

// Names match exactly and case-sensitively; an unknown name returns itself, so a misspelled name
// prints literally instead of failing.
QString fieldValue(const Tmerlegjegy& t, const QString& name)
{
    static const QString kDots = QStringLiteral("yyyy.mm.dd hh:mm:ss");
    // texts
    if (name == QLatin1String("mjegyid")) return t.mjegyid;
    if (name == QLatin1String("flag")) return t.flag;
    if (name == QLatin1String("frsz")) return t.frsz;
    if (name == QLatin1String("cikknev")) return t.cikknev;
    if (name == QLatin1String("mnemnev")) return t.mnemnev;
    if (name == QLatin1String("partnernev")) return t.partnernev;
    if (name == QLatin1String("fuvarnev")) return t.fuvarnev;
    if (name == QLatin1String("mnemtipus")) return t.mnemtipus;
    if (name == QLatin1String("megj")) return t.megj;
    if (name == QLatin1String("szallidc")) return t.szallidc;
    if (name == QLatin1String("pre")) return t.pre;
    // numbers
    if (name == QLatin1String("cikk")) return QString::number(t.cikk);
    if (name == QLatin1String("mnem")) return QString::number(t.mnem);
    if (name == QLatin1String("partnerid")) return QString::number(t.partner);
    if (name == QLatin1String("fuvarid")) return QString::number(t.fuvar);
    if (name == QLatin1String("db")) return QString::number(t.db);
    if (name == QLatin1String("btto")) return QString::number(t.btto);
    if (name == QLatin1String("tara")) return QString::number(t.tara);
    if (name == QLatin1String("levonas")) return QString::number(t.levonas);
    if (name == QLatin1String("netto")) return QString::number(t.netto);
    if (name == QLatin1String("elorosta")) return QString::number(t.elorosta);
    if (name == QLatin1String("rosta")) return QString::number(t.rosta);
    if (name == QLatin1String("vizelvonas")) return QString::number(t.vizelvonas);
    if (name == QLatin1String("tiszta")) return QString::number(t.tiszta);
    if (name == QLatin1String("levok")) return QString::number(t.levok);
    if (name == QLatin1String("szaritalg")) return QString::number(t.szaritalg);
    // percentages
    if (name == QLatin1String("viz")) return GeneralNumberText(t.viz);
    if (name == QLatin1String("szemet")) return GeneralNumberText(t.szemet);
    // times
    if (name == QLatin1String("szallido")) return timeText(t.szallido, kDots);
    if (name == QLatin1String("crido")) return timeText(t.crido, kDots);
    if (name == QLatin1String("bttoido")) return timeText(t.bttoido, kDots);
    if (name == QLatin1String("taraido")) return timeText(t.taraido, kDots);
    if (name == QLatin1String("printido")) return timeText(t.printido, kDots);
    // printidokjel is the print time in a second, dashed format.
    if (name == QLatin1String("printidokjel"))
        return timeText(t.printido, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    if (name == QLatin1String("def")) return t.def;
    return name;
}

// The name of the row and the text of one lookup statement (fixed texts, no user input).
QString lookupName(SqlConnection& db, const QString& sql, const QString& param, int id,
                   QString* second = nullptr)
{
    // Takes the first row of a query with one named int parameter.
    const std::optional<SqlRow> row =
        FirstRow(db, NamedCommand(sql, {{param, id}}), {.ownStatement = true});
    // second is cleared when no row matches, so a caller's old value never survives.
    if (second)
        *second = row ? VariantToText(row->value(1)) : QString();
    return row ? VariantToText(row->value(0)) : QString();
}

} // namespace

// Only "kodid", in any case, selects the KODID column; every other name falls back to megj, so the
// column is never built from caller text, and field and value are bound as named parameters.
QString CodeListValue(SqlConnection& db, const QString& column, const QString& field,
                      const QString& value)
{
    // column is one of two fixed names, never text from outside.
    const QString col = column.compare(QLatin1String("kodid"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("kodid")
                            : QStringLiteral("megj");
    const QString sql =
        QStringLiteral("select ") + col + QStringLiteral(" from tkod where tabla=:tabla and nev=:nev");
    return VariantToText(SingleValue(
        db, NamedCommand(sql, {{QStringLiteral("tabla"), field}, {QStringLiteral("nev"), value}}),
        {.ownStatement = true}));
}

QString TicketValue(const TicketEnv& env, const Tmerlegjegy& ticket, const QString& name)
{
    // f@g@field = f(g(field)): evaluate the field, then the functions from the inside out.
    const QStringList parts = name.split(QLatin1Char('@'));
    // The last part is the field; a name without "@" is just that field, and the loop below does
    // nothing.
    QString value = fieldValue(ticket, parts.last());
    // Walks from the next-to-last part down to the first, so "a@b@netto" applies b before a, and
    // "tonna@netto" with netto 32000 gives 32 as GeneralNumberText prints it.
    for (qsizetype i = parts.size() - 2; i >= 0; --i)
        value = TicketValueFunction(env, ticket, parts.at(i), value);
    return value;
}

QString TicketValueFunction(const TicketEnv& env, const Tmerlegjegy& ticket,
                            const QString& function, const QString& value)
{
    // par treats the value as an option name and returns that option's setting.
    if (function == QLatin1String("par"))
        return env.option(value);
    if (function == QLatin1String("irany")) {
        // Direction letters are case-insensitive: b gives BE, k gives KI, and anything else,
        // including empty, gives X.
        const QString letter = value.toUpper();
        if (letter == QLatin1String("B"))
            return QStringLiteral("BE");
        if (letter == QLatin1String("K"))
            return QStringLiteral("KI");
        return QStringLiteral("X");
    }
    // tonna reads the value as an integer and divides by 1000, e.g. 32500 gives 32.5 before
    // formatting.
    if (function == QLatin1String("tonna"))
        return GeneralNumberText(IntFromDigits(value) / 1000.0);
    if (function == QLatin1String("float"))
        return GeneralNumberText(FloatFromText(value));
    // getfree maps the value through MezodefName and reads that field's entry from the ticket's
    // piped def text.
    if (function == QLatin1String("getfree"))
        return PipedValue(ticket.def, MezodefName(value));
    if (function == QLatin1String("getfreemegj") || function == QLatin1String("getfreeid")) {
        // Without a database the code-list functions give an empty text rather than the value.
        if (!env.db)
            return {};
        const QString field = MezodefName(value);
        return CodeListValue(*env.db,
                             function == QLatin1String("getfreeid") ? QStringLiteral("kodid")
                                                                    : QStringLiteral("megj"),
                             field, PipedValue(ticket.def, field));
    }
    // okoilstat gives S only for exactly D and empty for everything else.
    if (function == QLatin1String("okoilstat"))
        return value == QLatin1String("D") ? QStringLiteral("S") : QString();
    // Unknown functions pass the value through unchanged.
    return value;
}

QStringList TicketKeyValueNames()
{
    // This order is the output order of TicketToKeyValues; TicketFromKeyValues reads back only
    // some of these names.
    return QStringLiteral("frsz,mnem,cikk,partnerid,fuvarid,db,szemet,viz,megj,def,cikknev,"
                          "mnemnev,mnemtipus,partnernev,fuvarnev,pre,levok,szaritalg")
        .split(QLatin1Char(','));
}

QString TicketToKeyValues(const TicketEnv& env, const Tmerlegjegy& ticket, const QString& separator)
{
    QStringList items;
    for (const QString& name : TicketKeyValueNames()) {
        QString value = TicketValue(env, ticket, name);
        // Each separator inside a value becomes a space so that splitting later yields the same
        // items; a space or empty separator is left alone, e.g. separator ";" and megj "a;b" write
        // megj=a b.
        if (!separator.isEmpty() && separator != QLatin1String(" "))
            value.replace(separator, QStringLiteral(" "));
        items << name + QLatin1Char('=') + value;
    }
    return items.join(separator);
}

void TicketFromKeyValues(const TicketEnv& env, Tmerlegjegy& t, const QString& text,
                         const QString& separator)
{
    if (text.isEmpty())
        return;
    // An empty separator treats the whole text as one item.
    const QStringList items = separator.isEmpty() ? QStringList{text} : text.split(separator);
    for (const QString& item : items) {
        // Items without "=" are skipped; only the first "=" splits, so a value may contain more.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Names are trimmed and lower-cased, but values are kept exactly, spaces included.
        const QString name = item.left(eq).trimmed().toLower();
        const QString value = item.mid(eq + 1);
        if (name == QLatin1String("frsz")) {
            // Texts are cut to the column widths in TicketWidth.
            t.frsz = value.left(TicketWidth::frsz);
        } else if (name == QLatin1String("mnem")) {
            t.mnem = IntFromDigits(value);
            // Without env.db only the id changes; the existing name and type stay as they were.
            if (env.db) {
                QString tipus;
                t.mnemnev = lookupName(*env.db,
                                       QStringLiteral("select rovidnev,tipus from tmnem where mnemid=:mnemid"),
                                       QStringLiteral("mnemid"), t.mnem, &tipus)
                                .left(TicketWidth::name);
                t.mnemtipus = tipus.left(TicketWidth::mnemtipus);
            }
        } else if (name == QLatin1String("cikk")) {
            t.cikk = IntFromDigits(value);
            if (env.db)
                t.cikknev = lookupName(*env.db,
                                       QStringLiteral("select cikknev from tcikk where cikkid=:cikkid"),
                                       QStringLiteral("cikkid"), t.cikk)
                                .left(TicketWidth::name);
        } else if (name == QLatin1String("partnerid") || name == QLatin1String("fuvarid")) {
            // Partner and carrier share one lookup; the item's name decides whether the id goes to
            // partner or fuvar.
            const int id = IntFromDigits(value);
            QString partnerName;
            if (env.db)
                partnerName = lookupName(*env.db,
                                         QStringLiteral("select partnernev from tpartner where partnerid=:partnerid"),
                                         QStringLiteral("partnerid"), id)
                                  .left(TicketWidth::name);
            if (name == QLatin1String("partnerid")) {
                t.partner = id;
                if (env.db)
                    t.partnernev = partnerName;
            } else {
                t.fuvar = id;
                if (env.db)
                    t.fuvarnev = partnerName;
            }
        } else if (name == QLatin1String("db")) {
            t.db = IntFromDigits(value);
        } else if (name == QLatin1String("szemet")) {
            t.szemet = FloatFromText(value);
        } else if (name == QLatin1String("viz")) {
            t.viz = FloatFromText(value);
        } else if (name == QLatin1String("megj")) {
            t.megj = value.left(TicketWidth::megj);
        } else if (name == QLatin1String("def")) {
            // def is stored whole, with no width limit.
            t.def = value;
        }
    }
}

QString SampleNumber(const TicketEnv& env, int merlegid, const QString& movementType)
{
    const SampleNumberOptions& sample = env.options.sampleNumber;
    // Any failed check gives an empty text without formatting; the letter check follows only for a
    // non-empty type.
    if (!sample.column || merlegid <= 0 || movementType.isEmpty())
        return {};
    if (!sample.letters.contains(movementType))
        return {};
    return FormatText(sample.format, {merlegid});
}

} // namespace zorb
