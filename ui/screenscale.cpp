/*
 * Scales windows designed for a reference screen by a numerator/denominator pair. ScaleForm scales
 * each window once, guarded by its "scaled" property, and covers the window and all its descendant
 * widgets. It scales fonts set on a widget, minimum and maximum sizes, hand-placed geometry, and
 * layout spacing and margins, then the window's own fixed or current size.
 */
#include "ui/screenscale.h"

#include <QLayout>
#include <QWidget>

#include <cmath>

namespace zorb {

namespace {

// Equal at start, so nothing is scaled until SetScreenScale changes the pair.
int g_num = 768;
int g_den = 768;

// A size at or above this means "no limit" and is kept as it is.
constexpr int kMax = QWIDGETSIZE_MAX;

QSize ScaleLimit(const QSize& s, int num, int den)
{
    return QSize(s.width() >= kMax ? kMax : ScaleValue(s.width(), num, den),
                 s.height() >= kMax ? kMax : ScaleValue(s.height(), num, den));
}

void ScaleWidget(QWidget* w, int num, int den, bool ownFont)
{
    if (ownFont) {
        QFont f = w->font();
        // A font carries either a point size or a pixel size; the one in use is scaled.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * num / den);
        else if (f.pixelSize() > 0)
            f.setPixelSize(ScaleValue(f.pixelSize(), num, den));
        w->setFont(f);
    }
    // The sizes of a window are handled in ScaleForm instead.
    if (!w->isWindow()) {
        const QSize minimum = w->minimumSize();
        const QSize maximum = w->maximumSize();
        w->setMinimumSize(ScaleLimit(minimum, num, den));
        w->setMaximumSize(ScaleLimit(maximum, num, den));
        // Controls placed by hand keep their proportions.
        if (!w->parentWidget() || !w->parentWidget()->layout())
            w->setGeometry(QRect(ScaleValue(w->x(), num, den), ScaleValue(w->y(), num, den),
                                 ScaleValue(w->width(), num, den), ScaleValue(w->height(), num, den)));
    }
    if (QLayout* l = w->layout()) {
        // A negative spacing means the style's default and stays -1.
        l->setSpacing(l->spacing() < 0 ? -1 : ScaleValue(l->spacing(), num, den));
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(ScaleValue(m.left(), num, den), ScaleValue(m.top(), num, den),
                              ScaleValue(m.right(), num, den), ScaleValue(m.bottom(), num, den));
    }
}

} // namespace

void SetScreenScale(int numerator, int denominator)
{
    g_num = numerator;
    g_den = denominator;
}

int ScaleNumerator()
{
    return g_num;
}

int ScaleDenominator()
{
    return g_den;
}

int ScaleValue(int n, int numerator, int denominator)
{
    if (denominator <= 0)
        return n;
    // With 1024/768, n 12 gives 16; lround rounds halves away from zero.
    return int(std::lround(double(n) * numerator / denominator));
}

QSize ScaleSize(const QSize& size, int numerator, int denominator)
{
    return QSize(ScaleValue(size.width(), numerator, denominator),
                 ScaleValue(size.height(), numerator, denominator));
}

void ScaleForm(QWidget* window)
{
    ScaleForm(window, g_num, g_den);
}

void ScaleForm(QWidget* window, int numerator, int denominator)
{
    if (window->property("scaled").toBool())
        return;
    // Set before the pair is checked, so a window met while the pair was equal is never scaled
    // later.
    window->setProperty("scaled", true);
    if (numerator == denominator || denominator <= 0 || numerator <= 0)
        return;
    // The window's font reaches every child that has none of its own.
    ScaleWidget(window, numerator, denominator, true);
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* c : children)
        ScaleWidget(c, numerator, denominator, c->testAttribute(Qt::WA_SetFont));
    const QSize fixed = window->minimumSize() == window->maximumSize() ? window->minimumSize()
                                                                      : QSize();
    // A fixed window keeps both limits equal; a 0x0 size is valid but empty and is not treated as
    // fixed.
    if (fixed.isValid() && !fixed.isEmpty()) {
        window->setFixedSize(ScaleSize(fixed, numerator, denominator));
    } else {
        window->setMinimumSize(ScaleLimit(window->minimumSize(), numerator, denominator));
        window->resize(ScaleSize(window->size(), numerator, denominator));
    }
}

} // namespace zorb
