// The table browser and the generic record editor, driven as the operator drives them.

#include "recorddb_fixture.h"

#include "widgets/dbgrid.h"
#include "records/recordedit.h"
#include "core/tablafilter.h"
#include "records/tblview.h"
#include "tickets/ekaer.h"
#include "widgets/custommessage.h"
#include "widgets/focusedit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace zorb;
using rectest::OnModal;

namespace {

// Collects one field's text from every row fetched so far into a sorted list, so the comparisons
// below do not depend on the dataset's row order. Rows not yet fetched are left out, which is why
// the EKAER test calls fetchAll first.
QStringList Column(const TDataset& ds, const char* field)
{
    QStringList out;
    for (int i = 0; i < ds.fetchedRows(); ++i)
        out << ds.value(i, QLatin1String(field)).toString();
    out.sort();
    return out;
}

// Takes a picture only when ZORB_RECORDS_SHOTS names a directory. With the variable unset or empty
// nothing is saved, and no assertion depends on the picture.
void SaveShot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("ZORB_RECORDS_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Every test in this fixture starts with the seven movement kinds inserted in SetUp, on top of
// whatever the base fixture prepares.
class BrowserTest : public rectest::RecordDbTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so the rows below go into the database it prepares.
        RecordDbTest::SetUp();
        // The seven kinds differ only in AKTIV. The first four take Mnem's default, which the
        // search cases expect to count as active. KAR has 0, NUL has NULL and K2 has 2. The search
        // test's expectations and its count of 7 rest on exactly this set.
        Mnem(QStringLiteral("KA1"), QStringLiteral("Kukorica átvétel"));
        Mnem(QStringLiteral("BE"), QStringLiteral("Kalászos bevétel"));
        Mnem(QStringLiteral("KI"), QStringLiteral("Kiadás raktárba"));
        Mnem(QStringLiteral("XX"), QStringLiteral("Szalmakazal"));
        Mnem(QStringLiteral("KAR"), QStringLiteral("Régi"), 0);
        Mnem(QStringLiteral("NUL"), QStringLiteral("Nincs jelölve"), QVariant());
        Mnem(QStringLiteral("K2"), QStringLiteral("Kettes"), 2);
    }

    // Opens the browser on ds; while it is shown runs drive(view), which must close it.
    std::optional<TBookmark> Browse(TDataset& ds, const QString& title, const QString& keyField,
                                    std::function<void(Tftblview*)> drive, const QString& options = {})
    {
        // The handler is registered before ShowTblView opens the modal browser, so it is in place
        // when the view appears. Because the timer is parented to v, Qt drops the timeout if the
        // view is gone first, so a browser closed in time never reports a failure.
        OnModal<Tftblview>([drive](Tftblview* v) {
            // A drive that leaves the browser open fails the test instead of hanging it.
            QTimer::singleShot(3000, v, [v] {
                ADD_FAILURE() << "browser left open";
                v->reject();
            });
            drive(v);
        });
        // An empty optional means nothing was picked. The options string is passed through, as in
        // EnblEdit=0 below, and the filter object comes from md for this dataset.
        return ShowTblView(nullptr, TblViewStyle::Modal, title, options, QStringLiteral("orszag.edit"), keyField,
                           *md->filter(ds), ds);
    }
};

