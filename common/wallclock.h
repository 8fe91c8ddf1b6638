#pragma once

// The local date and time, read cheaply enough for every frame of a serial line. Qt's
// QDateTime::currentDateTime() looks the local time zone up again on every call (it
// re-reads /etc/localtime when TZ is unset); LocalNow() takes the system clock's UTC time
// and adds the local zone's offset, which it looks up only when the UTC minute changes
// (zone changes fall on whole minutes). Code that only measures intervals uses a
// monotonic clock (QElapsedTimer) instead.

#include <QDateTime>
#include <QString>

namespace zorb {

// Now, as a date and time with the local offset from UTC: its date(), time() and the
// program's date formats show local time.
QDateTime LocalNow();

// "hh:mm:ss.zzz" of t's time of day, built without QDateTime::toString.
QString TimeOfDayText(const QDateTime& t);

} // namespace zorb
