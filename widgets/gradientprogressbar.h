#pragma once

// A progress bar whose filled part is a colour gradient, with the percentage in the middle.

#include <QColor>
#include <QProgressBar>

namespace zorb {

class GradientProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit GradientProgressBar(QWidget* parent = nullptr);

    // Colours at the left and the right end of the bar (the gradient spans the whole
    // width; the filled part shows the share of it up to the value).
    void setColors(const QColor& start, const QColor& end);
    QColor startColor() const { return m_start; }
    QColor endColor() const { return m_end; }

    // Width in pixels of the filled part for the current value.
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_start;
    QColor m_end;
};

} // namespace zorb
