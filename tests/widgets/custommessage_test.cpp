/*
 * Tests TCustomMessage, a modal box whose buttons come from one '|' separated caption list,
 * numbered from 1, and whose text holds %name% placeholders filled by Replace or setValue. runWith
 * puts an action on a zero-delay timer owned by the box, starts exec(), and inside the modal loop
 * waits until the box is visible and active before acting, so simulated keys reach the box's focus
 * widget. The cases pair each way of ending the box with the value exec() returns and with
 * answer(), which counts a 0 result as the default button.
 */
#include "widgets/custommessage.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using zorb::TCustomMessage;

namespace {

// Runs the box modally; once it is shown and active, action runs inside its event loop.
int runWith(TCustomMessage& box, std::function<void(TCustomMessage&)> action)
{
    bool acted = false;
    QTimer::singleShot(0, &box, [&] {
        // Waits up to 5000 ms; acted records that the action really ran inside exec().
        testutil::waitFor([&] { return box.isVisible() && box.isActiveWindow(); }, 5000);
        acted = true;
        action(box);
    });
    const int r = box.exec();
    EXPECT_TRUE(acted);
    return r;
}

// Key presses go where the keyboard focus is, as a user's would.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // With a null widget, QTest delivers the key to the focus widget.
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, mods);
}

const QString kButtons = QStringLiteral("Igen|Nem|Mégsem");

} // namespace

TEST(CustomMessage, ButtonsFromOneListWithLargeCaptions)
{
    TCustomMessage box("Kérdés", "Szöveg", kButtons, 2, 0);
    ASSERT_EQ(box.buttonCount(), 3);
    EXPECT_EQ(box.button(1)->text(), "Igen");
    EXPECT_EQ(box.button(3)->text(), "Mégsem");
    // Button numbers run from 1 to the count; 0 and 4 give null.
    EXPECT_EQ(box.button(0), nullptr);
    EXPECT_EQ(box.button(4), nullptr);
    EXPECT_EQ(box.windowTitle(), "Kérdés");
    for (int k = 1; k <= 3; ++k)
        EXPECT_GE(box.button(k)->minimumHeight(), 48);
}

struct AnswerCase
{
    const char* name;
    int defaultButton;
    // Result given when Escape is pressed.
    int escapeAnswer;
    std::function<void(TCustomMessage&)> action;
    int result; // what exec() gives
    int answer; // 0 counted as the default button
};

