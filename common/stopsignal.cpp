#include "common/stopsignal.h"

#include <QCoreApplication>
#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zorb {

#ifdef Q_OS_UNIX
namespace {
int g_pipe[2] = {-1, -1};
std::function<void()> g_onStop;
std::function<void()> g_onDescribe;

// The handler only writes the signal's number into the pipe (async-signal-safe); the
// notifier reads it on the user-interface thread and calls the matching routine there.
void onSignal(int sig)
{
    const char c = char(sig);
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}

bool openPipe()
{
    static QSocketNotifier* notifier = nullptr;
    if (notifier)
        return true;
    if (::pipe(g_pipe) != 0)
        return false;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        bool stop = false;
        bool describe = false;
        char buf[16];
        qsizetype n = 0;
        while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
            for (qsizetype i = 0; i < n; ++i) {
                if (buf[i] == char(SIGUSR1))
                    describe = true;
                else
                    stop = true;
            }
        }
        if (describe && g_onDescribe)
            g_onDescribe();
        if (stop && g_onStop)
            g_onStop();
    });
    return true;
}

void handle(std::initializer_list<int> numbers)
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : numbers)
        ::sigaction(sig, &sa, nullptr);
}
} // namespace

void InstallStopSignalHandler(std::function<void()> onStop)
{
    if (!openPipe())
        return;
    g_onStop = std::move(onStop);
    handle({SIGTERM, SIGINT, SIGHUP});
}

void InstallDescribeSignalHandler(std::function<void()> onDescribe)
{
    if (!openPipe())
        return;
    g_onDescribe = std::move(onDescribe);
    handle({SIGUSR1});
}
#else
void InstallStopSignalHandler(std::function<void()> onStop)
{
    Q_UNUSED(onStop);
}

void InstallDescribeSignalHandler(std::function<void()> onDescribe)
{
    Q_UNUSED(onDescribe);
}
#endif

} // namespace zorb
