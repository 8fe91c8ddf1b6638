// The master record dialogs against a real database: what they show, what they write, and
// that a refused write keeps the dialog open.

#include "recorddb_fixture.h"

#include "records/codedialog.h"
#include "records/cumulationdialog.h"
#include "records/movementkinddialog.h"
#include "records/partnerdialog.h"
#include "records/vehicledialog.h"
#include "records/tblview.h"
#include "widgets/custommessage.h"
#include "widgets/focusedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zorb;
using rectest::OnModal;

namespace {

// Takes a picture only when ZORB_RECORDS_SHOTS names a directory; otherwise nothing is saved.
void SaveShot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("ZORB_RECORDS_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

class DialogsTest : public rectest::RecordDbTest
{
protected:
    void SetUp() override
    {
        RecordDbTest::SetUp();
        // Partner countries use the two-letter codes HU and RO. The vehicle country list TGKORSZAG
        // holds only H here, which the vehicle tests rely on for Magyarország.
        Country(QStringLiteral("TORSZAG"), QStringLiteral("HU"), QStringLiteral("Magyarország"));
        Country(QStringLiteral("TORSZAG"), QStringLiteral("RO"), QStringLiteral("Románia"));
        Country(QStringLiteral("TGKORSZAG"), QStringLiteral("H"), QStringLiteral("Magyarország"));
    }
};

TEST_F(DialogsTest, NewPartnerCountryFollowsTheLanguageAndAnApostropheIsStoredUnchanged)
{
    // The language code is matched regardless of case, since RO and ro give the same result. EN
    // has no country of its own and is expected to give HU.
    struct Case { const char* lang; const char* country; const char* countryName; } cases[] = {
        {"RO", "RO", "Románia"}, {"ro", "RO", "Románia"}, {"HU", "HU", "Magyarország"}, {"EN", "HU", "Magyarország"},
    };
    for (const Case& c : cases) {
        md->setLanguageCode(QString::fromLatin1(c.lang));
        // Key 0 opens the dialog for a new partner, which starts with Aktív ticked.
        TFPartner dlg(*md, 0);
        EXPECT_EQ(dlg.eOrszag->text(), QString::fromLatin1(c.country)) << c.lang;
        EXPECT_EQ(dlg.lOrszagx->text(), QString::fromUtf8(c.countryName)) << c.lang;
        EXPECT_TRUE(dlg.chkaktiv->isChecked());
    }
    md->setLanguageCode(QStringLiteral("HU"));
    qint64 key = 0;
    QString required;
    OnModal<TFPartner>([&](TFPartner* d) {
        // An empty name (spaces are none): the operator is told, the dialog stays open.
        QTest::keyClicks(d->enev, QStringLiteral("  "));
        // Registered before OK is clicked, this handler catches the message about the missing
        // name. The dialog is then expected to stay open with the focus on the name field.
        OnModal<TCustomMessage>([&](TCustomMessage* m) {
            required = m->shownText();
            SaveShot(m, "fpartner-required");
            m->button(1)->click();
        });
        d->btnok->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->enev);
        d->enev->clear();
        // The apostrophe and the ampersand are expected back unchanged in PARTNERNEV.
        QTest::keyClicks(d->enev, QStringLiteral("O'Neil & Fiai"));
        // The tax number is typed in lowercase and expected to be stored as HU123.
        QTest::keyClicks(d->eadoszam, QStringLiteral("hu123"));
        QTest::keyClicks(d->eVaros, QStringLiteral("Szeged"));
        SaveShot(d, "fpartner");
        d->btnok->click();
    });
    // PartnerEdit runs the modal handler above, returns true when a row was saved and writes the
    // new key into key.
    ASSERT_TRUE(PartnerEdit(0, nullptr, key));
    ASSERT_GT(key, 0);
    EXPECT_EQ(required, QStringLiteral("A partner nevét meg kell adni."));
    EXPECT_EQ(Row(QStringLiteral("SELECT PARTNERNEV, ADOSZAM, CIM_ORSZAG, CIM_VAROS, AKTIV FROM TPARTNER WHERE PARTNERID = ?"), {key}),
              (QVariantList{QStringLiteral("O'Neil & Fiai"), QStringLiteral("HU123"), QStringLiteral("HU"),
                            QStringLiteral("Szeged"), qint64(1)}));

    // Opening it again shows it, with name and key in the caption; Vissza saves nothing.
    qint64 out = -5;
    // Reopening an existing partner titles the window with its name and key in brackets.
    OnModal<TFPartner>([&](TFPartner* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("O'Neil & Fiai (%1)").arg(key));
        EXPECT_EQ(d->lOrszagx->text(), QStringLiteral("Magyarország"));
        d->enev->setText(QStringLiteral("Más"));
        d->btnvissza->click();
    });
    // After Vissza, PartnerEdit returns false and still sets out to the key it was given,
    // replacing −5. The name change is not written.
    EXPECT_FALSE(PartnerEdit(key, nullptr, out));
    EXPECT_EQ(out, key);
    EXPECT_EQ(Value(QStringLiteral("SELECT PARTNERNEV FROM TPARTNER WHERE PARTNERID = ?"), {key}).toString(),
              QStringLiteral("O'Neil & Fiai"));
}

