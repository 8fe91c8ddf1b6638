// The TCP weight server: the requests, and a running server on 127.0.0.1 under abuse.

#include "common/inifile.h"
#include "scale/weightserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace zorb;

namespace {

// Argument order is valid, stable, weight, ms. Going by the cases below, ms is the age since the
// last frame, and -1 means no frame has come yet.
ServedWeight reading(bool valid, bool stable, int weight, qint64 ms)
{
    return ServedWeight{valid, stable, weight, ms};
}

// Runs fn on a thread of its own (blocking client sockets) while this thread serves.
void runClient(const std::function<void()>& fn)
{
    // The server lives on this thread, so the blocking client calls must run elsewhere. done is
    // atomic because the client thread writes it while this thread reads it.
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    // Pumps events in 5 ms slices until the client finishes, so the server can accept and answer
    // meanwhile; join comes only after the loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
}

// One request on a new connection; the answer that comes within ms ("" none, "!" refused).
QByteArray ask(quint16 port, const QByteArray& request, int ms = 2000)
{
    // Three outcomes: "!" when the connection fails or closes without data, "" when the connection
    // stays open but silent, and otherwise the bytes received.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(2000))
        return "!";
    s.write(request);
    s.waitForBytesWritten(1000);
    QByteArray answer;
    // Reads until no data comes for ms, so every call waits at least ms after the last chunk.
    while (s.waitForReadyRead(ms))
        answer += s.readAll();
    // A lost connection with no answer counts as refused, which tells a server that closes apart
    // from one that stays silent.
    if (answer.isEmpty() && s.state() != QAbstractSocket::ConnectedState)
        return "!";
    return answer;
}

// Peak resident size in kB, read from VmHWM in /proc/self/status; it is 0 where that file or line
// is absent, so the difference checked later is then 0.
long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The value after the 6-character "VmHWM:" tag is trimmed, and its first field is the number
    // of kB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

TEST(WeightServer, Requests)
{
    TWeightServer server;
    WeightServerConfig c;
    c.elotag = QStringLiteral("W");
    // Port 0 lets the system pick a free port, which serverPort reports afterwards.
    ASSERT_TRUE(server.Start([&] {
        c.bind = QStringLiteral("127.0.0.1");
        c.port = 0;
        return c;
    }()));
    ServedWeight now = reading(true, true, 12340, 100);
    server.setReading([&] { return now; });
    QStringList shown;
    server.setMessage([&](const QString& t) { shown << t; });
    QList<QList<double>> dryingCalls;
    // The server passes the parsed netto, cikkid, szaritalg, szemet and viz. The fourth field of
    // the answer shows up as tiszta, so netto 1000 gives 994.
    server.setDrying([&](int netto, int cikkid, int alg, double szemet, double viz) {
        dryingCalls << QList<double>{double(netto), double(cikkid), double(alg), szemet, viz};
        return DryingAnswer{1, 2, 3, netto - 6};
    });

    struct Case
    {
        ServedWeight w;
        const char* request;
        const char* answer;
    };
    // "M" answers elotag, the weight, and "S" when stable, while an age of 2999 ms is still
    // served. "HI" comes at 3000 ms, when the reading is invalid, and when there has been no
    // frame. Lowercase, a trailing CR LF and unknown requests get "". "V|" echoes its items,
    // rewrites an existing tiszta under its own spelling and keeps unparsed items. It then appends
    // elorosta, rosta, vizelvonas, and tiszta when that item is absent.
    const Case cases[] = {
        {reading(true, true, 12340, 100), "M", "W12340S"},
        {reading(true, false, 12340, 2999), "M", "W12340"},
        {reading(true, true, -40, 10), "M", "W-40S"},
        {reading(true, true, 12340, 3000), "M", "HI"}, // silent for 3 s
        {reading(false, true, 12340, 100), "M", "HI"},
        {reading(true, true, 12340, -1), "M", "HI"}, // no frame yet
        {reading(true, true, 12340, 100), "m", ""},
        {reading(true, true, 12340, 100), "M\r\n", ""},
        {reading(true, true, 12340, 100), "X", ""},
        {reading(true, true, 12340, 100), "V|netto=1000|cikkid=3|szaritalg=1|viz=15,5|szemet=2",
         "netto=1000|cikkid=3|szaritalg=1|viz=15,5|szemet=2|elorosta=1|rosta=2|vizelvonas=3|tiszta=994|"},
        {reading(true, true, 12340, 100), "V|NETTO=500|Tiszta=7|x",
         "NETTO=500|Tiszta=494|x|elorosta=1|rosta=2|vizelvonas=3|"},
        {reading(true, true, 12340, 100), "V|", "elorosta=1|rosta=2|vizelvonas=3|tiszta=-6|"},
        {reading(true, true, 12340, 100), "SM|<b>Hello</b>", "OK"},
    };
    // The reading callback captures now by reference, so each case changes what the server sees.
    for (const Case& k : cases) {
        now = k.w;
        EXPECT_EQ(server.Answer(QString::fromLatin1(k.request)), QString::fromLatin1(k.answer)) << k.request;
    }
    // Only the three V requests reach the drying callback; SM goes to the message callback alone.
    ASSERT_EQ(dryingCalls.size(), 3);
    EXPECT_EQ(dryingCalls[0], (QList<double>{1000, 3, 1, 2, 15.5}));
    // "V|" has no items, so every parameter is 0 and tiszta becomes 0-6=-6.
    EXPECT_EQ(dryingCalls[2], (QList<double>{0, 0, 0, 0, 0})); // missing items read 0
    EXPECT_EQ(shown, QStringList({"<b>Hello</b>"}));

    // The same over the wire.
    now = reading(true, true, 12340, 100);
    QByteArray m, sm;
    runClient([&] {
        m = ask(server.serverPort(), "M");
        // The bytes are code page 1250, and the message arrives decoded to Unicode.
        sm = ask(server.serverPort(), "SM|\xe1rv\xedzt\xfbr\xf5"); // code page 1250
    });
    EXPECT_EQ(m, "W12340S");
    EXPECT_EQ(sm, "OK");
    EXPECT_EQ(shown.last(), QString::fromUtf8("árvíztűrő"));
}

// Keys that are missing give the defaults: off, port 7807, an empty bind, 64 clients and 65536
// request bytes.
TEST(WeightServer, ConfigAndListenFailure)
{
    IniFile ini;
    ini.setText(QStringLiteral("[net]\non=1\nport=7999\nelotag=A\nbind=127.0.0.1\n"));
    const WeightServerConfig c = ReadWeightServerConfig(ini);
    EXPECT_TRUE(c.on);
    EXPECT_EQ(c.port, 7999);
    EXPECT_EQ(c.elotag, "A");
    EXPECT_EQ(c.bind, "127.0.0.1");
    EXPECT_EQ(c.maxClients, 64);
    EXPECT_EQ(c.maxRequestBytes, 65536);
    ini.setText(QStringLiteral("[net]\n"));
    EXPECT_FALSE(ReadWeightServerConfig(ini).on);
    EXPECT_EQ(ReadWeightServerConfig(ini).port, 7807);
    EXPECT_TRUE(ReadWeightServerConfig(ini).bind.isEmpty());

    TWeightServer a, b;
    WeightServerConfig k;
    k.bind = QStringLiteral("127.0.0.1");
    k.port = 0;
    ASSERT_TRUE(a.Start(k));
    k.port = a.serverPort();
    // A second server on the same port fails and sets errorText; an unparsable bind address fails
    // too.
    EXPECT_FALSE(b.Start(k)); // the port is taken
    EXPECT_FALSE(b.errorText().isEmpty());
    k.bind = QStringLiteral("not-an-address");
    EXPECT_FALSE(b.Start(k));
}

// Abuse of a running server: it keeps answering "M", the clients stay within the limit and
// the memory stays bounded.
TEST(WeightServer, SurvivesFloodsGarbageIdleAndVanishingClients)
{
    // idleMs 1000 drops silent clients after a second, which frees places for the retries below.
    TWeightServer server;
    WeightServerConfig c;
    c.bind = QStringLiteral("127.0.0.1");
    c.port = 0;
    c.idleMs = 1000;
    ASSERT_TRUE(server.Start(c));
    server.setReading([] { return reading(true, true, 4200, 10); });
    server.setDrying([](int n, int, int, double, double) { return DryingAnswer{0, 0, 0, n}; });
    const quint16 port = server.serverPort();
    const long rssBefore = peakRssKb();
    int maxSeen = 0;
    // Samples clientCount every millisecond on this thread while runClient pumps events, and keeps
    // the peak.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { maxSeen = qMax(maxSeen, server.clientCount()); });
    watch.start(1);

    // 1 000 connections at once: beyond the limit they are closed at once.
    int closedAtOnce = 0;
    QByteArray answerWhileFull;
    // Opens 1000 connections at once. A socket counts as closed at once if it is not connected, or
    // if it disconnects within 20 ms without data.
    runClient([&] {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 1000; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QStringLiteral("127.0.0.1"), port);
            sockets.push_back(std::move(s));
        }
        for (auto& s : sockets)
            s->waitForConnected(2000);
        for (auto& s : sockets)
            if (s->state() != QAbstractSocket::ConnectedState ||
                (!s->waitForReadyRead(20) && s->state() != QAbstractSocket::ConnectedState))
                ++closedAtOnce;
        // The silent clients hold every place until the idle limit closes them.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Retries "M" up to 50 times, 100 ms apart, until the idle limit frees a place; the
            // answer has no prefix because elotag is left unset.
            answerWhileFull = ask(port, "M", 300);
            if (answerWhileFull == "4200S")
                break;
            QThread::msleep(100);
        }
    });
    // Those the kernel had not yet handed over count as open here; the server's own count
    // (maxSeen, below) is the limit that matters.
    EXPECT_GT(closedAtOnce, 0);
    std::printf("weight server: %d of 1000 connections closed at once\n", closedAtOnce);
    EXPECT_EQ(answerWhileFull, "4200S");

    // 10 000 malformed or oversized requests, and clients that vanish mid-request.
    int oversizedClosed = 0;
    QByteArray afterGarbage;
    runClient([&] {
        // A fixed seed makes the junk the same on every run.
        QRandomGenerator rng(15);
        for (int conn = 0; conn < 100; ++conn) {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (!s.waitForConnected(2000))
                continue;
            for (int r = 0; r < 100; ++r) {
                QByteArray junk(int(rng.bounded(1, 200)), '\0');
                for (char& ch : junk)
                    ch = char(rng.bounded(256));
                // Junk that equals "M" or starts like a V or SM request gets an 'x' in front, so
                // none of it is a well-formed request.
                if (junk == "M" || junk.startsWith("V|") || junk.startsWith("SM|"))
                    junk.prepend('x');
                s.write(junk);
            }
            s.waitForBytesWritten(1000);
            // Of the 100 connections, 10 (conn%10==0) send 100 KiB, above the default 65536-byte
            // request limit, and expect to be closed. Another 10 abort mid-request, and the rest
            // disconnect normally.
            if (conn % 10 == 0) {
                s.write(QByteArray(100 * 1024, 'V')); // oversized
                s.waitForBytesWritten(1000);
                if (s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(2000))
                    ++oversizedClosed;
            } else if (conn % 10 == 1) {
                s.write("V|netto=12"); // and gone
                s.abort();
            } else {
                s.disconnectFromHost();
            }
        }
        afterGarbage = ask(port, "M");
    });
    EXPECT_EQ(oversizedClosed, 10);
    EXPECT_EQ(afterGarbage, "4200S");
    QTest::qWait(50);
    // The 50 ms wait lets the watch timer take its last samples before the peak is compared with
    // the limit.
    EXPECT_LE(maxSeen, c.maxClients);
    const long rssAfter = peakRssKb();
    std::printf("weight server: peak RSS %ld kB before, %ld kB after (clients at most %d)\n", rssBefore,
                rssAfter, maxSeen);
    // 64 * 1024 kB, so the peak grows by less than 64 MB.
    EXPECT_LT(rssAfter - rssBefore, 64 * 1024); // well below 64 MB for all of it
}
