/*
 * Routes every event delivery through DeliverLogged, which logs an escaping exception against the
 * receiver and reports the event as not handled instead of letting the exception leave the event
 * loop.
 */
#include "ui/zorbapplication.h"

#include "core/errorlog.h"

namespace zorb {

ZorbApplication::ZorbApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZorbApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverLogged(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool ZorbApplication::DeliverLogged(QObject* receiver, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        LogException(receiver, e);
        NoticeFailure(receiver, e);
    } catch (...) {
        LogUnknownException(receiver);
    }
    return false;
}

} // namespace zorb
