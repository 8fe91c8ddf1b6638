/*
 * Turns the configured idle time into milliseconds and runs the idle timer. Its expiries emit
 * refreshList() while the list page is shown. The timer repeats until TetlensegFelfuggeszt() stops
 * it, and NemTetlen() only restarts a timer that is already running.
 */
#include "core/idlerefresh.h"

#include "common/text.h"

#include <cmath>

namespace zorb {

int IdleIntervalMs(const QString& minutes)
{
    QString t = minutes.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double m = t.toDouble(&ok);
    // A NaN fails m > 0, so it returns 0 like zero and negatives. "1,5" becomes "1.5" and then
    // 90000 ms.
    if (!ok || !(m > 0))
        return 0;
    const double ms = std::round(m * 60000.0);
    // Very large minute values are capped at the largest int.
    return ms > 2147483647.0 ? 2147483647 : int(ms);
}

Tetlenseg::Tetlenseg(std::function<bool()> onListPage, std::function<int()> intervalMs,
                     QObject* parent)
    : QObject(parent), m_onListPage(std::move(onListPage)), m_intervalMs(std::move(intervalMs))
{
    m_timer.setObjectName(QStringLiteral("Tetlenseg"));
    connect(&m_timer, &QTimer::timeout, this, &Tetlenseg::TetlensegTimer);
}

void Tetlenseg::TetlensegIndit()
{
    // The watch is marked on even off the list page; the timer then stays as it was.
    m_on = true;
    if (!m_onListPage())
        return;
    const int ms = m_intervalMs();
    if (ms > 0) {
        m_timer.setInterval(ms);
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void Tetlenseg::TetlensegFelfuggeszt()
{
    m_timer.stop();
    m_on = false;
}

void Tetlenseg::NemTetlen()
{
    // A stopped timer is never started by activity.
    if (m_timer.isActive()) {
        m_timer.stop();
        m_timer.start();
    }
}

void Tetlenseg::TetlensegTimer()
{
    if (m_onListPage())
        emit refreshList();
}

} // namespace zorb
