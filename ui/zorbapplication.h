#pragma once

// The application object of the weighbridge program: every event is delivered inside a
// guard that writes an escaping exception to the error log (the program-wide handler).

#include <QApplication>

#include <functional>

namespace zorb {

class ZorbApplication : public QApplication
{
    Q_OBJECT

public:
    ZorbApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The guard itself: runs deliver; an exception is logged with receiver as the sender
    // and the event counts as not handled.
    static bool DeliverLogged(QObject* receiver, const std::function<bool()>& deliver);
};

} // namespace zorb
