#include "platform/ziparchive.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace zorb;

namespace {

struct Files
{
    QTemporaryDir tmp;
    QString src(const QString& name) const { return tmp.filePath(QStringLiteral("src/") + name); }
    QString zip() const { return tmp.filePath(QStringLiteral("a.zip")); }

    Files()
    {
        testutil::writeBytes(src(QStringLiteral("text.txt")), QByteArray("árvíztűrő tükörfúrógép\r\n").repeated(5000));
        testutil::writeBytes(src(QStringLiteral("empty.dat")), QByteArray());
        QByteArray noise(300000, 0);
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
    EXPECT_EQ(w.entryCount(), 5);
    std::vector<qint64> progress;
    w.setProgressHandler([&](qint64 n) { progress.push_back(n); });
    ASSERT_TRUE(w.close()) << w.errorString().toStdString();

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 5);
    EXPECT_NE(std::find(progress.begin(), progress.end(), 2), progress.end()); // after the first file

    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), f.zip()});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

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
    EXPECT_LT(e[1].compressedSize, e[1].size / 20);
    EXPECT_EQ(e[1].modified.toSecsSinceEpoch() / 2,
              QFileInfo(f.src(QStringLiteral("text.txt"))).lastModified().toSecsSinceEpoch() / 2);
    EXPECT_TRUE(r.verifyAll());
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
    std::vector<QString> sources = {QStringLiteral("missing.txt")};
#ifdef Q_OS_LINUX
    sources.push_back(QStringLiteral("/proc/self/mem")); // opens, but reading fails
#endif
    for (const QString& bad : sources) {
        Files f;
        const QString path = bad.startsWith('/') ? bad : f.src(bad);
        ZipWriter w;
        ASSERT_TRUE(w.create(f.zip()));
        EXPECT_TRUE(w.addFile(QStringLiteral("a.txt"), f.src(QStringLiteral("text.txt"))));
        EXPECT_TRUE(w.addFile(QStringLiteral("bad"), path));
        EXPECT_TRUE(w.addFile(QStringLiteral("c.bin"), f.src(QStringLiteral("noise.bin"))));
        EXPECT_FALSE(w.close()) << bad.toStdString();
        EXPECT_TRUE(w.errorString().contains(path)) << w.errorString().toStdString();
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
    bad[200] = static_cast<char>(bad[200] ^ 0x01);
    testutil::writeBytes(f.zip(), bad);
    ASSERT_TRUE(r.open(f.zip()));
    EXPECT_FALSE(r.verifyAll());
    EXPECT_FALSE(r.readEntry(0, nullptr));
    EXPECT_FALSE(r.outputFailed()); // the archive is to blame

    EXPECT_FALSE(r.open(f.tmp.filePath(QStringLiteral("none.zip"))));
}

TEST(ZipArchive, EntryLargerThanDeclaredStopsAtTheDeclaredSize)
{
    // One entry of 8 MB of zeros whose headers declare 1000 bytes: unpacking must not
    // write what the archive did not declare.
    Files f;
    QProcess py;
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
    EXPECT_FALSE(r.readEntry(0, &full));
    EXPECT_TRUE(r.outputFailed());
    EXPECT_EQ(full.error(), QFileDevice::ResourceError);
    QBuffer fine;
    fine.open(QIODevice::WriteOnly);
    EXPECT_TRUE(r.readEntry(0, &fine));
    EXPECT_FALSE(r.outputFailed());
}
#endif

TEST(ZipArchive, DamageIsFoundInEveryEntryOfALargeArchive)
{
    // Enough entries for the check to be shared between two readers: damage in an entry
    // of either share is found and named.
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("many.zip"));
    {
        ZipWriter w;
        ASSERT_TRUE(w.create(zip));
        for (int i = 0; i < 600; ++i) {
            const QString src = tmp.filePath(QStringLiteral("src/f%1.txt").arg(i));
            testutil::writeBytes(src, QByteArray("entry ") + QByteArray::number(i * 7919) + QByteArray(" record;").repeated(40));
            ASSERT_TRUE(w.addFile(QStringLiteral("f%1.txt").arg(i), src));
        }
        ASSERT_TRUE(w.close());
    }
    const QByteArray good = testutil::readBytes(zip);
    {
        ZipReader r;
        ASSERT_TRUE(r.open(zip));
        EXPECT_TRUE(r.verifyAll());
    }
    for (const int damaged : {0, 301, 598, 599}) {
        const QByteArray name = "f" + QByteArray::number(damaged) + ".txt";
        const qsizetype at = good.indexOf("PK\x03\x04");
        ASSERT_GE(at, 0);
        // the entry's local header: name length at 26, extra length at 28, name at 30
        const qsizetype nameAt = good.indexOf(name, at);
        ASSERT_GE(nameAt, 30);
        const qsizetype header = nameAt - 30;
        ASSERT_EQ(good.mid(header, 4), QByteArray("PK\x03\x04"));
        const int extra = static_cast<uchar>(good[header + 28]) | static_cast<uchar>(good[header + 29]) << 8;
        QByteArray bad = good;
        const qsizetype data = nameAt + name.size() + extra + 2;
        bad[data] = static_cast<char>(bad[data] ^ 0x10);
        testutil::writeBytes(zip, bad);
        ZipReader r;
        ASSERT_TRUE(r.open(zip)) << damaged;
        EXPECT_FALSE(r.verifyAll()) << damaged;
        EXPECT_TRUE(r.errorString().contains(QString::fromLatin1(name))) << damaged << ": " << r.errorString().toStdString();
    }
}
