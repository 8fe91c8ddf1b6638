// The main window on a real station: creation, translation in the three languages, pages,
// rights and users, the version check, the database switch and the end of the run.

#include "support/station_fixture.h"

#include "common/codepage.h"
#include "common/version.h"
#include "core/datafile.h"
#include "core/errorlog.h"
#include "core/language.h"
#include "core/mainrules.h"
#include "shell/mainwindow.h"
#include "core/sqlkit.h"
#include "shell/userwindows.h"
#include "widgets/focusedit.h"

#include "support/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zorb;
using stationtest::OnNextModal;
using stationtest::Station;

namespace {

// Every translatable caption of a window by object name, with the window caption and the
// column titles of the user list.
QMap<QString, QString> Captions(QWidget* window)
{
    // Maps object names to captions for each named child that IsCaptionKind accepts, skipping Qt's
    // own qt_ children. The window title goes under "(caption)" and the grid headers under
    // "gruser.N", so a whole-window comparison covers them too.
    QMap<QString, QString> out;
    out.insert(QStringLiteral("(caption)"), window->windowTitle());
    for (QObject* o : window->findChildren<QObject*>()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))
            && IsCaptionKind(o))
            out.insert(o->objectName(), CaptionOf(o));
    }
    if (auto* grid = window->findChild<QTableWidget*>(QStringLiteral("gruser"))) {
        for (int c = 0; c < grid->columnCount(); ++c)
            out.insert(QStringLiteral("gruser.%1").arg(c), grid->horizontalHeaderItem(c)->text());
    }
    return out;
}

// SaveUser with id 0 adds a new user; later in this file the call with an existing id updates that
// user. options sets optionsAdmin and admin sets userAdmin.
void AddUser(SqlConnection& db, const QString& name, const QString& password, bool options,
             bool admin = false, const QString& fullName = QStringLiteral("Teszt Elek"))
{
    UserData u;
    u.name = name;
    u.fullName = fullName;
    u.optionsAdmin = options;
    u.userAdmin = admin;
    SaveUser(db, 0, u, password);
}

class MainWindowTest : public ::testing::Test
{
protected:
    // Each test gets its own Station, with its program and weighing databases, its zorb.dat and
    // the startup object that the window is built on.
    Station st;
};

