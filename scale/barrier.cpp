#include "scale/barrier.h"

#include "scale/tserial.h"

#include <algorithm>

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

TBarrier::~TBarrier()
{
    // Owners that outlive the barrier no longer report their end to it.
    for (const Installed& d : m_displays)
        if (d.owner)
            disconnect(d.owner, nullptr, this, nullptr);
}

void TBarrier::setDisplay(QObject* owner, Display display)
{
    if (!owner || !display || owner == this)
        return;
    std::erase_if(m_displays, [owner](const Installed& d) { return d.owner == owner || !d.owner; });
    m_displays.push_back({owner, std::move(display)});
    // The connection is made once per owner and ends with either object.
    connect(owner, &QObject::destroyed, this, &TBarrier::ownerDestroyed, Qt::UniqueConnection);
}

bool TBarrier::hasDisplay() const
{
    return std::any_of(m_displays.begin(), m_displays.end(), [](const Installed& d) { return !d.owner.isNull(); });
}

const TBarrier::Display* TBarrier::currentDisplay()
{
    while (!m_displays.empty() && m_displays.back().owner.isNull())
        m_displays.pop_back();
    return m_displays.empty() ? nullptr : &m_displays.back().display;
}

void TBarrier::ownerDestroyed(QObject* owner)
{
    // The guard of an owner that is being destroyed reads null already.
    const bool wasCurrent = !m_displays.empty()
                            && (m_displays.back().owner.isNull() || m_displays.back().owner.data() == owner);
    std::erase_if(m_displays, [owner](const Installed& d) { return d.owner.data() == owner || !d.owner; });
    if (!wasCurrent)
        return;
    // The window below shows the state as it is now.
    if (const Display* display = currentDisplay()) {
        const Display keep = *display; // the call may install or remove displays
        keep(m_inPosition);
    }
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
    if (const Display* display = currentDisplay()) {
        const Display keep = *display; // the call may install or remove displays
        keep(m_inPosition);
    }
    // The weight label is redrawn; a running measurement gets one more sample.
    m_link.RefreshDisplay();
    if (!m_inPosition && m_mayLeave)
        SetMayLeave(false); // the vehicle left: the output drops
    else if (before != m_inPosition)
        emit stateChanged(m_inPosition, m_mayLeave);
}

} // namespace zorb
