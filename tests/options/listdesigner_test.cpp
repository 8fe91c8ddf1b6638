// The list designer tab on a real weighing database: identifiers of new lists, columns and
// their widths against the page, deleting and saving, the traffic list's own rules and
// stored columns whose field is gone.

#include "options/deflisttab.h"

#include "core/language.h"
#include "core/sqlkit.h"
#include "ui/translate.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "support/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// The ticket list's fields as the list page titles them ("@": technical, never offered).
QList<ListField> TicketListFields()
{
    // Seventeen fields, two of them titled with "@", so the tab offers fifteen; the column test
    // below counts on exactly that.
    return {
        {QStringLiteral("mjegyid"), QStringLiteral("Mérlegjegy")},   {QStringLiteral("CRIDO"), QStringLiteral("Létrehozva")},
        {QStringLiteral("PRINTIDO"), QStringLiteral("Lezárva")},      {QStringLiteral("MERLEGID"), QStringLiteral("@MERLEGID")},
        {QStringLiteral("FRSZ"), QStringLiteral("Gépjármű")},          {QStringLiteral("CIKK"), QStringLiteral("@CIKK")},
        {QStringLiteral("CIKKNEV"), QStringLiteral("Cikk")},           {QStringLiteral("MNEMNEV"), QStringLiteral("Mozgásnem")},
        {QStringLiteral("PARTNERNEV"), QStringLiteral("Ügyfél")},      {QStringLiteral("BTTO"), QStringLiteral("Bruttó")},
        {QStringLiteral("TARA"), QStringLiteral("Tára")},              {QStringLiteral("NETTO"), QStringLiteral("Nettó")},
        {QStringLiteral("FUVARNEV"), QStringLiteral("Fuvarozó")},      {QStringLiteral("dbmegys"), QStringLiteral("Mennyiség")},
        {QStringLiteral("MEGJ"), QStringLiteral("Megjegyzés")},        {QStringLiteral("SZALLIDC"), QStringLiteral("Szállítólevél")},
        {QStringLiteral("fajta"), QStringLiteral("Fajta, minőség")},
    };
}

// Each test gets a new temporary database of the given target, with the weighing schema from
// merleg.sql and a shown tab whose field callback returns the fixture's fields.
class ListDesignerTab : public ::testing::TestWithParam<fbtest::Target>
{
protected:
    // Order matters: the server check comes before anything is created, the database exists before
    // the script runs, and the tab is built last because it reads through the connection. The
    // lambda returns the member at each call, so a test that changed fields would be seen by the
    // tab.
    void SetUp() override
    {
        FBTEST_SKIP_WITHOUT_SERVER(GetParam());
        tmp = std::make_unique<fbtest::TempDatabase>(GetParam());
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        tab = std::make_unique<TOptDefLists>(&conn, [this] { return fields; });
        // A sized, shown tab lays out its list widgets, so visualItemRect gives a real point for
        // DoubleClick to click on.
        tab->resize(1200, 600);
        tab->show();
    }
    void TearDown() override
    {
        // The tab goes first, while the connection it holds still exists. The language store is
        // cleared because the translation test points it at stores that live only inside its loop.
        tab.reset();
        SetCurrentLanguageStore(nullptr);
    }

