// The zorbdat tool, run as a program: round trips of each kind of entry, building files
// from descriptions (the installation data among them) and its answers to bad input.

#include "common/codepage.h"
#include "core/datafile.h"

#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zorb::TDataFile;

namespace {

// status stays -1 when the tool does not finish within 30 s or does not exit normally; out is kept
// as bytes so raw output can be compared exactly, while err is decoded as UTF-8 for message
// checks.
struct ToolRun
{
    int status = -1;
    QByteArray out;
    QString err;
};

// There is no waitForStarted: a tool that fails to start makes waitForFinished return false, which
// leaves status at -1.
ToolRun zorbdat(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZORB_BUILD_DIR "/app/zorbdat"), args);
    ToolRun r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Resolves a description in data/ relative to the fixture folder; cleanPath folds the ".." away.
QString dataSource(const QString& name)
{
    return QDir::cleanPath(testutil::fixturePath(QStringLiteral("../data/") + name));
}

class ZorbdatTest : public ::testing::Test
{
protected:
    // Three entries in this order: hu/error (14 letters in code page 1250 plus a zero byte, 15
    // bytes), dev/li (a 4-byte integer) and hu/ok ("OK" plus a zero byte, 3 bytes); the list, size
    // and damage tests count on these sizes and this order.
    void SetUp() override
    {
        file = dir.filePath(QStringLiteral("zorb.dat"));
        TDataFile df(file);
        df.WriteString(QStringLiteral("hu"), QStringLiteral("error"), QStringLiteral("Adatbázis-hiba"));
        df.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 1);
        df.WriteString(QStringLiteral("hu"), QStringLiteral("ok"), QStringLiteral("OK"));
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString file;
};

