// The edit box that changes colour with the focus.

#include "widgets/focusedit.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using zorb::TFocusEdit;

namespace {

// The edits only get focus and key events once their window is active, so the checks depend on the
// wait at the end of this block.
TEST(FocusEdit, ColourFollowsTheFocusAndLettersTurnUpperCase)
{
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* first = new TFocusEdit(&w);
    auto* second = new TFocusEdit(&w);
    layout->addWidget(first);
    layout->addWidget(second);
    // Only the second edit gets its own focus colour, so the first one checks the default focus
    // colour and the second one checks a colour that was set.
    second->setFocusColor(QColor(200, 230, 255));
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    first->setFocus();
    EXPECT_EQ(first->currentColor(), first->focusColor());
    EXPECT_EQ(second->currentColor(), second->normalColor());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(first->currentColor(), first->normalColor());
    EXPECT_EQ(second->currentColor(), QColor(200, 230, 255));

    second->setUpperCase(true);
    QTest::keyClicks(second, QStringLiteral("kovacs "));
    // ő has no Qt key code, so it arrives as the event's text alone and must still come out
    // upper-case.
    QTest::sendKeyEvent(QTest::Click, second, Qt::Key_unknown, QStringLiteral("ő"), Qt::NoModifier);
    EXPECT_EQ(second->text(), QStringLiteral("KOVACS Ő"));
    // Upper case was switched on for the second edit only, so the first one keeps the letters as
    // typed.
    QTest::keyClicks(first, QStringLiteral("kis"));
    EXPECT_EQ(first->text(), QStringLiteral("kis"));
}

} // namespace
