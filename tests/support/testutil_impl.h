/*
 * Polls a condition while pumping the event loop, so timers and signals fire in the meantime.
 */
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace testutil {

template <typename Cond>
bool waitFor(Cond cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Checked before the deadline, so a condition already true returns true even with a timeout of
    // 0.
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testutil
