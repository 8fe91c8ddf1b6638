/*
 * Tests ZipWriter and ZipReader against each other and against outside readers (the unzip tool and
 * Python's zipfile), as well as CheckWrittenArchive. Files builds a temporary tree holding a
 * compressible text, an empty file and 300 000 pseudo-random bytes. Python runs a short script
 * with the archive as its only argument and returns the trimmed output. The tests cover files of
 * every size, stale sizes, comments, progress, damaged and cut archives, entries larger than
 * declared, failing outputs and more than 65 535 entries. ReadersObject combines the three readers
 * into one verdict.
 */
#include "platform/ziparchive.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

using namespace zorb;

namespace {

struct Files
{
    QTemporaryDir tmp;
    // Sources live under src/, so the archive is the only plain file at the top of the directory.
    QString src(const QString& name) const { return tmp.filePath(QStringLiteral("src/") + name); }
    QString zip() const { return tmp.filePath(QStringLiteral("a.zip")); }

    Files()
    {
        // 5000 copies of a UTF-8 line with CRLF: very repetitive, so it must compress well.
        testutil::writeBytes(src(QStringLiteral("text.txt")), QByteArray("árvíztűrő tükörfúrógép\r\n").repeated(5000));
        testutil::writeBytes(src(QStringLiteral("empty.dat")), QByteArray());
        QByteArray noise(300000, 0);
        // A linear congruential step with a fixed seed, keeping the top byte, gives the same
        // hard-to-compress bytes on every run.
        quint32 x = 12345;
        for (char& c : noise) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        testutil::writeBytes(src(QStringLiteral("noise.bin")), noise);
    }
};

QString Python(const QString& script, const QString& archive)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive});
    // Output is read once the script ends or 60 s pass; a script that fails yields what it
    // printed, often nothing, which then fails the comparison.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(ZipArchive, WrittenArchiveReadsBackEverywhere)
{
    Files f;
    ZipWriter w;
    ASSERT_TRUE(w.create(f.zip()));
    EXPECT_TRUE(w.addDirectory(QStringLiteral("data")));
    EXPECT_TRUE(w.addFile(QStringLiteral("data/text.txt"), f.src(QStringLiteral("text.txt"))));
    EXPECT_TRUE(w.addFile(QStringLiteral("data/üres.dat"), f.src(QStringLiteral("empty.dat"))));
    EXPECT_TRUE(w.addDirectory(QStringLiteral("data/sub/")));
    EXPECT_TRUE(w.addFile(QStringLiteral("data/sub/noise.bin"), f.src(QStringLiteral("noise.bin"))));
    w.setComment(QStringLiteral("Mérleg 2024.05.01\r\nsecond line"));
    // Two directories and three files count as five entries before anything is written.
    EXPECT_EQ(w.entryCount(), 5);
    std::vector<qint64> progress;
    // The handler gets counts of finished entries during close: they never decrease, end at 5, and
    // pass 2 once the first directory and the first file are done.
    w.setProgressHandler([&](qint64 n) { progress.push_back(n); });
    ASSERT_TRUE(w.close()) << w.errorString().toStdString();

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 5);
    EXPECT_NE(std::find(progress.begin(), progress.end(), 2), progress.end()); // after the first file

    QProcess unzip;
    // -t tests the data and CRC of every entry; -q keeps the output short.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), f.zip()});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

    // Directories are stored (method 0) and every file, even the empty one, is deflated (method
    // 8). CRLF in the comment is printed as "/" to keep it on one line. testzip prints None when
    // no entry has a bad CRC.
    EXPECT_EQ(Python(QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "print('|'.join(i.filename + ':' + str(i.compress_type) for i in z.infolist()))\n"
                                    "print(z.comment.decode('utf-8').replace('\\r\\n', '/'))\n"
                                    "print(z.testzip())\n"),
                     f.zip()),
              QStringLiteral("data/:0|data/text.txt:8|data/üres.dat:8|data/sub/:0|data/sub/noise.bin:8\n"
                             "Mérleg 2024.05.01/second line\nNone"));

    ZipReader r;
    ASSERT_TRUE(r.open(f.zip()));
    EXPECT_EQ(r.comment(), QStringLiteral("Mérleg 2024.05.01\r\nsecond line"));
    const QList<ZipEntryInfo> e = r.entries();
    ASSERT_EQ(e.size(), 5);
    EXPECT_TRUE(e[0].isDir);
    EXPECT_FALSE(e[1].isDir);
    EXPECT_EQ(e[1].size, testutil::readBytes(f.src(QStringLiteral("text.txt"))).size());
    // The repeated text must shrink below a twentieth of its size.
    EXPECT_LT(e[1].compressedSize, e[1].size / 20);
    // Zip keeps times in two-second steps, so both sides are compared in whole two-second units;
    // e.g. a source time of 11 s and a stored 10 s both give 5.
    EXPECT_EQ(e[1].modified.toSecsSinceEpoch() / 2,
              QFileInfo(f.src(QStringLiteral("text.txt"))).lastModified().toSecsSinceEpoch() / 2);
    // Indices 1, 2 and 4 are the files. The list maps each index to its source, with blanks at the
    // directories.
    for (int i : {1, 2, 4}) {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(r.readEntry(i, &buf));
        const QString src = QStringList{"", "text.txt", "empty.dat", "", "noise.bin"}.at(i);
        EXPECT_EQ(buf.data(), testutil::readBytes(f.src(src))) << i;
    }
}

