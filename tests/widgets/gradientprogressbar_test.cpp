/*
 * Checks that the bar fills the share value/range of its width, paints that part from the first
 * colour toward the second, leaves the rest in the palette's Base colour, and fills nothing for an
 * empty range.
 */
#include "widgets/gradientprogressbar.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace zorb;

TEST(GradientProgressBar, FillsTheDoneShareWithTheGradient)
{
    GradientProgressBar bar;
    bar.setColors(QColor(255, 0, 0), QColor(0, 0, 255));
    bar.resize(202, 20);
    bar.setRange(0, 8);
    bar.setValue(4);
    // A full bar fills 200 of the 202 pixels (see below), so 4 of 8 fills 100.
    EXPECT_EQ(bar.filledWidth(), 100);
    EXPECT_EQ(bar.text(), QStringLiteral("50%"));

    const QImage img = bar.grab().toImage();
    const QColor left = img.pixelColor(3, 3);
    const QColor middle = img.pixelColor(95, 3);
    const QColor empty = img.pixelColor(180, 3);
    EXPECT_GT(left.red(), 240);
    EXPECT_LT(left.blue(), 15);
    EXPECT_GT(middle.blue(), 100); // half way along the gradient
    EXPECT_LT(middle.red(), 155);
    EXPECT_EQ(empty, bar.palette().color(QPalette::Base));

    bar.setValue(8);
    EXPECT_EQ(bar.filledWidth(), 200);
    bar.setRange(0, 0); // nothing to show: no division by zero
    EXPECT_EQ(bar.filledWidth(), 0);
}