TEST_F(DialogsTest, UnknownCountryCodeIsStoredEmpty)
{
    TFPartner dlg(*md, 0);
    dlg.enev->setText(QStringLiteral("Külföldi"));
    dlg.eOrszag->setText(QStringLiteral("XY"));
    // With the unknown code XY, CountryLeft clears the country name label, and saving is expected
    // to store an empty CIM_ORSZAG.
    dlg.CountryLeft();
    EXPECT_TRUE(dlg.lOrszagx->text().isEmpty());
    dlg.Confirm();
    ASSERT_TRUE(dlg.saved());
    EXPECT_EQ(Value(QStringLiteral("SELECT CIM_ORSZAG FROM TPARTNER WHERE PARTNERID = ?"), {dlg.key()}).toString(), QString());
}

TEST_F(DialogsTest, ARefusedWriteIsShownLoggedAndKeepsTheDialogWithItsValues)
{
    // This check constraint makes the database refuse a partner named Tilos, so the dialog's write
    // fails after its own checks have passed.
    conn.db().executeImmediate(QStringLiteral("ALTER TABLE TPARTNER ADD CONSTRAINT CHK_NONAME CHECK (PARTNERNEV <> 'Tilos')"));
    QString message;
    qint64 key = 0;
    OnModal<TFPartner>([&](TFPartner* d) {
        QTest::keyClicks(d->enev, QStringLiteral("Tilos"));
        QTest::keyClicks(d->eTel, QStringLiteral("+36 1 234"));
        // After the refusal, the dialog is expected to be still open with both typed values. The
        // handler renames the partner and saves again, which succeeds, so the phone number typed
        // before the error is stored.
        OnModal<TCustomMessage>([&, d](TCustomMessage* m) {
            message = m->shownText();
            SaveShot(m, "dberror");
            m->button(1)->click();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->enev->text(), QStringLiteral("Tilos"));
            EXPECT_EQ(d->eTel->text(), QStringLiteral("+36 1 234"));
            d->enev->setText(QStringLiteral("Szabad"));
            d->btnok->click();
        }, d);
        d->btnok->click();
    });
    ASSERT_TRUE(PartnerEdit(0, nullptr, key));
    EXPECT_TRUE(message.contains(QStringLiteral("CHK_NONAME"))) << message.toStdString();
    EXPECT_EQ(Row(QStringLiteral("SELECT PARTNERNEV, TEL FROM TPARTNER WHERE PARTNERID = ?"), {key}),
              (QVariantList{QStringLiteral("Szabad"), QStringLiteral("+36 1 234")}));
    QFile log(ErrorLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("CHK_NONAME"));
}

