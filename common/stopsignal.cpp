#include "common/stopsignal.h"

#include <QCoreApplication>
#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#endif

namespace zorb {

#ifdef Q_OS_UNIX
namespace {
int g_pipe[2] = {-1, -1};
int g_forcePipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stopRequested = 0;
std::atomic<int> g_graceMs{0};
std::function<void()> g_onStop;
std::function<void()> g_onDescribe;

// The handler only notes a stop and writes the signal's number into the pipes
// (async-signal-safe); the notifier reads it on the user-interface thread and calls the
// matching routine there, the forced end's thread starts counting.
void onSignal(int sig)
{
    const char c = char(sig);
    if (sig != SIGUSR1) {
        g_stopRequested = 1;
        if (g_forcePipe[1] >= 0) {
            [[maybe_unused]] const auto f = ::write(g_forcePipe[1], &c, 1);
        }
    }
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}

// Waits, on a thread of its own, for the first stop request; when the process still runs
// graceMs later it ends it. Only async-signal-safe calls after the wait: the other
// threads may hold any lock by then.
void forcedEnd()
{
    char c = 0;
    while (::read(g_forcePipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    const int grace = g_graceMs.load();
    if (grace <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(grace));
    static const char text[] = "ended by force: no ordered end after the stop request\n";
    [[maybe_unused]] const auto n = ::write(2, text, sizeof text - 1);
    ::_exit(143);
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

bool StopRequested()
{
    return g_stopRequested != 0;
}

void EndByForceAfterStop(int graceMs)
{
    g_graceMs = graceMs;
    if (graceMs <= 0 || g_forcePipe[0] >= 0)
        return;
    if (::pipe(g_forcePipe) != 0) {
        g_forcePipe[0] = g_forcePipe[1] = -1;
        return;
    }
    for (int fd : g_forcePipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Non-blocking for the signal handler; the thread blocks on its end.
    ::fcntl(g_forcePipe[1], F_SETFL, O_NONBLOCK);
    std::thread(forcedEnd).detach();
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

bool StopRequested()
{
    return false;
}

void EndByForceAfterStop(int graceMs)
{
    Q_UNUSED(graceMs);
}
#endif

} // namespace zorb