TEST(CustomMessage, AnswersByMouseKeyboardEscapeAndClose)
{
    // Tab and Right move the focus to the next button, and Left from button 1 wraps to button 3.
    // Escape gives escapeAnswer, so with 0 the answer falls back to the default; closing the
    // window gives 0 whatever escapeAnswer is, and CloseByProgram with no argument gives 0 too.
    const AnswerCase cases[] = {
        {"click 1", 2, 0, [](TCustomMessage& b) { QTest::mouseClick(b.button(1), Qt::LeftButton); }, 1, 1},
        {"click 3", 1, 0, [](TCustomMessage& b) { QTest::mouseClick(b.button(3), Qt::LeftButton); }, 3, 3},
        {"Enter on the default", 2, 0, [](TCustomMessage&) { press(Qt::Key_Return); }, 2, 2},
        {"Space on the default", 3, 0, [](TCustomMessage&) { press(Qt::Key_Space); }, 3, 3},
        {"Tab then Enter", 1, 0, [](TCustomMessage&) { press(Qt::Key_Tab); press(Qt::Key_Return); }, 2, 2},
        {"Right arrow then Enter", 2, 0, [](TCustomMessage&) { press(Qt::Key_Right); press(Qt::Key_Return); }, 3, 3},
        {"Left arrow wraps", 1, 0, [](TCustomMessage&) { press(Qt::Key_Left); press(Qt::Key_Return); }, 3, 3},
        {"Escape answer 0", 2, 0, [](TCustomMessage&) { press(Qt::Key_Escape); }, 0, 2},
        {"Escape answer 3", 1, 3, [](TCustomMessage&) { press(Qt::Key_Escape); }, 3, 3},
        {"window closed", 3, 1, [](TCustomMessage& b) { b.close(); }, 0, 3},
        {"closed by program", 1, 2, [](TCustomMessage& b) { b.CloseByProgram(); }, 0, 1},
        {"closed by program with 2", 1, 0, [](TCustomMessage& b) { b.CloseByProgram(2); }, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomMessage box("Kérdés", "Szöveg", kButtons, c.defaultButton, c.escapeAnswer);
        EXPECT_EQ(runWith(box, c.action), c.result);
        EXPECT_EQ(box.result(), c.result);
        EXPECT_EQ(box.answer(), c.answer);
    }
}

TEST(CustomMessage, DefaultButtonHasTheFocus)
{
    TCustomMessage box("K", "T", kButtons, 3, 0);
    QWidget* focused = nullptr;
    runWith(box, [&](TCustomMessage& b) {
        focused = QApplication::focusWidget();
        b.CloseByProgram();
    });
    EXPECT_EQ(focused, box.button(3));
    EXPECT_TRUE(box.button(3)->isDefault());

    TCustomMessage outOfRange("K", "T", kButtons, 7, 0);
    // Default 7 is outside the three buttons and falls back to 1.
    EXPECT_EQ(outOfRange.defaultButton(), 1);
}

TEST(CustomMessage, AskCountsAClosedBoxAsTheDefault)
{
    QTimer::singleShot(0, [] {
        testutil::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // Ask() returns the answer, so the closed box counts as its default, 2.
    EXPECT_EQ(TCustomMessage::Ask(nullptr, "K", "T", kButtons, 2, 0), 2);
}

struct TextCase
{
    const char* text;
    const char* names;
    const char* values;
    const char* shown;
};

TEST(CustomMessage, PlaceholdersAndLineBreaks)
{
    // Names match placeholders without regard to case; a lone % and unknown names stay; extra
    // values are ignored; a name without a value becomes empty; values are put in verbatim; '||'
    // gives an empty line.
    const TextCase cases[] = {
        {"Súly: %suly% kg|Átlag: %atlag% kg", "suly|atlag", "1 000|999", "Súly: 1 000 kg\nÁtlag: 999 kg"},
        {"%SULY% és %Suly% és %suly%", "suly", "5", "5 és 5 és 5"},
        {"%suly%", "SuLy", "7", "7"},
        {"50% of %suly%", "suly", "8", "50% of 8"},
        {"%nincs% marad", "suly", "1", "%nincs% marad"},
        {"érték: %a%", "a", "x|y", "érték: x"},
        {"%a%%b%", "a|b", "1", "1"},
        {"%a%", "a", "<b>|</b>", "<b>"},
        {"sor1||sor3", "", "", "sor1\n\nsor3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCustomMessage box("K", QString::fromUtf8(c.text), "OK");
        box.Replace(QString::fromUtf8(c.names), QString::fromUtf8(c.values));
        EXPECT_EQ(box.shownText(), QString::fromUtf8(c.shown));
    }
}

TEST(CustomMessage, ReplaceWorksOnTheFirstTextAndShowsAtOnce)
{
    TCustomMessage box("K", "Súly: %suly% kg", "OK");
    auto* label = box.findChild<QLabel*>("lbltext");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Súly: %suly% kg");

    QStringList seen;
    runWith(box, [&](TCustomMessage& b) {
        for (const char* v : {"10", "20", "30"}) {
            // Each Replace starts again from the template, so the value before it does not linger
            // and the label changes at once.
            b.Replace("suly", v);
            seen << label->text();
        }
        b.CloseByProgram();
    });
    EXPECT_EQ(seen, QStringList({"Súly: 10 kg", "Súly: 20 kg", "Súly: 30 kg"}));
    EXPECT_EQ(box.templateText(), "Súly: %suly% kg");
}

TEST(CustomMessage, BeforeShowHookRunsBeforeTheBoxAppears)
{
    TCustomMessage box("K", "%a%", "OK");
    int calls = 0;
    bool visibleInHook = true;
    // Runs once before the box becomes visible; the value set here is what the label shows first.
    box.setBeforeShow([&](TCustomMessage& b) {
        ++calls;
        visibleInHook = b.isVisible();
        b.setValue("a", "0");
    });
    QString shownAtStart;
    runWith(box, [&](TCustomMessage& b) {
        shownAtStart = b.findChild<QLabel*>("lbltext")->text();
        b.CloseByProgram();
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(visibleInHook);
    EXPECT_EQ(shownAtStart, "0");
}

TEST(CustomMessage, ClosedByProgramBeforeShownReturnsAtOnce)
{
    TCustomMessage box("K", "T", kButtons, 1, 0);
    // Closed before exec(): exec() returns 0 at once and the box is never shown.
    box.CloseByProgram();
    EXPECT_EQ(box.exec(), 0);
    EXPECT_FALSE(box.isVisible());
}