TEST_F(DialogsTest, MovementKindKeepsKaloAndWritesEveryDefinableField)
{
    // Three definable fields, in this order. The DEF below has entries only for nedv and silo.
    md->setFields({Tmezodef{QStringLiteral("nedv"), QStringLiteral("Nedvesség"), MezodefKind::FreeText, 5, {}, {}},
                   Tmezodef{QStringLiteral("minta"), QStringLiteral("Mintaszám"), MezodefKind::FreeText, 10, {}, {}},
                   Tmezodef{QStringLiteral("silo"), QStringLiteral("Siló"), MezodefKind::CodeList, 20, {}, {}}});
    const qint64 id = Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, KONTENER, KALO, AKTIV, DEF) "
                                          "VALUES ('BE', 'Bevét', 'K', 0, 1, 1, 'nedv=1|silo=0|') RETURNING MNEMID"));
    {
        Tfmnem dlg(*md, id);
        SaveShot(&dlg, "fmnem");
        // TIPUS K shows as type index 1. KALO 1 ticks Levonás, enables the choice and selects item
        // 1, captioned Káló.
        EXPECT_EQ(dlg.tipusIndex(), 1);
        EXPECT_TRUE(dlg.chklevonas->isChecked());
        EXPECT_TRUE(dlg.rglevonas->isEnabled());
        EXPECT_EQ(dlg.levonasIndex(), 1);
        EXPECT_EQ(dlg.rglevonasItems[1]->text(), QStringLiteral("Káló"));
        ASSERT_EQ(dlg.defBoxes.size(), 3);
        // Each definable field gets a box named chkmnem plus the field name, captioned with the
        // field's title. The tick comes from the field's =1 entry in DEF.
        EXPECT_EQ(dlg.defBoxes[0]->objectName(), QStringLiteral("chkmnemnedv"));
        EXPECT_EQ(dlg.defBoxes[1]->text(), QStringLiteral("Mintaszám"));
        EXPECT_TRUE(dlg.defBoxes[0]->isChecked());
        EXPECT_FALSE(dlg.defBoxes[1]->isChecked()); // no entry
        EXPECT_FALSE(dlg.defBoxes[2]->isChecked());
        // Confirming without any change rewrites DEF with all three fields in definition order, so
        // minta, which had no entry, is stored as minta=0.
        dlg.Confirm();
        ASSERT_TRUE(dlg.saved());
    }
    EXPECT_EQ(Row(QStringLiteral("SELECT TIPUS, KONTENER, KALO, DEF FROM TMNEM WHERE MNEMID = ?"), {id}),
              (QVariantList{QStringLiteral("K"), qint64(0), qint64(1), QStringLiteral("nedv=1|minta=0|silo=0|")}));

    // A new kind: incoming, no deduction; unticking "Levonás" clears the choice.
    Tfmnem dlg(*md, 0);
    EXPECT_EQ(dlg.tipusIndex(), 0);
    EXPECT_FALSE(dlg.rglevonas->isEnabled());
    EXPECT_TRUE(dlg.chkmnemaktiv->isChecked());
    // The click lands 8 pixels in, on the box itself. The first click ticks Levonás and the
    // second, after choosing item 0, unticks it again.
    QTest::mouseClick(dlg.chklevonas, Qt::LeftButton, {}, QPoint(8, dlg.chklevonas->height() / 2));
    EXPECT_TRUE(dlg.rglevonas->isEnabled());
    dlg.rglevonasItems[0]->setChecked(true);
    QTest::mouseClick(dlg.chklevonas, Qt::LeftButton, {}, QPoint(8, dlg.chklevonas->height() / 2));
    // Unticking clears the choice to −1, so the new kind is saved with KALO 0 and TIPUS B, the
    // type for index 0.
    EXPECT_EQ(dlg.levonasIndex(), -1);
    dlg.Confirm();
    EXPECT_EQ(Row(QStringLiteral("SELECT TIPUS, KONTENER, KALO, AKTIV FROM TMNEM WHERE MNEMID = ?"), {dlg.key()}),
              (QVariantList{QStringLiteral("B"), qint64(0), qint64(0), qint64(1)}));
}

