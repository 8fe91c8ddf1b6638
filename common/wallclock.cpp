/*
 * Gives the local time cheaply by caching the UTC offset per thread for the current minute. It
 * also formats a time of day by writing digits straight into a string of fixed size.
 */
#include "common/wallclock.h"

#include <limits>

namespace zorb {

QDateTime LocalNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Floor division, so that times before the epoch fall into the right minute: -1 ms gives
    // minute -1, not 0.
    const qint64 minute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    // Per thread, so that no lock is needed; one look-up a minute.
    thread_local qint64 cachedMinute = std::numeric_limits<qint64>::min();
    thread_local int offsetSeconds = 0;
    if (minute != cachedMinute) {
        offsetSeconds = QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::LocalTime).offsetFromUtc();
        cachedMinute = minute;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds);
}

QString TimeOfDayText(const QDateTime& t)
{
    const QTime tm = t.time();
    if (!tm.isValid())
        return {};
    const int parts[] = {tm.hour(), tm.minute(), tm.second()};
    // 12 characters: three two-digit parts, each followed by its separator (9 characters), then
    // three millisecond digits.
    QString s(12, Qt::Uninitialized);
    QChar* p = s.data();
    for (int i = 0; i < 3; ++i) {
        *p++ = QLatin1Char(char('0' + parts[i] / 10));
        *p++ = QLatin1Char(char('0' + parts[i] % 10));
        *p++ = QLatin1Char(i < 2 ? ':' : '.');
    }
    const int ms = tm.msec();
    *p++ = QLatin1Char(char('0' + ms / 100));
    *p++ = QLatin1Char(char('0' + ms / 10 % 10));
    *p++ = QLatin1Char(char('0' + ms % 10));
    return s;
}

} // namespace zorb
