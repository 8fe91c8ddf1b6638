#pragma once

// Idle refresh of the ticket list: while the list page is shown and the watch is on, the
// list is re-queried when the operator has not touched it for attekint.frissit minutes.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace zorb {

// attekint.frissit in milliseconds: minutes with decimal comma or point, rounded to a
// whole number; 0 (off) for an empty, zero, negative or unreadable value.
int IdleIntervalMs(const QString& minutes);

class Tetlenseg : public QObject
{
    Q_OBJECT

public:
    // onListPage: whether the ticket list page is shown; intervalMs: the idle time before a
    // refresh in milliseconds, 0 = off (SiteOptions::list.idleRefreshMs).
    Tetlenseg(std::function<bool()> onListPage, std::function<int()> intervalMs,
              QObject* parent = nullptr);

    // Switches the watch on; on the list page with a positive interval the timer runs.
    void TetlensegIndit();
    // Stops the timer and switches the watch off (every ticket action calls it first).
    void TetlensegFelfuggeszt();
    // Activity seen: a running timer starts its interval anew.
    void NemTetlen();
    // Expiry (also called directly, by the remote control): on the list page asks for a
    // refresh; the timer keeps running.
    void TetlensegTimer();

    bool watchOn() const { return m_on; }
    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

signals:
    // Re-query the list and keep the current ticket selected.
    void refreshList();

private:
    std::function<bool()> m_onListPage;
    std::function<int()> m_intervalMs;
    QTimer m_timer;
    bool m_on = false;
};

} // namespace zorb