TEST_F(DialogsTest, VehicleCarrierRemovedTareMeasuredOrNot)
{
    const qint64 partner = Partner(QStringLiteral("Gazda Kft."));
    const qint64 carrier = Partner(QStringLiteral("Fuvar Bt."));
    int measured = 0;
    md->setMeasure([&](const QString& prompt, bool photos) {
        EXPECT_EQ(prompt, QStringLiteral("Tára mérése."));
        EXPECT_TRUE(photos);
        return measured;
    });
    // Tare 0 (no measurement): neither DTARA nor DTARAIDO is written.
    {
        TFGk dlg(*md, 0);
        dlg.enev->setText(QStringLiteral("ABC-123"));
        dlg.btnMer->click();
        EXPECT_EQ(dlg.etara->text(), QStringLiteral("0"));
        dlg.Confirm();
        ASSERT_TRUE(dlg.saved());
        // A new vehicle with no carrier or partner chosen is stored with 0 for both and with
        // JELLEG I. A tare of 0 leaves both tare columns NULL.
        EXPECT_EQ(Row(QStringLiteral("SELECT DTARA, DTARAIDO, JELLEG, FUVAR, PARTNER FROM TGK WHERE GKID = ?"), {dlg.key()}),
                  (QVariantList{QVariant(), QVariant(), QStringLiteral("I"), qint64(0), qint64(0)}));
    }
    // JELLEG is stored as lowercase s. The dialog is expected to show it as type index 1 and to
    // write it back as S.
    const qint64 gk = Exec(QStringLiteral("INSERT INTO TGK (FRSZ, ORSZAG, FUVAR, PARTNER, JELLEG, AKTIV) "
                                          "VALUES ('XYZ-987', 'H', ?, ?, 's', 1) RETURNING GKID"), {carrier, partner});
    measured = 14520;
    TFGk dlg(*md, gk);
    EXPECT_EQ(dlg.efuvar->text(), QStringLiteral("Fuvar Bt."));
    EXPECT_EQ(dlg.epartner->text(), QStringLiteral("Gazda Kft."));
    EXPECT_EQ(dlg.lOrszagx->text(), QStringLiteral("Magyarország"));
    EXPECT_EQ(dlg.tipusIndex(), 1);
    // Removing the carrier is expected to store FUVAR as 0 while the partner is kept.
    dlg.efuvardel->click();
    EXPECT_TRUE(dlg.efuvar->text().isEmpty());
    // One second of slack keeps the time check from failing if the stored tare time has no
    // fractions of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    dlg.btnMer->click();
    EXPECT_EQ(dlg.etara->text(), QStringLiteral("14520"));
    SaveShot(&dlg, "fgk");
    dlg.Confirm();
    const QVariantList row = Row(QStringLiteral("SELECT FUVAR, PARTNER, DTARA, DTARAIDO, JELLEG FROM TGK WHERE GKID = ?"), {gk});
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0], QVariant(qint64(0)));
    EXPECT_EQ(row[1], QVariant(partner));
    EXPECT_EQ(row[2], QVariant(qint64(14520)));
    EXPECT_GE(row[3].toDateTime(), before);
    EXPECT_EQ(row[4], QVariant(QStringLiteral("S")));
}

// A new vehicle starts like a new partner: a kind chosen (foreign, what a vehicle without
// one is stored as) and the country of the program's language; a kind the program does not
// know shows as foreign; OK without a plate says so.
TEST_F(DialogsTest, NewVehicleHasAKindAndTheCountryOfANewPartner)
{
    // Adding HU and RO to the vehicle country list lets a new vehicle find its country under the
    // language's code.
    Country(QStringLiteral("TGKORSZAG"), QStringLiteral("HU"), QStringLiteral("Magyarország"));
    Country(QStringLiteral("TGKORSZAG"), QStringLiteral("RO"), QStringLiteral("Románia"));
    for (const auto& [lang, country, name] : {std::tuple{"HU", "HU", "Magyarország"}, std::tuple{"EN", "HU", "Magyarország"},
                                              std::tuple{"RO", "RO", "Románia"}}) {
        md->setLanguageCode(QString::fromLatin1(lang));
        TFGk dlg(*md, 0);
        EXPECT_EQ(dlg.tipusIndex(), 0) << lang;
        EXPECT_TRUE(dlg.rgtipusItems[0]->isChecked()) << lang;
        EXPECT_EQ(dlg.eOrszag->text(), QString::fromLatin1(country)) << lang;
        EXPECT_EQ(dlg.lOrszagx->text(), QString::fromUtf8(name)) << lang;
    }
    md->setLanguageCode(QStringLiteral("HU"));
    // JELLEG N is not a kind the dialog knows, and it is expected to show as index 0.
    const qint64 odd = Exec(QStringLiteral("INSERT INTO TGK (FRSZ, ORSZAG, JELLEG, AKTIV) VALUES ('ODD-1', 'HU', 'N', 1) "
                                           "RETURNING GKID"));
    TFGk old(*md, odd);
    EXPECT_EQ(old.tipusIndex(), 0);

    TFGk dlg(*md, 0);
    QString required;
    OnModal<TCustomMessage>([&](TCustomMessage* m) {
        required = m->shownText();
        m->button(1)->click();
    });
    // Confirm without a plate shows the message and saves nothing. The same dialog saves once a
    // plate is set.
    dlg.Confirm();
    EXPECT_FALSE(dlg.saved());
    EXPECT_EQ(required, QStringLiteral("A rendszámot meg kell adni."));
    dlg.enev->setText(QStringLiteral("NEW-001"));
    dlg.Confirm();
    ASSERT_TRUE(dlg.saved());
    EXPECT_EQ(Row(QStringLiteral("SELECT ORSZAG, JELLEG FROM TGK WHERE GKID = ?"), {dlg.key()}),
              (QVariantList{QStringLiteral("HU"), QStringLiteral("I")}));
}

