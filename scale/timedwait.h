#pragma once

// A wait that keeps the user interface live: WaitFor runs the event loop until Signal gives
// a non-zero result or the time is up. Nothing sleeps; events (serial data, timers, input)
// are handled during the wait.

namespace zorb {

class TimedWait
{
public:
    TimedWait() = default;
    TimedWait(const TimedWait&) = delete;
    TimedWait& operator=(const TimedWait&) = delete;

    // Sets result to 0, then waits until a non-zero Signal or ms milliseconds passed.
    // Returns the result, or -1 on time-out.
    int WaitFor(int ms);
    // Sets the result; a non-zero value ends a running wait.
    void Signal(int value);

    bool waiting() const { return m_waiting; }
    int result() const { return m_result; }

private:
    int m_result = 0;
    bool m_waiting = false;
    void* m_loop = nullptr; // the QEventLoop of the running wait
};

} // namespace zorb