TEST(ZipArchive, UnreadableSourceFailsWithoutAnArchive)
{
    // A missing file fails to open, while /proc/self/mem opens but fails to read, so both failure
    // points in the writer are covered.
    std::vector<QString> sources = {QStringLiteral("missing.txt")};
#ifdef Q_OS_LINUX
    sources.push_back(QStringLiteral("/proc/self/mem")); // opens, but reading fails
#endif
    for (const QString& bad : sources) {
        Files f;
        const QString path = bad.startsWith('/') ? bad : f.src(bad);
        ZipWriter w;
        ASSERT_TRUE(w.create(f.zip()));
        // addFile accepted the bad source; the failure only shows at close.
        EXPECT_TRUE(w.addFile(QStringLiteral("a.txt"), f.src(QStringLiteral("text.txt"))));
        EXPECT_TRUE(w.addFile(QStringLiteral("bad"), path));
        EXPECT_TRUE(w.addFile(QStringLiteral("c.bin"), f.src(QStringLiteral("noise.bin"))));
        EXPECT_FALSE(w.close()) << bad.toStdString();
        EXPECT_TRUE(w.errorString().contains(path)) << w.errorString().toStdString();
        // Hidden files are counted as well, and src is a folder, so an empty list means neither
        // the archive nor any partial file survives a failed close.
        EXPECT_EQ(QDir(f.tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << bad.toStdString();
    }
}

TEST(ZipArchive, DamageIsFound)
{
    Files f;
    {
        ZipWriter w;
        ASSERT_TRUE(w.create(f.zip()));
        ASSERT_TRUE(w.addFile(QStringLiteral("text.txt"), f.src(QStringLiteral("text.txt"))));
        ASSERT_TRUE(w.close());
    }
    const QByteArray good = testutil::readBytes(f.zip());

    // truncated: the directory at the end is gone
    testutil::writeBytes(f.zip(), good.left(good.size() - 30));
    ZipReader r;
    EXPECT_FALSE(r.open(f.zip()));
    EXPECT_FALSE(r.errorString().isEmpty());

    // one byte of the compressed data changed: opens, but the entry does not read back
    QByteArray bad = good;
    // Offset 200 is past the 30-byte local header and the 8-byte name "text.txt", inside the
    // compressed text.
    bad[200] = static_cast<char>(bad[200] ^ 0x01);
    testutil::writeBytes(f.zip(), bad);
    ASSERT_TRUE(r.open(f.zip()));
    // A null output only checks the entry, and its failure must not be put down to the output.
    EXPECT_FALSE(r.readEntry(0, nullptr));
    EXPECT_FALSE(r.outputFailed()); // the archive is to blame

    // The same reader can be opened again; a file that does not exist fails.
    EXPECT_FALSE(r.open(f.tmp.filePath(QStringLiteral("none.zip"))));
}

TEST(ZipArchive, EntryLargerThanDeclaredStopsAtTheDeclaredSize)
{
    // One entry of 8 MB of zeros whose headers declare 1000 bytes: unpacking must not
    // write what the archive did not declare.
    Files f;
    QProcess py;
    // Writes a deflated entry of 8 MiB of zeros, then overwrites the uncompressed size with 1000
    // at offset 22 of the local header and at offset 24 of the last central directory entry.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, struct, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                             "z.writestr('zeros.fdb', bytes(8 << 20))\n"
                             "z.close()\n"
                             "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                             "struct.pack_into('<I', b, 22, 1000)\n"          // local header
                             "c = b.rfind(b'PK\\x01\\x02')\n"
                             "struct.pack_into('<I', b, c + 24, 1000)\n"      // central directory
                             "open(sys.argv[1], 'wb').write(b)\n"),
              f.zip()});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    ZipReader r;
    ASSERT_TRUE(r.open(f.zip())) << r.errorString().toStdString();
    // The reader takes the declared size, and unpacking must stop at it and fail with an error
    // naming the entry.
    EXPECT_EQ(r.entry(0).size, 1000);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_FALSE(r.readEntry(0, &out));
    EXPECT_LE(out.data().size(), 1000);
    EXPECT_TRUE(r.errorString().contains(QStringLiteral("zeros.fdb"))) << r.errorString().toStdString();
}

