// Backup and restore of one generated data tree with keld and with zip -r -9 / unzip:
// restores into the emptied tree, then over the present one.
//
//   bench_keld [--small N] [--big N] [--big-mb MB] [--keep]
//
// The tree: N small files (0.5-16 KB of record-like text, in folders of 100) and a few
// big files of MB each (record-like, half random, mostly zeros). Prints the times, the
// archive sizes and the ratios keld/zip.

#include "backup/keldtask.h"
#include "common/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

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

double RunTool(const QString& program, const QStringList& args, const QString& workDir)
{
    Settle();
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return t.elapsed() / 1000.0;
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
    QCoreApplication app(argc, argv);
    int small = 2000, big = 3, bigMb = 16;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const int v = i + 1 < args.size() ? args.at(i + 1).toInt() : 0;
        if (a == QLatin1String("--small")) small = v, ++i;
        else if (a == QLatin1String("--big")) big = v, ++i;
        else if (a == QLatin1String("--big-mb")) bigMb = v, ++i;
        else if (a == QLatin1String("--keep")) keep = true;
    }

    QTemporaryDir tmp;
    tmp.setAutoRemove(!keep);
    const QString data = tmp.filePath(QStringLiteral("data"));
    const QString keldOut = tmp.filePath(QStringLiteral("keld"));
    const QString zipOut = tmp.filePath(QStringLiteral("zip"));
    QDir().mkpath(keldOut);
    QDir().mkpath(zipOut);

    std::mt19937 rng(20240501);
    std::uniform_int_distribution<int> smallSize(512, 16 * 1024);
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
    int files = 0;
    const qint64 treeBytes = TreeBytes(data, &files);
    std::printf("tree: %d files, %.1f MB (%d small, %d x %d MB)\n", files, treeBytes / 1048576.0, small, big, bigMb);

    const QString ini = tmp.filePath(QStringLiteral("keld.ini"));
    Write(ini, ToCp1250(QStringLiteral("[cfg]\r\nproject=bench\r\nprojectname=Bench\r\nprojectdir=%1\r\n").arg(data)));

    // keld backup (with its read-back check)
    SilentUi ui;
    KeldTask backup(ui, CommandLineOptions({QStringLiteral("/silent"), QStringLiteral("/silend"),
                                            QStringLiteral("/backupdir=") + keldOut, QStringLiteral("/cfg=") + ini}),
                    ini);
    Settle();
    QElapsedTimer t;
    t.start();
    if (!backup.start() || !backup.run()) {
        std::fprintf(stderr, "keld backup failed: %s\n", qPrintable(backup.lastError()));
        return 1;
    }
    const double keldBackup = t.elapsed() / 1000.0;
    const qint64 keldSize = QFileInfo(backup.archivePath()).size();

    // zip -r -9 of the same tree, and its test run for comparison with keld's check
    const QString zipFile = zipOut + QStringLiteral("/bench.zip");
    const double zipBackup = RunTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-9"), QStringLiteral("-q"), zipFile, QStringLiteral("data")}, tmp.path());
    const double zipTest = RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), zipFile}, tmp.path());
    const qint64 zipSize = QFileInfo(zipFile).size();

    // restores into the emptied tree (overwriting files that another tool has just
    // replaced costs extra on some file systems, which would favour whoever goes first)
    ui.archive = backup.archivePath();
    QDir(data).removeRecursively();
    KeldTask restore(ui, CommandLineOptions({QStringLiteral("/restore"), QStringLiteral("/silend"), QStringLiteral("/cfg=") + ini}), ini);
    Settle();
    t.restart();
    if (!restore.start() || !restore.run()) {
        std::fprintf(stderr, "keld restore failed: %s\n", qPrintable(restore.lastError()));
        return 1;
    }
    const double keldRestore = t.elapsed() / 1000.0;
    int restored = 0;
    const qint64 restoredBytes = TreeBytes(data, &restored);
    QDir(data).removeRecursively();
    const double unzipRestore = RunTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zipFile}, tmp.path());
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
    const double keldOver = t.elapsed() / 1000.0;
    const double unzipOver = RunTool(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zipFile}, tmp.path());
    int overFiles = 0;
    if (TreeBytes(data, &overFiles) != treeBytes || overFiles != files) {
        std::fprintf(stderr, "a restore over the tree did not give back the tree\n");
        return 1;
    }

    std::printf("backup : keld %.2f s   zip -r -9 %.2f s   (zip + unzip -t %.2f s)\n", keldBackup, zipBackup, zipBackup + zipTest);
    std::printf("size   : keld %lld bytes   zip %lld bytes\n", static_cast<long long>(keldSize), static_cast<long long>(zipSize));
    std::printf("restore: keld %.2f s   unzip %.2f s   (into the emptied tree)\n", keldRestore, unzipRestore);
    std::printf("over   : keld %.2f s   unzip -o %.2f s   (restore over the present tree)\n", keldOver, unzipOver);
    std::printf("ratio keld/zip backup time : %.2f\n", keldBackup / zipBackup);
    std::printf("ratio keld/(zip+test) time : %.2f\n", keldBackup / (zipBackup + zipTest));
    std::printf("ratio keld/zip size        : %.3f\n", double(keldSize) / double(zipSize));
    std::printf("ratio keld/unzip restore   : %.2f\n", keldRestore / unzipRestore);
    std::printf("ratio keld/unzip over tree : %.2f\n", keldOver / unzipOver);
    if (keep)
        std::printf("kept in %s\n", qPrintable(tmp.path()));
    return 0;
}
