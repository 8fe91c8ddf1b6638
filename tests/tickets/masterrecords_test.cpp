// The master records without windows, on a database built from the real schema: what is
// read, what an insert and an update write, NULLs for missing numbers and times, and a
// refused write reported with nothing written.

#include "tickets/masterrecords.h"

#include "ticketdb_fixture.h"

using namespace zorb;
using namespace tickettest;

namespace {

class MasterRecords : public TicketDbTest
{
protected:
    // Adds two address countries, HU and RO, and one vehicle country, H, with the same name as HU.
    // HU is not in the vehicle list, which the country tests below rely on.
    void SetUp() override
    {
        TicketDbTest::SetUp();
        if (IsSkipped())
            return;
        for (const auto& [table, code, name] :
             {std::tuple{"TORSZAG", "HU", "Magyarország"}, std::tuple{"TORSZAG", "RO", "Románia"},
              std::tuple{"TGKORSZAG", "H", "Magyarország"}})
            Exec(QStringLiteral("INSERT INTO %1 (KOD, NEV, AKTIV) VALUES (?, ?, 1)").arg(QLatin1String(table)),
                 {QString::fromUtf8(code), QString::fromUtf8(name)});
    }

    // The columns of the first row of a query.
    QVariantList Row(const QString& sql, const QVariantList& values)
    {
        // Returns the first row's columns, or an empty list when the query finds no row. The read
        // commits its transaction.
        QVariantList row;
        if (const std::optional<SqlRow> r = FirstRow(conn, {sql, values}, {.commit = true}))
            for (int i = 0; i < r->count(); ++i)
                row << r->value(i);
        return row;
    }
};

TEST_P(MasterRecords, PartnerInsertedReadAndUpdated)
{
    // The name holds an apostrophe and an ampersand, and these must come back unchanged.
    PartnerRecord p;
    p.name = QStringLiteral("O'Neil & Fiai");
    p.taxNumber = QStringLiteral("HU123");
    p.country = QStringLiteral("HU");
    p.postcode = QStringLiteral("6720");
    p.town = QStringLiteral("Szeged");
    p.street = QStringLiteral("Fő utca 1.");
    p.phone = QStringLiteral("+36 1 234");
    p.email = QStringLiteral("a@b.hu");
    p.remark = QStringLiteral("jó");
    // Key 0 makes SavePartner insert and return the new key.
    const qint64 key = SavePartner(conn, 0, p);
    ASSERT_GT(key, 0);
    EXPECT_FALSE(conn.transaction().isActive()); // committed

    const std::optional<PartnerRecord> read = ReadPartner(conn, key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->name, p.name);
    EXPECT_EQ(read->taxNumber, p.taxNumber);
    EXPECT_EQ(read->country, QStringLiteral("HU"));
    // ReadPartner fills countryName from TORSZAG using the stored code.
    EXPECT_EQ(read->countryName, QStringLiteral("Magyarország"));
    EXPECT_EQ(read->postcode, p.postcode);
    EXPECT_EQ(read->town, p.town);
    EXPECT_EQ(read->street, p.street);
    EXPECT_EQ(read->phone, p.phone);
    EXPECT_EQ(read->email, p.email);
    EXPECT_EQ(read->remark, p.remark);
    // active was never set on p, yet the partner reads back as active.
    EXPECT_TRUE(read->active);

    PartnerRecord changed = *read;
    changed.town = QStringLiteral("Arad");
    changed.country = QStringLiteral("RO");
    changed.active = false;
    // A non-zero key updates that row and returns the same key. AKTIV is stored as 0, and the row
    // count stays one.
    EXPECT_EQ(SavePartner(conn, key, changed), key);
    EXPECT_EQ(Row(QStringLiteral("SELECT PARTNERNEV, CIM_VAROS, CIM_ORSZAG, AKTIV FROM TPARTNER WHERE PARTNERID = ?"),
                  {key}),
              (QVariantList{p.name, QStringLiteral("Arad"), QStringLiteral("RO"), qint64(0)}));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TPARTNER")).toInt(), 1);
    // A key with no row gives no record.
    EXPECT_FALSE(ReadPartner(conn, key + 100).has_value());
}

TEST_P(MasterRecords, UnknownCountriesAreStoredEmpty)
{
    // CountryName looks a code up in the chosen list only. HU is an address country, so the
    // vehicle list does not know it, and an empty code gives an empty name.
    EXPECT_EQ(CountryName(conn, CountryList::Address, QStringLiteral("RO")), QStringLiteral("Románia"));
    EXPECT_EQ(CountryName(conn, CountryList::Vehicle, QStringLiteral("HU")), QString()); // not a vehicle country
    EXPECT_EQ(CountryName(conn, CountryList::Vehicle, QStringLiteral("H")), QStringLiteral("Magyarország"));
    EXPECT_EQ(CountryName(conn, CountryList::Address, QString()), QString());

    PartnerRecord p;
    p.name = QStringLiteral("Külföldi");
    p.country = QStringLiteral("XY");
    // SavePartner changes p itself: the unknown code XY is cleared, and the column is stored
    // empty.
    const qint64 partner = SavePartner(conn, 0, p);
    EXPECT_TRUE(p.country.isEmpty());
    EXPECT_EQ(Value(QStringLiteral("SELECT CIM_ORSZAG FROM TPARTNER WHERE PARTNERID = ?"), {partner}).toString(), QString());

    VehicleRecord v;
    v.plate = QStringLiteral("ABC-123");
    v.country = QStringLiteral("HU");
    const qint64 gk = SaveVehicle(conn, 0, v);
    // SaveVehicle does the same with a code the vehicle list does not know.
    EXPECT_TRUE(v.country.isEmpty());
    EXPECT_EQ(Value(QStringLiteral("SELECT ORSZAG FROM TGK WHERE GKID = ?"), {gk}).toString(), QString());
}

TEST_P(MasterRecords, MovementKindKeepsItsDeductionAndIsCommittedWithRetaining)
{
    MovementKindRecord m;
    m.shortName = QStringLiteral("BE");
    m.longName = QStringLiteral("Bevét");
    m.deliveryPattern = QStringLiteral("SZ-%d");
    m.type = QLatin1Char('K');
    m.drying = true;
    m.deduction = MovementKindRecord::Deduction::Shrinkage;
    m.def = QStringLiteral("nedv=1|silo=0|");
    // Shrinkage is stored as KALO 1 with KONTENER 0, drying as SZARIT 1, and the unset quantity as
    // DB 0.
    const qint64 key = SaveMovementKind(conn, 0, m);
    ASSERT_GT(key, 0);
    // Unlike SavePartner, the transaction is still active after the save.
    EXPECT_TRUE(conn.transaction().isActive()); // committed with retaining
    EXPECT_EQ(Row(QStringLiteral("SELECT TIPUS, KONTENER, KALO, SZARIT, DB, DEF, SZALLMINTA, AKTIV FROM TMNEM "
                                 "WHERE MNEMID = ?"),
                  {key}),
              (QVariantList{QStringLiteral("K"), qint64(0), qint64(1), qint64(1), qint64(0), m.def,
                            QStringLiteral("SZ-%d"), qint64(1)}));

    std::optional<MovementKindRecord> read = ReadMovementKind(conn, key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, QLatin1Char('K'));
    EXPECT_EQ(read->deduction, MovementKindRecord::Deduction::Shrinkage);
    EXPECT_TRUE(read->drying);
    EXPECT_FALSE(read->quantity);
    EXPECT_EQ(read->def, m.def);
    EXPECT_EQ(read->shortName, m.shortName);
    EXPECT_EQ(read->longName, m.longName);

    // A type the dialog does not know reads and is stored as X; containers win over shrinkage.
    Exec(QStringLiteral("UPDATE TMNEM SET TIPUS = 'Q', KONTENER = 1 WHERE MNEMID = ?"), {key});
    read = ReadMovementKind(conn, key);
    EXPECT_EQ(read->type, QLatin1Char('X'));
    EXPECT_EQ(read->deduction, MovementKindRecord::Deduction::Container);
    read->type = QLatin1Char('?');
    read->deduction = MovementKindRecord::Deduction::None;
    // Deduction::None clears both KONTENER and KALO.
    EXPECT_EQ(SaveMovementKind(conn, key, *read), key);
    EXPECT_EQ(Row(QStringLiteral("SELECT TIPUS, KONTENER, KALO FROM TMNEM WHERE MNEMID = ?"), {key}),
              (QVariantList{QStringLiteral("X"), qint64(0), qint64(0)}));
}

TEST_P(MasterRecords, VehicleTareIsWrittenOnlyWhenThereIsOneAndRemovedAsNull)
{
    const qint64 partner = Partner(QStringLiteral("Gazda Kft."));
    const qint64 carrier = Partner(QStringLiteral("Fuvar Bt."));
    // No tare and no kind: DTARA and DTARAIDO stay NULL, the kind is stored as I.
    VehicleRecord v;
    v.plate = QStringLiteral("ABC-123");
    v.country = QStringLiteral("H");
    v.partner = partner;
    v.carrier = carrier;
    // With no tare, DTARA and DTARAIDO stay NULL and the unset kind is written as I. The partner
    // and carrier keys are stored as given.
    const qint64 key = SaveVehicle(conn, 0, v);
    EXPECT_EQ(Row(QStringLiteral("SELECT DTARA, DTARAIDO, JELLEG, PARTNER, FUVAR, ORSZAG FROM TGK WHERE GKID = ?"), {key}),
              (QVariantList{QVariant(), QVariant(), QStringLiteral("I"), qint64(partner), qint64(carrier),
                            QStringLiteral("H")}));

    std::optional<VehicleRecord> read = ReadVehicle(conn, key);
    ASSERT_TRUE(read.has_value());
    // ReadVehicle fills in the partner, carrier and vehicle country names.
    EXPECT_EQ(read->partnerName, QStringLiteral("Gazda Kft."));
    EXPECT_EQ(read->carrierName, QStringLiteral("Fuvar Bt."));
    EXPECT_EQ(read->countryName, QStringLiteral("Magyarország"));
    EXPECT_EQ(read->kind, QLatin1Char('I'));
    // The NULL tare reads as 0, and the NULL time as an invalid QDateTime.
    EXPECT_EQ(read->tare, 0);
    EXPECT_FALSE(read->tareTime.isValid());

    // A measured tare with its time; the carrier removed is stored as 0.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    read->tare = 14520;
    read->tareTime = at;
    // A carrier removed as 0 is stored as 0, not as NULL.
    read->carrier = 0;
    read->kind = QLatin1Char('S');
    SaveVehicle(conn, key, *read);
    EXPECT_EQ(Row(QStringLiteral("SELECT DTARA, DTARAIDO, JELLEG, FUVAR FROM TGK WHERE GKID = ?"), {key}),
              (QVariantList{qint64(14520), at, QStringLiteral("S"), qint64(0)}));

    // An update without a tare keeps the stored one.
    read = ReadVehicle(conn, key);
    EXPECT_EQ(read->tare, 14520);
    EXPECT_EQ(read->tareTime, at);
    read->tare = 0;
    read->tareTime = {};
    read->remark = QStringLiteral("megjegyzés");
    // The remark is still written, while DTARA and DTARAIDO keep their stored values.
    SaveVehicle(conn, key, *read);
    EXPECT_EQ(Row(QStringLiteral("SELECT DTARA, DTARAIDO, MEGJ FROM TGK WHERE GKID = ?"), {key}),
              (QVariantList{qint64(14520), at, QStringLiteral("megjegyzés")}));

    // Removing it: DTARA 0 and no time (NULL, not an empty text).
    read->tareRemoved = true;
    // tareRemoved overrides the keep rule: DTARA becomes 0 and DTARAIDO becomes NULL.
    SaveVehicle(conn, key, *read);
    EXPECT_EQ(Row(QStringLiteral("SELECT DTARA, DTARAIDO FROM TGK WHERE GKID = ?"), {key}),
              (QVariantList{qint64(0), QVariant()}));

    // A lower-case kind reads by its upper-case letter; another letter is no kind.
    Exec(QStringLiteral("UPDATE TGK SET JELLEG = 's' WHERE GKID = ?"), {key});
    // Lower-case 's' reads as 'S', while the unknown letter 'Z' reads as a null QChar.
    EXPECT_EQ(ReadVehicle(conn, key)->kind, QLatin1Char('S'));
    Exec(QStringLiteral("UPDATE TGK SET JELLEG = 'Z' WHERE GKID = ?"), {key});
    EXPECT_TRUE(ReadVehicle(conn, key)->kind.isNull());
}

TEST_P(MasterRecords, CodeGoesIntoItsList)
{
    CodeRecord c;
    c.list = QStringLiteral("silo");
    c.name = QStringLiteral("3-as siló");
    // Key 0 inserts. The list goes to TABLA, and the new code is active.
    const qint64 key = SaveCode(conn, 0, c);
    EXPECT_EQ(Row(QStringLiteral("SELECT TABLA, NEV, MEGJ, AKTIV FROM TKOD WHERE KODID = ?"), {key}),
              (QVariantList{QStringLiteral("silo"), QStringLiteral("3-as siló"), QString(), qint64(1)}));
    std::optional<CodeRecord> read = ReadCode(conn, key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->list, QStringLiteral("silo"));
    read->remark = QStringLiteral("hátul");
    read->active = false;
    // Saving with the key writes the remark and AKTIV 0.
    SaveCode(conn, key, *read);
    EXPECT_EQ(Row(QStringLiteral("SELECT MEGJ, AKTIV FROM TKOD WHERE KODID = ?"), {key}),
              (QVariantList{QStringLiteral("hátul"), qint64(0)}));
    // key + 1 has no row, so nothing is read.
    EXPECT_FALSE(ReadCode(conn, key + 1).has_value());
}

TEST_P(MasterRecords, EmptyNumbersAreStoredAsNull)
{
    FieldList f;
    f.add(QStringLiteral("CIKKNEV"), QStringLiteral("Búza"));
    // addNullable with an empty QVariant writes NULL. The text "0.25" lands in the numeric column
    // and reads back as 0.25.
    f.addNullable(QStringLiteral("VIZ"), QVariant());
    f.addNullable(QStringLiteral("VIZFAKTOR"), QStringLiteral("0.25"));
    f.add(QStringLiteral("AKTIV"), QStringLiteral("1"));
    // InsertMasterRow returns the new key, here CIKKID, as a QVariant.
    const qint64 key = InsertMasterRow(conn, QStringLiteral("TCIKK"), QStringLiteral("CIKKID"), f).toLongLong();
    ASSERT_GT(key, 0);
    EXPECT_EQ(Row(QStringLiteral("SELECT VIZ, VIZFAKTOR, AKTIV FROM TCIKK WHERE CIKKID = ?"), {key}),
              (QVariantList{QVariant(), 0.25, qint64(1)}));

    FieldList u;
    u.addNullable(QStringLiteral("VIZ"), QStringLiteral("14.5"));
    u.addNullable(QStringLiteral("VIZFAKTOR"), QVariant());
    // An update writes NULL the same way for an empty nullable value.
    UpdateMasterRow(conn, QStringLiteral("TCIKK"), QStringLiteral("CIKKID"), key, u);
    EXPECT_EQ(Row(QStringLiteral("SELECT VIZ, VIZFAKTOR FROM TCIKK WHERE CIKKID = ?"), {key}),
              (QVariantList{14.5, QVariant()}));

    // A text key comes back as it was stored.
    FieldList country;
    country.add(QStringLiteral("KOD"), QStringLiteral("SK"));
    country.add(QStringLiteral("NEV"), QStringLiteral("Szlovákia"));
    // For a text key column, the key returned is the stored text.
    EXPECT_EQ(InsertMasterRow(conn, QStringLiteral("TORSZAG"), QStringLiteral("KOD"), country),
              QVariant(QStringLiteral("SK")));
    // A key column name holding a semicolon and a space is refused with std::invalid_argument.
    EXPECT_THROW(InsertMasterRow(conn, QStringLiteral("TORSZAG"), QStringLiteral("KOD; DROP"), country),
                 std::invalid_argument);
}

TEST_P(MasterRecords, ARefusedWriteIsReportedAndWritesNothing)
{
    // A duplicate key.
    FieldList country;
    country.add(QStringLiteral("KOD"), QStringLiteral("HU"));
    country.add(QStringLiteral("NEV"), QStringLiteral("Másik"));
    try {
        // HU already exists, so the primary key refuses the insert, and the server's error text
        // names PK_TORSZAG.
        InsertMasterRow(conn, QStringLiteral("TORSZAG"), QStringLiteral("KOD"), country);
        FAIL() << "duplicate key accepted";
    } catch (const fb::FbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PK_TORSZAG"))) << e.text().toStdString();
    }
    EXPECT_FALSE(conn.transaction().isActive()); // rolled back
    // The existing HU row keeps its name.
    EXPECT_EQ(CountryName(conn, CountryList::Address, QStringLiteral("HU")), QStringLiteral("Magyarország"));

    // A value too long for its column, on an insert and on an update.
    PartnerRecord p;
    // A 51-character name is too long for PARTNERNEV, so the insert throws and leaves no partner
    // behind.
    p.name = QString(51, QLatin1Char('x'));
    EXPECT_THROW(SavePartner(conn, 0, p), fb::FbError);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TPARTNER")).toInt(), 0);
    const qint64 key = Partner(QStringLiteral("Rövid"));
    p.town = QStringLiteral("Szeged");
    // The update throws as well, and neither the name nor the town sent with it is written.
    EXPECT_THROW(SavePartner(conn, key, p), fb::FbError);
    EXPECT_EQ(Row(QStringLiteral("SELECT PARTNERNEV, CIM_VAROS FROM TPARTNER WHERE PARTNERID = ?"), {key}),
              (QVariantList{QStringLiteral("Rövid"), QVariant()}));

    // The connection goes on working.
    p.name = QStringLiteral("Rendben");
    // After both refusals, the same connection saves and reads normally.
    EXPECT_EQ(SavePartner(conn, key, p), key);
    EXPECT_EQ(ReadPartner(conn, key)->name, QStringLiteral("Rendben"));
}

TEST_P(MasterRecords, EveryStatementGoesToTheStatementLog)
{
    // The log is set on the connection before any statement and lives in the fixture's temporary
    // folder.
    const QString log = tmp->dir() + QStringLiteral("/zorb.log");
    conn.setStatementLog(log);
    PartnerRecord p;
    p.name = QStringLiteral("Naplózott");
    p.country = QStringLiteral("HU");
    const qint64 key = SavePartner(conn, 0, p);
    ReadPartner(conn, key);
    SavePartner(conn, key, p);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("SELECT NEV FROM TORSZAG WHERE KOD = ?"));
    EXPECT_TRUE(text.contains("INSERT INTO TPARTNER (PARTNERNEV,"));
    EXPECT_TRUE(text.contains("RETURNING PARTNERID"));
    EXPECT_TRUE(text.contains("WHERE p.PARTNERID = ?"));
    EXPECT_TRUE(text.contains("UPDATE TPARTNER SET PARTNERNEV=?"));
    // Statements are logged with their parameter markers. The partner's name, a bound value, never
    // appears in the log.
    EXPECT_FALSE(text.contains("Naplózott"));
}

// These tests run against both the embedded and the server target.
INSTANTIATE_TEST_SUITE_P(Targets, MasterRecords,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         TargetParamName);

} // namespace
