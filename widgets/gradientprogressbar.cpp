/*
 * Paints a progress bar by hand in three parts: a one-pixel frame, a gradient over the width that
 * filledWidth gives, and the text. The text is drawn twice, each time under a different clip.
 * setColors stores the two end colours and asks for a repaint.
 */
#include "widgets/gradientprogressbar.h"

#include <QLinearGradient>
#include <QPainter>

namespace zorb {

GradientProgressBar::GradientProgressBar(QWidget* parent)
    : QProgressBar(parent), m_start(0, 0, 160), m_end(96, 176, 255)
{
    setTextVisible(true);
    setMinimumHeight(20);
}

void GradientProgressBar::setColors(const QColor& start, const QColor& end)
{
    m_start = start;
    m_end = end;
    update();
}

int GradientProgressBar::filledWidth() const
{
    const int inner = width() - 2;
    // Computed in 64 bits so that maximum minus minimum cannot overflow an int.
    const qint64 range = static_cast<qint64>(maximum()) - minimum();
    // An empty range, or a value below the minimum (as QProgressBar::reset leaves it), fills
    // nothing.
    if (inner <= 0 || range <= 0 || value() < minimum())
        return 0;
    const qint64 done = static_cast<qint64>(value()) - minimum();
    // For example, a width of 202 gives an inner width of 200; with a range of 0..100 and a value
    // of 25 this gives 200 * 25 / 100 = 50 pixels.
    return static_cast<int>(inner * done / range);
}

void GradientProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = rect().adjusted(1, 1, -1, -1);

    p.fillRect(inner, palette().base());
    const int filled = filledWidth();
    if (filled > 0) {
        // The gradient spans the whole inner width, so a part-filled bar shows only the colours up
        // to the value.
        QLinearGradient g(inner.topLeft(), inner.topRight());
        g.setColorAt(0.0, m_start);
        g.setColorAt(1.0, m_end);
        p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), g);
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(outer);

    if (isTextVisible() && maximum() > minimum()) {
        // Light text over the filled part, the normal text colour beside it.
        const QRect done(inner.left(), inner.top(), filled, inner.height());
        // Each drawing of the text is clipped to one side, so the text colour changes exactly at
        // the edge of the fill.
        p.setClipRect(done);
        p.setPen(Qt::white);
        p.drawText(inner, Qt::AlignCenter, text());
        p.setClipRect(QRect(inner.left() + filled, inner.top(), inner.width() - filled, inner.height()));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(inner, Qt::AlignCenter, text());
    }
}

} // namespace zorb
