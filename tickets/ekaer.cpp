/*
 * Turns a row of the EKAER choice list into an EkaerChoice and copies it onto a ticket. Once the
 * ticket has a MERLEGID, LinkEkaer binds the TEKAER record to it. The other functions find the
 * ticket field and the program that go with the number.
 */
#include "tickets/ekaer.h"

#include "common/dirs.h"
#include "core/sqlkit.h"


namespace zorb {

EkaerChoice EkaerChoiceFromRow(const std::function<QVariant(const QString& column)>& value)
{
    // Text columns are trimmed; toInt gives 0 for a NULL or non-numeric key.
    const auto text = [&](const char* column) { return value(QString::fromLatin1(column)).toString().trimmed(); };
    const auto key = [&](const char* column) { return value(QString::fromLatin1(column)).toInt(); };
    EkaerChoice c;
    c.ekaerid = key("EKAERID");
    c.ekaer = text("EKAER");
    c.frsz = text("FRSZ");
    c.pot = text("POT");
    c.cikk = key("CIKK");
    c.cikknev = text("CIKKNEV");
    c.fuvarozo = key("FUVAROZO");
    c.fuvarozonev = text("FUVAROZONEV");
    c.vevo = key("VEVO");
    c.vevonev = text("VEVONEV");
    return c;
}

QString EkaerPlate(const QString& frsz, const QString& pot)
{
    // Tractor "ABC1 " with trailer " XYZ2" gives "ABC1 XYZ2"; a blank trailer adds no space.
    QString plate = frsz.trimmed();
    if (!pot.trimmed().isEmpty())
        plate += QLatin1Char(' ') + pot.trimmed();
    return plate.left(TicketWidth::frsz);
}

void ApplyEkaerChoice(Tmerlegjegy& ticket, const EkaerChoice& choice)
{
    // The number itself (ekaer) is not copied here.
    ticket.ekaerid = choice.ekaerid;
    ticket.frsz = EkaerPlate(choice.frsz, choice.pot);
    ticket.cikk = choice.cikk;
    ticket.cikknev = choice.cikknev;
    ticket.fuvar = choice.fuvarozo;
    ticket.fuvarnev = choice.fuvarozonev;
    ticket.partner = choice.vevo;
    ticket.partnernev = choice.vevonev;
}

int EkaerFieldIndex(const QList<Tmezodef>& fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        // Only a free-text field counts, matched by exact name; the first match wins.
        if (fields.at(i).kind == MezodefKind::FreeText && fields.at(i).name == QLatin1String("ekaer"))
            return i;
    }
    return -1;
}

bool LinkEkaer(SqlConnection& db, int ekaerid, int merlegid)
{
    // Non-positive ids return false without any statement. The WHERE also accepts the ticket's own
    // MERLEGID, so linking the same ticket again still returns true.
    if (ekaerid <= 0 || merlegid <= 0)
        return false;
    // Two stations may have offered the same free record: the first ticket keeps it.
    return Execute(db,
                   {QStringLiteral("update tekaer set merleg=? where ekaerid=? "
                                   "and (merleg is null or merleg=0 or merleg=?)"),
                    {merlegid, ekaerid, merlegid}},
                   {.ownStatement = true, .commit = true}) > 0;
}

QString EkaerProgramPath(const QString& option, const QString& dataDir)
{
    const QString name = option.trimmed();
    if (name.isEmpty())
        return {};
    // Any slash keeps the name as given, relative or not; "ekaer.exe" alone is joined to dataDir.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return name;
    return JoinPath(dataDir, name);
}

} // namespace zorb