TEST_F(DialogsTest, VehicleWhoseStoredTareIsRemovedKeepsNoTareTime)
{
    const qint64 gk = Exec(QStringLiteral("INSERT INTO TGK (FRSZ, DTARA, DTARAIDO, AKTIV) "
                                          "VALUES ('TARA-1', 15200, '2026-01-02 03:04:05', 1) RETURNING GKID"));
    TFGk dlg(*md, gk);
    EXPECT_EQ(dlg.etara->text(), QStringLiteral("15200"));
    EXPECT_EQ(dlg.ltaraido->text(), QStringLiteral("2026-01-02 03:04:05"));
    // Removing a stored tare sets the field to 0. Saving then writes DTARA 0 rather than NULL,
    // unlike an unmeasured new vehicle, and clears DTARAIDO.
    dlg.etaradel->click();
    EXPECT_EQ(dlg.etara->text(), QStringLiteral("0"));
    dlg.Confirm();
    ASSERT_TRUE(dlg.saved());
    EXPECT_EQ(Row(QStringLiteral("SELECT DTARA, DTARAIDO FROM TGK WHERE GKID = ?"), {gk}),
              (QVariantList{qint64(0), QVariant()}));
}

TEST_F(DialogsTest, VehiclePicksItsPartnerFromTheBrowser)
{
    Partner(QStringLiteral("Alfa"));
    const qint64 beta = Partner(QStringLiteral("Béta"));
    TFGk dlg(*md, 0);
    // The carrier button opens a browser titled Fuvarozók over the partners. Typing "b" leaves
    // Béta, and OK picks it, filling both the name and the carrier key.
    OnModal<Tftblview>([](Tftblview* v) {
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Fuvarozók"));
        QTest::keyClicks(v->ceflt, QStringLiteral("b"));
        v->btnok->click();
    });
    dlg.efuvarbtn->click();
    EXPECT_EQ(dlg.efuvar->text(), QStringLiteral("Béta"));
    EXPECT_EQ(dlg.carrierKey(), beta);
}

TEST_F(DialogsTest, CodeGoesToTheListTheCodeBrowserShows)
{
    // The ptabla parameter of qrykod decides which TABLA the new code is stored under, here silo.
    md->qrykod().setParam(QStringLiteral("ptabla"), QStringLiteral("silo"));
    TFKod dlg(*md, 0);
    SaveShot(&dlg, "fkod");
    QString required;
    OnModal<TCustomMessage>([&](TCustomMessage* m) {
        required = m->shownText();
        m->button(1)->click();
    });
    dlg.Confirm();
    EXPECT_FALSE(dlg.saved()); // empty name: said so
    EXPECT_EQ(required, QStringLiteral("A megnevezést meg kell adni."));
    dlg.enev->setText(QStringLiteral("3-as siló"));
    dlg.Confirm();
    ASSERT_TRUE(dlg.saved());
    EXPECT_EQ(Row(QStringLiteral("SELECT TABLA, NEV, AKTIV FROM TKOD WHERE KODID = ?"), {dlg.key()}),
              (QVariantList{QStringLiteral("silo"), QStringLiteral("3-as siló"), qint64(1)}));
}