TEST_F(ZorbdatTest, TextRoundTrip)
{
    const QString text = QStringLiteral("Árvíztűrő tükörfúrógép|ŐŰ – %s");
    // Section and name are written as "HU"/"Kesz" and read as "hu"/"kesz", so the tool matches
    // them without regard to case; a get with no kind prints the value as text with a newline.
    const ToolRun set = zorbdat({"set", file, "HU", "Kesz", "--text", text});
    ASSERT_EQ(set.status, 0) << qPrintable(set.err);

    const ToolRun get = zorbdat({"get", file, "hu", "kesz"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(QString::fromUtf8(get.out), text + QLatin1Char('\n'));
    // Stored as code page 1250 with its zero byte.
    QByteArray stored;
    // Reading through TDataFile rather than the tool checks the bytes actually on disk.
    TDataFile(file).ReadToStream(QStringLiteral("hu"), QStringLiteral("kesz"), stored);
    EXPECT_EQ(stored, zorb::ToCp1250(text) + '\0');

    // Romanian letters with comma below are kept in their cedilla forms.
    ASSERT_EQ(zorbdat({"set", file, "ro", "x", "--text", QStringLiteral("Verificați și")}).status, 0);
    EXPECT_EQ(QString::fromUtf8(zorbdat({"get", file, "ro", "x", "--text"}).out),
              QStringLiteral("Verificaţi şi\n"));
}

TEST_F(ZorbdatTest, IntegerRoundTrip)
{
    // The smallest 32-bit integer must survive the text-to-integer round trip.
    ASSERT_EQ(zorbdat({"set", file, "dev", "li", "--int", "-2147483648"}).status, 0);
    const ToolRun get = zorbdat({"get", file, "DEV", "LI", "--int"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, QByteArray("-2147483648\n"));
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int before it is
    // negated.
    EXPECT_EQ(TDataFile(file).ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0), -2147483647 - 1);
    // Replacing kept one entry.
    EXPECT_EQ(TDataFile(file).ReadIndex().size(), 3);
}

TEST_F(ZorbdatTest, RawRoundTrip)
{
    // Every byte value 0 to 255, twice over (512 bytes), so zero bytes and line ends must pass
    // through unchanged.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    all += all;
    ASSERT_TRUE(testutil::writeBytes(path(QStringLiteral("in.bin")), all));
    ASSERT_EQ(zorbdat({"set", file, "blob", "all", "--file", path(QStringLiteral("in.bin"))}).status, 0);

    EXPECT_EQ(zorbdat({"get", file, "blob", "all", "--raw"}).out, all);
    // With -o the bytes go only to the named file and standard output stays empty.
    const ToolRun toFile = zorbdat({"get", file, "blob", "all", "--raw", "-o", path(QStringLiteral("out.bin"))});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_TRUE(toFile.out.isEmpty());
    EXPECT_EQ(testutil::readBytes(path(QStringLiteral("out.bin"))), all);
}

TEST_F(ZorbdatTest, ListAndDelete)
{
    // A full list gives section, name and byte length separated by tabs in file order; with a
    // section it gives names only, and the section match ignores case.
    EXPECT_EQ(zorbdat({"list", file}).out, QByteArray("hu\terror\t15\ndev\tli\t4\nhu\tok\t3\n"));
    EXPECT_EQ(zorbdat({"list", file, "HU"}).out, QByteArray("error\nok\n"));
    // Delete also matches "Hu"/"ERROR" regardless of case and leaves the other two entries in
    // their order.
    const ToolRun del = zorbdat({"delete", file, "Hu", "ERROR"});
    EXPECT_EQ(del.status, 0) << qPrintable(del.err);
    EXPECT_EQ(zorbdat({"list", file}).out, QByteArray("dev\tli\t4\nhu\tok\t3\n"));
}

TEST_F(ZorbdatTest, BuildFromDescription)
{
    // A 3 by 2 PNG: the bmp kind stores it converted to BMP bytes, which are checked back pixel by
    // pixel below.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    ASSERT_TRUE(picture.save(path(QStringLiteral("pic.png"))));
    ASSERT_TRUE(testutil::writeBytes(path(QStringLiteral("blob.bin")), QByteArray("\x00\x01\x02", 3)));
    // Lines starting with # are skipped, leading spaces before a name are ignored, an empty value
    // is allowed, quotes keep surrounding spaces, and a ":kind" suffix picks int, raw or bmp; the
    // raw and bmp files are named without a folder and lie beside the description.
    const QString description = QStringLiteral(
        "# test description\n"
        "[hu]\n"
        "error = Adatbázis-hiba\n"
        "  empty =\n"
        "spaced = \"  két szóköz  \"\n"
        "\n"
        "[dev]\n"
        "li:int = 1\n"
        "bytes:raw = blob.bin\n"
        "[bmpwall]\n"
        "sajat:bmp = pic.png\n");
    ASSERT_TRUE(testutil::writeBytes(path(QStringLiteral("d.txt")), description.toUtf8()));

    // The sub folder does not exist yet, so build must create it.
    const QString out = path(QStringLiteral("sub/built.dat"));
    const ToolRun build = zorbdat({"build", path(QStringLiteral("d.txt")), out});
    ASSERT_EQ(build.status, 0) << qPrintable(build.err);

    TDataFile df(out);
    const auto index = df.ReadIndex();
    // Six entries in description order: index 0 is hu/error and index 5 is bmpwall/sajat.
    ASSERT_EQ(index.size(), 6);
    EXPECT_EQ(index.at(0).name, QStringLiteral("error"));
    EXPECT_EQ(index.at(5).section, QStringLiteral("bmpwall"));
    EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("error")), QStringLiteral("Adatbázis-hiba"));
    // The empty entry exists and reads as an empty string, so the default "x" is not returned.
    EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("empty"), QStringLiteral("x")), QString());
    EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("spaced")), QStringLiteral("  két szóköz  "));
    EXPECT_EQ(df.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0), 1);
    QByteArray raw;
    // ReadToStream returns the number of bytes read, 3 here.
    EXPECT_EQ(df.ReadToStream(QStringLiteral("dev"), QStringLiteral("bytes"), raw), 3);
    EXPECT_EQ(raw, QByteArray("\x00\x01\x02", 3));
    QByteArray bmp;
    df.ReadToStream(QStringLiteral("bmpwall"), QStringLiteral("sajat"), bmp);
    EXPECT_TRUE(bmp.startsWith("BM"));
    const QImage back = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(2, 1), qRgb(200, 30, 40));
}

