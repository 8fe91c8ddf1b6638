// Pictures of the main window for a person to look at: the home page in the three
// languages, the options page and the login window, at the screen size of the display.
// Runs only when ZORB_SHOT_DIR names a folder, normally under a real X server:
//   ZORB_SHOT_DIR=shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24"
//   tests/test_startup --gtest_filter='Screenshots.*'

#include "support/station_fixture.h"

#include "shell/mainwindow.h"
#include "shell/userwindows.h"
#include "widgets/focusedit.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

using namespace zorb;

namespace {

TEST(Screenshots, HomePageOptionsAndLogin)
{
    const QString out = qEnvironmentVariable("ZORB_SHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR is not set";
    QDir().mkpath(out);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());

    stationtest::Station st(QStringLiteral("[db]\nCég 3=%1\n").arg(QDir(out).absoluteFilePath(QStringLiteral("nincs/ceg3.fdb"))));
    UserData admin;
    admin.name = QStringLiteral("ADMIN");
    admin.fullName = QStringLiteral("Rendszergazda");
    admin.userAdmin = admin.optionsAdmin = true;
    SaveUser(st.programDb(), 0, admin, QStringLiteral("A"));
    admin.name = QStringLiteral("MERLEGES");
    admin.fullName = QStringLiteral("Kovács János");
    admin.userAdmin = admin.optionsAdmin = false;
    SaveUser(st.programDb(), 0, admin, QStringLiteral("B"));
    SetScreenScale(screen.height(), 768);

    Tfmerlegmain w(*st.dm, *st.startup);
    ASSERT_TRUE(w.Create());
    w.setGeometry(screen);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto grab = [&](QWidget* widget, const QString& name) {
        QTest::qWait(200);
        EXPECT_TRUE(widget->grab().save(QDir(out).filePath(name + QLatin1Char('-') + size + QStringLiteral(".png"))));
    };
    for (QPushButton* flag : {w.btlanghu, w.btlangen, w.btlangro}) {
        QTest::mouseClick(flag, Qt::LeftButton);
        grab(&w, QStringLiteral("home-") + flag->objectName().right(2));
    }
    QTest::mouseClick(w.btlanghu, Qt::LeftButton);
    w.chklogin->setChecked(true);
    QTest::mouseClick(w.btnopcio, Qt::LeftButton);
    grab(&w, QStringLiteral("options-hu"));

    TUserRec user;
    TFlogin login(st.programDb(), user, &w);
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    QTest::keyClicks(login.eusernev, QStringLiteral("merleges"));
    QTest::keyClicks(login.euserpw, QStringLiteral("rossz"));
    QTest::mouseClick(login.btnok, Qt::LeftButton);
    login.euserpw->setFocus();
    grab(&login, QStringLiteral("login-hu"));
    login.close();

    // The user editor refusing to take the right from the last user administrator.
    const qint64 adminId = FindLogin(st.programDb(), QStringLiteral("ADMIN"), QStringLiteral("A"))->userId;
    TFuser editor(st.programDb(), adminId, &w);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.chkuadmin->setChecked(false);
    QTest::mouseClick(editor.btnok, Qt::LeftButton);
    grab(&editor, QStringLiteral("user-refused-hu"));
    editor.close();

    // Messages in English: a weighing database of the menu that does not open, and the
    // manual that is not there.
    QTest::mouseClick(w.btlangen, Qt::LeftButton);
    const auto grabMessage = [&](const QString& name) {
        stationtest::OnNextModal([&grab, name](QWidget* box) {
            grab(box, name);
            box->close();
        });
    };
    grabMessage(QStringLiteral("dbswitch-failed-en"));
    w.databaseMenu()->actions().at(0)->trigger();
    grabMessage(QStringLiteral("manual-missing-en"));
    QTest::mouseClick(w.btnhlppdf, Qt::LeftButton);
}

} // namespace