TEST_F(DialogsTest, CumulationStartIsStoredOnOkEvenUnchanged)
{
    // start is passed by reference. OK is clicked without changing it, and the value is still
    // expected to be saved.
    QDate start(2026, 7, 1);
    OnModal<TfTeremtesEdit>([](TfTeremtesEdit* d) {
        SaveShot(d, "fteremtes");
        d->btnok->click();
    });
    // GongyolitesEdit returns true on OK and leaves start as it was. The stored state value is the
    // date as year-month-day text.
    ASSERT_TRUE(GongyolitesEdit(nullptr, start));
    EXPECT_EQ(start, QDate(2026, 7, 1));
    EXPECT_EQ(ReadStateValue(conn, QStringLiteral("gongyoliteskezdete")), QStringLiteral("2026-07-01"));
}

TEST_F(DialogsTest, WindowsAreTranslated)
{
    struct Case { const char* lang; const char* caption; const char* label; } cases[] = {
        {"hu", "Partner", "Adószám:"}, {"en", "Partner", "Tax number:"}, {"ro", "Partener", "Cod fiscal:"},
    };
    for (const Case& c : cases) {
        // The language is switched before each dialog is built, so captions and labels come from
        // that language.
        SetLanguage(language, QString::fromLatin1(c.lang), nullptr, &conn);
        TFPartner dlg(*md, 0);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("ladoszam"))->text(), QString::fromUtf8(c.label));
        // No control shows a bare key.
        for (QWidget* w : {static_cast<QWidget*>(new TFGk(*md, 0)), static_cast<QWidget*>(new Tfmnem(*md, 0)),
                           static_cast<QWidget*>(new TFKod(*md, 0)), static_cast<QWidget*>(new TfTeremtesEdit(conn, {}))}) {
            for (QLabel* l : w->findChildren<QLabel*>())
                EXPECT_FALSE(l->text().startsWith(w->objectName() + QLatin1Char('.'))) << l->text().toStdString();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                EXPECT_FALSE(b->text().startsWith(w->objectName() + QLatin1Char('.'))) << b->text().toStdString();
            EXPECT_FALSE(w->windowTitle().contains(QLatin1String(".caption")));
            // These dialogs were created with new and have no parent, so each one is deleted here.
            delete w;
        }
    }
}

// The site options decide what the movement kind and partner dialogs offer: the drying
// switch, the delivery-note template and the EKAER mark of a missing tax number.
TEST_F(DialogsTest, SiteOptionsShowDryingDeliveryNoteTemplateAndEkaerMark)
{
    struct Case
    {
        const char* termenyszaritas;
        const char* szallev;
        const char* ekaer;
        bool drying, template_, taxMark;
    } cases[] = {
        {"1", "", "0", true, false, false},
        {"0", "rvszallev", "1", false, true, true},
        {"3", "  ", "", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.termenyszaritas);
        params.setOption(QStringLiteral("prg.termenyszaritas"), QString::fromUtf8(c.termenyszaritas));
        params.setOption(QStringLiteral("prt.szallev"), QString::fromUtf8(c.szallev));
        params.setOption(QStringLiteral("prg.ekaer"), QString::fromUtf8(c.ekaer));
        // The options take effect through Recreate, so both dialogs below are built after it.
        Recreate();
        Tfmnem kind(*md, 0);
        if (c.template_)
            SaveShot(&kind, "fmnem-szallev");
        EXPECT_EQ(!kind.chkszarit->isHidden(), c.drying);
        EXPECT_EQ(!kind.emnSzallminta->isHidden(), c.template_);
        EXPECT_EQ(!kind.lmnSzallminta->isHidden(), c.template_);
        TFPartner partner(*md, 0); // a new partner has no tax number
        EXPECT_EQ(!partner.lAdoszamError->text().isEmpty(), c.taxMark);
    }
}

} // namespace