TEST_F(MainWindowTest, CreationShowsTheHomePageWithVersionAndRecordsTheRun)
{
    // Create does the start-up work and returns false when the run must end, so every test asserts
    // on it before using the window.
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.currentPageName(), QStringLiteral("mlogin"));
    EXPECT_EQ(w.currentRightPageName(), QStringLiteral("mlogin"));
    EXPECT_EQ(w.statusText(), QStringLiteral("Verzió: ") + VersionText(VersionForm::Long));
    EXPECT_EQ(w.btnexit->text(), QStringLiteral("Kilépés"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KORVAN mérlegprogram"));
    EXPECT_TRUE(w.lmake->text().startsWith(QStringLiteral("DELVOR BT.\nmérlegprogramok")));
    EXPECT_TRUE(w.lforg->isHidden()); // own distribution
    EXPECT_TRUE(w.btnDbSel->isHidden()); // no [db] entries
    EXPECT_EQ(w.madeByLine(), QStringLiteral("Zorb mérlegprogram – DELVOR BT."));
    // Creation writes the long version as lastver into both databases and records the run's start
    // in the weighing one.
    EXPECT_EQ(ReadStateValue(st.weighingDb(), QStringLiteral("lastver")), VersionText(VersionForm::Long));
    EXPECT_EQ(ReadStateValue(st.programDb(), QStringLiteral("lastver")), VersionText(VersionForm::Long));
    EXPECT_FALSE(ReadStateValue(st.weighingDb(), QStringLiteral("lastrunstart")).isEmpty());
    // Login switch off: every right, no password change.
    EXPECT_TRUE(CurrentUser().loggedIn);
    EXPECT_FALSE(w.gbfelh->isHidden());
    EXPECT_TRUE(w.btnchpw->isHidden());
    EXPECT_TRUE(w.pnuser->isHidden());
    // Help keywords from zorbhlp.ind.
    EXPECT_EQ(HelpKeyword(&w), QStringLiteral("fooldal"));
    EXPECT_EQ(HelpKeyword(w.btnexit), QStringLiteral("kilepes"));
    EXPECT_EQ(HelpKeyword(w.mainnote), QStringLiteral("kezdolap"));
}

TEST_F(MainWindowTest, HomePageBlocksComeFromZorbDatAndTheOptions)
{
    // zorb.dat's u/f names the section, "agro", that holds the distributor block. Its n entry
    // becomes lforg's text, with the '|' turned into a line break.
    st.dat().WriteString(QStringLiteral("u"), QStringLiteral("f"), QStringLiteral("agro"));
    st.dat().WriteString(QStringLiteral("agro"), QStringLiteral("n"), QStringLiteral("Agro Kft.|Szeged"));
    st.dat().WriteString(QStringLiteral("agro"), QStringLiteral("p"), QStringLiteral("bottom.-10"));
    st.dm->writeParam(QStringLiteral("export.ikp-parancs"), QStringLiteral("ikp.exe"), QString());
    st.dm->writeParam(QStringLiteral("export.ikp-gombnev"), QStringLiteral("IKP küldés"), QString());
    // Without this reload the two export entries written above would not reach the window, and
    // runBtn would stay hidden.
    st.dm->loadParams(); // the run's options are read at start
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    w.resize(1200, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(w.lforg->isHidden());
    EXPECT_EQ(w.lforg->text(), QStringLiteral("Agro Kft.\nSzeged"));
    EXPECT_FALSE(w.runBtn->isHidden());
    EXPECT_EQ(w.runBtn->text(), QStringLiteral("IKP küldés"));
    // Thirds of the page: the maker block in the right third, the distributor in the
    // middle one, both at a third of the height; the buttons at the bottom corners.
    const QWidget* home = w.page(QStringLiteral("mlogin"));
    // The checks use the home page's own size. On a page 1 200 pixels wide a third is 400, so
    // lmake starts at 800 or further and lforg lies between 400 and 800.
    const int third = home->width() / 3;
    EXPECT_GE(w.lmake->x(), 2 * third);
    EXPECT_GE(w.lforg->x(), third);
    EXPECT_LT(w.lforg->geometry().right(), 2 * third);
    EXPECT_EQ(w.lmake->y(), home->height() / 3);
    EXPECT_EQ(w.lforg->y(), home->height() / 3);
    // lmakecim sits directly above lmake, with no gap.
    EXPECT_EQ(w.lmakecim->geometry().bottom() + 1, w.lmake->y());
    // right() is the last pixel column, so this leaves a 10-pixel margin at the page's right edge.
    EXPECT_EQ(w.pnlloginbtns->geometry().right(), home->width() - 11);
    EXPECT_GT(w.pnlloginbtns->y(), home->height() / 2);
}

TEST_F(MainWindowTest, LanguageButtonsTranslateEverythingAndBackToHungarianRestoresIt)
{
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    // The Hungarian captions are taken before any switch, as the reference that the final
    // Hungarian click must restore exactly.
    const QMap<QString, QString> hungarian = Captions(&w);

    QTest::mouseClick(w.btlangen, Qt::LeftButton);
    EXPECT_EQ(CurrentLanguageCode(), QStringLiteral("EN"));
    EXPECT_EQ(w.btnexit->text(), QStringLiteral("Exit"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KORVAN weighbridge software"));
    EXPECT_EQ(w.gruser->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(w.statusText(), QStringLiteral("Version: ") + VersionText(VersionForm::Long));
    EXPECT_EQ(w.madeByLine(), QStringLiteral("Zorb weighbridge software – DELVOR BT."));
    EXPECT_NE(Captions(&w), hungarian);

    QTest::mouseClick(w.btlangro, Qt::LeftButton);
    EXPECT_EQ(w.btnexit->text(), QStringLiteral("Ieşire"));

    // The maps being equal means every caption, the title and the grid headers came back, not just
    // the ones checked by name above.
    QTest::mouseClick(w.btlanghu, Qt::LeftButton);
    EXPECT_EQ(Captions(&w), hungarian);
}

// Every window text of the main window, the login, the user editor and the password change
// has a text of its own in each shipped language: no caption shows its key.
TEST_F(MainWindowTest, EveryWindowTextIsTranslatedInEachLanguage)
{
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    TUserRec user;
    // The language is set on the main window first, and the other windows are built after the
    // switch, so their captions come from that language.
    for (const QString& code : {QStringLiteral("hu"), QStringLiteral("en"), QStringLiteral("ro")}) {
        w.SetLanguageCode(code);
        TFlogin login(st.programDb(), user);
        TFuser editor(st.programDb(), 0);
        TFChPW change(st.programDb(), QStringLiteral("JANI"));
        const QList<std::pair<QWidget*, QString>> windows{
            {&w, QStringLiteral("fmain")}, {&login, QStringLiteral("flogin")},
            {&editor, QStringLiteral("fuser")}, {&change, QStringLiteral("fchpw")}};
        for (const auto& [window, key] : windows) {
            const QMap<QString, QString> captions = Captions(window);
            for (auto it = captions.begin(); it != captions.end(); ++it) {
                const QString name = it.key();
                // These labels are filled by the program rather than from the texts, so they are
                // left out.
                if (name == QLatin1String("lmake") || name == QLatin1String("lforg")
                    || name == QLatin1String("lble") || name == QLatin1String("lblpwe"))
                    continue; // texts set by the program
                // A caption that starts with its window's key and a dot is a key shown in place of
                // a missing text.
                EXPECT_FALSE(it.value().startsWith(key + QLatin1Char('.')))
                    << code.toStdString() << " " << name.toStdString() << " = " << it.value().toStdString();
            }
        }
        EXPECT_TRUE(change.lblcim->text().contains(QStringLiteral("JANI")));
    }
}

TEST_F(MainWindowTest, KeyInBothDatabasesShowsTheWeighingDatabaseText)
{
    // The key fmain.btnhome gets a text in both databases, and fmain.btnlista only in the program
    // database.
    RunStatement(st.programDb(),
                 SqlCommand{QStringLiteral("UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES (?, ?) MATCHING (KOD)"),
                            {QStringLiteral("fmain.btnhome"), QStringLiteral("Program DB")}}, {}, true);
    RunStatement(st.weighingDb(),
                 SqlCommand{QStringLiteral("UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES (?, ?) MATCHING (KOD)"),
                            {QStringLiteral("fmain.btnhome"), QStringLiteral("Weighing DB")}}, {}, true);
    RunStatement(st.programDb(),
                 SqlCommand{QStringLiteral("UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES (?, ?) MATCHING (KOD)"),
                            {QStringLiteral("fmain.btnlista"), QStringLiteral("Only program DB")}}, {}, true);
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    QTest::mouseClick(w.btlanghu, Qt::LeftButton); // refills the store
    // Where both databases hold the key, the weighing database's text is shown. A key found only
    // in the program database is still used.
    EXPECT_EQ(w.btnhome->text(), QStringLiteral("Weighing DB"));
    EXPECT_EQ(w.btnlista->text(), QStringLiteral("Only program DB"));
}

TEST_F(MainWindowTest, PageChangesMoveTheRightNotebookStatusHelpAndSaveOptionsOnLeaving)
{
    Tfmerlegmain w(*st.dm, *st.startup);
    int saves = 0;
    // The hook counts saves. It must fire once on leaving the options page and never on entering
    // it.
    w.addHook(MainHook::LeavingOptions, [&](Tfmerlegmain&) { ++saves; });
    ASSERT_TRUE(w.Create());

    // The list page moves the right notebook along with it, clears the status line and changes the
    // help keyword.
    QTest::mouseClick(w.btnlista, Qt::LeftButton);
    EXPECT_EQ(w.currentPageName(), QStringLiteral("mview"));
    EXPECT_EQ(w.currentRightPageName(), QStringLiteral("mview"));
    EXPECT_EQ(w.statusText(), QString());
    EXPECT_EQ(HelpKeyword(w.mainnote), QStringLiteral("merlegjegyek"));

    QTest::mouseClick(w.btnhome, Qt::LeftButton);
    QTest::mouseClick(w.btnopcio, Qt::LeftButton); // every right without login
    // The options page leaves the right notebook on the home page and keeps the version in the
    // status line.
    EXPECT_EQ(w.currentPageName(), QStringLiteral("mopt"));
    EXPECT_EQ(w.currentRightPageName(), QStringLiteral("mlogin"));
    EXPECT_EQ(w.statusText(), QStringLiteral("Verzió: ") + VersionText(VersionForm::Long));
    EXPECT_EQ(saves, 0);
    QTest::mouseClick(w.btnhome, Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(w.currentPageName(), QStringLiteral("mlogin"));
}

TEST_F(MainWindowTest, UserListNewUserIsListedAndSelectedAndEditingWithoutPasswordKeepsIt)
{
    // ANNA has both rights and a password, so switching the login on below is accepted; the
    // refusal case comes in a later test.
    AddUser(st.programDb(), QStringLiteral("ANNA"), QStringLiteral("TITOK"), true, true);
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    w.show();
    QTest::mouseClick(w.btnopcio, Qt::LeftButton);
    EXPECT_TRUE(w.pnuser->isHidden());
    w.chklogin->setFocus();
    // A space on the focused box toggles it as a user would. The switch reaches zorb.dat's dev/li
    // at once, and the user panel opens.
    QTest::keyClick(w.chklogin, Qt::Key_Space); // written to zorb.dat at once
    EXPECT_EQ(st.dat().ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), -1), 1);
    EXPECT_FALSE(w.pnuser->isHidden());
    ASSERT_EQ(w.gruser->rowCount(), 1);

    // New user through the editor.
    OnNextModal([](QWidget* modal) {
        auto* dlg = qobject_cast<TFuser*>(modal);
        ASSERT_NE(dlg, nullptr);
        QTest::keyClicks(dlg->eusernev, QStringLiteral("bela"));
        dlg->eteljes->setText(QStringLiteral("Kiss Béla"));
        QTest::keyClicks(dlg->euserpw, QStringLiteral("abc"));
        // A password typed once shows the repeat field and an error and keeps OK disabled until
        // both fields match.
        EXPECT_FALSE(dlg->euserpwm->isHidden());
        EXPECT_FALSE(dlg->btnok->isEnabled());
        EXPECT_FALSE(dlg->lblpwe->isHidden());
        QTest::keyClicks(dlg->euserpwm, QStringLiteral("abc"));
        EXPECT_TRUE(dlg->btnok->isEnabled());
        QTest::mouseClick(dlg->btnok, Qt::LeftButton);
    });
    // The editor is modal and runs inside this click, which is why its handler was registered
    // beforehand.
    QTest::mouseClick(w.btnusernew, Qt::LeftButton);
    ASSERT_EQ(w.gruser->rowCount(), 2);
    // The name typed as "bela" is stored in capitals, and the new user becomes the grid's current
    // row.
    EXPECT_EQ(w.gruser->item(w.gruser->currentRow(), 0)->text(), QStringLiteral("BELA"));
    const qint64 bela = w.selectedUserId();
    // FindLogin succeeds with "ABC" for the password typed as "abc".
    ASSERT_TRUE(FindLogin(st.programDb(), QStringLiteral("BELA"), QStringLiteral("ABC")));

    // Changing the full name only: the stored password stays.
    OnNextModal([](QWidget* modal) {
        // The editor opens on the selected user with an empty password field. Leaving that field
        // empty must keep the stored password.
        auto* dlg = qobject_cast<TFuser*>(modal);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->eusernev->text(), QStringLiteral("BELA"));
        EXPECT_TRUE(dlg->euserpw->text().isEmpty());
        dlg->eteljes->setText(QStringLiteral("Kiss Béla János"));
        QTest::mouseClick(dlg->btnok, Qt::LeftButton);
    });
    QTest::mouseClick(w.btnusermod, Qt::LeftButton);
    // The edited user is still the selected one after the list is refilled.
    EXPECT_EQ(w.selectedUserId(), bela);
    const auto row = FindLogin(st.programDb(), QStringLiteral("BELA"), QStringLiteral("ABC"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fullName, QStringLiteral("Kiss Béla János"));
    // Stored as a salted hash, never as typed.
    const QString stored = LookupValue(st.programDb(), QStringLiteral("SELECT USERPW FROM TUSER WHERE USERNEV = :n"),
                                       QStringLiteral("n"), QStringLiteral("BELA"), QStringLiteral("USERPW"))
                               .toString();
    // What is stored is not the typed text, and it starts with 'p'.
    EXPECT_NE(stored, QStringLiteral("ABC"));
    EXPECT_TRUE(stored.startsWith(QLatin1Char('p'))) << stored.toStdString();

    // The user table is open only on the options page.
    w.showPage(QStringLiteral("mlogin"));
    // Leaving the options page empties the user grid.
    EXPECT_EQ(w.gruser->rowCount(), 0);
}

// One click must not lock the station: the login goes on only when someone can log in and
// switch it off again, an active user administrator with a password.
TEST_F(MainWindowTest, LoginSwitchIsRefusedUntilAUserAdministratorWithAPasswordExists)
{
    // JANI has a password but no user rights, and ANNA has the user right but no password, so
    // neither makes the switch possible.
    AddUser(st.programDb(), QStringLiteral("JANI"), QStringLiteral("JELSZO"), true); // no user rights
    UserData anna;
    anna.name = QStringLiteral("ANNA");
    anna.userAdmin = true;
    const qint64 annaId = SaveUser(st.programDb(), 0, anna, std::nullopt); // no password
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    w.show();
    QTest::mouseClick(w.btnopcio, Qt::LeftButton);
    ASSERT_FALSE(w.gbfelh->isHidden());

    struct Seen
    {
        bool box = false;
        QString caption, text;
    };
    // Ticks or unticks the box; a message box that opens (inside the click) is read and closed.
    const auto tick = [&] {
        // The message box is modal and opens inside keyClick. A 20 ms timer running in its event
        // loop reads the title and text and closes it, and the lambda then returns what was seen.
        // If no box opens, box stays false.
        Seen seen;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            watch.stop();
            seen = {true, box->windowTitle(), box->text()};
            const QString shots = qEnvironmentVariable("ZORB_SHOT_DIR");
            if (!shots.isEmpty())
                box->grab().save(QDir(shots).filePath(QStringLiteral("login-refused.png")));
            box->close();
        });
        watch.start();
        w.chklogin->setFocus();
        QTest::keyClick(w.chklogin, Qt::Key_Space);
        return seen;
    };
    // The whole Hungarian message, compared in full below.
    const QString hungarian = QStringLiteral(
        "A felhasználó-azonosítás csak akkor kapcsolható be, ha van aktív, jelszóval rendelkező felhasználó, "
        "aki a felhasználókat adminisztrálhatja; nélküle a következő indításkor senki sem léphetne be.\n"
        "Előbb vegyen fel ilyen felhasználót!");

    // Refused: the box says why, the switch stays off in the window and in zorb.dat, and the
    // user list opens so that such a user can be made.
    Seen seen = tick();
    // The refusal comes with a box titled like the group box.
    EXPECT_TRUE(seen.box);
    EXPECT_EQ(seen.text, hungarian);
    EXPECT_EQ(seen.caption, w.gbfelh->title());
    EXPECT_FALSE(w.chklogin->isChecked());
    // dev/li is read with 0 as the default, so a missing entry passes as well as a 0.
    EXPECT_NE(st.dat().ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0), 1);
    EXPECT_FALSE(w.pnuser->isHidden());

    // The text is the translation's: in English the box speaks English.
    QTest::mouseClick(w.btlangen, Qt::LeftButton);
    // The switch is still off, so ticking it again is refused once more, this time in English.
    seen = tick();
    EXPECT_EQ(seen.text, QStringLiteral("User identification can only be switched on when an active user with a "
                                        "password may administer users; without one nobody could log in at the "
                                        "next start.\nAdd such a user first!"));
    EXPECT_FALSE(w.chklogin->isChecked());
    QTest::mouseClick(w.btlanghu, Qt::LeftButton);

    // With a password the administrator can log in: the switch goes on, into zorb.dat.
    SaveUser(st.programDb(), annaId, anna, QStringLiteral("TITOK"));
    // Now that ANNA has a password, the switch goes on without a box.
    seen = tick();
    EXPECT_FALSE(seen.box);
    EXPECT_TRUE(w.chklogin->isChecked());
    EXPECT_EQ(st.dat().ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0), 1);
    // Switching it off is never refused.
    seen = tick();
    EXPECT_FALSE(seen.box);
    EXPECT_FALSE(w.chklogin->isChecked());
    EXPECT_EQ(st.dat().ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), -1), 0);
}