TEST_F(BrowserTest, SearchAsYouTypeFindsBeginningsOrAnywhereAndActiveOnlyShowsAktivNotZero)
{
    // Each case opens a fresh browser, so text typed in one case does not carry over into the
    // next. The expected short names are compared sorted, because Column sorts them.
    struct Case { const char* typed; QStringList shortNames; } cases[] = {
        {"ka", {"BE", "KA1"}},               // short or long name begins with KA, active only
        {"%ka", {"BE", "KA1", "XX"}},        // contains KA anywhere
        {"", {"BE", "K2", "KA1", "KI", "XX"}}, // AKTIV not 0: 1 and 2, not 0 and not NULL
    };
    for (const Case& c : cases) {
        QStringList seen;
        Browse(md->tblmnem(), QStringLiteral("Mozgásnemek"), QStringLiteral("MNEMID"), [&](Tftblview* v) {
            QTest::keyClicks(v->ceflt, QString::fromUtf8(c.typed));
            // Read while the browser is still open, so the typed filter is still applied to the
            // dataset.
            seen = Column(md->tblmnem(), "ROVIDNEV");
            // Only the filtered "ka" view is photographed, once per run.
            if (QString::fromUtf8(c.typed) == QLatin1String("ka"))
                SaveShot(v, "tblview");
            // Vissza closes the browser without a pick, which ends this call of Browse.
            v->btnvissza->click();
        });
        EXPECT_EQ(seen, c.shortNames) << c.typed;
    }

    // "all rows" then lists every kind; the search box is emptied.
    QStringList all;
    // Typing "k" first lets the test show that "all rows" clears the search text, not only the
    // active-only limit.
    Browse(md->tblmnem(), QStringLiteral("x"), QStringLiteral("MNEMID"), [&](Tftblview* v) {
        QTest::keyClicks(v->ceflt, QStringLiteral("k"));
        v->btnaktiv->click();
        EXPECT_TRUE(v->ceflt->text().isEmpty());
        all = Column(md->tblmnem(), "ROVIDNEV");
        v->btnvissza->click();
    });
    // Seven is every kind from SetUp, including KAR with AKTIV 0 and NUL with AKTIV NULL, which
    // the active-only cases never show.
    EXPECT_EQ(all.size(), 7);
}

TEST_F(BrowserTest, OkAndDoubleClickPickTheRowVisszaPicksNothingAndTheTitleLosesItsAmpersand)
{
    Partner(QStringLiteral("Alfa Kft."));
    Partner(QStringLiteral("Béta Bt."));
    QString title;
    // The title is given with an ampersand and read back from the window. Typing "b" leaves the
    // partner whose name begins with B, and Return in the search box is expected to pick that row
    // and close the browser.
    auto picked = Browse(md->tblpartner(), QStringLiteral("&Partnerek"), QStringLiteral("PARTNERID"), [&](Tftblview* v) {
        title = v->windowTitle();
        QTest::keyClicks(v->ceflt, QStringLiteral("b"));
        QTest::keyClick(v->ceflt, Qt::Key_Return);
    });
    EXPECT_EQ(title, QStringLiteral("Partnerek"));
    ASSERT_TRUE(picked.has_value());
    // After the pick, the dataset's cursor is expected to stand on the chosen partner, so its
    // current value is the picked name.
    EXPECT_EQ(md->tblpartner().value(QStringLiteral("PARTNERNEV")).toString(), QStringLiteral("Béta Bt."));

    picked = Browse(md->tblpartner(), QStringLiteral("P"), QStringLiteral("PARTNERID"), [&](Tftblview* v) {
        // Index (1, 0) is the second partner in the grid. Clicking it and then double-clicking at
        // the centre of its cell is expected to pick it, so the bookmark's row is 1.
        const QModelIndex second = md->tblpartner().index(1, 0);
        QTest::mouseClick(v->grdview->viewport(), Qt::LeftButton, {}, v->grdview->visualRect(second).center());
        QTest::mouseDClick(v->grdview->viewport(), Qt::LeftButton, {}, v->grdview->visualRect(second).center());
    });
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->row, 1);

    picked = Browse(md->tblpartner(), QStringLiteral("P"), QStringLiteral("PARTNERID"),
                    [&](Tftblview* v) { QTest::keyClick(v, Qt::Key_Escape); });
    EXPECT_FALSE(picked.has_value());
}

