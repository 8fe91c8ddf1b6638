// The station as the program puts it together, on an indicator line (a pseudo-terminal
// with stand-in control lines): what the operator sees of the scale and the position sensor
// on the main window while windows open and close over it.

#include "app/station.h"
#include "common/text.h"
#include "scale/barrier.h"
#include "scale/tserial.h"
#include "shell/mainwindow.h"
#include "support/ptypair.h"
#include "support/station_fixture.h"
#include "ticketpages/ticketactions.h"
#include "ticketpages/ticketeditor.h"
#include "weighing/barrierview.h"
#include "widgets/weightdisplay.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

class StationLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.ready());
        setLines(QByteArray()); // stand-in lines: the sensor is read from this file
        st.dm->config().setText(st.dm->config().text()
                                + QStringLiteral("[merleg]\ntype=RINSTRUM\nauto=1\ncom=%1\nerrcon=1\n"
                                                 "sorompo=1\nsorompoin=CTS\nsorompoout=DTR\n")
                                      .arg(pair.a()));
    }
    void setLines(const QByteArray& words)
    {
        QFile f(pair.a() + QStringLiteral(".lines.new"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(words);
        f.close();
        QFile::remove(pair.a() + QStringLiteral(".lines"));
        ASSERT_TRUE(f.rename(pair.a() + QStringLiteral(".lines")));
    }

    stationtest::Station st;
    serialpty::Pair pair;
};

// The live weight and the position stay in sight on the main window whatever window opens
// over it, and the buttons beside the list keep their places when a lorry comes and goes,
// so the operator's clicks land where he aims. A window opened over it and closed again
// leaves the position display with the main window: the sensor's next change shows there.
TEST_F(StationLinksTest, WeightAndPositionStayInSightAndTheButtonsKeepTheirPlaces)
{
    ZorbStation station(*st.dm, *st.startup);
    ASSERT_TRUE(station.Create());
    Tfmerlegmain& w = station.window();
    w.resize(1366, 768);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnlista")), Qt::LeftButton);
    serialpty::FarEnd indicator(pair.b());
    ASSERT_TRUE(indicator.isOpen());

    auto* actions = w.findChild<TTicketActions*>();
    ASSERT_NE(actions, nullptr);
    TWeightDisplay* weight = nullptr;
    TBarrierControls* position = nullptr;
    for (TWeightDisplay* d : w.findChildren<TWeightDisplay*>())
        if (d->isVisible())
            weight = d;
    for (TBarrierControls* c : w.findChildren<TBarrierControls*>())
        if (c->isVisible())
            position = c;
    ASSERT_NE(weight, nullptr);
    ASSERT_NE(position, nullptr);
    const auto place = [&w](QWidget* b) { return b->mapTo(&w, QPoint(0, 0)); };
    const QPoint newTicket = place(actions->btnmainnew);

    // Frames a little apart: the first after the opening may be taken for the tail of one.
    ASSERT_TRUE(testutil::waitFor(
        [&] {
            indicator.write("81050026:   15200 G\r\n");
            QTest::qWait(150);
            return station.link().valid();
        },
        5000));
    // A lorry comes into position and leaves: the labels change, the buttons stay.
    setLines("CTS");
    ASSERT_TRUE(testutil::waitFor([&] { return position->lpozicio->isVisible(); }, 5000));
    EXPECT_EQ(place(actions->btnmainnew), newTicket);
    setLines("");
    ASSERT_TRUE(testutil::waitFor([&] { return position->lpozicioNincs->isVisible(); }, 5000));
    EXPECT_EQ(place(actions->btnmainnew), newTicket);

    // The ticket editor over the main window: the main window keeps showing the weight; the
    // indicator falls silent meanwhile, which it shows as such. The lorry comes meanwhile.
    bool weightSeenWhileEditing = false;
    QString weightTextWhileEditing;
    stationtest::OnNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<Tfmjegy*>(modal);
        ASSERT_NE(editor, nullptr);
        setLines("CTS");
        testutil::waitFor([&] { return !station.link().valid(); }, 5000);
        QTest::qWait(100);
        weightSeenWhileEditing = weight->isVisible();
        weightTextWhileEditing = weight->weightLabel()->text() + weight->markLabel()->text();
        editor->reject();
    });
    QTest::mouseClick(actions->btnmainnew, Qt::LeftButton);
    EXPECT_TRUE(weightSeenWhileEditing);
    EXPECT_TRUE(weightTextWhileEditing.contains(QStringLiteral("Nincs jel"))) << weightTextWhileEditing.toStdString();
    EXPECT_TRUE(weight->isVisible());
    EXPECT_EQ(place(actions->btnmainnew), newTicket);
    // The lorry that came while the editor was open shows on the main window at once, and
    // the sensor's next change too: the editor's controls are gone, the window's follow.
    EXPECT_TRUE(position->lpozicio->isVisible());
    setLines("");
    EXPECT_TRUE(testutil::waitFor([&] { return position->lpozicioNincs->isVisible(); }, 5000));
    EXPECT_FALSE(position->lpozicio->isVisible());
    EXPECT_EQ(place(actions->btnmainnew), newTicket);
}

} // namespace