TEST_F(MainWindowTest, UserEditorSaysWhyAUserCannotBeSavedAndStaysOpen)
{
    AddUser(st.programDb(), QStringLiteral("ANNA"), QStringLiteral("TITOK"), true, true);
    AddUser(st.programDb(), QStringLiteral("JANI"), QStringLiteral("JELSZO"), false);
    const qint64 anna = FindLogin(st.programDb(), QStringLiteral("ANNA"), QStringLiteral("TITOK"))->userId;
    TFuser editor(st.programDb(), anna);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));

    // The last user administrator takes the right from herself.
    editor.chkuadmin->setChecked(false);
    // Taking the right from the only active user administrator is refused in the editor's own
    // error label. The dialog stays open and unconfirmed.
    QTest::mouseClick(editor.btnok, Qt::LeftButton);
    EXPECT_EQ(editor.lblpwe->text(), QStringLiteral("Ő az egyetlen aktív felhasználó, aki a felhasználókat "
                                                    "adminisztrálhatja: ezt a jogát nem veszítheti el, és nem lehet inaktív."));
    EXPECT_FALSE(editor.lblpwe->isHidden());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.confirmed());

    // A name that is taken, typed in other letters.
    editor.chkuadmin->setChecked(true);
    // After clearing, "jani" is typed. It clashes with JANI regardless of case.
    editor.eusernev->clear();
    QTest::keyClicks(editor.eusernev, QStringLiteral("jani"));
    QTest::mouseClick(editor.btnok, Qt::LeftButton);
    EXPECT_EQ(editor.lblpwe->text(), QStringLiteral("Már van JANI nevű felhasználó (a kis- és nagybetű nem számít)!"));
    EXPECT_TRUE(editor.isVisible());

    // Back at her own name, OK confirms and hides the editor. save() then returns ANNA's id, so
    // her record is updated, not added.
    editor.eusernev->setText(QStringLiteral("ANNA"));
    QTest::mouseClick(editor.btnok, Qt::LeftButton);
    EXPECT_TRUE(editor.confirmed());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.save(), anna);
}