TEST_F(BrowserTest, ModositOnAnEmptyListDoesNothingAndEditingCanBeSwitchedOff)
{
    bool editorOpened = false;
    // If Módosít opened an editor on the empty list, this handler would record it. It also rejects
    // the editor, so the test still finishes.
    OnModal<TInfoBox>([&](TInfoBox* b) { editorOpened = true; b->reject(); });
    Browse(md->tblcikk(), QStringLiteral("Cikkek"), QStringLiteral("CIKKID"), [&](Tftblview* v) {
        EXPECT_TRUE(md->tblcikk().isEmpty());
        v->btnedit->click();
        // The short wait gives an editor that would open after the click time to appear before the
        // browser is closed.
        QTest::qWait(50);
        v->reject();
    });
    EXPECT_FALSE(editorOpened);
    // Events still pending from the first browser are handled before the second one opens.
    QApplication::processEvents();

    // With EnblEdit=0 both the Új and Módosít buttons are expected to be hidden.
    Browse(md->qryEkaer(), QStringLiteral("EKÁER"), QStringLiteral("EKAERID"), [&](Tftblview* v) {
        EXPECT_TRUE(v->btnuj->isHidden());
        EXPECT_TRUE(v->btnedit->isHidden());
        v->reject();
    }, QStringLiteral("EnblEdit=0"));
}

TEST_F(BrowserTest, TheEkaerListOffersOnlyFreeNumbersInStateBOrVAndGivesThePickedRecord)
{
    // The two partners and the article give every EKAER record names to join. The picked record's
    // names are checked against them at the end.
    const qint64 buyer = Partner(QStringLiteral("Malom Zrt."));
    const qint64 carrier = Partner(QStringLiteral("Gyors Fuvar"));
    const qint64 article = Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, AKTIV) VALUES ('Búza', 1) RETURNING CIKKID"));
    // Inserts one EKAER record and returns its key. The plates and the article, carrier and buyer
    // are the same each time; only the number, the state and MERLEG change.
    const auto record = [&](const char* number, const char* stat, const QVariant& merleg) {
        return Exec(QStringLiteral("INSERT INTO TEKAER (EKAER, STAT, MERLEG, FRSZ, POT, CIKK, FUVAROZO, VEVO) "
                                   "VALUES (?, ?, ?, 'ABC-123', 'XYZ-999', ?, ?, ?) RETURNING EKAERID"),
                    {QString::fromLatin1(number), QString::fromLatin1(stat), merleg, article, carrier, buyer});
    };
    // Of the five records the test expects two on offer: state B or V, with a number, and MERLEG
    // NULL or 0. Records with MERLEG 12, with state K, or with an empty number are left out.
    record("E-B-FREE", "B", QVariant());
    const qint64 wanted = record("E-V-ZERO", "V", 0);
    record("E-V-USED", "V", 12);   // used by a ticket
    record("E-K-FREE", "K", 0);    // another state
    record("", "B", QVariant());   // no number
    QStringList offered;
    const std::optional<TBookmark> picked =
        Browse(md->qryEkaer(), QStringLiteral("&Ekáer"), QStringLiteral("EKAERID"), [&](Tftblview* v) {
            // fetchAll makes Column see every row of the query, not only the first batch.
            md->qryEkaer().fetchAll();
            offered = Column(md->qryEkaer(), "EKAER");
            v->btnaktiv->click(); // all rows: still only the free ones
            md->qryEkaer().fetchAll();
            EXPECT_EQ(Column(md->qryEkaer(), "EKAER"), offered);
            // "e-v" matches both V records by their beginning, but only E-V-ZERO is on offer, so
            // Return picks that one.
            QTest::keyClicks(v->ceflt, QStringLiteral("e-v"));
            QTest::keyClick(v->ceflt, Qt::Key_Return);
        }, QStringLiteral("enbledit=0"));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("E-B-FREE"), QStringLiteral("E-V-ZERO")}));
    ASSERT_TRUE(picked.has_value());
    const TDataset& ds = md->qryEkaer();
    // EkaerChoiceFromRow takes a lookup from column name to value. Here it reads the dataset's
    // current row, where the pick left the cursor.
    const EkaerChoice c = EkaerChoiceFromRow([&](const QString& column) { return ds.value(column); });
    EXPECT_EQ(c.ekaerid, wanted);
    EXPECT_EQ(c.ekaer, QStringLiteral("E-V-ZERO"));
    // EkaerPlate joins the two plate fields with a single space.
    EXPECT_EQ(EkaerPlate(c.frsz, c.pot), QStringLiteral("ABC-123 XYZ-999"));
    // The choice holds keys as int, so the qint64 keys from the inserts are narrowed before
    // comparing.
    EXPECT_EQ(std::tuple(c.cikk, c.cikknev), std::tuple(int(article), QStringLiteral("Búza")));
    EXPECT_EQ(std::tuple(c.vevo, c.vevonev), std::tuple(int(buyer), QStringLiteral("Malom Zrt.")));
    EXPECT_EQ(std::tuple(c.fuvarozo, c.fuvarozonev), std::tuple(int(carrier), QStringLiteral("Gyors Fuvar")));
}