// The descriptions in data/ make the files the program reads before its databases open.
TEST(ZorbdatInstallationData, DescriptionsHoldWhatTheProgramReads)
{
    QTemporaryDir dir;
    // Each installation file is built from data/<name>.txt into the temporary folder.
    for (const QString name : {"zorb.dat", "zorb.lgo", "zorbhlp.ind"}) {
        const ToolRun build = zorbdat({"build", dataSource(name + QStringLiteral(".txt")), dir.filePath(name)});
        ASSERT_EQ(build.status, 0) << qPrintable(name) << ": " << qPrintable(build.err);
    }

    TDataFile dat(dir.filePath(QStringLiteral("zorb.dat")));
    // Language sections are given in upper case and still found; each must hold an error text, an
    // open-database text with a %s slot, and kesz.
    for (const QString lang : {"HU", "EN", "RO"}) {
        SCOPED_TRACE(lang.toStdString());
        EXPECT_FALSE(dat.ReadString(lang, QStringLiteral("error")).isEmpty());
        EXPECT_TRUE(dat.ReadString(lang, QStringLiteral("erropendbs")).contains(QStringLiteral("%s")));
        EXPECT_FALSE(dat.ReadString(lang, QStringLiteral("kesz")).isEmpty());
    }
    EXPECT_EQ(dat.ReadString(QStringLiteral("hu"), QStringLiteral("error")), QStringLiteral("Adatbázis-hiba"));
    // The shipped dev/li is 0, the same value the -NOLOGIN start writes, unlike the 1 this file's
    // fixture writes.
    EXPECT_EQ(dat.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), -1), 0);
    EXPECT_FALSE(dat.ReadString(QStringLiteral("dev"), QStringLiteral("nev")).isEmpty());
    // The u/f entry names another section, here "sajat", whose n and p entries are read and whose
    // name is also the logo's entry name in zorb.lgo.
    const QString distributor = dat.ReadString(QStringLiteral("u"), QStringLiteral("f"));
    EXPECT_EQ(distributor, QStringLiteral("sajat"));
    EXPECT_FALSE(dat.ReadString(distributor, QStringLiteral("n")).isEmpty());
    EXPECT_EQ(dat.ReadString(distributor, QStringLiteral("p")), QStringLiteral("top.0"));

    TDataFile lgo(dir.filePath(QStringLiteral("zorb.lgo")));
    QByteArray bmp;
    ASSERT_GT(lgo.ReadToStream(QStringLiteral("bmpwall"), distributor, bmp), 0);
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_FALSE(QImage::fromData(bmp, "BMP").isNull());

    TDataFile help(dir.filePath(QStringLiteral("zorbhlp.ind")));
    QStringList names;
    // Help names of the main window are compared without regard to case, and each must have
    // non-empty text.
    help.ReadNames(QStringLiteral("fmerlegmain"), names);
    for (const QString name : {"btnexit", "btnhome", "btnDbSel", "notebook@mlogin", "notebook@mview", "notebook@mopt"}) {
        EXPECT_TRUE(names.contains(name, Qt::CaseInsensitive)) << qPrintable(name);
        EXPECT_FALSE(help.ReadString(QStringLiteral("fmerlegmain"), name).isEmpty()) << qPrintable(name);
    }
}

