#include "scale/barrier.h"

#include "scale/tserial.h"

namespace zorb {

TBarrier::TBarrier(Tserial& link, QObject* parent) : QObject(parent), m_link(link)
{
    connect(&link, &Tserial::lineStatusChanged, this, &TBarrier::SignalChange);
    // After a reopen the output is active again only while both flags still hold.
    connect(&link, &Tserial::linkOpened, this, [this](bool) {
        if (enabled())
            SetMayLeave(m_mayLeave);
    });
    connect(&link, &Tserial::linkClosed, this, [this] { clearDisplay(); });
}

bool TBarrier::enabled() const
{
    return m_link.config().barrierOn;
}

void TBarrier::SetMayLeave(bool flag)
{
    const bool before = m_mayLeave;
    m_mayLeave = flag && m_inPosition;
    const LinkConfig& c = m_link.config();
    m_link.SetLine(m_mayLeave, c.barrierOutInvert, c.barrierOutLine, QStringLiteral("TAVOZHAT"));
    if (before != m_mayLeave)
        emit stateChanged(m_inPosition, m_mayLeave);
}

void TBarrier::SignalChange(int status)
{
    if (!enabled())
        return;
    const LinkConfig& c = m_link.config();
    const bool before = m_inPosition;
    m_inPosition = ((status & c.barrierInputBit) != 0) != c.barrierInInvert;
    if (m_display)
        m_display(m_inPosition);
    // The weight label is redrawn; a running measurement gets one more sample.
    m_link.RefreshDisplay();
    if (!m_inPosition && m_mayLeave)
        SetMayLeave(false); // the vehicle left: the output drops
    else if (before != m_inPosition)
        emit stateChanged(m_inPosition, m_mayLeave);
}

} // namespace zorb