TEST_F(BrowserTest, AfterUjTheCursorStandsOnTheNewArticle)
{
    Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, AKTIV) VALUES ('Árpa', 1)"));
    Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, AKTIV) VALUES ('Zab', 1)"));
    QString current;
    Browse(md->tblcikk(), QStringLiteral("Cikkek"), QStringLiteral("CIKKID"), [&](Tftblview* v) {
        OnModal<TInfoBox>([&](TInfoBox* b) {
            EXPECT_EQ(b->control(QStringLiteral("CIKKID")), nullptr); // the key is the database's
            // A new article is expected to start with AKTIV ticked. Nothing unticks it, so the
            // stored AKTIV is 1.
            EXPECT_TRUE(static_cast<QCheckBox*>(b->control(QStringLiteral("AKTIV")))->isChecked());
            QTest::keyClicks(static_cast<TFocusEdit*>(b->control(QStringLiteral("CIKKNEV"))), QStringLiteral("Kukorica"));
            // The decimal comma in "14,5" is expected to reach the database as 14.5.
            QTest::keyClicks(static_cast<TFocusEdit*>(b->control(QStringLiteral("VIZ"))), QStringLiteral("14,5"));
            SaveShot(b, "infobox");
            // Any message shown while saving fails the test with its text. The handler then closes
            // both the message and the editor, so the test does not hang on them.
            OnModal<TCustomMessage>([b](TCustomMessage* m) {
                ADD_FAILURE() << m->shownText().toStdString();
                m->button(1)->click();
                b->reject();
            }, b);
            b->btnok->click();
        }, v);
        // Új runs the editor modally. Once it returns, the dataset's cursor is expected to stand
        // on the new article, not on Árpa or Zab.
        v->btnuj->click();
        current = md->tblcikk().value(QStringLiteral("CIKKNEV")).toString();
        v->reject();
    });
    EXPECT_EQ(current, QStringLiteral("Kukorica"));
    EXPECT_EQ(Row(QStringLiteral("SELECT VIZ, AKTIV FROM TCIKK WHERE CIKKNEV = 'Kukorica'")),
              (QVariantList{14.5, qint64(1)}));
}