// Bad input: a message on standard error, a non-zero status, and no file changed.
TEST_F(ZorbdatTest, BadInputChangesNothing)
{
    const QString badMarker = path(QStringLiteral("bad.dat"));
    // A well-formed entry ("A" plus a zero byte) with its first byte overwritten by 0x11, which
    // every command must refuse as an invalid format.
    QByteArray bad = TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("a"), QByteArray("A", 2));
    bad[0] = 0x11;
    ASSERT_TRUE(testutil::writeBytes(badMarker, bad));
    ASSERT_TRUE(testutil::writeBytes(path(QStringLiteral("faulty.txt")),
                                     QByteArray("[s]\nok = 1\nli:number = 2\n")));
    ASSERT_TRUE(testutil::writeBytes(path(QStringLiteral("twice.txt")),
                                     QByteArray("[s]\nA = 1\n[S]\na = 2\n")));
    const QString missing = path(QStringLiteral("missing.dat"));
    // 36 characters, one more than the 35 the error message allows.
    const QString tooLong(36, QLatin1Char('x'));

    struct Case
    {
        QStringList args;
        QString message;
    };
    // Each case fails before writing: a missing file is never created, not even by set or delete;
    // 2147483648 is one above the largest int; build reports the file and line number of a bad
    // kind or a repeated entry, where a repeat is judged without regard to case.
    const QList<Case> cases = {
        {{"list", missing}, "no such file"},
        {{"get", missing, "hu", "error"}, "no such file"},
        {{"set", missing, "hu", "error", "--text", "x"}, "no such file"},
        {{"delete", missing, "hu", "error"}, "no such file"},
        {{"get", badMarker, "s", "b"}, "Invalid file format."},
        {{"list", badMarker}, "Invalid file format."},
        {{"set", badMarker, "s", "b", "--int", "1"}, "Invalid file format."},
        {{"delete", badMarker, "s", "b"}, "Invalid file format."},
        {{"set", file, tooLong, "x", "--int", "1"}, "longer than 35 characters"},
        {{"set", file, "hu", tooLong, "--text", "x"}, "longer than 35 characters"},
        {{"get", file, "hu", tooLong}, "longer than 35 characters"},
        {{"get", file, "hu", "nothing"}, "no entry \"nothing\" in section \"hu\""},
        {{"delete", file, "hu", "nothing"}, "no entry"},
        {{"get", file, "hu", "ok", "--int"}, "holds 3 bytes, not an integer"},
        {{"set", file, "dev", "li", "--int", "12x"}, "not a whole number"},
        {{"set", file, "dev", "li", "--int", "2147483648"}, "not a whole number"},
        {{"set", file, "dev", "li", "--file", missing}, "no such file"},
        {{"set", file, "hu", "error", "--text", QStringLiteral("日本")}, "no code page 1250 form"},
        {{"set", file, "hu", "error"}, "set needs"},
        {{"set", file, "hu", "error", "--text", "a", "--int", "1"}, "exclude each other"},
        {{"build", path(QStringLiteral("faulty.txt")), file}, "faulty.txt:3: unknown kind"},
        {{"build", path(QStringLiteral("twice.txt")), file}, "twice.txt:4: entry \"a\" of section \"S\" given twice"},
        {{"build", missing, file}, "cannot read the description"},
        {{"frobnicate", file}, "unknown command"},
        {{}, "no command given"},
    };
    // Taken once: every case must leave zorb.dat and bad.dat byte for byte as they were and
    // missing.dat absent.
    const QByteArray before = testutil::readBytes(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ToolRun r = zorbdat(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(testutil::readBytes(file), before);
        EXPECT_EQ(testutil::readBytes(badMarker), bad);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

// A damaged file is refused by every command and left as it is: a corrupted length field
// in the middle must not pass for a torn tail that a set would cut off with every entry
// after it.
TEST_F(ZorbdatTest, DamagedFileIsRefusedAndKept)
{
    // Three 80-byte headers followed by values of 15, 4 and 3 bytes, 262 bytes in all.
    const QByteArray whole = testutil::readBytes(file); // hu/error (15 bytes), dev/li, hu/ok
    ASSERT_EQ(whole.size(), 3 * 80 + 15 + 4 + 3);
    // The 80-byte header of a dev/li entry with a 70000-byte value: same names, but a length
    // reaching far past the end of the file.
    const QByteArray longLength =
        TDataFile::EncodeEntry(QStringLiteral("dev"), QStringLiteral("li"), QByteArray(70000, '\0')).left(80);
    // The middle entry's header runs from byte 95 (80 + 15) to 175, so the splice changes only its
    // length field; the torn tail loses the last 2 of hu/ok's 3 value bytes; 79 bytes is short of
    // one header.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"length of the middle entry corrupted", whole.left(95) + longLength + whole.mid(175)},
        {"torn tail", whole.left(whole.size() - 2)},
        {"shorter than one header", whole.left(79)},
    };
    for (const auto& [what, content] : damaged) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(testutil::writeBytes(file, content));
        const QList<QStringList> commands = {
            {"list", file},
            {"list", file, "hu"},
            {"get", file, "hu", "ok"},
            {"set", file, "hu", "new", "--text", "x"},
            {"set", file, "dev", "li", "--int", "0"},
            {"delete", file, "hu", "ok"},
        };
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const ToolRun r = zorbdat(args);
            // Exit status exactly 1 and the file unchanged after every command, set and delete
            // included, so none of them cuts the file back to its last readable entry.
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("Invalid file format."))) << qPrintable(r.err);
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_EQ(testutil::readBytes(file), content);
        }
    }
}

} // namespace
