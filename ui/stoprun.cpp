#include "ui/stoprun.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace zorb {

namespace {

bool g_stopping = false;

// Ends the dialogs that are open now. A modal dialog runs an event loop of its own, which
// closing the main window does not end: each is closed itself, the innermost first.
void endDialogs()
{
    // A bound, in case closing one dialog opens another at once; the sweep comes again.
    for (int i = 0; i < 32; ++i) {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        w->close();
        if (!w->isVisible())
            continue;
        // It refused (a box without an escape button, a command still running).
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
        else
            w->hide();
    }
}

void endEventLoops()
{
    // Without a running event loop (a box of the start-up) exit() does nothing; the main
    // program asks StoppingInOrder() before it starts its loop.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace

bool StoppingInOrder()
{
    return g_stopping;
}

void StopInOrder()
{
    if (!g_stopping) {
        g_stopping = true;
        // First the sweep: a closing window may still ask something, in a loop of its own.
        auto* sweep = new QTimer(QCoreApplication::instance());
        sweep->setInterval(100);
        QObject::connect(sweep, &QTimer::timeout, [] {
            endDialogs();
            endEventLoops();
        });
        sweep->start();
    }
    endDialogs();
    QApplication::closeAllWindows();
    endEventLoops();
}

} // namespace zorb