TEST_F(MainWindowTest, LoginThirdFailureSaysThreeAndSuccessFillsTheRecord)
{
    AddUser(st.programDb(), QStringLiteral("JANI"), QStringLiteral("JELSZO"), false);
    TUserRec user;
    TFlogin login(st.programDb(), user);
    QTest::keyClicks(login.eusernev, QStringLiteral("jani"));
    EXPECT_EQ(login.eusernev->text(), QStringLiteral("JANI")); // typed in upper case
    // Three wrong passwords leave user logged out each time. The counter and the message number
    // the attempts.
    for (int i = 1; i <= 3; ++i) {
        login.euserpw->clear();
        QTest::keyClicks(login.euserpw, QStringLiteral("rossz"));
        QTest::mouseClick(login.btnok, Qt::LeftButton);
        EXPECT_FALSE(user.loggedIn);
    }
    EXPECT_EQ(login.attempts(), 3);
    EXPECT_EQ(login.lble->text(), QStringLiteral("Hibás felhasználónév vagy jelszó! (3. próbálkozás)"));

    login.euserpw->clear();
    QTest::keyClicks(login.euserpw, QStringLiteral("jelszo"));
    // The password typed as "jelszo" is accepted for the user stored with "JELSZO". The dialog is
    // accepted, and user is filled from the stored record.
    QTest::mouseClick(login.btnok, Qt::LeftButton);
    EXPECT_TRUE(user.loggedIn);
    EXPECT_EQ(user.userName, QStringLiteral("JANI"));
    EXPECT_EQ(user.fullName, QStringLiteral("Teszt Elek"));
    EXPECT_FALSE(user.optionsAdmin);
    EXPECT_EQ(login.result(), int(QDialog::Accepted));
}

