// The barrier controls on a window, driven by line changes of the fake port.

#include "common/inifile.h"
#include "platform/fakeserialport.h"
#include "scale/barrier.h"
#include "scale/tserial.h"
#include "weighing/barrierview.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

// A link on a fake port whose CTS is the position sensor and DTR the barrier.
struct BarrierLine
{
    FakeSerialPort* fake = nullptr;
    QTemporaryDir logDir;
    Tserial link{LinkTimings{1000, 200, 500}, makePort()};
    TBarrier barrier{configured(link)};

    std::unique_ptr<SerialPort> makePort()
    {
        auto port = std::make_unique<FakeSerialPort>();
        fake = port.get();
        return port;
    }
    Tserial& configured(Tserial& l)
    {
        l.setLogDirectory(logDir.path());
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=1\ncom=COM2\nsorompoin=CTS\nsorompoout=DTR\n"));
        l.ReadConfig(ini, QStringLiteral("merleg"));
        return l;
    }
};

} // namespace

TEST(BarrierControls, FollowTheVehicleAndReleaseTheButtonWhenItLeaves)
{
    BarrierLine line;
    FakeSerialPort* fake = line.fake;
    Tserial& link = line.link;
    TBarrier& barrier = line.barrier;
    ASSERT_TRUE(link.OpenLink());

    QWidget window;
    auto* controls = new TBarrierControls(&window);
    window.show();
    controls->attach(barrier);
    EXPECT_FALSE(controls->lpozicio->isVisible());
    EXPECT_FALSE(controls->lpozicioNincs->isVisible());
    EXPECT_FALSE(controls->btnTavozhat->isVisible());

    fake->setModemStatus(ModemCts); // arrives
    EXPECT_TRUE(controls->lpozicio->isVisible());
    EXPECT_FALSE(controls->lpozicioNincs->isVisible());
    ASSERT_TRUE(controls->btnTavozhat->isVisible());
    EXPECT_EQ(controls->lpozicio->text(), QString::fromUtf8("mérési pozícióban"));

    controls->btnTavozhat->click();
    EXPECT_TRUE(controls->btnTavozhat->isChecked());
    EXPECT_TRUE(fake->dtr());
    controls->btnTavozhat->click(); // a second click keeps it down
    EXPECT_TRUE(controls->btnTavozhat->isChecked());
    EXPECT_TRUE(fake->dtr());

    fake->setModemStatus(0); // leaves
    EXPECT_FALSE(controls->lpozicio->isVisible());
    EXPECT_TRUE(controls->lpozicioNincs->isVisible());
    EXPECT_FALSE(controls->btnTavozhat->isVisible());
    EXPECT_FALSE(controls->btnTavozhat->isChecked());
    EXPECT_FALSE(fake->dtr());

    controls->hideLabels(); // another window is active
    EXPECT_FALSE(controls->lpozicioNincs->isVisible());
    controls->refresh(); // back again
    EXPECT_TRUE(controls->lpozicioNincs->isVisible());
    link.CloseLink();
}

// The ticket editor puts its own controls over the main window's while it is open. Once it
// is gone, a line change reaches the main window's controls (and nothing of the editor).
TEST(BarrierControls, AWindowOpenedOverTheMainWindowHandsTheDisplayBackWhenItGoes)
{
    BarrierLine line;
    FakeSerialPort* fake = line.fake;
    Tserial& link = line.link;
    TBarrier& barrier = line.barrier;
    ASSERT_TRUE(link.OpenLink());

    QWidget mainWindow;
    auto* mainControls = new TBarrierControls(&mainWindow);
    mainWindow.show();
    mainControls->attach(barrier);

    for (int round = 0; round < 3; ++round) {
        auto editor = std::make_unique<QWidget>();
        auto* editorControls = new TBarrierControls(editor.get());
        editor->show();
        editorControls->attach(barrier);
        editorControls->refresh();
        fake->setModemStatus(ModemCts); // arrives while the editor is open
        EXPECT_TRUE(editorControls->lpozicio->isVisible());
        // The main window beside the editor shows it too: it is in sight.
        EXPECT_TRUE(mainControls->lpozicio->isVisible()) << round;
        EXPECT_FALSE(mainControls->lpozicioNincs->isVisible()) << round;
        editor.reset(); // Kilépés: the editor and its controls are gone
        // The main window keeps the state, and follows the next change.
        EXPECT_TRUE(mainControls->lpozicio->isVisible()) << round;
        fake->setModemStatus(0);
        EXPECT_TRUE(mainControls->lpozicioNincs->isVisible()) << round;
        EXPECT_FALSE(mainControls->lpozicio->isVisible()) << round;
    }
    EXPECT_TRUE(barrier.hasDisplay());
    link.CloseLink();
    EXPECT_FALSE(barrier.hasDisplay());
}
