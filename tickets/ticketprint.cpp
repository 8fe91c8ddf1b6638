/*
 * Builds the name-to-text parameter map that the weighing ticket and delivery note report designs
 * print, and wraps it with a project file and title for a report run. MakeTicketPrintout loads the
 * ticket, LoadTicketPrintLookup reads its article, movement kind, partner and carrier rows, and
 * TicketPrintParams turns ticket, lookup, translations (env.tr) and printout options (env.option)
 * into strings. Options such as prt.ugyfelcim, prt.vizszemet and prt.tisztasuly choose what
 * appears; every key is assigned on each call, and a value that should not print becomes an empty
 * string. The lookup must be read before the parameters are built, because the partner columns and
 * definable fields come from it.
 */
#include "tickets/ticketprint.h"

#include "common/textformat.h"
#include "core/sqlkit.h"
#include "tickets/deffields.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketvalue.h"

#include <stdexcept>

namespace zorb {

namespace {

// The definable fields in the five slots of the design; the rest go into the remark block.
constexpr int kDefinableSlots = 5;

// Formats a weight with no decimals through FormatText's %.0n, which gives the grouped form the
// header shows as "32 000 kg".
QString Kg(qint64 kg)
{
    return FormatText(QStringLiteral("%.0n kg"), {double(kg)});
}

QString Percent(double value)
{
    // Always two decimals and a percent sign, e.g. 12.5 gives "12.50%".
    return QString::number(value, 'f', 2) + QLatin1Char('%');
}

// "yyyy-mm-dd  hh:mm" (two spaces), or the manual-entry text for a weight typed by hand.
QString WeighTime(const TicketEnv& env, const QDateTime& time, bool manual)
{
    // A hand-typed weight prints the translated keziadatrogzites text instead of the time, even
    // when the time is valid.
    if (manual)
        return env.tr(QStringLiteral("keziadatrogzites"));
    // An unset time prints as an empty string.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd  HH:mm")) : QString();
}

// The partner column chosen by prt.ugyfelcim: 1 town, 2 and 4 the full address, 3 the tax
// number; anything else none.
QString PartnerColumn(const QString& setting, const PrintPartnerColumns& p)
{
    if (setting == QLatin1String("1"))
        return p.city;
    // Settings 2 and 4 give the same column here; they differ only in NameWithColumn, which puts
    // it beside the name for 2 but not for 4.
    if (setting == QLatin1String("2") || setting == QLatin1String("4"))
        return p.address();
    if (setting == QLatin1String("3"))
        return p.taxNumber;
    return {};
}

// The name, and beside it the chosen column (settings 1-3 only, when it has a value).
QString NameWithColumn(const QString& setting, const QString& name, const PrintPartnerColumns& p)
{
    // Setting 4 is left out, so with it the address appears only in the separate partnercim and
    // fuvarcim parameters.
    const bool beside = setting == QLatin1String("1") || setting == QLatin1String("2") || setting == QLatin1String("3");
    const QString column = PartnerColumn(setting, p);
    // E.g. setting "1", name "A" and town "B" give "A, B"; an empty column leaves the name alone.
    return beside && !column.isEmpty() ? name + QStringLiteral(", ") + column : name;
}

// An id of zero or below means no partner and returns empty columns without a query; a missing row
// also leaves all three empty.
PrintPartnerColumns ReadPartner(SqlConnection& db, int id)
{
    PrintPartnerColumns p;
    if (id <= 0)
        return p;
    if (const std::optional<SqlRow> r = FirstRow(
            db, {QStringLiteral("SELECT CIM_VAROS, CIM_UTCA, ADOSZAM FROM TPARTNER WHERE PARTNERID = ?"), {id}})) {
        // Trimming keeps surrounding spaces in the stored text out of the printout.
        p.city = r->value(0).toString().trimmed();
        p.street = r->value(1).toString().trimmed();
        p.taxNumber = r->value(2).toString().trimmed();
    }
    return p;
}

} // namespace

QString PrintPartnerColumns::address() const
{
    // The comma appears only when both parts are present, so a missing town or street gives just
    // the other one.
    return city + (!city.isEmpty() && !street.isEmpty() ? QStringLiteral(", ") : QString()) + street;
}

// Each lookup runs only for a positive id and leaves its fields empty when the id is unset or no
// row matches; kindDef is not trimmed, unlike the other texts.
TicketPrintLookup LoadTicketPrintLookup(SqlConnection& db, const Tmerlegjegy& ticket)
{
    TicketPrintLookup l;
    if (ticket.cikk > 0)
        if (const std::optional<SqlRow> r =
                FirstRow(db, {QStringLiteral("SELECT MEGJ, MEGYS FROM TCIKK WHERE CIKKID = ?"), {ticket.cikk}})) {
            l.articleRemark = r->value(0).toString().trimmed();
            l.articleUnit = r->value(1).toString().trimmed();
        }
    if (ticket.mnem > 0)
        if (const std::optional<SqlRow> r =
                FirstRow(db, {QStringLiteral("SELECT HOSSZUNEV, DEF FROM TMNEM WHERE MNEMID = ?"), {ticket.mnem}})) {
            l.kindLongName = r->value(0).toString().trimmed();
            l.kindDef = r->value(1).toString();
        }
    // Partner and carrier share the same TPARTNER query.
    l.partner = ReadPartner(db, ticket.partner);
    l.carrier = ReadPartner(db, ticket.fuvar);
    return l;
}

QMap<QString, QString> TicketPrintParams(const TicketEnv& env, const Tmerlegjegy& t, const TicketPrintLookup& lookup,
                                         const QString& signer)
{
    QMap<QString, QString> p;
    // colon turns a translation key into its text with a trailing colon, for the field captions.
    const auto colon = [&env](const char* key) { return env.tr(QString::fromLatin1(key)) + QLatin1Char(':'); };

    p[QStringLiteral("id")] = t.mjegyid;
    // The flag is translated through a flag_ key built from its lower-cased value.
    p[QStringLiteral("flag")] = env.tr(QStringLiteral("flag_") + t.flag.toLower());
    p[QStringLiteral("frsz")] = t.frsz;
    p[QStringLiteral("cikknev")] = t.cikknev;
    p[QStringLiteral("cikkid")] = QString::number(t.cikk);
    // The article remark prints only when prt.cikkmegjegyzes is "1"; the default "0" hides it.
    p[QStringLiteral("cikkmegj")] =
        env.option(QStringLiteral("prt.cikkmegjegyzes"), QStringLiteral("0")) == QLatin1String("1") ? lookup.articleRemark
                                                                                                    : QString();
    p[QStringLiteral("mnemnev")] = t.mnemnev;
    p[QStringLiteral("mnemnevhosszu")] = lookup.kindLongName;
    p[QStringLiteral("mnemtipus")] = t.mnemtipus;
    p[QStringLiteral("partnerid")] = QString::number(t.partner);
    p[QStringLiteral("fuvarid")] = QString::number(t.fuvar);

    // prt.ugyfelcim defaults to "1", the town beside the name, and one setting governs both
    // partner and carrier.
    const QString address = env.option(QStringLiteral("prt.ugyfelcim"), QStringLiteral("1"));
    p[QStringLiteral("partnernev")] = NameWithColumn(address, t.partnernev, lookup.partner);
    p[QStringLiteral("fuvarnev")] = NameWithColumn(address, t.fuvarnev, lookup.carrier);
    p[QStringLiteral("partnercim")] = PartnerColumn(address, lookup.partner);
    p[QStringLiteral("fuvarcim")] = PartnerColumn(address, lookup.carrier);

    p[QStringLiteral("levok")] = QString::number(t.levok);
    p[QStringLiteral("szaritalg")] = QString::number(t.szaritalg);
    p[QStringLiteral("szemet")] = Percent(t.szemet);
    p[QStringLiteral("viz")] = Percent(t.viz);
    // Each labelled part exists only for a nonzero percentage, so a zero value drops out of
    // vizszemet.
    const QString impurity =
        t.szemet != 0 ? env.tr(QStringLiteral("prt.szemet")) + QStringLiteral(": ") + Percent(t.szemet) : QString();
    const QString moisture =
        t.viz != 0 ? env.tr(QStringLiteral("prt.viz")) + QStringLiteral(": ") + Percent(t.viz) : QString();
    const QString both = env.option(QStringLiteral("prt.vizszemet"), QStringLiteral("0"));
    QString vizszemet;
    // Setting 1 joins both, e.g. szemet 2 and viz 14.5 give "<szemet caption>: 2.00%, <viz
    // caption>: 14.50%"; 2 gives only szemet, 3 only viz, and anything else, including the default
    // 0, leaves vizszemet empty.
    if (both == QLatin1String("1"))
        vizszemet = impurity.isEmpty() ? moisture
                                       : impurity + (moisture.isEmpty() ? QString() : QStringLiteral(", ") + moisture);
    else if (both == QLatin1String("2"))
        vizszemet = impurity;
    else if (both == QLatin1String("3"))
        vizszemet = moisture;
    p[QStringLiteral("vizszemet")] = vizszemet;

    // When SampleNumber gives nothing, the label is dropped too.
    const QString sample = SampleNumber(env, t.merlegid, t.mnemtipus);
    p[QStringLiteral("mintaszam")] =
        sample.isEmpty() ? QString() : env.tr(QStringLiteral("mintaszam")) + QStringLiteral(": ") + sample;
    // The count prints with the article's unit; trimming removes the trailing space when the unit
    // is empty, and a zero count prints nothing.
    p[QStringLiteral("db")] =
        t.db != 0 ? (QString::number(t.db) + QLatin1Char(' ') + lookup.articleUnit).trimmed() : QString();

    p[QStringLiteral("btto")] = Kg(t.btto);
    p[QStringLiteral("tara")] = Kg(t.tara);
    p[QStringLiteral("netto")] = Kg(t.netto);
    p[QStringLiteral("rosta")] = Kg(t.rosta);
    p[QStringLiteral("vizelvonas")] = Kg(t.vizelvonas);
    // The deduction line appears only from 1 kg upward; zero or negative values print nothing.
    p[QStringLiteral("levonas")] =
        t.levonas >= 1 ? env.tr(QStringLiteral("_levonas")) + QStringLiteral(": ") + Kg(t.levonas) : QString();
    // The clean weight and the loss show only when prt.tisztasuly is "1" and tiszta differs from
    // netto.
    const bool clean = env.option(QStringLiteral("prt.tisztasuly"), QStringLiteral("0")) == QLatin1String("1")
                       && t.netto != t.tiszta;
    p[QStringLiteral("xlevonas")] =
        clean ? env.tr(QStringLiteral("veszteseg")) + QLatin1Char(' ') + Kg(qint64(t.netto) - t.tiszta) : QString();
    p[QStringLiteral("tiszta")] = clean ? Kg(t.tiszta) : QString();

    // crido keeps seconds, while the weighing times from WeighTime stop at minutes.
    p[QStringLiteral("crido")] = t.crido.isValid() ? t.crido.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    p[QStringLiteral("bttoido")] = WeighTime(env, t.bttoido, t.kezibtto);
    p[QStringLiteral("taraido")] = WeighTime(env, t.taraido, t.kezitara);
    // The print time is never treated as a manual entry.
    p[QStringLiteral("printido")] = WeighTime(env, t.printido, false);
    p[QStringLiteral("szallido")] = t.szallido.isValid() ? t.szallido.toString(QStringLiteral("yyyy.MM.dd")) : QString();
    p[QStringLiteral("szallidc")] = t.szallidc;
    p[QStringLiteral("megj")] = t.megj;

    p[QStringLiteral("c_merlegjegy")] = env.tr(QStringLiteral("fmjegy.caption"));
    p[QStringLiteral("c_partnernev")] = colon("tmerleg.partnernev");
    p[QStringLiteral("c_mnemnev")] = colon("tmerleg.mnemnev");
    p[QStringLiteral("c_fuvarnev")] = colon("tmerleg.fuvarnev");
    p[QStringLiteral("c_frsz")] = colon("tmerleg.frsz");
    p[QStringLiteral("c_brutto")] = env.tr(QStringLiteral("lmj.c_brutto"));
    p[QStringLiteral("c_tara")] = env.tr(QStringLiteral("lmj.c_tara"));
    p[QStringLiteral("c_netto")] = env.tr(QStringLiteral("lmj.c_netto"));
    // Reads the tiszta value set above, so this line must stay after it; the caption is empty
    // whenever the clean weight is hidden.
    p[QStringLiteral("c_tiszta")] =
        p.value(QStringLiteral("tiszta")).isEmpty() ? QString() : env.tr(QStringLiteral("tmerleg.tiszta")).toLower() + QLatin1Char(':');
    p[QStringLiteral("c_cikknev")] = env.tr(QStringLiteral("fmjegy.lmjcikk"));
    p[QStringLiteral("c_kiallito")] = env.tr(QStringLiteral("lmj.c_kiallito"));
    p[QStringLiteral("c_gkvez")] = env.tr(QStringLiteral("lmj.c_gkvez"));
    p[QStringLiteral("c_merve")] = env.tr(QStringLiteral("lmj.c_merve"));
    // The translated caption is a FormatText template filled with the print date, or with an empty
    // text when printido is unset.
    p[QStringLiteral("c_printido")] =
        FormatText(env.tr(QStringLiteral("lmj.c_printido")),
                   {t.printido.isValid() ? t.printido.toString(QStringLiteral("yyyy-MM-dd")) : QString()});
    // The delivery note's own captions.
    p[QStringLiteral("c_szallito")] = env.tr(QStringLiteral("prt.c_szallito"), QStringLiteral("SZÁLLÍTÓLEVÉL"));
    p[QStringLiteral("c_szallidc")] = env.tr(QStringLiteral("prt.c_szallidc"), QStringLiteral("Sorszám:"));
    p[QStringLiteral("c_szallido")] = env.tr(QStringLiteral("prt.c_szallido"), QStringLiteral("Kelt:"));
    p[QStringLiteral("c_mjegy")] = env.tr(QStringLiteral("prt.c_mjegy"), QStringLiteral("Mérlegjegy:"));
    p[QStringLiteral("c_mennyiseg")] = env.tr(QStringLiteral("prt.c_mennyiseg"), QStringLiteral("Mennyiség"));
    p[QStringLiteral("c_atvevo")] = env.tr(QStringLiteral("prt.c_atvevo"), QStringLiteral("Átvevő"));
    const QString fixedSigner = env.option(QStringLiteral("mjegy.alairo"));
    // A fixed signer in option mjegy.alairo overrides the signer passed in.
    p[QStringLiteral("alairo")] = fixedSigner.isEmpty() ? signer : fixedSigner;

    // The definable fields of the movement kind (switch "1"), in definition order: five
    // slots, the rest before the remark in the remark block.
    QString block;
    // slot counts every enabled field, including those past the fifth, so after the loop it equals
    // the number of enabled fields.
    int slot = 0;
    for (const Tmezodef& d : env.fields) {
        // A field counts only when the movement kind's DEF has "1" under its name; others take no
        // slot.
        if (PipedValue(lookup.kindDef, d.name) != QLatin1String("1"))
            continue;
        const QString value = PipedValue(t.def, d.name);
        if (slot < kDefinableSlots) {
            // Slots are numbered with two digits, so the third enabled field fills c_def02 and
            // def02.
            const QString n = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
            p[QStringLiteral("c_def") + n] = d.caption + QLatin1Char(':');
            p[QStringLiteral("def") + n] = value;
        } else {
            // Each overflow field is prefixed with ", ", and the leading one is removed below;
            // e.g. with seven enabled fields the sixth and seventh go here.
            block += QStringLiteral(", ") + d.caption + QStringLiteral(": ") + value;
        }
        ++slot;
    }
    // Empties the unused slots so all five slot pairs always exist in the map; e.g. with two
    // enabled fields c_def02 to c_def04 are set empty.
    for (; slot < kDefinableSlots; ++slot) {
        const QString n = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
        p[QStringLiteral("c_def") + n] = QString();
        p[QStringLiteral("def") + n] = QString();
    }
    // The ticket remark follows the overflow fields in the same block.
    if (!t.megj.isEmpty())
        block += QStringLiteral(", ") + env.tr(QStringLiteral("tmerleg.megj")) + QStringLiteral(": ") + t.megj;
    // Removes only the first separator, whether it came from a field or from the remark.
    if (block.startsWith(QStringLiteral(", ")))
        block.remove(0, 2);
    const QString fixedRemark = env.option(QStringLiteral("prt.megjegyzes"));
    // The fixed remark goes on its own line, even when the block is otherwise empty.
    if (!fixedRemark.isEmpty())
        block += QLatin1Char('\n') + fixedRemark;
    // c_megj holds the whole remark block, not a caption.
    p[QStringLiteral("c_megj")] = block;

    p[QStringLiteral("lab")] = env.option(QStringLiteral("prt.lab"));
    p[QStringLiteral("alairas3")] = env.option(QStringLiteral("prt.merlegjegy-alairas3"));
    return p;
}

// Loads and checks the ticket, builds the parameters, then picks file and title by reportKey; any
// key other than kDeliveryNoteReport gets the ticket file and title.
TicketPrintout MakeTicketPrintout(const TicketEnv& env, int merlegid, const QString& reportKey, const QString& signer,
                                  const std::function<void(const QString&)>& trace)
{
    // log forwards a line only when a trace was given, since it defaults to empty.
    const auto log = [&trace](const QString& line) {
        if (trace)
            trace(line);
    };
    Tmerlegjegy ticket;
    TicketLoad(env, ticket, merlegid);
    // A ticket counts as missing when its creation time is invalid and its plate, gross and tare
    // are all empty or zero.
    if (!ticket.crido.isValid() && ticket.frsz.isEmpty() && ticket.btto == 0 && ticket.tara == 0)
        throw std::runtime_error(QStringLiteral("No ticket %1").arg(merlegid).toStdString());
    log(QStringLiteral("fn.Merlegjegynyomtat/mjegy.get ok"));

    TicketPrintout out;
    out.reportKey = reportKey;
    // The lookup dereferences env.db, so a database must be set here.
    out.params = TicketPrintParams(env, ticket, LoadTicketPrintLookup(*env.db, ticket), signer);
    log(QStringLiteral("fn.Merlegjegynyomtat/mjegy.setprinter ok"));
    if (reportKey == kDeliveryNoteReport) {
        out.defaultFile = kDeliveryNoteReportFile;
        out.title = env.tr(QStringLiteral("szallevnyomtat"));
    } else {
        out.defaultFile = kTicketReportFile;
        // The ticket title fills the ticket number into the translated nyomtatmjegy template.
        out.title = FormatText(env.tr(QStringLiteral("nyomtatmjegy")), {ticket.mjegyid});
    }
    return out;
}

} // namespace zorb