    // Lists are kept in TFILE: the index under "deflistak", each list's columns under its
    // identifier and its page settings under the identifier followed by "_par".
    QString Stored(const QString& key) { return GetTableValue(conn, QStringLiteral("TFILE"), key); }
    bool Exists(const QString& key)
    {
        // True only for exactly one row, so no row and duplicate rows both give false.
        return SingleValue(conn, {QStringLiteral("SELECT COUNT(*) FROM TFILE WHERE KOD = ?"), {key}}).toInt() == 1;
    }
    // Matches on the UserRole data, which is the field name or list identifier rather than the
    // shown title; -1 is how the tests assert that a field is not offered.
    int RowOf(QListWidget* box, const QString& data)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->data(Qt::UserRole).toString() == data)
                return i;
        return -1;
    }
    // Shown texts in row order; a column reads as "title, width" with its flags after a semicolon.
    QStringList Texts(QListWidget* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->text();
        return out;
    }
    // What a click on add does depends on the caption: a new one adds a list, while the chosen
    // list's own caption clears the edit instead.
    void NewList(const QString& caption)
    {
        tab->ldeListaNev->setText(caption);
        QTest::mouseClick(tab->ldbtAddlista, Qt::LeftButton);
    }
    // The single click makes the row current and the double click at the same point then acts on
    // it.
    void DoubleClick(QListWidget* box, int row)
    {
        const QPoint at = box->visualItemRect(box->item(row)).center();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
    }
    // The total-width label turns red when the columns are wider than the usable width of the
    // page.
    bool Red() const { return tab->ldlbtotal->palette().color(QPalette::WindowText) == QColor(Qt::red); }

    // Members are destroyed in reverse order (tab, fields, conn, tmp), so the connection is gone
    // before the temporary database object.
    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    // A copy per fixture, read by the tab through its callback.
    QList<ListField> fields = TicketListFields();
    std::unique_ptr<TOptDefLists> tab;
};

TEST_P(ListDesignerTab, ANewListTakesItsIdentifierFromTheCaption)
{
    // A new database holds only the traffic list, under identifier "forgalom".
    tab->ListakLoad();
    ASSERT_EQ(tab->ldlistak->count(), 1);
    EXPECT_EQ(tab->ldlistak->item(0)->data(Qt::UserRole).toString(), QStringLiteral("forgalom"));

    // The identifier is the caption lower-cased with the accents and the space removed: "napi
    // összesítő" gives "napiosszesito".
    NewList(QStringLiteral("napi összesítő"));
    ASSERT_EQ(tab->ldlistak->count(), 2);
    EXPECT_EQ(tab->ldlistak->currentRow(), 1);
    EXPECT_EQ(tab->designer().current()->id, QStringLiteral("napiosszesito"));
    EXPECT_EQ(tab->ldeListaNev->toolTip(), QStringLiteral("napi összesítő"));
    // A new list has no columns and can be deleted; the default button is shown only for the
    // traffic list.
    EXPECT_EQ(tab->ldcel->count(), 0);
    EXPECT_FALSE(tab->ldbtTorles->isHidden());
    EXPECT_TRUE(tab->ldbtDefault->isHidden());

    // The caption of the chosen list again: the edit is emptied for a new name.
    QTest::mouseClick(tab->ldbtAddlista, Qt::LeftButton);
    EXPECT_TRUE(tab->ldeListaNev->text().isEmpty());
    EXPECT_EQ(tab->designer().currentList(), -1);
    EXPECT_TRUE(tab->ldlistak->selectedItems().isEmpty());

    // The same caption again makes the same identifier, which is already taken, so "01" is added
    // to it.
    NewList(QStringLiteral("napi összesítő"));
    EXPECT_EQ(tab->designer().current()->id, QStringLiteral("napiosszesito01"));
    // The index is written as "identifier=caption|" for each list in list order, ending in "|".
    QTest::mouseClick(tab->ldbtMentes, Qt::LeftButton);
    EXPECT_EQ(Stored(QStringLiteral("deflistak")),
              QStringLiteral("forgalom=Forgalom|napiosszesito=napi összesítő|napiosszesito01=napi összesítő|"));

    // Enter renames the chosen list; the identifier stays.
    tab->ldeListaNev->setText(QStringLiteral("heti összesítő"));
    // Row 2 is still the chosen list, so only its shown caption changes.
    QTest::keyClick(tab->ldeListaNev, Qt::Key_Return);
    EXPECT_EQ(tab->ldlistak->item(2)->text(), QStringLiteral("heti összesítő"));
    EXPECT_EQ(tab->designer().current()->id, QStringLiteral("napiosszesito01"));
}