#ifdef Q_OS_LINUX
TEST(ZipArchive, FullDiskIsTheOutputsFaultNotTheArchives)
{
    Files f;
    {
        ZipWriter w;
        ASSERT_TRUE(w.create(f.zip()));
        ASSERT_TRUE(w.addFile(QStringLiteral("noise.bin"), f.src(QStringLiteral("noise.bin"))));
        ASSERT_TRUE(w.close());
    }
    ZipReader r;
    ASSERT_TRUE(r.open(f.zip()));
    QFile full(QStringLiteral("/dev/full")); // every write: no space left on device
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    // A failed write is the output's fault, which outputFailed reports. Reading the same entry
    // into a buffer afterwards clears the flag, so it only describes the last read.
    EXPECT_FALSE(r.readEntry(0, &full));
    EXPECT_TRUE(r.outputFailed());
    EXPECT_EQ(full.error(), QFileDevice::ResourceError);
    QBuffer fine;
    fine.open(QIODevice::WriteOnly);
    EXPECT_TRUE(r.readEntry(0, &fine));
    EXPECT_FALSE(r.outputFailed());
}
#endif

namespace {

// What libzip, unzip and Python's zipfile make of an archive: "" when all agree that it
// is sound, else what the first to object said.
std::string ReadersObject(const QString& zip)
{
    // The readers run in turn, unzip, then zipfile, then ZipReader, and the first objection ends
    // the check.
    QProcess unzip;
    // -tqq tests every entry and prints only problems.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), zip});
    if (!unzip.waitForFinished(120000) || unzip.exitCode() != 0)
        return "unzip: " + unzip.readAll().toStdString();
    const QString py = Python(QStringLiteral("import sys, zipfile\n"
                                             "z = zipfile.ZipFile(sys.argv[1])\n"
                                             "print(z.testzip())\n"),
                              zip);
    if (py != QStringLiteral("None"))
        return "python: " + py.toStdString();
    ZipReader r;
    if (!r.open(zip))
        return "libzip: " + r.errorString().toStdString();
    for (qint64 i = 0; i < r.entryCount(); ++i) {
        // Each entry is read into a null output, which only checks its data.
        if (!r.readEntry(i, nullptr))
            return "libzip: " + r.errorString().toStdString();
    }
    return {};
}

// The same generator as Files, but seeded by the caller, so each case gets different bytes.
QByteArray Noise(qsizetype size, quint32 seed)
{
    QByteArray noise(size, 0);
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return noise;
}

} // namespace