TEST_F(BrowserTest, ANewCountryTakesTheTypedCodeAndADuplicateKeepsTheEditorOpen)
{
    // HU already exists, so the first save of the new country hits the PK_TORSZAG key and is
    // refused.
    Country(QStringLiteral("TORSZAG"), QStringLiteral("HU"), QStringLiteral("Magyarország"));
    QString current;
    bool errorShown = false;
    Browse(md->tblorszag(), QStringLiteral("Országok"), QStringLiteral("KOD"), [&](Tftblview* v) {
        OnModal<TInfoBox>([&](TInfoBox* b) {
            // "hu" is typed in lowercase, and the field is expected to hold "HU" afterwards. That
            // is why it collides with the existing HU.
            QTest::keyClicks(static_cast<TFocusEdit*>(b->control(QStringLiteral("KOD"))), QStringLiteral("hu"));
            QTest::keyClicks(static_cast<TFocusEdit*>(b->control(QStringLiteral("NEV"))), QStringLiteral("Hungary"));
            // This handler is registered on the editor before its first OK. After closing the
            // error it checks that the typed code survived, replaces the code and the name, and
            // clicks OK a second time from inside the handler.
            OnModal<TCustomMessage>([&](TCustomMessage* m) {
                errorShown = m->shownText().contains(QStringLiteral("PK_TORSZAG"));
                m->button(1)->click();
                // The editor is still open with what was typed: change the code and save.
                auto* kod = static_cast<TFocusEdit*>(b->control(QStringLiteral("KOD")));
                EXPECT_EQ(kod->text(), QStringLiteral("HU"));
                kod->setText(QStringLiteral("de"));
                static_cast<TFocusEdit*>(b->control(QStringLiteral("NEV")))->setText(QStringLiteral("Németország"));
                b->btnok->click();
            }, b);
            b->btnok->click();
        }, v);
        v->btnuj->click();
        current = md->tblorszag().value(QStringLiteral("KOD")).toString();
        v->reject();
    });
    EXPECT_TRUE(errorShown);
    // The saved code is expected in capitals even though "de" was set in lowercase.
    EXPECT_EQ(current, QStringLiteral("DE"));
    EXPECT_EQ(Value(QStringLiteral("SELECT NEV FROM TORSZAG WHERE KOD = 'DE'")).toString(), QStringLiteral("Németország"));
    // Besides the message on screen, the refused write is expected to appear in the error log
    // under its constraint name.
    QFile log(ErrorLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("PK_TORSZAG"));
}

TEST(TblViewGeometry, StaysOnTheScreen)
{
    // A fixed 1366×768 screen makes every rectangle exact. Take the right-edge case: the mouse at
    // x 1300 minus half of 400 gives 1100, and 1100 + 400 passes 1366, so x becomes 1366 − 400 =
    // 966. In the bottom case, y 700 − 150 = 550 ends below 90 % of 768, which is 691, so y
    // becomes 691 − 300 = 391. For width 1200 the width is cut to 1024, 75 % of 1366, and x is 683
    // − 512 = 171.
    const QRect screen(0, 0, 1366, 768);
    struct Case { QPoint mouse; QSize size; QRect expected; } cases[] = {
        {{683, 384}, {400, 300}, {483, 234, 400, 300}},   // centred on the mouse
        {{1300, 384}, {400, 300}, {966, 234, 400, 300}},  // right edge kept on the screen
        {{683, 700}, {400, 300}, {483, 391, 400, 300}},   // bottom 90 % of the height
        {{683, 384}, {1200, 300}, {171, 234, 1024, 300}}, // at most 75 % wide, centred
        {{683, 100}, {400, 760}, {483, 50, 400, 760}},    // a negative top becomes 50
    };
    for (const Case& c : cases)
        EXPECT_EQ(TblViewGeometry(c.mouse, c.size.width(), c.size.height(), screen), c.expected);
}

TEST(Ttablafilter, FieldListAndQueryParts)
{
    // Field names are trimmed and upper-cased. QueryTableName finds the table across line breaks.
    // QueryBaseText cuts the SQL before its where clause and keeps the space in front of it.
    const Ttablafilter f(QStringLiteral(" rovidnev, hosszunev "));
    EXPECT_EQ(f.fieldNames, (QStringList{"ROVIDNEV", "HOSSZUNEV"}));
    EXPECT_EQ(QueryTableName(QStringLiteral("select *\nfrom\ntkod where tabla=:ptabla")), QStringLiteral("tkod"));
    EXPECT_EQ(QueryBaseText(QStringLiteral("select * from tkod where tabla=:ptabla")), QStringLiteral("select * from tkod "));
}

} // namespace
