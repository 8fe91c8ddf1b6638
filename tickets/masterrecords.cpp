/*
 * Maps four master tables to plain structs and back. Each Read runs one keyed SELECT on its own
 * statement and fills the struct from the row. Each Save builds a FieldList and passes it to
 * WriteRecord, which picks INSERT ... RETURNING for key 0 and UPDATE otherwise. InsertMasterRow
 * and UpdateMasterRow are the shared writers; they check the key column name before it enters SQL
 * text. Partner and vehicle saves first look up their country code and clear an unknown one in the
 * caller's record.
 */
#include "tickets/masterrecords.h"

#include "core/sqlkit.h"

#include <stdexcept>

namespace zorb {

namespace {

// The row of keyColumn = key from a query with one "?", on a statement of its own.
std::optional<SqlRow> ReadRow(SqlConnection& db, const QString& sql, qint64 key)
{
    // The key is bound as the single parameter; no matching row gives nullopt, which every Read
    // passes on.
    return FirstRow(db, {sql, {key}}, {.ownStatement = true});
}

QString Text(const SqlRow& row, const char* column)
{
    return row.value(QLatin1String(column)).toString();
}

bool IsOne(const SqlRow& row, const char* column)
{
    // Only exactly 1 is true: 2, -1 or NULL (0 via toLongLong) read as false.
    return row.value(QLatin1String(column)).toLongLong() == 1;
}

QVariant Flag(bool on)
{
    // Written as the integers 1 and 0, the values IsOne reads back.
    return on ? 1 : 0;
}

// Writes the record and returns its key: an UPDATE for a key, an INSERT ... RETURNING for 0.
qint64 WriteRecord(SqlConnection& db, const QString& table, const QString& keyColumn, qint64 key,
                   const FieldList& fields, bool commit = true)
{
    // The key that RETURNING hands back is converted to qint64 for the caller.
    if (key == 0)
        return InsertMasterRow(db, table, keyColumn, fields, commit).toLongLong();
    UpdateMasterRow(db, table, keyColumn, key, fields, commit);
    return key;
}

// An unknown country code is cleared.
void CheckCountry(SqlConnection& db, CountryList list, QString& code)
{
    // CountryName is empty for a blank code too, so "  " is cleared as well as an unknown "XX".
    if (CountryName(db, list, code).isEmpty())
        code.clear();
}

} // namespace

// --- the country lists -----------------------------------------------------------------------

QString CountryName(SqlConnection& db, CountryList list, const QString& code)
{
    // A blank code returns before any query runs.
    if (code.trimmed().isEmpty())
        return {};
    // Only the table is chosen by list; both texts are fixed and the code is bound.
    const QString sql = list == CountryList::Address ? QStringLiteral("SELECT NEV FROM TORSZAG WHERE KOD = ?")
                                                     : QStringLiteral("SELECT NEV FROM TGKORSZAG WHERE KOD = ?");
    return SingleValue(db, {sql, {code}}, {.ownStatement = true}).toString();
}

// --- partner ---------------------------------------------------------------------------------

std::optional<PartnerRecord> ReadPartner(SqlConnection& db, qint64 key)
{
    // The LEFT JOIN keeps a partner with an empty or unknown country; ORSZAGNEV then reads empty.
    const std::optional<SqlRow> r =
        ReadRow(db,
                QStringLiteral("SELECT p.*, o.NEV AS ORSZAGNEV FROM TPARTNER p "
                               "LEFT JOIN TORSZAG o ON o.KOD = p.CIM_ORSZAG WHERE p.PARTNERID = ?"),
                key);
    if (!r)
        return std::nullopt;
    PartnerRecord p;
    p.name = Text(*r, "PARTNERNEV");
    p.taxNumber = Text(*r, "ADOSZAM");
    p.country = Text(*r, "CIM_ORSZAG");
    p.postcode = Text(*r, "CIM_IRSZAM");
    p.town = Text(*r, "CIM_VAROS");
    p.street = Text(*r, "CIM_UTCA");
    p.phone = Text(*r, "TEL");
    p.email = Text(*r, "EMAIL");
    p.remark = Text(*r, "MEGJ");
    p.active = IsOne(*r, "AKTIV");
    p.countryName = Text(*r, "ORSZAGNEV");
    return p;
}

qint64 SavePartner(SqlConnection& db, qint64 key, PartnerRecord& record)
{
    // Cleared before the fields are built, so the stored value and the caller's record agree.
    CheckCountry(db, CountryList::Address, record.country);
    FieldList f;
    f.add(QStringLiteral("PARTNERNEV"), record.name);
    f.add(QStringLiteral("ADOSZAM"), record.taxNumber);
    f.add(QStringLiteral("CIM_ORSZAG"), record.country);
    f.add(QStringLiteral("CIM_IRSZAM"), record.postcode);
    f.add(QStringLiteral("CIM_VAROS"), record.town);
    f.add(QStringLiteral("CIM_UTCA"), record.street);
    f.add(QStringLiteral("TEL"), record.phone);
    f.add(QStringLiteral("EMAIL"), record.email);
    f.add(QStringLiteral("MEGJ"), record.remark);
    f.add(QStringLiteral("AKTIV"), Flag(record.active));
    return WriteRecord(db, QStringLiteral("TPARTNER"), QStringLiteral("PARTNERID"), key, f);
}

// --- movement kind ---------------------------------------------------------------------------

std::optional<MovementKindRecord> ReadMovementKind(SqlConnection& db, qint64 key)
{
    const std::optional<SqlRow> r = ReadRow(db, QStringLiteral("SELECT * FROM TMNEM WHERE MNEMID = ?"), key);
    if (!r)
        return std::nullopt;
    using Deduction = MovementKindRecord::Deduction;
    MovementKindRecord m;
    m.shortName = Text(*r, "ROVIDNEV");
    m.longName = Text(*r, "HOSSZUNEV");
    m.deliveryPattern = Text(*r, "SZALLMINTA");
    const QString type = Text(*r, "TIPUS");
    // The comparison is exact, so a lower-case "b" reads as X; at(0) runs only on "B" or "K".
    m.type = type == QLatin1String("B") || type == QLatin1String("K") ? type.at(0) : QLatin1Char('X');
    m.drying = IsOne(*r, "SZARIT");
    m.quantity = IsOne(*r, "DB");
    // KONTENER is tested first, so a row with both flags set reads as Container.
    m.deduction = IsOne(*r, "KONTENER") ? Deduction::Container
                  : IsOne(*r, "KALO")   ? Deduction::Shrinkage
                                        : Deduction::None;
    m.def = Text(*r, "DEF");
    m.active = IsOne(*r, "AKTIV");
    return m;
}

qint64 SaveMovementKind(SqlConnection& db, qint64 key, const MovementKindRecord& record)
{
    using Deduction = MovementKindRecord::Deduction;
    const bool known = record.type == QLatin1Char('B') || record.type == QLatin1Char('K');
    FieldList f;
    f.add(QStringLiteral("ROVIDNEV"), record.shortName);
    f.add(QStringLiteral("HOSSZUNEV"), record.longName);
    f.add(QStringLiteral("SZALLMINTA"), record.deliveryPattern);
    f.add(QStringLiteral("TIPUS"), QString(known ? record.type : QLatin1Char('X')));
    // The deduction becomes two exclusive flags; None writes 0 to both.
    f.add(QStringLiteral("KONTENER"), Flag(record.deduction == Deduction::Container));
    f.add(QStringLiteral("KALO"), Flag(record.deduction == Deduction::Shrinkage));
    f.add(QStringLiteral("SZARIT"), Flag(record.drying));
    f.add(QStringLiteral("DB"), Flag(record.quantity));
    f.add(QStringLiteral("DEF"), record.def);
    f.add(QStringLiteral("AKTIV"), Flag(record.active));
    return WriteRecord(db, QStringLiteral("TMNEM"), QStringLiteral("MNEMID"), key, f, false);
}

// --- vehicle ---------------------------------------------------------------------------------

std::optional<VehicleRecord> ReadVehicle(SqlConnection& db, qint64 key)
{
    // TPARTNER is joined twice under different aliases so the owner's and the carrier's names
    // arrive in separate columns.
    const std::optional<SqlRow> r =
        ReadRow(db,
                QStringLiteral("SELECT g.*, p.PARTNERNEV, f.PARTNERNEV AS FUVARNEV, o.NEV AS ORSZAGNEV FROM TGK g "
                               "LEFT JOIN TPARTNER p ON p.PARTNERID = g.PARTNER "
                               "LEFT JOIN TPARTNER f ON f.PARTNERID = g.FUVAR "
                               "LEFT JOIN TGKORSZAG o ON o.KOD = g.ORSZAG WHERE g.GKID = ?"),
                key);
    if (!r)
        return std::nullopt;
    VehicleRecord v;
    v.plate = Text(*r, "FRSZ");
    v.country = Text(*r, "ORSZAG");
    v.countryName = Text(*r, "ORSZAGNEV");
    v.partner = r->value(QStringLiteral("PARTNER")).toLongLong();
    v.carrier = r->value(QStringLiteral("FUVAR")).toLongLong();
    v.partnerName = Text(*r, "PARTNERNEV");
    v.carrierName = Text(*r, "FUVARNEV");
    // Only the first letter counts: "sajat" reads as S. Any other letter leaves kind as a null
    // QChar, which SaveVehicle stores as I.
    const QString kind = Text(*r, "JELLEG").left(1).toUpper();
    if (kind == QLatin1String("I") || kind == QLatin1String("S"))
        v.kind = kind.at(0);
    v.tare = int(r->value(QStringLiteral("DTARA")).toLongLong());
    const QDateTime t = r->value(QStringLiteral("DTARAIDO")).toDateTime();
    // A null date is invalid, and a time not after the cutoff compared here also leaves tareTime
    // invalid.
    if (t.isValid() && t > QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
        v.tareTime = t;
    v.remark = Text(*r, "MEGJ");
    v.active = IsOne(*r, "AKTIV");
    return v;
}

qint64 SaveVehicle(SqlConnection& db, qint64 key, VehicleRecord& record)
{
    CheckCountry(db, CountryList::Vehicle, record.country);
    FieldList f;
    f.add(QStringLiteral("FRSZ"), record.plate);
    f.add(QStringLiteral("ORSZAG"), record.country);
    f.add(QStringLiteral("FUVAR"), record.carrier);
    f.add(QStringLiteral("PARTNER"), record.partner);
    // A tare above 0 takes precedence over tareRemoved. With tare 0 and tareRemoved false, neither
    // column is in the statement, so an UPDATE leaves the stored tare as it was.
    if (record.tare > 0) {
        f.add(QStringLiteral("DTARA"), record.tare);
        f.addNullable(QStringLiteral("DTARAIDO"),
                      record.tareTime.isValid() ? QVariant(record.tareTime) : QVariant());
    } else if (record.tareRemoved) {
        f.add(QStringLiteral("DTARA"), 0);
        f.addNullable(QStringLiteral("DTARAIDO"), QVariant());
    }
    // Anything but S, including a null kind, is stored as I.
    f.add(QStringLiteral("JELLEG"), record.kind == QLatin1Char('S') ? QStringLiteral("S") : QStringLiteral("I"));
    f.add(QStringLiteral("MEGJ"), record.remark);
    f.add(QStringLiteral("AKTIV"), Flag(record.active));
    return WriteRecord(db, QStringLiteral("TGK"), QStringLiteral("GKID"), key, f);
}

// --- code of a code list ---------------------------------------------------------------------

std::optional<CodeRecord> ReadCode(SqlConnection& db, qint64 key)
{
    const std::optional<SqlRow> r = ReadRow(db, QStringLiteral("SELECT * FROM TKod WHERE KodID = ?"), key);
    if (!r)
        return std::nullopt;
    CodeRecord c;
    c.list = Text(*r, "TABLA");
    c.name = Text(*r, "NEV");
    c.remark = Text(*r, "MEGJ");
    c.active = IsOne(*r, "AKTIV");
    return c;
}

qint64 SaveCode(SqlConnection& db, qint64 key, const CodeRecord& record)
{
    FieldList f;
    f.add(QStringLiteral("TABLA"), record.list);
    f.add(QStringLiteral("NEV"), record.name);
    f.add(QStringLiteral("MEGJ"), record.remark);
    f.add(QStringLiteral("AKTIV"), Flag(record.active));
    return WriteRecord(db, QStringLiteral("TKod"), QStringLiteral("KodID"), key, f);
}

// --- any master row --------------------------------------------------------------------------

namespace {

void RequireKeyColumn(const QString& keyColumn)
{
    // keyColumn is spliced into the SQL text (RETURNING, WHERE) rather than bound, so a name that
    // fails IsSqlIdentifier throws std::invalid_argument before any statement is built.
    if (!IsSqlIdentifier(keyColumn))
        throw std::invalid_argument("Not a valid key column name: " + keyColumn.toStdString());
}

} // namespace

QVariant InsertMasterRow(SqlConnection& db, const QString& table, const QString& keyColumn,
                         const FieldList& fields, bool commit)
{
    RequireKeyColumn(keyColumn);
    // The new key is read back from the result by the column name keyColumn.
    return ExecuteReturning(db, BuildStatement(SqlKind::Insert, table, fields, QStringLiteral("RETURNING ") + keyColumn),
                            keyColumn, {.commit = commit});
}

void UpdateMasterRow(SqlConnection& db, const QString& table, const QString& keyColumn,
                     const QVariant& key, const FieldList& fields, bool commit)
{
    RequireKeyColumn(keyColumn);
    // The row count from Execute is discarded, so a key that matches no row updates nothing and
    // raises no error.
    Execute(db,
            BuildStatement(SqlKind::Update, table, fields, QStringLiteral("WHERE ") + keyColumn + QStringLiteral(" = ?"),
                           {key}),
            {.commit = commit});
}

} // namespace zorb