TEST(ZipArchive, FilesOfEverySizeReadBackAsTheyAreNow)
{
    // Small files are packed whole, large ones stream into the archive; the size the
    // folder walk saw may be out of date by the time a file is read.
    struct Case
    {
        const char* name;
        QByteArray data;
        qint64 knownSize; // -1: not known
    };
    // Known sizes act as the folder walk's stale stat. grew.log claims 10 bytes but holds 25 × 200
    // = 5000, shrank.log claims 5000 but holds 5, and grew-large.log claims 1000 but holds 2 MiB.
    // Each file must still be archived as it is on disk.
    const std::vector<Case> cases = {
        {"empty.dat", QByteArray(), 0},
        {"one.txt", QByteArray("x"), 1},
        {"noise300k.bin", Noise(300000, 7), 300000},
        {"noise3m.bin", Noise(3 << 20, 11), 3 << 20},
        {"zeros6m.fdb", QByteArray(6 << 20, 0), 6 << 20},
        {"grew.log", QByteArray("line of a log that grew\r\n").repeated(200), 10},
        {"shrank.log", QByteArray("short"), 5000},
        {"grew-large.log", Noise(2 << 20, 3), 1000},
        {"unknown.txt", QByteArray("size looked up when written"), -1},
        {"tükörfúrógép.txt", QByteArray("árvíztűrő\r\n").repeated(50), -1},
    };
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("a.zip"));
    ZipWriter w;
    ASSERT_TRUE(w.create(zip));
    for (const Case& c : cases) {
        const QString src = tmp.filePath(QStringLiteral("src/") + QString::fromUtf8(c.name));
        testutil::writeBytes(src, c.data);
        // A default ZipSourceStat is passed when the size is not known; otherwise the size goes
        // with a fixed modification time.
        const ZipSourceStat known = c.knownSize < 0 ? ZipSourceStat() : ZipSourceStat{c.knownSize, 1714572000};
        ASSERT_TRUE(w.addFile(QStringLiteral("d/") + QString::fromUtf8(c.name), src, 9, known));
    }
    ASSERT_TRUE(w.close()) << w.errorString().toStdString();

    QString why;
    // Here the check gets the expected entry count but no name predicate.
    EXPECT_TRUE(CheckWrittenArchive(zip, qint64(cases.size()), nullptr, &why)) << why.toStdString();
    EXPECT_EQ(ReadersObject(zip), "");
    ZipReader r;
    ASSERT_TRUE(r.open(zip));
    ASSERT_EQ(r.entryCount(), qint64(cases.size()));
    for (qsizetype i = 0; i < qsizetype(cases.size()); ++i) {
        // Entries come back in the order they were added, under their own names, and with the
        // bytes now on disk.
        EXPECT_EQ(r.entry(i).name, QStringLiteral("d/") + QString::fromUtf8(cases[i].name));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(r.readEntry(i, &out)) << cases[i].name;
        EXPECT_TRUE(out.data() == cases[i].data) << cases[i].name;
    }
    // Index 4 is zeros6m.fdb: 6 MiB of zeros must still pack below 64 KiB.
    EXPECT_LT(r.entry(4).compressedSize, 64 << 10); // zeros pack small even when streamed
}

TEST(ZipArchive, MoreEntriesThanTheClassicDirectoryCounts)
{
    // Past 65 535 entries the counts go into the zip64 end records.
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("t.txt"));
    testutil::writeBytes(src, QByteArray("ticket"));
    const QString zip = tmp.filePath(QStringLiteral("many.zip"));
    // 70 000 is above the 65 535 that the classic end record's counts can hold.
    constexpr int kEntries = 70000;
    ZipWriter w;
    ASSERT_TRUE(w.create(zip));
    for (int i = 0; i < kEntries; ++i)
        ASSERT_TRUE(w.addFile(QStringLiteral("d%1/t%2.txt").arg(i / 1000).arg(i), src, 9, ZipSourceStat{6, 1714572000}));
    ASSERT_TRUE(w.close()) << w.errorString().toStdString();

    QString why;
    // The predicate gets each entry's index and name and must accept every one.
    EXPECT_TRUE(CheckWrittenArchive(
        zip, kEntries, [](qint64 i, const QString& name) { return name == QStringLiteral("d%1/t%2.txt").arg(i / 1000).arg(i); },
        &why))
        << why.toStdString();
    // Python must see all 70 000 entries, the last name, and the content of one of the last files.
    EXPECT_EQ(Python(QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "print(len(z.infolist()), z.infolist()[-1].filename, z.read('d69/t69999.txt').decode())\n"),
                     zip),
              QStringLiteral("70000 d69/t69999.txt ticket"));
    ZipReader r;
    ASSERT_TRUE(r.open(zip)) << r.errorString().toStdString();
    EXPECT_EQ(r.entryCount(), kEntries);
}

