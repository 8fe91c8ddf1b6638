#pragma once

// The live weight of the scale link, as large as the operator needs it from the driver's
// seat: the weight in whole kilograms, bold, green while stable and red otherwise,
// underlined while a measurement runs. Colour is not the only sign: a mark under the
// weight says "stable" or "in motion" (as an indicator's annunciator does) and a link
// without a valid weight says "no signal" in words instead of showing a number.

#include <QString>
#include <QWidget>

class QLabel;

namespace zorb {

class TWeightDisplay : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        QString stable = QStringLiteral("STABLE");
        QString motion = QStringLiteral("in motion");
        QString noSignal = QStringLiteral("No signal");
    };

    explicit TWeightDisplay(QWidget* parent = nullptr);

    void setTexts(const Texts& texts);

    // The two lines as shown.
    QLabel* weightLabel() const { return m_weight; }
    QLabel* markLabel() const { return m_mark; }

    // Shows a state (weighing/linkdisplay.h keeps it in step with the scale link).
    void showState(bool valid, bool stable, bool measuring, int weight);

private:
    void refresh();

    bool m_valid = false;
    bool m_stable = false;
    bool m_measuring = false;
    int m_value = 0;
    QLabel* m_weight;
    QLabel* m_mark;
    Texts m_texts;
};

} // namespace zorb
