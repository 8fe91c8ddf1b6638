#pragma once

// The barrier and signal lines of the indicator port: a position sensor on one modem-status
// input (CTS, DSR or RLSD) tells whether a vehicle stands in the measuring position, and one
// control output (DTR or RTS) tells it that it may leave. The output goes active when the
// operator lets the vehicle go while it stands in position, and drops by itself when the
// vehicle leaves. Runs on the user-interface thread with the link; no windows.

#include <QObject>

#include <functional>

namespace zorb {

class Tserial;

class TBarrier : public QObject
{
    Q_OBJECT
public:
    // The window's barrier display: called with inPosition after every line change.
    using Display = std::function<void(bool inPosition)>;

    // Follows the link's line changes, openings and closings from now on.
    explicit TBarrier(Tserial& link, QObject* parent = nullptr);

    // The barrier logic is configured (sorompo "1" and a known sorompoin line).
    bool enabled() const;
    // The sensor's logical state: false at start, changed only by line changes.
    bool inPosition() const { return m_inPosition; }
    // The output's logical state.
    bool mayLeave() const { return m_mayLeave; }

    // mayLeave := inPosition when flag is set, else false; then drives the output line
    // and logs TAVOZHAT=1/0.
    void SetMayLeave(bool flag);
    // A change of CTS, DSR or RLSD with the new status bits.
    void SignalChange(int status);

    // The owning window installs its display when it attaches to the link; closing the
    // link removes it. One display at a time.
    void setDisplay(Display display) { m_display = std::move(display); }
    void clearDisplay() { m_display = nullptr; }
    bool hasDisplay() const { return bool(m_display); }

signals:
    // inPosition or mayLeave changed (after the display was called).
    void stateChanged(bool inPosition, bool mayLeave);

private:
    Tserial& m_link;
    Display m_display;
    bool m_inPosition = false;
    bool m_mayLeave = false;
};

} // namespace zorb