TEST_P(ListDesignerTab, CaptionsThatMakeNoIdentifierOrWouldBreakTheIndex)
{
    // The designer without widgets, over the same field callback.
    ListDesigner d(&conn, [this] { return fields; });
    d.ListakLoad();
    struct Case
    {
        const char* caption;
        const char* id;
        const char* stored;
    } cases[] = {
        {"2024", "lista", "2024"},
        {"12/B", "b", "12/B"},
        {"egy|kettő", "egyketto", "egykettő"},
        {"deflistak", "deflistak01", "deflistak"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(d.NewList(QString::fromUtf8(c.caption), QString()), ListDesigner::NewListResult::Added) << c.caption;
        EXPECT_EQ(d.current()->id, QString::fromUtf8(c.id)) << c.caption;
        EXPECT_EQ(d.current()->caption, QString::fromUtf8(c.stored)) << c.caption;
    }
    // A caption of blanks only adds nothing.
    EXPECT_EQ(d.NewList(QStringLiteral("   "), QString()), ListDesigner::NewListResult::Ignored);
    ASSERT_TRUE(d.Save(QString()));
    // The stored index parses back into exactly the lists held in memory.
    EXPECT_EQ(ParseListIndex(Stored(QStringLiteral("deflistak"))), d.lists());
}

TEST_P(ListDesignerTab, ColumnsWidthsAndTheUsableWidthOfThePage)
{
    tab->ListakLoad();
    NewList(QStringLiteral("Napi"));
    // Fifteen offered, because fields titled with "@" are left out.
    const int offered = tab->ldforras->count();
    EXPECT_EQ(offered, 15); // the "@" fields are not offered
    EXPECT_EQ(RowOf(tab->ldforras, QStringLiteral("MERLEGID")), -1);

    // A double-click moves the field into the columns with a width of 20 and takes it out of the
    // offered fields.
    DoubleClick(tab->ldforras, RowOf(tab->ldforras, QStringLiteral("FRSZ")));
    ASSERT_EQ(tab->ldcel->count(), 1);
    EXPECT_EQ(tab->ldcel->item(0)->text(), QStringLiteral("Gépjármű, 20"));
    EXPECT_EQ(RowOf(tab->ldforras, QStringLiteral("FRSZ")), -1);
    EXPECT_EQ(tab->ldemezoszel->value(), 20);

    // A new column goes after the chosen one.
    tab->ldcel->setCurrentRow(0);
    tab->ldforras->setCurrentRow(RowOf(tab->ldforras, QStringLiteral("mjegyid")));
    QTest::mouseClick(tab->ldadd, Qt::LeftButton);
    tab->ldcel->setCurrentRow(0);
    tab->ldforras->setCurrentRow(RowOf(tab->ldforras, QStringLiteral("NETTO")));
    QTest::mouseClick(tab->ldadd, Qt::LeftButton);
    EXPECT_EQ(Texts(tab->ldcel), (QStringList{QStringLiteral("Gépjármű, 20"), QStringLiteral("Nettó, 20"),
                                              QStringLiteral("Mérlegjegy, 20")}));
    // Takes the first offered field until there are ten columns.
    while (tab->ldcel->count() < 10) {
        tab->ldforras->setCurrentRow(0);
        QTest::mouseClick(tab->ldadd, Qt::LeftButton);
    }
    EXPECT_EQ(tab->ldforras->count(), offered - 10);

    // Ten columns of 20 mm: 202 mm, too wide for a portrait page only.
    EXPECT_DOUBLE_EQ(tab->designer().totalWidthMm(), 202.0);
    EXPECT_TRUE(tab->ldlbtotal->text().contains(QStringLiteral("202"))) << tab->ldlbtotal->text().toStdString();
    EXPECT_TRUE(tab->ldlbtotal->text().contains(QStringLiteral("272")));
    EXPECT_FALSE(Red());
    // The spin box's maximum follows the usable width and its value is clamped to it: 202 fits
    // under 272 in landscape, but in portrait it drops to 187.
    EXPECT_EQ(tab->ldprindszel->maximum(), 272);
    EXPECT_EQ(tab->ldprindszel->value(), 202);
    tab->ldportrait->setChecked(true);
    EXPECT_TRUE(tab->ldlbtotal->text().contains(QStringLiteral("187")));
    EXPECT_TRUE(Red());
    EXPECT_EQ(tab->ldprindszel->maximum(), 187);
    EXPECT_EQ(tab->ldprindszel->value(), 187);

    // Width and flags of the chosen column; the boxes follow the chosen column.
    tab->ldcel->setCurrentRow(1);
    tab->ldemezoszel->setValue(35);
    tab->ldcbbold->setChecked(true);
    tab->ldcbjobbra->setChecked(true);
    // Right alignment and bold show as the flags "RB" after the width; unchecking right leaves
    // "B".
    EXPECT_EQ(tab->ldcel->item(1)->text(), QStringLiteral("Nettó, 35;RB"));
    // Changing the chosen column loads its width and flags into the boxes.
    tab->ldcel->setCurrentRow(0);
    EXPECT_EQ(tab->ldemezoszel->value(), 20);
    EXPECT_FALSE(tab->ldcbbold->isChecked());
    tab->ldcel->setCurrentRow(1);
    EXPECT_EQ(tab->ldemezoszel->value(), 35);
    EXPECT_TRUE(tab->ldcbjobbra->isChecked());
    EXPECT_TRUE(tab->ldcbbold->isChecked());
    tab->ldcbjobbra->setChecked(false);
    EXPECT_EQ(tab->ldcel->item(1)->text(), QStringLiteral("Nettó, 35;B"));

    // A removed column goes back to the end of the offered fields.
    const QString removed = tab->ldcel->item(2)->data(Qt::UserRole).toString();
    DoubleClick(tab->ldcel, 2);
    EXPECT_EQ(tab->ldcel->count(), 9);
    EXPECT_EQ(tab->ldforras->item(tab->ldforras->count() - 1)->data(Qt::UserRole).toString(), removed);

    // Saving writes each column as its field name with width and flags, and the page setting as
    // "|portrait=1"; the identifier "napi" comes from the caption "Napi".
    QTest::mouseClick(tab->ldbtMentes, Qt::LeftButton);
    const QList<UserListColumn> stored = ReadListColumns(conn, QStringLiteral("napi"));
    ASSERT_EQ(stored.size(), 9);
    EXPECT_EQ(stored.at(0), (UserListColumn{QStringLiteral("FRSZ"), QStringLiteral("20")}));
    EXPECT_EQ(stored.at(1), (UserListColumn{QStringLiteral("NETTO"), QStringLiteral("35;B")}));
    EXPECT_EQ(Stored(QStringLiteral("napi_par")), QStringLiteral("|portrait=1"));

    // Loaded again as stored.
    tab->ListakLoad();
    // Row 1 is "napi", after the traffic list.
    tab->ldlistak->setCurrentRow(1);
    EXPECT_TRUE(tab->ldportrait->isChecked());
    EXPECT_EQ(tab->ldcel->count(), 9);
    EXPECT_EQ(tab->ldcel->item(1)->text(), QStringLiteral("Nettó, 35;B"));
    EXPECT_EQ(tab->ldforras->count(), offered - 9);
    // Showing the tab again offers the fields not yet taken, once.
    tab->RefillFields();
    EXPECT_EQ(tab->ldforras->count(), offered - 9);
}

TEST_P(ListDesignerTab, ADeletedListLeavesTheIndexAtTheNextSaveAndKeepsItsColumns)
{
    // Three lists in the index, with stored columns for "napi" only.
    SaveUserList(conn, {{QStringLiteral("forgalom"), QStringLiteral("Forgalom")}, {QStringLiteral("napi"), QStringLiteral("Napi")},
                        {QStringLiteral("heti"), QStringLiteral("Heti")}},
                 QStringLiteral("napi"), {{QStringLiteral("FRSZ"), QStringLiteral("30")}}, false);
    tab->ListakLoad();
    ASSERT_EQ(Texts(tab->ldlistak), (QStringList{QStringLiteral("Forgalom"), QStringLiteral("Napi"), QStringLiteral("Heti")}));
    tab->ldlistak->setCurrentRow(1);
    // Deleting only takes the list off the widget. Nothing is chosen afterwards, so the columns
    // are empty and the save button is hidden.
    QTest::mouseClick(tab->ldbtTorles, Qt::LeftButton);
    EXPECT_EQ(Texts(tab->ldlistak), (QStringList{QStringLiteral("Forgalom"), QStringLiteral("Heti")}));
    EXPECT_EQ(tab->ldcel->count(), 0);
    EXPECT_TRUE(tab->ldbtMentes->isHidden());
    // Nothing stored yet.
    EXPECT_TRUE(Stored(QStringLiteral("deflistak")).contains(QStringLiteral("napi=")));

    // After the deletion row 1 is "heti"; saving it rewrites the whole index without "napi", while
    // the row holding napi's columns stays in TFILE.
    tab->ldlistak->setCurrentRow(1);
    QTest::mouseClick(tab->ldbtMentes, Qt::LeftButton);
    EXPECT_EQ(Stored(QStringLiteral("deflistak")), QStringLiteral("forgalom=Forgalom|heti=Heti|"));
    EXPECT_EQ(Stored(QStringLiteral("napi")), QStringLiteral("FRSZ=30|"));
    EXPECT_TRUE(Exists(QStringLiteral("heti")));

    // A new list of the deleted one's identifier starts empty.
    NewList(QStringLiteral("Napi"));
    EXPECT_EQ(tab->designer().current()->id, QStringLiteral("napi"));
    EXPECT_EQ(tab->ldcel->count(), 0);
}

TEST_P(ListDesignerTab, TheTrafficListResetsToItsDefaultButIsNeitherDeletedNorRenamed)
{
    // The traffic list's default columns, one of them REGIMEZO, which is not among the fixture's
    // fields.
    SetTableValue(conn, QStringLiteral("TFILE"), QStringLiteral("def_forgalom"),
                  QStringLiteral("mjegyid=22|FRSZ=18|PARTNERNEV=40|NETTO=18;R|REGIMEZO=10|"), true);
    SetTableValue(conn, QStringLiteral("TFILE"), QStringLiteral("forgalom"), QStringLiteral("FRSZ=30|"), true);
    tab->ListakLoad();
    tab->ldlistak->setCurrentRow(0);
    // The traffic list's caption cannot be edited, it cannot be deleted, and it alone can be reset
    // to its default.
    EXPECT_TRUE(tab->ldeListaNev->isReadOnly());
    EXPECT_FALSE(tab->ldbtDefault->isHidden());
    EXPECT_TRUE(tab->ldbtTorles->isHidden());
    EXPECT_FALSE(tab->ldbtMentes->isHidden());
    EXPECT_EQ(Texts(tab->ldcel), QStringList{QStringLiteral("Gépjármű, 30")});

    // The default is loaded without REGIMEZO, because a column whose field is not offered is
    // dropped; storage is untouched until a save.
    QTest::mouseClick(tab->ldbtDefault, Qt::LeftButton);
    EXPECT_EQ(Texts(tab->ldcel), (QStringList{QStringLiteral("Mérlegjegy, 22"), QStringLiteral("Gépjármű, 18"),
                                              QStringLiteral("Ügyfél, 40"), QStringLiteral("Nettó, 18;R")}));
    EXPECT_EQ(Stored(QStringLiteral("forgalom")), QStringLiteral("FRSZ=30|")); // until saved

    // Neither the designer nor the button deletes the traffic list, and Enter does not rename it.
    EXPECT_FALSE(tab->designer().DeleteList());
    tab->DeleteClicked();
    EXPECT_EQ(tab->ldlistak->count(), 1);
    tab->ldeListaNev->setText(QStringLiteral("Más név"));
    QTest::keyClick(tab->ldeListaNev, Qt::Key_Return);
    QTest::mouseClick(tab->ldbtMentes, Qt::LeftButton);
    EXPECT_EQ(tab->ldlistak->item(0)->text(), QStringLiteral("Forgalom"));
    EXPECT_EQ(Stored(QStringLiteral("deflistak")), QStringLiteral("forgalom=Forgalom|"));
    // The saved columns are the default minus REGIMEZO.
    EXPECT_EQ(Stored(QStringLiteral("forgalom")), QStringLiteral("mjegyid=22|FRSZ=18|PARTNERNEV=40|NETTO=18;R|"));
}

TEST_P(ListDesignerTab, AStoredColumnWhoseFieldIsGoneIsDroppedOnLoad)
{
    // A lower-case "frsz", a field not in the list (REGIMEZO), a centred column and a technical
    // "@" field (MERLEGID).
    SaveUserList(conn, {{QStringLiteral("forgalom"), QStringLiteral("Forgalom")}, {QStringLiteral("napi"), QStringLiteral("Napi")}},
                 QStringLiteral("napi"),
                 {{QStringLiteral("frsz"), QStringLiteral("30")}, {QStringLiteral("REGIMEZO"), QStringLiteral("20")},
                  {QStringLiteral("fajta"), QStringLiteral("25;C")}, {QStringLiteral("MERLEGID"), QStringLiteral("10")}},
                 false);
    tab->ListakLoad();
    tab->ldlistak->setCurrentRow(1);
    // "frsz" matches FRSZ regardless of letter case; REGIMEZO and MERLEGID are dropped.
    EXPECT_EQ(Texts(tab->ldcel), (QStringList{QStringLiteral("Gépjármű, 30"), QStringLiteral("Fajta, minőség, 25;C")}));
    EXPECT_EQ(RowOf(tab->ldforras, QStringLiteral("FRSZ")), -1);
    // 15 offered minus the two columns kept.
    EXPECT_EQ(tab->ldforras->count(), 13);
    // A centred column stays centred when its width changes.
    tab->ldcel->setCurrentRow(1);
    tab->ldcbbold->setChecked(true);
    // Bold comes before the centre flag: "25;C" becomes "25;BC".
    EXPECT_EQ(tab->ldcel->item(1)->text(), QStringLiteral("Fajta, minőség, 25;BC"));
    QTest::mouseClick(tab->ldbtMentes, Qt::LeftButton);
    // The column is saved under the field's own name "FRSZ", and the dropped columns are not
    // written back.
    EXPECT_EQ(Stored(QStringLiteral("napi")), QStringLiteral("FRSZ=30|fajta=25;BC|"));
}

TEST_P(ListDesignerTab, SavingWithNoListChosenDoesNothing)
{
    // A new database ships the traffic list's index entry; nothing may change it here.
    const QString index = GetTableValue(conn, QStringLiteral("TFILE"), QStringLiteral("deflistak"));
    tab->ListakLoad();
    EXPECT_TRUE(tab->ldbtMentes->isHidden());
    // With no list chosen, neither the button handler nor Save writes anything; Save returns
    // false.
    tab->SaveClicked();
    EXPECT_FALSE(tab->designer().Save(QStringLiteral("Valami")));
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("TFILE"), QStringLiteral("deflistak")), index);
    // The traffic list has no stored columns in a new database, and nothing here creates them.
    EXPECT_FALSE(Exists(QStringLiteral("forgalom")));
}

