/*
 * Builds three stacked labels (the simulated mark, the weight and the stability mark) and draws
 * them from four state values kept in members. showState stores the state and redraws the weight
 * and mark lines. refresh replays the stored state, which is how setTexts shows new words at once.
 * setSimulated only shows or hides the top label and never touches the state.
 */
#include "widgets/weightdisplay.h"

#include "common/text.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace zorb {

namespace {

const QColor StableColour(0, 128, 0);
const QColor UnstableColour(128, 0, 0);
// The simulated scale's mark: black on amber, as a warning sign.
const QColor SimulatedBackground(255, 193, 7);

// Changes only the text colour in a copy of the label's palette, so the label's other colour roles
// stay as they were.
void setColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

TWeightDisplay::TWeightDisplay(QWidget* parent)
    : QWidget(parent), m_simulated(new QLabel(this)), m_weight(new QLabel(this)), m_mark(new QLabel(this))
{
    setObjectName(QStringLiteral("lsuly"));
    m_weight->setObjectName(QStringLiteral("lsulyertek"));
    m_mark->setObjectName(QStringLiteral("lsulyjel"));
    m_simulated->setObjectName(QStringLiteral("lsulyszim"));
    m_simulated->setAlignment(Qt::AlignCenter);
    // Without this the label does not paint its Window colour, so the amber background would not
    // show.
    m_simulated->setAutoFillBackground(true);
    QPalette sp = m_simulated->palette();
    sp.setColor(QPalette::Window, SimulatedBackground);
    sp.setColor(QPalette::WindowText, Qt::black);
    m_simulated->setPalette(sp);
    QFont sf = m_simulated->font();
    sf.setBold(true);
    m_simulated->setFont(sf);
    // Members are already initialised when the constructor body runs, so the default Texts are
    // used here.
    m_simulated->setText(m_texts.simulated);
    // Starts hidden to match m_isSimulated, which starts false.
    m_simulated->hide();
    m_weight->setAlignment(Qt::AlignCenter);
    m_mark->setAlignment(Qt::AlignCenter);
    QFont f = m_weight->font();
    f.setPointSizeF(f.pointSizeF() * 2.2);
    f.setBold(true);
    m_weight->setFont(f);
    // The minimum height of one and a half lines of the enlarged font keeps room around the
    // weight.
    m_weight->setMinimumHeight(m_weight->fontMetrics().height() * 3 / 2);
    QFont mf = m_mark->font();
    mf.setBold(true);
    m_mark->setFont(mf);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_simulated);
    box->addWidget(m_weight);
    box->addWidget(m_mark);
    // The first state has no valid weight, so the no-signal text is shown until the link reports a
    // weight.
    showState(false, false, false, 0);
}

void TWeightDisplay::setTexts(const Texts& texts)
{
    m_texts = texts;
    m_simulated->setText(m_texts.simulated);
    refresh();
}

void TWeightDisplay::setSimulated(bool simulated)
{
    // Returns early when the state is unchanged, so the label is not shown or hidden again for
    // nothing.
    if (simulated == m_isSimulated)
        return;
    m_isSimulated = simulated;
    m_simulated->setVisible(simulated);
}

void TWeightDisplay::refresh()
{
    showState(m_valid, m_stable, m_measuring, m_value);
}

void TWeightDisplay::showState(bool valid, bool stable, bool measuring, int weight)
{
    m_valid = valid;
    m_stable = stable;
    m_measuring = measuring;
    m_value = weight;
    // Green needs both a valid and a stable weight, so the no-signal text is always drawn in the
    // unstable colour.
    const bool steady = valid && stable;
    QFont f = m_weight->font();
    f.setUnderline(measuring);
    m_weight->setFont(f);
    setColour(m_weight, steady ? StableColour : UnstableColour);
    setColour(m_mark, steady ? StableColour : UnstableColour);
    if (!valid) {
        m_weight->setText(m_texts.noSignal);
        m_mark->setText(QString());
        return;
    }
    m_weight->setText(FormatWhole(weight) + QStringLiteral(" kg"));
    // Each state puts its own symbol before the word, so stable and moving weights differ in shape
    // as well as colour.
    m_mark->setText(stable ? QStringLiteral("\u25CF ") + m_texts.stable
                           : QStringLiteral("\u223F ") + m_texts.motion);
}

} // namespace zorb
