// The TCP weight server under load: 50 clients on loopback ask "M" as fast as they get
// answers, while the same (user-interface) thread decodes a RINSTRUM stream fed at the full
// line rate of 115 200 baud over a socat pseudo-terminal pair.
//
//   build/bench/bench_weightserver [seconds=10] [clients=50]
//
// Prints answers per second, latency percentiles, the share of "HI" answers (a stale
// weight would mean the link starved) and the frames decoded per second.

#include "scale/weightserver.h"
#include "common/inifile.h"
#include "platform/qtserialport.h"
#include "scale/tserial.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace zorb;

// Starts socat to make a linked pair of pseudo-terminals, opens the RINSTRUM link on one end and
// feeds frames into the other from a thread, then points blocking TCP clients on their own threads
// at the server; this thread only runs the Qt events, so the link decoding and the server's
// answers share it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // std::atoi gives 0 for text that is not a number: 0 seconds ends the measuring loop at once,
    // and 0 clients starts no worker.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int clients = argc > 2 ? std::atoi(argv[2]) : 50;

    QTemporaryDir dir;
    // socat creates a and b as links to its two terminals; the link opens a and the feeder writes
    // to b.
    const QString a = dir.filePath(QStringLiteral("lineA")), b = dir.filePath(QStringLiteral("lineB"));
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    // Waits at most 200 × 20 ms = 4 s for both links to appear and goes on regardless; when they
    // never appear, OpenLink below fails.
    for (int i = 0; i < 200 && !(QFile::exists(a) && QFile::exists(b)); ++i)
        QThread::msleep(20);

    Tserial link(LinkTimings{}, std::make_unique<QtSerialPort>());
    link.setLogDirectory(dir.path());
    IniFile ini;
    // The settings come from text and the IniFile has no path, so nothing is written to disk.
    ini.setText(QStringLiteral("[merleg]\ntype=RINSTRUM\nauto=1\nerrcon=5\npar=115200,N,8,1\ncom=") + a +
                QStringLiteral("\n"));
    link.ReadConfig(ini, QStringLiteral("merleg"));
    if (!link.OpenLink()) {
        std::fprintf(stderr, "the link does not open\n");
        return 1;
    }
    std::atomic<long> frames{0};
    // Counts every decoded frame, whatever the bool says; the total is read again after the run.
    QObject::connect(&link, &Tserial::frameDecoded, [&](bool) { ++frames; });

    TWeightServer server;
    WeightServerConfig config;
    config.bind = QStringLiteral("127.0.0.1");
    // Port 0 lets the system choose a free port, which serverPort reads back after Start.
    config.port = 0;
    // At least 64, and always one more than the client count.
    config.maxClients = std::max(64, clients + 1);
    if (!server.Start(config)) {
        std::fprintf(stderr, "the server does not listen: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    server.readFrom(link);
    const quint16 port = server.serverPort();

    std::atomic<bool> stop{false};
    // The indicator: one frame per write, paced to 11 520 bytes a second.
    std::thread feeder([&] {
        // The frame is 21 bytes; at 8N1 each byte takes 10 bits, so 115 200 baud carries 11 520
        // bytes, about 548.6 frames, a second.
        const QByteArray frame("81050026:   15200 G\r\n");
        const int fd = ::open(QFile::encodeName(b).constData(), O_WRONLY | O_NOCTTY);
        if (fd < 0)
            return;
        const double perSecond = 11520.0 / frame.size();
        const auto start = std::chrono::steady_clock::now();
        long sent = 0;
        while (!stop) {
            // Each deadline is counted from the start and not from the last write, so late
            // wake-ups do not add up; a late feeder writes at once until it is back on schedule.
            const auto due = start + std::chrono::duration<double>(sent / perSecond);
            std::this_thread::sleep_until(due);
            // A failed write ends the feeder, and the frame count stops rising.
            if (::write(fd, frame.constData(), size_t(frame.size())) < 0)
                break;
            ++sent;
        }
        ::close(fd);
    });

    std::mutex mutex;
    std::vector<double> latencies; // ms
    std::atomic<long> answers{0}, his{0}, wrong{0};
    std::vector<std::thread> workers;
    QThread::msleep(500); // the first frames are in
    // Frames decoded before this point stay out of the rate measured over the run.
    const long framesBefore = frames;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < clients; ++c) {
        // Each worker owns its socket on its own thread and uses only blocking waits, with no
        // event loop of its own; one round trip is "M" sent, then whatever has arrived read.
        workers.emplace_back([&] {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (!s.waitForConnected(5000))
                return;
            std::vector<double> mine;
            mine.reserve(200000);
            while (!stop) {
                const auto t0 = std::chrono::steady_clock::now();
                s.write("M");
                s.waitForBytesWritten(1000);
                // No answer within 2 s ends this client early; its samples are still merged below.
                if (!s.waitForReadyRead(2000))
                    break;
                const QByteArray answer = s.readAll();
                const auto t1 = std::chrono::steady_clock::now();
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                // "HI" and answers not starting with the fed weight are counted apart, but every
                // answer also counts in answers and in the latencies.
                if (answer == "HI")
                    ++his;
                else if (!answer.startsWith("15200"))
                    ++wrong;
                ++answers;
            }
            // The lock is taken once per worker at its end, so the request loop itself never waits
            // on the mutex.
            std::lock_guard<std::mutex> lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    // The server and the link run only while this loop processes events, in slices of at most 5
    // ms.
    while (wall.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stop = true;
    const double elapsed = wall.elapsed() / 1000.0;
    const long framesDuring = frames - framesBefore;
    // The clients finish their last request while the server still runs.
    std::atomic<bool> joined{false};
    // The workers are joined on another thread because a client still waiting for its answer needs
    // this thread to keep running events; joining here would block the server.
    std::thread joiner([&] {
        for (auto& w : workers)
            w.join();
        joined = true;
    });
    while (!joined)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    joiner.join();
    // The feeder sees stop after its current sleep, at most one frame interval later.
    feeder.join();

    std::sort(latencies.begin(), latencies.end());
    // Takes index p × n, capped at n − 1: with 1000 samples p99 is index 990 and p50 index 500; no
    // samples give 0.
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1, size_t(p * latencies.size()))];
    };
    std::printf("clients %d, %.1f s: %.0f answers/s, latency p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                clients, elapsed, answers / elapsed, pct(0.50), pct(0.99),
                latencies.empty() ? 0.0 : latencies.back());
    // The line rate printed is the feeder's pace, 11 520 bytes a second over 21-byte frames.
    std::printf("HI answers %ld, wrong answers %ld, frames decoded %.0f/s (line rate %.0f/s)\n", long(his),
                long(wrong), framesDuring / elapsed, 11520.0 / 21);
    link.CloseLink();
    socat.terminate();
    socat.waitForFinished(2000);
    return 0;
}