// The tab as the options page shows it on a 1366x768 screen (beside the right-hand panel),
// in each language: every caption translated, no button or label cut. With ZORB_SHOT_DIR
// set, a picture of each is saved there.
TEST_P(ListDesignerTab, EveryCaptionIsTranslatedAndNothingIsCutOnASmallScreen)
{
    // Loads the language tables that TranslateWindow and SetLanguage read from.
    testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang.sql"));
    testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang-messages.sql"));
    // Long captions and seven columns on the list chosen below; the last argument differs from the
    // other tests that call SaveUserList.
    SaveUserList(conn, {{QStringLiteral("forgalom"), QStringLiteral("Forgalom")}, {QStringLiteral("napiosszesito"), QStringLiteral("napi összesítő")},
                        {QStringLiteral("szallitok"), QStringLiteral("Szállítók havi kimutatása")}, {QStringLiteral("heti"), QStringLiteral("Heti")}},
                 QStringLiteral("napiosszesito"),
                 {{QStringLiteral("mjegyid"), QStringLiteral("25")}, {QStringLiteral("CRIDO"), QStringLiteral("28")},
                  {QStringLiteral("FRSZ"), QStringLiteral("20")}, {QStringLiteral("PARTNERNEV"), QStringLiteral("45")},
                  {QStringLiteral("CIKKNEV"), QStringLiteral("30")}, {QStringLiteral("NETTO"), QStringLiteral("20;RB")},
                  {QStringLiteral("fajta"), QStringLiteral("25")}},
                 true);
    // The fixture's tab is not used here; each language builds its own inside a window.
    tab.reset();
    for (const char* code : {"hu", "en", "ro"}) {
        // The store lives only for one pass of the loop, which is why it is cleared from the
        // current language again at the end of each pass.
        LanguageStore store;
        SetLanguage(store, QString::fromLatin1(code), nullptr, &conn);
        SetCurrentLanguageStore(&store);
        QWidget window;
        window.setObjectName(QStringLiteral("fmerlegmain"));
        auto* tabs = new QTabWidget(&window);
        tabs->setGeometry(0, 0, 1366 - 250, 640);
        // Three other pages go first, so the list tab is index 3, which the test checks later.
        for (const char* other : {"pcoptszemelyes", "pcoptpar", "pcoptdef"}) {
            auto* page = new QWidget;
            page->setObjectName(QString::fromLatin1(other));
            tabs->addTab(page, QString::fromLatin1(other));
        }
        auto* lists = new TOptDefLists(&conn, [this] { return fields; });
        tabs->addTab(lists, QStringLiteral("definiálható listák"));
        tabs->setCurrentWidget(lists);
        window.resize(tabs->size());
        window.show();
        // A caption still starting with "fmain." was not translated, and the checks below look for
        // exactly that prefix.
        TranslateWindow(&window, QStringLiteral("fmain"));
        lists->Retranslate();
        lists->ListakLoad();
        // Choosing a list and a column fills every box, so their captions are laid out and
        // measured.
        lists->ldlistak->setCurrentRow(1);
        lists->ldcel->setCurrentRow(5);
        // Lets the layout settle before any width is read.
        QApplication::processEvents();

        for (QWidget* w : lists->findChildren<QWidget*>()) {
            const QString caption = CaptionOf(w);
            // Skips widgets with no name, captions of one character or less, and kinds that hold
            // no caption.
            if (w->objectName().isEmpty() || caption.size() <= 1 || !IsCaptionKind(w))
                continue;
            EXPECT_FALSE(caption.startsWith(QLatin1String("fmain."))) << code << " " << caption.toStdString();
            const auto* label = qobject_cast<QLabel*>(w);
            // Hidden widgets and word-wrapped labels are not held to their minimum width hint.
            if (!w->isHidden() && !(label && label->wordWrap())) {
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << code << " " << w->objectName().toStdString();
            }
        }
        EXPECT_FALSE(tabs->tabText(3).startsWith(QLatin1String("fmain.")));
        EXPECT_FALSE(lists->ldeListaNev->placeholderText().startsWith(QLatin1String("fmain.")));
        // The label shows 194 and is red, meaning the seven columns are wider than the usable
        // width.
        EXPECT_TRUE(lists->ldlbtotal->text().contains(QStringLiteral("194"))) << lists->ldlbtotal->text().toStdString();
        EXPECT_EQ(lists->ldlbtotal->palette().color(QPalette::WindowText), QColor(Qt::red));
        // Each list must be wide enough for its widest item.
        for (QListWidget* box : {lists->ldlistak, lists->ldforras, lists->ldcel})
            EXPECT_GE(box->viewport()->width(), box->sizeHintForColumn(0)) << code << " " << box->objectName().toStdString();
        const QString dir = qEnvironmentVariable("ZORB_SHOT_DIR");
        // A picture is saved only when the variable is set, with one file per language.
        if (!dir.isEmpty())
            window.grab().save(QDir(dir).filePath(QStringLiteral("listdesigner-%1.png").arg(QString::fromLatin1(code))));
        SetCurrentLanguageStore(nullptr);
    }
}

// Run against the embedded target only, with the test name taken from the target.
INSTANTIATE_TEST_SUITE_P(Targets, ListDesignerTab, ::testing::Values(fbtest::Target::Embedded),
                         [](const ::testing::TestParamInfo<fbtest::Target>& info) { return fbtest::TargetName(info.param); });

} // namespace
