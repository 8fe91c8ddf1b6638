/*
 * Tests the weighing cycle of Measurement with its TMeasureDialog view, mostly over a socat
 * pseudo-terminal pair whose far end plays the indicator and sends EMX frames. DialogWatcher sees
 * every Show event in the application and, one event-loop turn later, runs a per-test script
 * against the TCustomMessage that appeared, so the script runs inside the modal loop that
 * Measure() is blocked in. Frames meant before the dialog go out from a zero-delay timer that
 * fires once Measure() is running; frames inside the dialog are sent one by one, each awaited
 * until the link counts a new sample or, for a stable frame, the dialog closes. Each case checks
 * the returned weight, the number of dialogs, the shown text, and that link and view are idle
 * again afterwards.
 */
#include "weighing/measuredialog.h"

#include "common/inifile.h"
#include "support/ptypair.h"
#include "scale/tserial.h"
#include "support/testutil.h"
#include "widgets/custommessage.h"
#include "widgets/weightdisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using namespace zorb;

namespace {

// Runs a script each time a weighing dialog appears, inside the dialog's own event loop.
class DialogWatcher : public QObject
{
public:
    // Script run for each shown dialog; left empty, dialogs are only counted.
    std::function<void(TCustomMessage&)> onShown;
    int shown = 0;

    // Installed on qApp so the Show event of a dialog built inside Measure(), which the test never
    // gets a pointer to, still passes through eventFilter; the destructor removes it so a later
    // case does not run a stale script.
    DialogWatcher() { qApp->installEventFilter(this); }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // Only Show events of TCustomMessage count; the script is deferred by a zero-delay timer
        // owned by the dialog, so it runs once the dialog's modal loop is spinning and is dropped
        // if the dialog is destroyed first.
        if (event->type() == QEvent::Show) {
            if (auto* cm = qobject_cast<TCustomMessage*>(obj)) {
                ++shown;
                // The QPointer turns null if the dialog is deleted before the timer fires, so the
                // script never gets a freed dialog.
                QPointer<TCustomMessage> p(cm);
                QTimer::singleShot(0, cm, [this, p] {
                    if (p && onShown)
                        onShown(*p);
                });
            }
        }
        // Always false: the filter only watches and every event still reaches its target.
        return false;
    }
};

// A link reading EMX frames from the far end of a socat pair. Polled with no poll
// interval: only the frames the test sends come in, one sample each.
struct LinkOnPty
{
    serialpty::Pair pair;
    Tserial link;
    std::unique_ptr<serialpty::FarEnd> indicator;

    // The cases pair a stableWaitMs of 10000 with no dialog and 50 with a dialog: a stable frame
    // sent at once beats the long wait, while the short one runs out and the dialog appears.
    explicit LinkOnPty(int stableWaitMs, const QString& type = QStringLiteral("EMX"))
        : link(LinkTimings{stableWaitMs, 20, 100})
    {
        IniFile ini;
        // %1 takes the scale type and %2 the pty path of side a; side b is the indicator end the
        // test writes to.
        ini.setText(QStringLiteral("[merleg]\ntype=%1\nauto=0\ntime=0\nerrcon=3\ncom=%2\n").arg(type, pair.a()));
        link.ReadConfig(ini);
        // Link messages are swallowed so none pops up during the test.
        link.setMessageHandler([](const QString&) {});
    }
    bool open()
    {
        // Fails early when the pty pair could not be made; the far end is opened only after the
        // link is open.
        if (!pair.ready() || !link.OpenLink())
            return false;
        indicator = std::make_unique<serialpty::FarEnd>(pair.b());
        return indicator->isOpen();
    }
    // Every frame is terminated with CR LF before it is written.
    void send(const char* frame) { indicator->write(QByteArray(frame) + "\r\n"); }
};

// How the script ends the dialog: None leaves it to a stable frame, Escape presses the key on the
// focused widget, the buttons are clicked by number.
enum class Action { None, Button1, Button2, Escape };

struct MeasureCase
{
    const char* name;
    int stableWaitMs;
    std::vector<const char*> framesBeforeDialog; // sent as soon as the measurement starts
    std::vector<const char*> framesInDialog;     // sent one by one while the dialog is open
    Action action;
    bool dialog;
    int result;
    const char* shownValues; // what the dialog showed before the action ("" = not checked)
};

} // namespace