TEST_F(MainWindowTest, UserWithoutOptionsRightGetsThePasswordChange)
{
    AddUser(st.programDb(), QStringLiteral("JANI"), QStringLiteral("REGI"), false);
    // With the login switch on, Create opens the login modal, so its handler is registered first.
    // JANI logs in with REGI.
    WriteLoginSwitch(st.dat(), true);
    Tfmerlegmain w(*st.dm, *st.startup);
    OnNextModal([](QWidget* modal) {
        auto* login = qobject_cast<TFlogin*>(modal);
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login->eusernev, QStringLiteral("JANI"));
        QTest::keyClicks(login->euserpw, QStringLiteral("REGI"));
        QTest::mouseClick(login->btnok, Qt::LeftButton);
    });
    ASSERT_TRUE(w.Create());
    EXPECT_TRUE(CurrentUser().loginRequired);
    EXPECT_TRUE(w.gbfelh->isHidden());
    // Without the options right the user group box stays hidden and the password change button
    // shows.
    EXPECT_FALSE(w.btnchpw->isHidden());

    bool offered = false;
    OnNextModal([&](QWidget* modal) {
        auto* dlg = qobject_cast<TFChPW*>(modal);
        ASSERT_NE(dlg, nullptr);
        offered = true;
        EXPECT_EQ(dlg->lblcim->text(), QStringLiteral("JANI felhasználó jelszavának megváltoztatása"));
        // A wrong old password shows an error, disables OK and keeps the dialog open.
        QTest::keyClicks(dlg->eold, QStringLiteral("ROSSZ"));
        QTest::keyClicks(dlg->euserpw, QStringLiteral("UJ"));
        QTest::keyClicks(dlg->euserpwm, QStringLiteral("UJ"));
        QTest::mouseClick(dlg->btnok, Qt::LeftButton);
        EXPECT_EQ(dlg->lble->text(), QStringLiteral("A régi jelszó hibás!"));
        EXPECT_FALSE(dlg->btnok->isEnabled());
        EXPECT_TRUE(dlg->isVisible());
        dlg->eold->setText(QStringLiteral("REGI"));
        // OK comes back only once the check runs again on a change of the new password's repeat.
        dlg->euserpwm->setText(QStringLiteral("U")); // a change of the new password checks again
        dlg->euserpwm->setText(QStringLiteral("UJ"));
        EXPECT_TRUE(dlg->btnok->isEnabled());
        QTest::mouseClick(dlg->btnok, Qt::LeftButton);
    });
    // For a user without the options right, the options button opens the password change and the
    // page stays at mlogin.
    QTest::mouseClick(w.btnopcio, Qt::LeftButton);
    EXPECT_TRUE(offered);
    EXPECT_EQ(w.currentPageName(), QStringLiteral("mlogin"));
    // After the change only the new password logs in.
    EXPECT_TRUE(FindLogin(st.programDb(), QStringLiteral("JANI"), QStringLiteral("UJ")));
    EXPECT_FALSE(FindLogin(st.programDb(), QStringLiteral("JANI"), QStringLiteral("REGI")));
}

