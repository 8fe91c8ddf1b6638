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

void TBarrier::showPosition()
{
    std::erase_if(m_displays, [](const Installed& d) { return d.owner.isNull(); });
    // A display may install or remove displays while it runs: the calls go over a copy,
    // each one only while its owner still lives.
    const std::vector<Installed> displays = m_displays;
    for (const Installed& d : displays)
        if (d.owner)
            d.display(m_inPosition);
}

void TBarrier::ownerDestroyed(QObject* owner)
{
    // The guard of an owner that is being destroyed reads null already.
    std::erase_if(m_displays, [owner](const Installed& d) { return d.owner.data() == owner || !d.owner; });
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
    showPosition();
    // The weight label is redrawn; a running measurement gets one more sample.
    m_link.RefreshDisplay();
    if (!m_inPosition && m_mayLeave)
        SetMayLeave(false); // the vehicle left: the output drops
    else if (before != m_inPosition)
        emit stateChanged(m_inPosition, m_mayLeave);
}

} // namespace zorb
