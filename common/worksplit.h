#pragma once

// Two threads sharing a list of items of uneven work (files of different sizes, say).

#include <QtGlobal>

namespace zorb {

// Where the items [0, count) are cut into two shares of about equal work, workOf(i) being
// item i's: the index of the first item of the second share.
template <class WorkOf>
qsizetype HalfOfTheWork(qsizetype count, WorkOf workOf)
{
    qint64 all = 0;
    for (qsizetype i = 0; i < count; ++i)
        all += workOf(i);
    qint64 first = 0;
    qsizetype cut = 0;
    while (cut < count && first * 2 < all)
        first += workOf(cut++);
    return cut;
}

} // namespace zorb