TEST_F(MainWindowTest, LoginWindowClosedWithoutSuccessEndsTheCreation)
{
    // The login window is closed without logging in, so Create returns false and no user is logged
    // in.
    WriteLoginSwitch(st.dat(), true);
    Tfmerlegmain w(*st.dm, *st.startup);
    OnNextModal([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(w.Create());
    EXPECT_FALSE(CurrentUser().loggedIn);
}

TEST(VersionCheck, RulesOfDbverAndLastver)
{
    Station st;
    struct Case
    {
        const char* dbver;
        const char* programLast;
        const char* weighingLast;
        VersionCheck expected;
        const char* programAfter;
        const char* weighingAfter;
    };
    // Each case sets dbver and both lastver values, checks against version 1.11.0 and names the
    // result and the lastver values expected afterwards. In the first case the program database
    // last saw 01.11.01, newer than this 01.11.00, so the program is too old and nothing is
    // written. In the second both saw 01.10.05, so both are raised to 01.11.00. An empty program
    // lastver passes, and dbver 01.10 gives DatabaseVersion.
    const Case cases[] = {
        {"01.11", "01.11.01", "01.10.05", VersionCheck::ProgramTooOld, "01.11.01", "01.10.05"},
        {"01.11", "01.10.05", "01.10.05", VersionCheck::Ok, "01.11.00", "01.11.00"},
        {"01.11", "01.11.00", "01.11.01", VersionCheck::ProgramTooOld, "01.11.00", "01.11.01"},
        {"01.11", "", "01.11.00", VersionCheck::Ok, "01.11.00", "01.11.00"},
        {"01.10", "01.10.05", "01.10.05", VersionCheck::DatabaseVersion, "01.10.05", "01.10.05"},
    };
    for (const Case& c : cases) {
        WriteStateValue(st.weighingDb(), QStringLiteral("dbver"), QString::fromLatin1(c.dbver));
        WriteStateValue(st.programDb(), QStringLiteral("lastver"), QString::fromLatin1(c.programLast));
        WriteStateValue(st.weighingDb(), QStringLiteral("lastver"), QString::fromLatin1(c.weighingLast));
        // lastrunstart is emptied each time, so the check below shows whether this run wrote it.
        // Only an Ok result writes the given time.
        WriteStateValue(st.weighingDb(), QStringLiteral("lastrunstart"), QString());
        const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
        // Version 1.11.0.0: short 01.11, long 01.11.00.
        EXPECT_EQ(CheckVersions(st.programDb(), st.weighingDb(), VersionText(VersionForm::Short, 1, 11, 0),
                                VersionText(VersionForm::Long, 1, 11, 0), now),
                  c.expected)
            << c.programLast << " " << c.weighingLast;
        EXPECT_EQ(ReadStateValue(st.programDb(), QStringLiteral("lastver")), QString::fromLatin1(c.programAfter));
        EXPECT_EQ(ReadStateValue(st.weighingDb(), QStringLiteral("lastver")), QString::fromLatin1(c.weighingAfter));
        EXPECT_EQ(ReadStateValue(st.weighingDb(), QStringLiteral("lastrunstart")),
                  c.expected == VersionCheck::Ok ? QStringLiteral("2024-03-05 07:08:09") : QString());
    }
    // A failed check ends the creation of the window.
    WriteStateValue(st.weighingDb(), QStringLiteral("dbver"), QStringLiteral("00.01"));
    // The dbver 00.01 written above fails the check, and Create returns false.
    Tfmerlegmain w(*st.dm, *st.startup);
    EXPECT_FALSE(w.Create());
}

// The text of the next message box, which is then answered.
void AnswerNextMessage(QString* shown)
{
    // The box's title and text are joined as "title\ntext" before it is accepted. The checks below
    // match this by its start, its content and its end.
    OnNextModal([shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        *shown = box->windowTitle() + QLatin1Char('\n') + box->text();
        box->accept();
    });
}

TEST(DatabaseSwitch, MenuEntriesSwitchTheWeighingDatabaseAndAFailureGoesBackToTheOneBefore)
{
    QTemporaryDir other;
    const QString second = QDir(other.path()).filePath(QStringLiteral("ceg2.fdb"));
    const QString missing = QDir(other.path()).filePath(QStringLiteral("nincs/ceg3.fdb"));
    {
        // This Station only supplies a fully built weighing database. It is closed before its file
        // is copied, and it is gone before the station used by the test starts.
        Station source; // a second weighing database with the full schema
        source.weighingDb().close();
        ASSERT_TRUE(QFile::copy(source.path(QStringLiteral("merleg.fdb")), second));
    }
    // Three [db] entries: the copy, one with no path, and one in a folder that does not exist.
    Station st(QStringLiteral("[db]\nCég 2=%1\nÜres=\nCég 3=%2\n").arg(second, missing));
    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    ASSERT_FALSE(w.btnDbSel->isHidden());
    const QList<QAction*> actions = w.databaseMenu()->actions();
    // The entry with no path still gets an action, so there are three.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Cég 2"));

    int ended = -1;
    QObject::connect(&w, &Tfmerlegmain::ended, [&](int code) { ended = code; });
    // A successful switch opens the copy, shows the entry's name in the title and status line, and
    // does not end the program.
    actions[0]->trigger();
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(st.weighingDb().db().name(), second);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KORVAN mérlegprogram – Cég 2"));
    EXPECT_EQ(w.statusText(), QStringLiteral("Az adatbázis megnyitva: Cég 2"));
    w.SetLanguageCode(QStringLiteral("en")); // the chosen database stays in the caption
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KORVAN weighbridge software – Cég 2"));

    // An entry that names no database and one whose database does not open: the operator
    // is told why in the language of the window, the error log has it, and the program
    // goes on with the database it had.
    const QString errorLog = ErrorLogPath();
    // reason is looked for in the operator's message, logged in the error log.
    struct Case
    {
        int action;
        QString reason;       // in the message
        QString logged;       // in the error log
    };
    const Case cases[] = {
        {1, QStringLiteral("The entry Üres of section [db] of zorbp.ini names no database."),
         QStringLiteral("zorbp.ini [db] Üres: no database named [std::runtime_error], Sender:zorb::Tfmerlegmain")},
        {2, QStringLiteral("ceg3.fdb"), QStringLiteral("ceg3.fdb")},
    };
    for (const Case& c : cases) {
        // The log is removed first, so it holds only this case's entry. It is read as code page
        // 1250.
        QFile::remove(errorLog);
        QString shown;
        AnswerNextMessage(&shown);
        actions[c.action]->trigger();
        const QString entry = actions[c.action]->text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Error\nThe database ") + entry + QStringLiteral(" could not be opened.\n")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.reason)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("The program goes on with the database it had."))) << shown.toStdString();
        EXPECT_TRUE(FromCp1250(testutil::readBytes(errorLog)).contains(c.logged)) << entry.toStdString();
        EXPECT_EQ(ended, -1);
        EXPECT_TRUE(st.weighingDb().db().isOpen());
        EXPECT_EQ(st.weighingDb().db().name(), second);
        // The database in use before is still open and unchanged, and its dbver still matches the
        // program's short version.
        EXPECT_EQ(ReadStateValue(st.weighingDb(), QStringLiteral("dbver")), VersionText(VersionForm::Short));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("KORVAN weighbridge software – Cég 2"));
        EXPECT_EQ(w.statusText(), QStringLiteral("The database could not be opened: ") + entry);
    }

    // The database of before is gone as well: nothing usable is left and the program ends.
    ASSERT_TRUE(QFile::remove(second));
    QString shown;
    AnswerNextMessage(&shown);
    actions[2]->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("The database in use before cannot be opened again either."))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("No weighing database can be used; the program ends."))) << shown.toStdString();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(w.programEnded());
    EXPECT_FALSE(st.weighingDb().db().isOpen());
}

