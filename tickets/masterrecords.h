#pragma once

// Reading and writing the master records of the weighing database without any window:
// partner (TPARTNER), movement kind (TMNEM), vehicle (TGK) and code (TKOD) as plain structs,
// the names of the country lists, and the one writer of a master row that the generic record
// editor uses for the tables without a dialog (articles, country lists).
//
// Why here: tickets is the layer of the ticket and master data logic; it links the SQL kit
// (core) and no widgets, so these records are tested headless against a database built from
// the real schema, while the master dialogs (records/, a window layer above) only show a
// record, let the operator change it and hand it back. Keys are the records' integer keys,
// 0 = a new record.
//
//   std::optional<PartnerRecord> p = ReadPartner(db, 12);   // nothing when the key is gone
//   p->town = QStringLiteral("Szeged");
//   SavePartner(db, 12, *p);                                // UPDATE ... WHERE PARTNERID = 12
//   const qint64 key = SavePartner(db, 0, *p);              // INSERT ... RETURNING PARTNERID
//
// Reading runs on a statement of its own and commits with retaining; writing runs on the
// shared statement (sqlkit.h). Every value is bound; a database error (a refused value, a
// duplicate key) propagates as fb::FbError and nothing is written.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace zorb {

class FieldList;
class SqlConnection;

// --- the country lists -----------------------------------------------------------------------

// TORSZAG: the countries of addresses; TGKORSZAG: the registration countries of vehicles.
enum class CountryList { Address, Vehicle };

// NEV of the country whose KOD is code; empty when there is none (or code is empty).
QString CountryName(SqlConnection& db, CountryList list, const QString& code);

// --- partner ---------------------------------------------------------------------------------

struct PartnerRecord
{
    QString name;        // PARTNERNEV, must not be empty
    QString taxNumber;   // ADOSZAM
    QString country;     // CIM_ORSZAG, a KOD of TORSZAG (or empty)
    QString postcode;    // CIM_IRSZAM
    QString town;        // CIM_VAROS
    QString street;      // CIM_UTCA
    QString phone;       // TEL
    QString email;       // EMAIL
    QString remark;      // MEGJ
    bool active = true;  // AKTIV
    QString countryName; // read only: NEV of the country
};

std::optional<PartnerRecord> ReadPartner(SqlConnection& db, qint64 key);
// A country that is not in TORSZAG is cleared in record and stored empty. Commits. Returns
// the record's key (the new one after an insert).
qint64 SavePartner(SqlConnection& db, qint64 key, PartnerRecord& record);

// --- movement kind ---------------------------------------------------------------------------

struct MovementKindRecord
{
    enum class Deduction { None, Container, Shrinkage }; // KONTENER = 1, KALO = 1

    QString shortName;         // ROVIDNEV
    QString longName;          // HOSSZUNEV
    QString deliveryPattern;   // SZALLMINTA, the delivery-note number template
    QChar type = QLatin1Char('B'); // TIPUS: B incoming, K outgoing, X foreign
    bool drying = false;       // SZARIT
    bool quantity = false;     // DB
    Deduction deduction = Deduction::None;
    QString def;               // DEF: "name=1|" or "name=0|" per definable ticket field
    bool active = true;        // AKTIV
};

// TIPUS other than B and K reads as X.
std::optional<MovementKindRecord> ReadMovementKind(SqlConnection& db, qint64 key);
// A type other than B and K is stored as X. Commits with retaining (the kind's dialog always
// did). Returns the key.
qint64 SaveMovementKind(SqlConnection& db, qint64 key, const MovementKindRecord& record);

// --- vehicle ---------------------------------------------------------------------------------

struct VehicleRecord
{
    QString plate;             // FRSZ, must not be empty
    QString country;           // ORSZAG, a KOD of TGKORSZAG (or empty)
    qint64 partner = 0;        // PARTNER, 0 = none
    qint64 carrier = 0;        // FUVAR (a partner), 0 = none
    int tare = 0;              // DTARA, kg; 0 = none
    QDateTime tareTime;        // DTARAIDO; invalid = none
    bool tareRemoved = false;  // the stored tare is to go (DTARA 0, DTARAIDO NULL)
    QChar kind;                // JELLEG: I foreign, S own; null = not chosen (stored as I)
    QString remark;            // MEGJ
    bool active = true;        // AKTIV
    // Read only: the names that go with the keys.
    QString countryName;
    QString partnerName;
    QString carrierName;
};

// kind: the first letter of JELLEG in upper case when it is I or S, otherwise none. A tare
// time not later than 1899-12-30 reads as none.
std::optional<VehicleRecord> ReadVehicle(SqlConnection& db, qint64 key);
// A country that is not in TGKORSZAG is cleared in record and stored empty. DTARA and
// DTARAIDO are written only when the tare is above 0 (or tareRemoved), so an update keeps a
// stored tare; a kind other than S is stored as I. Commits. Returns the key.
qint64 SaveVehicle(SqlConnection& db, qint64 key, VehicleRecord& record);

// --- code of a code list ---------------------------------------------------------------------

struct CodeRecord
{
    QString list;        // TABLA: the definable ticket field the list serves (lower case)
    QString name;        // NEV, must not be empty
    QString remark;      // MEGJ
    bool active = true;  // AKTIV
};

std::optional<CodeRecord> ReadCode(SqlConnection& db, qint64 key);
// Commits. Returns the key.
qint64 SaveCode(SqlConnection& db, qint64 key, const CodeRecord& record);

// --- any master row --------------------------------------------------------------------------

// INSERT INTO table (fields) ... RETURNING keyColumn; returns the returned key (a text key,
// typed into fields, comes back as it was stored). Commits, or commits with retaining.
QVariant InsertMasterRow(SqlConnection& db, const QString& table, const QString& keyColumn,
                         const FieldList& fields, bool commit = true);
// UPDATE table SET fields WHERE keyColumn = key. Commits, or commits with retaining.
void UpdateMasterRow(SqlConnection& db, const QString& table, const QString& keyColumn,
                     const QVariant& key, const FieldList& fields, bool commit = true);

} // namespace zorb
