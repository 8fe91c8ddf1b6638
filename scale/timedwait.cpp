/*
 * Runs a nested QEventLoop that Signal can quit. Saving and restoring the outer loop pointer lets
 * a wait started during another wait hand control back to it.
 */
#include "scale/timedwait.h"

#include <QEventLoop>
#include <QTimer>

namespace zorb {

int TimedWait::WaitFor(int ms)
{
    m_result = 0;
    m_waiting = true;
    QEventLoop loop;
    void* outer = m_loop;
    m_loop = &loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (ms > 0) {
        timeout.start(ms);
        loop.exec();
    } else {
        // With ms zero or less, pending events are handled once without blocking; a non-zero
        // Signal among them still sets the result.
        loop.processEvents(QEventLoop::AllEvents);
    }
    m_loop = outer;
    m_waiting = false;
    return m_result != 0 ? m_result : -1;
}

void TimedWait::Signal(int value)
{
    m_result = value;
    if (value != 0 && m_loop)
        static_cast<QEventLoop*>(m_loop)->quit();
}

} // namespace zorb