TEST_F(MainWindowTest, ClosingRecordsTheEndDisconnectsAndRunsTheClosingHook)
{
    int closing = 0;
    {
        Tfmerlegmain w(*st.dm, *st.startup);
        w.addHook(MainHook::Closing, [&](Tfmerlegmain&) { ++closing; });
        ASSERT_TRUE(w.Create());
        w.show();
        // The exit button runs the Closing hook once and closes the weighing database.
        QTest::mouseClick(w.btnexit, Qt::LeftButton);
        EXPECT_EQ(closing, 1);
        EXPECT_FALSE(st.weighingDb().db().isOpen());
    }
    // The database is connected again so that the state written at the end of the run can be read.
    st.startup->ConnectWeighingDatabase(QString());
    EXPECT_FALSE(ReadStateValue(st.weighingDb(), QStringLiteral("lastrunstop")).isEmpty());
}

TEST_F(MainWindowTest, ShiftRightReleaseOnExitEndsAtOnceWithoutTheClosingStep)
{
    int closing = 0, destroying = 0, ended = -1;
    {
        Tfmerlegmain w(*st.dm, *st.startup);
        w.addHook(MainHook::Closing, [&](Tfmerlegmain&) { ++closing; });
        w.addHook(MainHook::Destroying, [&](Tfmerlegmain&) { ++destroying; });
        QObject::connect(&w, &Tfmerlegmain::ended, [&](int code) { ended = code; });
        ASSERT_TRUE(w.Create());
        w.show();
        // A Shift right-button release on exit ends with code 0 at once. The database stays open
        // and the Closing hook is skipped.
        QTest::mouseRelease(w.btnexit, Qt::RightButton, Qt::ShiftModifier);
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(st.weighingDb().db().isOpen());
    }
    // The Destroying hook still runs when the block ends and the window is destroyed.
    EXPECT_EQ(closing, 0);
    EXPECT_EQ(destroying, 1);
    // Destroying the window with the weighing database still open records the end.
    EXPECT_FALSE(ReadStateValue(st.weighingDb(), QStringLiteral("lastrunstop")).isEmpty());
}

