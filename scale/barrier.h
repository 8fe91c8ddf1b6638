#pragma once

// The barrier and signal lines of the indicator port: a position sensor on one modem-status
// input (CTS, DSR or RLSD) tells whether a vehicle stands in the measuring position, and one
// control output (DTR or RTS) tells it that it may leave. The output goes active when the
// operator lets the vehicle go while it stands in position, and drops by itself when the
// vehicle leaves. Runs on the user-interface thread with the link; no windows.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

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
    ~TBarrier() override;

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
    // link removes every display. The display lives as long as its owner: a window opened
    // over another (the ticket editor over the main window) installs its own, and every
    // living display is called at each change, so that the window below, still in sight
    // beside the one on top, never shows a stale position; when an owner is destroyed its
    // display goes with it. Installing again for the same owner replaces its display.
    void setDisplay(QObject* owner, Display display);
    void clearDisplay() { m_displays.clear(); }
    bool hasDisplay() const;

signals:
    // inPosition or mayLeave changed (after the display was called).
    void stateChanged(bool inPosition, bool mayLeave);

private:
    struct Installed
    {
        QPointer<QObject> owner;
        Display display;
    };
    // Calls every display whose owner lives, oldest first.
    void showPosition();
    void ownerDestroyed(QObject* owner);

    Tserial& m_link;
    std::vector<Installed> m_displays; // oldest first
    bool m_inPosition = false;
    bool m_mayLeave = false;
};

} // namespace zorb
