// Backup and restore of one generated data tree with keld and with zip -r -9 / unzip:
// restores into the emptied tree, then over the present one. The backup is the keld
// program itself (its window on the offscreen platform, /silent /silend), timed and with
// its peak memory taken by /usr/bin/time where there is one; the restores run keld's task
// in this process. Every step runs --runs times and the medians are printed.
//
//   bench_keld [--tree small|big] [--small N] [--small-kb KB] [--big N] [--big-mb MB]
//              [--databases N] [--db-mb MB] [--runs N] [--keld PATH] [--keep]
//
// The tree: N small files of record-like text in folders of 100 (0.5 to 16 KB; with
// --small-kb 1 0.5 to 1.5 KB), a few big
// files of MB each (record-like, half random, mostly zeros) and Firebird databases of
// about MB each filled with ticket-like rows.
//   --tree small : 20 000 small files of 0.5-1.5 KB, nothing else
//   --tree big   : 2 000 small files, 3 big files of 20 MB, 2 databases of 100 MB (~274 MB)

#include "backup/keldtask.h"
#include "common/codepage.h"
#include "platform/fbdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace zorb;

namespace {

class SilentUi : public KeldUi
{
public:
    QString archive;
    void setStatus(const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgressRange(int) override {}
    void setProgress(int) override {}
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    QString chooseArchive(const QString&, const QString&) override { return archive; }
    Answer ask(const QString&) override { return Answer::Yes; }
    void information(const QString&) override {}
    void warning(const QString& t) override { std::fprintf(stderr, "warning: %s\n", qPrintable(t)); }
    void stop(const QString& t) override { std::fprintf(stderr, "stop: %s\n", qPrintable(t)); }
};

// Text that compresses about as well as database pages and logs do.
QByteArray Records(std::mt19937& rng, qint64 size)
{
    static const char* words[] = {"ABC-123", "XYZ-987", "búza", "kukorica", "napraforgó", "árpa",
                                  "Kft.", "Zrt.", "Mérleg", "2024-05-01", "bruttó", "tára", "nettó"};
    QByteArray out;
    out.reserve(size + 64);
    std::uniform_int_distribution<int> w(0, 12), n(0, 99999);
    while (out.size() < size) {
        out += ToCp1250(QString::fromUtf8(words[w(rng)]));
        out += ';';
        out += QByteArray::number(n(rng));
        out += (n(rng) % 8 == 0) ? "\r\n" : ";";
    }
    out.truncate(size);
    return out;
}

QByteArray Noise(std::mt19937& rng, qint64 size)
{
    QByteArray out(size, 0);
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Lets the writes of the step before reach the disk, so that no step pays for another's.
void Settle()
{
#ifndef _WIN32
    QProcess::execute(QStringLiteral("sync"), {});
#endif
}

// Time (s) and peak memory (KB, 0 when not known) of one run of a program.
struct Measured
{
    double seconds = -1;
    long peakKb = 0;
};

Measured RunTool(const QString& program, const QStringList& args, const QString& workDir,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    Settle();
    const QString timeTool = QStringLiteral("/usr/bin/time");
    const bool withTime = QFileInfo(timeTool).isExecutable();
    QTemporaryDir scratch;
    const QString rssFile = scratch.filePath(QStringLiteral("rss"));
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    if (withTime)
        p.start(timeTool, QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), rssFile, program} + args);
    else
        p.start(program, args);
    Measured m;
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return m;
    }
    m.seconds = t.elapsed() / 1000.0;
    if (withTime) {
        QFile f(rssFile);
        if (f.open(QIODevice::ReadOnly))
            m.peakKb = f.readAll().trimmed().split('\n').last().toLong();
    }
    return m;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A Firebird database of about mb megabytes: ticket-like rows.
bool MakeDatabase(const QString& path, int mb)
{
    try {
        zorb::fb::Database db;
        db.create(path);
        db.executeImmediate(QStringLiteral(
            "CREATE TABLE TJEGY (ID INTEGER NOT NULL PRIMARY KEY, FRSZ VARCHAR(20), PARTNER VARCHAR(60), "
            "CIKK VARCHAR(40), BTTO INTEGER, TARA INTEGER, NETTO INTEGER, MEGJ VARCHAR(200))"));
        const int rows = mb * 1024 * 1024 / 200;
        zorb::fb::Statement st(db.transaction());
        st.prepare(QStringLiteral(
            "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < N) DO BEGIN "
            "INSERT INTO TJEGY VALUES (:I, 'ABC-' || MOD(:I * 7919, 997), 'Partner ' || MOD(:I * 31, 5000) || ' Kft.', "
            "'kukorica ' || MOD(:I, 13), 20000 + MOD(:I * 7, 20000), 8000 + MOD(:I * 13, 4000), "
            "12000 + MOD(:I * 11, 16000), 'szállítólevél ' || :I || ' ' || UUID_TO_CHAR(GEN_UUID())); "
            "I = I + 1; END END"));
        st.bind(0, rows);
        st.execute();
        st.free();
        db.transaction().commit();
        db.close();
        return true;
    } catch (const zorb::fb::FbError& e) {
        std::fprintf(stderr, "database %s: %s\n", qPrintable(path), qPrintable(e.text()));
        return false;
    }
}

qint64 TreeBytes(const QString& dir, int* files)
{
    qint64 total = 0;
    *files = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
        ++*files;
    }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
#ifndef Q_OS_WIN
    // as keld's main does (the restores run keld's task in this process)
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    QCoreApplication app(argc, argv);
    int small = 2000, smallKb = 16, big = 3, bigMb = 16, databases = 0, dbMb = 100, runs = 5;
    bool keep = false;
    QString keld = QDir(app.applicationDirPath()).filePath(QStringLiteral("../app/keld"));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        const int v = next.toInt();
        if (a == QLatin1String("--small")) small = v, ++i;
        else if (a == QLatin1String("--small-kb")) smallKb = std::max(1, v), ++i;
        else if (a == QLatin1String("--big")) big = v, ++i;
        else if (a == QLatin1String("--big-mb")) bigMb = v, ++i;
        else if (a == QLatin1String("--databases")) databases = v, ++i;
        else if (a == QLatin1String("--db-mb")) dbMb = v, ++i;
        else if (a == QLatin1String("--runs")) runs = std::max(1, v), ++i;
        else if (a == QLatin1String("--keld")) keld = next, ++i;
        else if (a == QLatin1String("--keep")) keep = true;
        else if (a == QLatin1String("--tree") && next == QLatin1String("small")) {
            small = 20000, big = 0, databases = 0, ++i;
            smallKb = 1; // (0.5 to 1.5 KB)
        } else if (a == QLatin1String("--tree") && next == QLatin1String("big")) {
            small = 2000, big = 3, bigMb = 20, databases = 2, dbMb = 100, ++i;
        }
    }
    if (!QFileInfo(keld).isExecutable()) {
        std::fprintf(stderr, "keld not found at %s (--keld PATH)\n", qPrintable(keld));
        return 1;
    }

    QTemporaryDir tmp;
    tmp.setAutoRemove(!keep);
    const QString data = tmp.filePath(QStringLiteral("data"));
    const QString keldOut = tmp.filePath(QStringLiteral("keld"));
    const QString zipOut = tmp.filePath(QStringLiteral("zip"));
    QDir().mkpath(keldOut);
    QDir().mkpath(zipOut);

    std::mt19937 rng(20240501);
    std::uniform_int_distribution<int> smallSize(512, 512 + smallKb * 1024 - (smallKb > 1 ? 512 : 0));
    for (int i = 0; i < small; ++i)
        Write(QStringLiteral("%1/d%2/f%3.dat").arg(data).arg(i / 100, 3, 10, QLatin1Char('0')).arg(i),
              Records(rng, smallSize(rng)));
    const qint64 bigSize = qint64(bigMb) * 1024 * 1024;
    for (int i = 0; i < big; ++i) {
        QByteArray bytes;
        switch (i % 3) {
        case 0: bytes = Records(rng, bigSize); break;
        case 1: bytes = Records(rng, bigSize / 2) + Noise(rng, bigSize - bigSize / 2); break;
        default: bytes = QByteArray(bigSize * 7 / 8, 0) + Records(rng, bigSize - bigSize * 7 / 8); break;
        }
        Write(QStringLiteral("%1/db/big%2.fdb").arg(data).arg(i), bytes);
    }
    for (int i = 0; i < databases; ++i) {
        QDir().mkpath(data + QStringLiteral("/fdb"));
        if (!MakeDatabase(QStringLiteral("%1/fdb/merleg%2.fdb").arg(data).arg(i), dbMb))
            return 1;
    }
    int files = 0;
    const qint64 treeBytes = TreeBytes(data, &files);
    std::printf("tree: %d files, %.1f MB (%d small, %d x %d MB, %d databases of ~%d MB)\n", files,
                treeBytes / 1048576.0, small, big, bigMb, databases, dbMb);

    const QString ini = tmp.filePath(QStringLiteral("keld.ini"));
    Write(ini, ToCp1250(QStringLiteral("[cfg]\r\nproject=bench\r\nprojectname=Bench\r\nprojectdir=%1\r\n").arg(data)));
    const QString zipFile = zipOut + QStringLiteral("/bench.zip");
    QProcessEnvironment keldEnv = QProcessEnvironment::systemEnvironment();
    keldEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> keldBackup, zipBackup, zipTest, keldRestore, unzipRestore, keldOver, unzipOver, keldRss, zipRss;
    qint64 keldSize = 0, zipSize = 0;
    SilentUi ui;
    for (int run = 0; run < runs; ++run) {
        // keld backup (with its read-back check): the program as the backup button starts it
        QDir(keldOut).removeRecursively();
        QDir().mkpath(keldOut);
        const Measured kb = RunTool(keld, {QStringLiteral("/silent"), QStringLiteral("/silend"),
                                           QStringLiteral("/backupdir=") + keldOut, QStringLiteral("/cfg=") + ini},
                                    tmp.path(), keldEnv);
        const QStringList made = QDir(keldOut).entryList({QStringLiteral("bench-*.zip")}, QDir::Files);
        if (kb.seconds < 0 || made.size() != 1) {
            std::fprintf(stderr, "keld backup failed\n");
            return 1;
        }
        ui.archive = QDir(keldOut).filePath(made.first());
        keldBackup.push_back(kb.seconds);
        keldRss.push_back(kb.peakKb);
        keldSize = QFileInfo(ui.archive).size();

        // zip -r -9 of the same tree, and its test run for comparison with keld's check
        QFile::remove(zipFile);
        const Measured zb = RunTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-9"), QStringLiteral("-q"), zipFile, QStringLiteral("data")}, tmp.path());
        zipBackup.push_back(zb.seconds);
        zipRss.push_back(zb.peakKb);
        zipTest.push_back(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), zipFile}, tmp.path()).seconds);
        zipSize = QFileInfo(zipFile).size();

        // restores into the emptied tree (overwriting files that another tool has just
        // replaced costs extra on some file systems, which would favour whoever goes first)
        QDir(data).removeRecursively();
        KeldTask restore(ui, CommandLineOptions({QStringLiteral("/restore"), QStringLiteral("/silend"), QStringLiteral("/cfg=") + ini}), ini);
        Settle();
        QElapsedTimer t;
        t.start();
        if (!restore.start() || !restore.run()) {
            std::fprintf(stderr, "keld restore failed: %s\n", qPrintable(restore.lastError()));
            return 1;
        }
        keldRestore.push_back(t.elapsed() / 1000.0);
        int restored = 0;
        const qint64 restoredBytes = TreeBytes(data, &restored);
        QDir(data).removeRecursively();
        unzipRestore.push_back(RunTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zipFile}, tmp.path()).seconds);
        int after = 0;
        const qint64 afterBytes = TreeBytes(data, &after);
        if (after != files || afterBytes != treeBytes || restored != files || restoredBytes != treeBytes) {
            std::fprintf(stderr, "a restore did not give back the tree\n");
            return 1;
        }

        // restores over the present tree, as an operator's restore usually is
        KeldTask over(ui, CommandLineOptions({QStringLiteral("/restore"), QStringLiteral("/silend"), QStringLiteral("/cfg=") + ini}), ini);
        Settle();
        t.restart();
        if (!over.start() || !over.run()) {
            std::fprintf(stderr, "keld restore over the tree failed: %s\n", qPrintable(over.lastError()));
            return 1;
        }
        keldOver.push_back(t.elapsed() / 1000.0);
        unzipOver.push_back(RunTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zipFile}, tmp.path()).seconds);
        int overFiles = 0;
        if (TreeBytes(data, &overFiles) != treeBytes || overFiles != files) {
            std::fprintf(stderr, "a restore over the tree did not give back the tree\n");
            return 1;
        }
        std::printf("run %d: keld %.2f s %ld KB, zip %.2f s %ld KB, restore keld %.2f s unzip %.2f s, over keld %.2f s unzip %.2f s\n",
                    run + 1, kb.seconds, kb.peakKb, zb.seconds, zb.peakKb, keldRestore.back(), unzipRestore.back(),
                    keldOver.back(), unzipOver.back());
        std::fflush(stdout);
    }

    const double kB = Median(keldBackup), zB = Median(zipBackup), zT = Median(zipTest);
    const double kR = Median(keldRestore), uR = Median(unzipRestore), kO = Median(keldOver), uO = Median(unzipOver);
    std::printf("medians of %d runs\n", runs);
    std::printf("backup : keld %.2f s   zip -r -9 %.2f s   (zip + unzip -t %.2f s)\n", kB, zB, zB + zT);
    std::printf("memory : keld %.1f MB   zip %.1f MB   (peak resident)\n", Median(keldRss) / 1024, Median(zipRss) / 1024);
    std::printf("size   : keld %lld bytes   zip %lld bytes\n", static_cast<long long>(keldSize), static_cast<long long>(zipSize));
    std::printf("restore: keld %.2f s   unzip %.2f s   (into the emptied tree)\n", kR, uR);
    std::printf("over   : keld %.2f s   unzip -o %.2f s   (restore over the present tree)\n", kO, uO);
    std::printf("ratio keld/zip backup time : %.2f\n", kB / zB);
    std::printf("ratio keld/(zip+test) time : %.2f\n", kB / (zB + zT));
    std::printf("ratio keld/zip size        : %.3f\n", double(keldSize) / double(zipSize));
    std::printf("ratio keld/unzip restore   : %.2f\n", kR / uR);
    std::printf("ratio keld/unzip over tree : %.2f\n", kO / uO);
    if (keep)
        std::printf("kept in %s\n", qPrintable(tmp.path()));
    return 0;
}