TEST(Measure, WeighingCycleOverTheLine)
{
    // A trailing S marks a stable frame. With the 50 ms wait the dialog appears, and Button2
    // returns the sample average rounded half to even: 1000 and 1001 give 1000.5, hence 1000; 1001
    // and 1002 give 1001.5, hence 1002. Escape and Button1 give 0, and a stable frame in the
    // dialog closes it with that frame's weight, while its text had shown the average of 1000 and
    // 1500, 1250.
    const MeasureCase cases[] = {
        {"stable frame in time: no dialog", 10000, {"AX/B=15200S"}, {}, Action::None, false, 15200, ""},
        {"stable negative weight", 10000, {"AX/B=-40S"}, {}, Action::None, false, -40, ""},
        {"button 2 before any sample", 50, {}, {}, Action::Button2, true, 0, "Súly: 0 kg|Átlag: 0 kg"},
        {"average of 1000, 1001, 1002", 50, {}, {"AX/B=1000", "AX/B=1001", "AX/B=1002"}, Action::Button2, true,
         1001, "Súly: 1 002 kg|Átlag: 1 001 kg"},
        {"1000.5 goes to the even 1000", 50, {}, {"AX/B=1000", "AX/B=1001"}, Action::Button2, true, 1000,
         "Súly: 1 001 kg|Átlag: 1 000 kg"},
        {"1001.5 goes to the even 1002", 50, {}, {"AX/B=1001", "AX/B=1002"}, Action::Button2, true, 1002, ""},
        {"Escape while unstable", 50, {}, {"AX/B=1000", "AX/B=1001"}, Action::Escape, true, 0, ""},
        {"button 1 while unstable", 50, {}, {"AX/B=1000"}, Action::Button1, true, 0, ""},
        {"a stable frame closes the dialog", 50, {}, {"AX/B=1000", "AX/B=1500S"}, Action::None, true, 1500,
         "Súly: 1 500 kg|Átlag: 1 250 kg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh pty pair, link, view and watcher, so no sample or dialog leaks
        // into the next case.
        LinkOnPty t(c.stableWaitMs);
        ASSERT_TRUE(t.open());
        TMeasureDialog view;
        Measurement m(t.link, &view);
        DialogWatcher watcher;
        QString shown;
        bool scriptDone = false;

        watcher.onShown = [&](TCustomMessage& cm) {
            EXPECT_EQ(cm.windowTitle(), "Mérlegelés");
            // The count starts from the samples already taken, so each wait below sees only the
            // frame just sent.
            int count = m.samples().count();
            for (const char* frame : c.framesInDialog) {
                t.send(frame);
                // A stable frame closes the dialog instead of only adding a sample, so the wait
                // watches for the dialog to disappear.
                const bool stable = QByteArray(frame).endsWith('S');
                EXPECT_TRUE(testutil::waitFor([&] { return stable ? !cm.isVisible() : m.samples().count() > count; },
                                              10000))
                    << frame;
                count = m.samples().count();
            }
            // Taken before the action, which closes the dialog.
            shown = cm.shownText();
            switch (c.action) {
            case Action::Button1:
                QTest::mouseClick(cm.button(1), Qt::LeftButton);
                break;
            case Action::Button2:
                QTest::mouseClick(cm.button(2), Qt::LeftButton);
                break;
            case Action::Escape:
                // A key sent with a null widget goes to the focus widget, so the dialog must be
                // the active window first.
                testutil::waitFor([&] { return cm.isActiveWindow(); });
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
                break;
            case Action::None:
                break;
            }
            scriptDone = true;
        };
        // Posted before Measure() is entered; it fires once Measure() runs the event loop, so
        // these frames arrive after the measurement has started.
        QTimer::singleShot(0, [&] {
            for (const char* frame : c.framesBeforeDialog)
                t.send(frame);
        });

        const int result = m.Measure(QStringLiteral("Bruttó mérés."), true);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(watcher.shown, c.dialog ? 1 : 0);
        // The script ran exactly when a dialog was expected, and so did the action that ended it.
        EXPECT_EQ(scriptDone, c.dialog);
        // An empty shownValues skips the text check; '|' in the expected text stands for a line
        // break.
        if (*c.shownValues) {
            EXPECT_TRUE(shown.contains(QString(c.shownValues).replace('|', '\n'))) << shown.toStdString();
        }
        // Whatever ended it, the link has stopped measuring, the view holds no dialog and, with no
        // camera set, the photo list is empty.
        EXPECT_FALSE(t.link.measuring());
        EXPECT_EQ(view.dialog(), nullptr);
        EXPECT_EQ(m.photoList(), "");
    }
}

TEST(Measure, DialogTextAndButtons)
{
    LinkOnPty t(10);
    ASSERT_TRUE(t.open());
    TMeasureDialog view;
    Measurement m(t.link, &view);
    // Only three keys are overridden: the button list is split at '|', and the placeholders are in
    // mixed case, %SULY% and %Atlag%.
    m.setTranslate([](const QString& key, const QString& def) {
        if (key == "merlegelesa")
            return QStringLiteral("Cancel|Average");
        if (key == "merlegelesatlag1")
            return QStringLiteral("Weight %SULY%, ");
        if (key == "merlegelesatlag2")
            return QStringLiteral("average %Atlag%.");
        return def;
    });
    DialogWatcher watcher;
    QString text;
    QString button2;
    watcher.onShown = [&](TCustomMessage& cm) {
        text = cm.shownText();
        button2 = cm.button(2)->text();
        // The first button has the focus once the dialog is active; close() then ends the
        // measurement with 0.
        EXPECT_TRUE(testutil::waitFor([&] { return cm.isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), cm.button(1));
        cm.close();
    };
    EXPECT_EQ(m.Measure(QStringLiteral("Tare."), false), 0);
    // The prompt is followed by both translated parts, with 0 put in for both weight and average
    // since no frame was sent.
    EXPECT_EQ(text, "Tare. Weight 0, average 0.");
    EXPECT_EQ(button2, "Average");
}

TEST(Measure, NoScaleGivesZeroAtOnce)
{
    Tserial link;
    IniFile ini;
    // Scale type NINCS: Measure() returns 0 at once without a dialog, and the link is never
    // opened.
    ini.setText("[merleg]\ntype=NINCS\n");
    link.ReadConfig(ini);
    TMeasureDialog view;
    Measurement m(link, &view);
    DialogWatcher watcher;
    EXPECT_EQ(m.Measure(QStringLiteral("x"), true), 0);
    EXPECT_EQ(watcher.shown, 0);
}

TEST(Measure, CountingDemoWeightEndsOnItsOwn)
{
    Tserial link(LinkTimings{10000, 20, 100});
    IniFile ini;
    // A DEMO scale with time=100; the result is expected above 10000 and a multiple of 5, with no
    // dialog, ending before the 10000 ms stable wait.
    ini.setText("[merleg]\ntype=DEMO\ntime=100\n");
    link.ReadConfig(ini);
    link.OpenLink();
    TMeasureDialog view;
    Measurement m(link, &view);
    DialogWatcher watcher;
    const int result = m.Measure(QStringLiteral("x"), false);
    EXPECT_GT(result, 10000);
    EXPECT_EQ(result % 5, 0);
    EXPECT_EQ(watcher.shown, 0);
    link.CloseLink();
}

namespace {

// Records the camera steps.
class RecordingCamera : public MeasureCamera
{
public:
    QStringList steps;
    void Begin(const QDateTime&) override { steps << "begin"; }
    // Hands back a fixed list of two names, which Measure() is expected to pass on through
    // photoList().
    QString Finish(const QDateTime&) override
    {
        steps << "finish";
        return QStringLiteral("\\2026\\a.jpg,\\2026\\b.jpg");
    }
};

} // namespace

TEST(Measure, CameraStepsRunOnlyWhenPhotosAreAskedFor)
{
    for (const bool withPhotos : {true, false}) {
        SCOPED_TRACE(withPhotos);
        LinkOnPty t(10000);
        ASSERT_TRUE(t.open());
        TMeasureDialog view;
        Measurement m(t.link, &view);
        RecordingCamera camera;
        m.setCamera(&camera);
        // Stable 900 at once, so no dialog appears and the camera steps alone decide the outcome.
        QTimer::singleShot(0, [&] { t.send("AX/B=900S"); });
        EXPECT_EQ(m.Measure(QStringLiteral("x"), withPhotos), 900);
        EXPECT_EQ(camera.steps, withPhotos ? QStringList({"begin", "finish"}) : QStringList());
        EXPECT_EQ(m.photoList(), withPhotos ? "\\2026\\a.jpg,\\2026\\b.jpg" : "");
    }
}

TEST(Measure, SilentScaleGivesNoStaleWeight)
{
    // A polled scale answered stable 800 kg, then stopped answering: the weight is no
    // longer valid. Giving up must not hand over the old 800 kg, and the average of a
    // silent scale is 0.
    for (const Action action : {Action::Escape, Action::Button2}) {
        serialpty::Pair pair;
        ASSERT_TRUE(pair.ready());
        Tserial link(LinkTimings{50, 20, 100});
        IniFile ini;
        // time=100 and errcon=1 give a polled link, whose reading is expected to lose validity
        // while the indicator stays silent.
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=0\ntime=100\nerrcon=1\ncom=%1\n").arg(pair.a()));
        link.ReadConfig(ini);
        ASSERT_TRUE(link.OpenLink());
        serialpty::FarEnd indicator(pair.b());
        indicator.write("AX/B=800S\r\n");
        // First the stable 800 has to arrive, then validity has to drop with no further frame,
        // while stable() still holds from the last frame; only valid() tells that the 800 is
        // stale.
        ASSERT_TRUE(testutil::waitFor([&] { return link.valid() && link.weight() == 800; }, 10000));
        ASSERT_TRUE(testutil::waitFor([&] { return !link.valid(); }, 10000));
        ASSERT_TRUE(link.stable());

        TMeasureDialog view;
        Measurement m(link, &view);
        DialogWatcher watcher;
        watcher.onShown = [&](TCustomMessage& cm) {
            // Ticks of the silent scale still add samples; waiting for two makes the average come
            // from such samples, which must give 0.
            testutil::waitFor([&] { return m.samples().count() >= 2; }, 10000); // ticks add samples
            if (action == Action::Escape) {
                testutil::waitFor([&] { return cm.isActiveWindow(); });
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
            } else {
                QTest::mouseClick(cm.button(2), Qt::LeftButton);
            }
        };
        EXPECT_EQ(m.Measure(QStringLiteral("x"), false), 0);
        EXPECT_EQ(watcher.shown, 1);
        EXPECT_GE(m.samples().count(), 2);
        link.CloseLink();
    }
}

TEST(Measure, DialogIsTheTranslatedWindowWithTheLiveWeightAndItsStableMark)
{
    LinkOnPty t(50);
    ASSERT_TRUE(t.open());
    TMeasureDialog view;
    // With the link set, the view builds a weight display that follows the link's readings.
    view.setLink(&t.link);
    Measurement m(t.link, &view);
    DialogWatcher watcher;
    QString caption, button2, markWhileMoving, weightWhileMoving;
    bool displayShown = false;
    watcher.onShown = [&](TCustomMessage& cm) {
        caption = cm.windowTitle();
        button2 = cm.button(2)->text();
        TWeightDisplay* display = view.weightDisplay();
        ASSERT_NE(display, nullptr);
        displayShown = display->isVisible();
        EXPECT_EQ(cm.objectName(), "fmeres");
        t.send("AX/B=1000");
        // The 1000 reading is shown with a space between thousands, so the wait looks for "000";
        // the stable 1500 sent next closes the dialog with 1500.
        EXPECT_TRUE(testutil::waitFor([&] { return display->weightLabel()->text().contains("000"); }, 10000));
        markWhileMoving = display->markLabel()->text();
        weightWhileMoving = display->weightLabel()->text();
        t.send("AX/B=1500S");
    };
    EXPECT_EQ(m.Measure(QStringLiteral("Bruttó mérés."), true), 1500);
    EXPECT_EQ(watcher.shown, 1);
    // The measurement's own texts stay over the window translation.
    EXPECT_EQ(caption, "Mérlegelés");
    EXPECT_EQ(button2, "Átlag");
    EXPECT_TRUE(displayShown);
    EXPECT_TRUE(markWhileMoving.contains("mozgásban")) << markWhileMoving.toStdString();
    EXPECT_TRUE(weightWhileMoving.startsWith("1")) << weightWhileMoving.toStdString();
}

// The dialog's text and its weight display show the same reading: a lorry still moving at
// 23 480 kg reads 23 480 kg in both from the first moment, not 0 kg under a live 23 480.
TEST(Measure, DialogTextStartsFromTheReadingItsDisplayShows)
{
    LinkOnPty t(50);
    ASSERT_TRUE(t.open());
    t.send("AX/B=23480");
    // The moving 23480 is already a valid reading before Measure() starts, so both the text and
    // the display are expected to start from it.
    ASSERT_TRUE(testutil::waitFor([&] { return t.link.valid() && t.link.weight() == 23480; }, 10000));
    TMeasureDialog view;
    view.setLink(&t.link);
    Measurement m(t.link, &view);
    DialogWatcher watcher;
    QString text, shownWeight;
    watcher.onShown = [&](TCustomMessage& cm) {
        text = cm.shownText();
        shownWeight = view.weightDisplay()->weightLabel()->text();
        t.send("AX/B=23500S");
    };
    EXPECT_EQ(m.Measure(QStringLiteral("Bruttó mérés."), false), 23500);
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("23 480 kg"))) << text.toStdString();
    EXPECT_TRUE(shownWeight.startsWith(QStringLiteral("23 480"))) << shownWeight.toStdString();
}