TEST(ZipArchive, TheCheckOfAWrittenArchiveFindsDamage)
{
    // Enough entries for the check to be shared between two readers: damage in an entry
    // of either share is found and named, as are a wrong header, a cut archive and
    // entries that are not the listed ones.
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("many.zip"));
    constexpr int kEntries = 600;
    {
        ZipWriter w;
        ASSERT_TRUE(w.create(zip));
        for (int i = 0; i < kEntries; ++i) {
            const QString src = tmp.filePath(QStringLiteral("src/f%1.txt").arg(i));
            // The number i × 7919 makes each file's text differ.
            testutil::writeBytes(src, QByteArray("entry ") + QByteArray::number(i * 7919) + QByteArray(" record;").repeated(40));
            ASSERT_TRUE(w.addFile(QStringLiteral("f%1.txt").arg(i), src));
        }
        ASSERT_TRUE(w.close());
    }
    const auto listed = [](qint64 i, const QString& name) { return name == QStringLiteral("f%1.txt").arg(i); };
    const QByteArray good = testutil::readBytes(zip);
    QString why;
    int stillWorking = 0; // (the caller's window repaints there)
    // The callback runs while the check works, and for 600 entries it must run at least once.
    ASSERT_TRUE(CheckWrittenArchive(zip, kEntries, listed, &why, [&] { ++stillWorking; })) << why.toStdString();
    EXPECT_GT(stillWorking, 0);

    // the local header of an entry: name length at 26, extra length at 28, name at 30
    const auto headerOf = [&good](int entry) {
        const QByteArray name = "f" + QByteArray::number(entry) + ".txt";
        // The first match of the name is in the entry's local header, which comes before the
        // central directory. The header starts 30 bytes earlier; the result is -1 if the archive
        // has no local header at all.
        return good.indexOf(QByteArray("PK\x03\x04", 4)) >= 0 ? good.indexOf(name) - 30 : -1;
    };
    struct Damage
    {
        const char* what;
        std::function<QByteArray()> make;
        QString named; // the entry the reason names, if any
    };
    const auto flipData = [&](int entry) {
        QByteArray bad = good;
        // Skips the header, the name ("f" + digits + ".txt", e.g. 8 bytes for f450.txt) and two
        // more bytes, so entry 450 is hit at header + 40. One bit is flipped there.
        const qsizetype data = headerOf(entry) + 30 + QByteArray::number(entry).size() + 5 + 2;
        bad[data] = static_cast<char>(bad[data] ^ 0x10);
        return bad;
    };
    const std::vector<Damage> damages = {
        {"data of the first entry", [&] { return flipData(0); }, QStringLiteral("f0.txt")},
        {"data in the second share", [&] { return flipData(450); }, QStringLiteral("f450.txt")},
        {"data of the last entry", [&] { return flipData(599); }, QStringLiteral("f599.txt")},
        {"name in a local header",
         [&] {
             QByteArray bad = good;
             // Turns f301.txt into g301.txt in its local header only, so it no longer matches the
             // central directory.
             bad[headerOf(301) + 30] = 'g';
             return bad;
         },
         QStringLiteral("g301.txt")},
        {"CRC in a local header",
         [&] {
             QByteArray bad = good;
             // Offset 14 of a local header holds the CRC; one flipped bit makes it disagree with
             // the data.
             bad[headerOf(7) + 14] = static_cast<char>(bad[headerOf(7) + 14] ^ 0x01);
             return bad;
         },
         QStringLiteral("f7.txt")},
        {"cut short", [&] { return good.left(good.size() - 100); }, QString()},
        {"cut in the middle", [&] { return good.left(good.size() / 2); }, QString()},
    };
    for (const Damage& d : damages) {
        testutil::writeBytes(zip, d.make());
        // Cleared each time so that a reason left over from an earlier case cannot pass for this
        // one.
        why.clear();
        EXPECT_FALSE(CheckWrittenArchive(zip, kEntries, listed, &why)) << d.what;
        EXPECT_FALSE(why.isEmpty()) << d.what;
        // A cut archive only needs some reason; the other kinds of damage must name their entry.
        if (!d.named.isEmpty()) {
            EXPECT_TRUE(why.contains(d.named)) << d.what << ": " << why.toStdString();
        }
    }

    // With the sound archive back, a count one too high fails, and so does a predicate that
    // rejects only index 17, while the exact list passes.
    testutil::writeBytes(zip, good);
    EXPECT_FALSE(CheckWrittenArchive(zip, kEntries + 1, listed, &why));
    EXPECT_FALSE(CheckWrittenArchive(
        zip, kEntries, [](qint64 i, const QString& name) { return i != 17 && !name.isEmpty(); }, &why));
    EXPECT_TRUE(CheckWrittenArchive(zip, kEntries, listed, &why));
}