// The weight label goes only when another window of the program takes over; another
// program coming to the front (a second copy's message, a browser) leaves it alone.
TEST_F(MainWindowTest, OnlyAnotherWindowOfTheProgramDeactivatesTheMainWindow)
{
    Tfmerlegmain w(*st.dm, *st.startup);
    QStringList seen;
    w.addHook(MainHook::Activated, [&](Tfmerlegmain&) { seen << QStringLiteral("activated"); });
    w.addHook(MainHook::Deactivated, [&](Tfmerlegmain&) { seen << QStringLiteral("deactivated"); });
    ASSERT_TRUE(w.Create());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(seen, QStringList{QStringLiteral("activated")});

    seen.clear();
    // With no active window the focus counts as gone to another program. The main window loses
    // activation without its Deactivated hook and fires only Activated when it comes back.
    QApplication::setActiveWindow(nullptr); // the focus went to another program
    EXPECT_FALSE(w.isActiveWindow());
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(seen, QStringList{QStringLiteral("activated")});

    seen.clear();
    // A dialog of the program, parented to the main window, does fire Deactivated, and going back
    // to the main window fires Activated.
    QDialog editor(&w);
    editor.show();
    QApplication::setActiveWindow(&editor);
    EXPECT_EQ(seen, QStringList{QStringLiteral("deactivated")});
    editor.close();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("deactivated"), QStringLiteral("activated")}));
}

TEST_F(MainWindowTest, HooksFillTheListPageOptionsTabsAndHomeButtons)
{
    Tfmerlegmain w(*st.dm, *st.startup);
    QStringList order;
    // Each hook appends its label when Create runs it. The expected list equals the registration
    // order, so Create must run these hooks in this order.
    for (auto [hook, name] : {std::pair{MainHook::OptionsReadMode, "2"}, {MainHook::FilterControls, "4"},
                              {MainHook::AfterLogin, "6"}, {MainHook::ScaleLink, "7"},
                              {MainHook::SimulatorAndServer, "8"}, {MainHook::OptionsGrid, "9"},
                              {MainHook::AfterVersions, "13"}})
        w.addHook(hook, [&order, name](Tfmerlegmain&) { order << QString::fromLatin1(name); });
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(order, (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"),
                                  QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                  QStringLiteral("13")}));

    // The widgets are made without a parent and are put into the window's pages and panels, as the
    // ancestor and parent checks show.
    auto* list = new QLabel(QStringLiteral("lista"));
    w.setListContent(list);
    EXPECT_TRUE(w.page(QStringLiteral("mview"))->isAncestorOf(list));
    auto* tab = new QWidget;
    // Index 0 puts the tab first in optnote.
    w.addOptionsTab(tab, QStringLiteral("Általános"), 0);
    EXPECT_EQ(w.optnote->widget(0), tab);
    auto* backup = new QPushButton(QStringLiteral("Mentés"));
    w.addHomeButton(backup);
    EXPECT_EQ(backup->parentWidget(), w.pnlloginbtns);
    auto* weigh = new QPushButton(QStringLiteral("Bruttó"));
    w.addRightButton(QStringLiteral("mview"), weigh);
    EXPECT_TRUE(w.rightPage(QStringLiteral("mview"))->isAncestorOf(weigh));
}

} // namespace
