#pragma once

// The live weight of the scale link, as large as the operator needs it from the driver's
// seat: the weight in whole kilograms, bold, green while stable and red otherwise,
// underlined while a measurement runs. Colour is not the only sign: a mark under the
// weight says "stable" or "in motion" (as an indicator's annunciator does) and a link
// without a valid weight says "no signal" in words instead of showing a number. A weight
// that no real scale gave (the simulated indicator) carries a mark of its own above it.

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
        QString simulated = QStringLiteral("SZIMULÁLT");
    };

    explicit TWeightDisplay(QWidget* parent = nullptr);

    void setTexts(const Texts& texts);

    // The two lines as shown.
    QLabel* weightLabel() const { return m_weight; }
    QLabel* markLabel() const { return m_mark; }
    // The simulated scale's mark above the weight, shown only for a simulated scale.
    QLabel* simulatedLabel() const { return m_simulated; }

    // Shows a state (weighing/linkdisplay.h keeps it in step with the scale link).
    void showState(bool valid, bool stable, bool measuring, int weight);
    // The weights shown come from the simulated indicator, not from a scale.
    void setSimulated(bool simulated);
    bool simulated() const { return m_isSimulated; }

private:
    void refresh();

    bool m_valid = false;
    bool m_stable = false;
    bool m_measuring = false;
    int m_value = 0;
    bool m_isSimulated = false;
    QLabel* m_simulated;
    QLabel* m_weight;
    QLabel* m_mark;
    Texts m_texts;
};

} // namespace zorb
