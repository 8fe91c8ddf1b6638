/*
 * Checks TDataFile, a store of named entries grouped in sections inside one file, against a hex
 * golden fixture and hand-built damaged files. Each entry shown here takes an 80-byte header,
 * whose 4-byte length sits at offset 76 once unscrambled, followed by its data, and new or
 * replaced entries go to the end of the file. Section and name lookups ignore case, and a second
 * object on the same path sees each change at once. A read stops at its first match, while writes
 * and deletes refuse the whole file with DataFileError, leaving it untouched, when its entries do
 * not fill it exactly.
 */
#include "core/datafile.h"

#include "support/testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zorb::DataFileError;
using zorb::TDataFile;

namespace {

// Bytes of a fixture written as hex pairs; "#" starts a comment line.
QByteArray hexFixture(const QString& name)
{
    // The hex text of every non-comment line is joined; QByteArray::fromHex skips characters that
    // are not hex digits, so spaces and line ends between pairs do no harm.
    QByteArray hex;
    for (const QByteArray& line : testutil::readBytes(testutil::fixturePath(name)).split('\n'))
        if (!line.trimmed().startsWith('#'))
            hex += line;
    return QByteArray::fromHex(hex);
}

// Each test gets its own fresh temporary directory, so the default t.dat never exists when a test
// starts and the TDataFile constructor creates it.
class DataFileTest : public ::testing::Test
{
protected:
    // Without an argument this is the t.dat that every test works on.
    QString file(const QString& name = QStringLiteral("t.dat")) const { return dir.filePath(name); }
    // Rereads the file from disk on each call, so it shows what the last operation left behind.
    QByteArray bytes() const { return testutil::readBytes(file()); }

    QTemporaryDir dir;
};

TEST_F(DataFileTest, WritesTheGoldenBytes)
{
    const QByteArray golden = hexFixture(QStringLiteral("core/datafile_golden.hex"));
    // 169 is two 80-byte headers plus the 4-byte integer and the 5 bytes of Hiba with its zero
    // byte: 80 + 4 + 80 + 5.
    ASSERT_EQ(golden.size(), 169);

    TDataFile df(file());
    // The write methods return the size of the data they stored: 4 for an integer, and for text
    // its characters plus one zero byte.
    EXPECT_EQ(df.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 1), 4);
    EXPECT_EQ(df.WriteString(QStringLiteral("hu"), QStringLiteral("error"), QStringLiteral("Hiba")), 5);
    // Comparing space-separated hex makes a mismatch readable byte by byte in the failure message.
    EXPECT_EQ(bytes().toHex(' '), golden.toHex(' '));
    EXPECT_EQ(static_cast<unsigned char>(bytes().at(0)), 0x12);
}

TEST_F(DataFileTest, ReadsTheGoldenBytes)
{
    ASSERT_TRUE(testutil::writeBytes(file(), hexFixture(QStringLiteral("core/datafile_golden.hex"))));
    TDataFile df(file());
    // Section and name are given in upper case although they were written in lower case; the -1
    // default would show if the lookup failed.
    EXPECT_EQ(df.ReadInteger(QStringLiteral("DEV"), QStringLiteral("LI"), -1), 1);
    EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("Error")), QStringLiteral("Hiba"));
    QStringList names;
    // ReadNames gives the section's entry names in the spelling they were written with.
    df.ReadNames(QStringLiteral("Hu"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("error")});
}

TEST_F(DataFileTest, ScramblingIsItsOwnInverseAndKeepsByteZero)
{
    // Scrambling skips byte 0 and starts the key at byte 1, so byte 1 is XORed with the key's
    // first byte.
    const QByteArray key = TDataFile::Key();
    EXPECT_EQ(key.size(), 29);
    // The explicit size keeps the embedded zero bytes, where a plain C string would stop.
    QByteArray block("\x12\x01\x00\x00 any bytes at all", 22);
    const QByteArray plain = block;
    TDataFile::Scramble(block, key);
    EXPECT_EQ(block.at(0), plain.at(0));
    EXPECT_EQ(block.at(1), static_cast<char>(plain.at(1) ^ key.at(0)));
    // A second pass restores the block, which lets later tests unscramble a header, edit it and
    // scramble it back.
    TDataFile::Scramble(block, key);
    EXPECT_EQ(block, plain);
    TDataFile::Scramble(block, QByteArray()); // an empty key stores bytes as they are
    EXPECT_EQ(block, plain);
}

TEST_F(DataFileTest, MissingFileIsCreatedEmpty)
{
    // Constructing on a missing path creates an empty file at once, before any read or write.
    TDataFile df(file());
    EXPECT_TRUE(QFileInfo::exists(file()));
    EXPECT_EQ(QFileInfo(file()).size(), 0);
    EXPECT_EQ(df.ReadString(QStringLiteral("hu"), QStringLiteral("kesz"), QStringLiteral("DELVOR BT.")),
              QStringLiteral("DELVOR BT."));
    // A path that cannot be created gives the file system's error.
    EXPECT_THROW(TDataFile(dir.filePath(QStringLiteral("no/such/folder/x.dat"))), DataFileError);
}

TEST_F(DataFileTest, ReplaceIgnoresCaseAndMovesTheEntryToTheEnd)
{
    TDataFile df(file());
    df.WriteString(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("old"));
    df.WriteString(QStringLiteral("b"), QStringLiteral("y"), QStringLiteral("other"));
    // This names the first entry again in other case: it replaces that entry rather than adding a
    // third, and keeps the new spelling.
    df.WriteString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("new ő"));

    // ReadIndex lists entries in file order, so the replaced entry now comes after y.
    const auto index = df.ReadIndex();
    ASSERT_EQ(index.size(), 2);
    EXPECT_EQ(index.at(0).name, QStringLiteral("y"));
    EXPECT_EQ(index.at(1).section, QStringLiteral("A"));
    EXPECT_EQ(index.at(1).name, QStringLiteral("X"));
    EXPECT_EQ(df.ReadString(QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("new ő"));
    EXPECT_EQ(bytes().size(), 2 * 80 + 6 + 6); // "other" and "new ő" with their zero bytes
}

TEST_F(DataFileTest, EmptyTextIsOneZeroByte)
{
    TDataFile df(file());
    // Empty text still stores its terminating zero byte, so the reported size is 1.
    EXPECT_EQ(df.WriteString(QStringLiteral("s"), QStringLiteral("e"), QString()), 1);
    QByteArray data;
    // ReadToStream returns the data size and puts the stored bytes into the buffer.
    EXPECT_EQ(df.ReadToStream(QStringLiteral("s"), QStringLiteral("e"), data), 1);
    EXPECT_EQ(data, QByteArray(1, '\0'));
    // An entry that is present but empty is not missing, so the default is not used.
    EXPECT_EQ(df.ReadString(QStringLiteral("s"), QStringLiteral("e"), QStringLiteral("default")), QString());
}

TEST_F(DataFileTest, MissingOrShortEntriesGiveTheDefault)
{
    TDataFile df(file());
    // WriteEntry stores raw bytes; two bytes are too few for an integer, so the read falls back to
    // the default.
    df.WriteEntry(QStringLiteral("s"), QStringLiteral("short"), QByteArray("\x01\x02", 2));
    EXPECT_EQ(df.ReadInteger(QStringLiteral("s"), QStringLiteral("short"), 7), 7);
    EXPECT_EQ(df.ReadInteger(QStringLiteral("s"), QStringLiteral("none"), 8), 8);
    QByteArray untouched("keep");
    // A missing entry gives -1 and leaves the buffer as it was rather than clearing it.
    EXPECT_EQ(df.ReadToStream(QStringLiteral("s"), QStringLiteral("none"), untouched), -1);
    EXPECT_EQ(untouched, QByteArray("keep"));
    df.WriteInteger(QStringLiteral("s"), QStringLiteral("neg"), -274);
    // Negative values round-trip, and the name lookup ignores case here too.
    EXPECT_EQ(df.ReadInteger(QStringLiteral("s"), QStringLiteral("NEG"), 0), -274);
}

TEST_F(DataFileTest, TestNameFindsAnyEntryOfTheSection)
{
    TDataFile df(file());
    df.WriteString(QStringLiteral("full"), QStringLiteral("first"), QStringLiteral("1"));
    df.WriteString(QStringLiteral("full"), QStringLiteral("second"), QStringLiteral("2"));
    // As a name, $test matches the first entry of the section, whatever its name, so it tells
    // whether a section has any entries.
    EXPECT_TRUE(df.FindEntry(QStringLiteral("FULL"), QStringLiteral("$test")));
    EXPECT_EQ(df.ReadString(QStringLiteral("full"), QStringLiteral("$test")), QStringLiteral("1"));
    EXPECT_FALSE(df.FindEntry(QStringLiteral("empty"), QStringLiteral("$test")));
    EXPECT_FALSE(df.FindEntry(QStringLiteral("full"), QStringLiteral("$TEST"))); // exact spelling only
    QStringList names;
    // As a section, $test has no special meaning, and no section of that name exists.
    df.ReadNames(QStringLiteral("$test"), names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DataFileTest, DeletingTheMiddleOfThreeEntries)
{
    TDataFile df(file());
    df.WriteString(QStringLiteral("s"), QStringLiteral("one"), QStringLiteral("első"));
    df.WriteEntry(QStringLiteral("s"), QStringLiteral("two"), QByteArray(300, 'x'));
    df.WriteInteger(QStringLiteral("s"), QStringLiteral("three"), 3);
    const qint64 before = bytes().size();

    df.DeleteEntry(QStringLiteral("S"), QStringLiteral("TWO"));
    // Deleting two removes its 80-byte header and 300 data bytes and moves three up, while the
    // entries around it stay readable.
    EXPECT_EQ(bytes().size(), before - (80 + 300));
    EXPECT_FALSE(df.FindEntry(QStringLiteral("s"), QStringLiteral("two")));
    EXPECT_EQ(df.ReadString(QStringLiteral("s"), QStringLiteral("one")), QStringLiteral("első"));
    EXPECT_EQ(df.ReadInteger(QStringLiteral("s"), QStringLiteral("three"), 0), 3);
    QStringList names;
    df.ReadNames(QStringLiteral("s"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("one"), QStringLiteral("three")}));

    const QByteArray same = bytes();
    df.DeleteEntry(QStringLiteral("s"), QStringLiteral("two")); // not there: nothing happens
    EXPECT_EQ(bytes(), same);
}

// Every write replaces the whole file, so a file whose entries do not fill it exactly was
// damaged: it is refused as a whole and never written over.
TEST_F(DataFileTest, InconsistentFileIsInvalidAndNeverWrittenOver)
{
    // Size 2 keeps the terminating zero, so these look like stored text; a, b and c are whole
    // entries that get spliced into damaged files.
    const QByteArray a = TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("a"), QByteArray("A", 2));
    const QByteArray b = TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("b"), QByteArray(50, 'b'));
    const QByteArray c = TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("c"), QByteArray("C", 2));
    // b's header announcing 100000 bytes (a corrupted length field), and a negative length.
    const QByteArray longHeader =
        TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("b"), QByteArray(100000, 'b')).left(80);
    // The first 80 bytes of an entry are its header, unscrambled here so that only its length
    // field is changed before it is scrambled back.
    QByteArray negativeHeader = b.left(80);
    TDataFile::Scramble(negativeHeader, TDataFile::Key());
    // In an unscrambled header the 4-byte length takes the last four bytes, from offset 76.
    negativeHeader.replace(76, 4, TDataFile::IntegerBytes(-50));
    TDataFile::Scramble(negativeHeader, TDataFile::Key());

    // In each case headers and data do not add up to the file size; c.left(81), for example, keeps
    // c's header but only one of its data bytes.
    const std::pair<const char*, QByteArray> files[] = {
        {"length in the middle runs past the end", a + longHeader + b.mid(80) + c},
        {"negative length in the middle", a + negativeHeader + b.mid(80) + c},
        {"torn tail inside the last header", a + b + c.left(40)},
        {"torn tail inside the last data", a + b + c.left(81)},
        {"shorter than one header", a.left(10)},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(testutil::writeBytes(file(), content));
        TDataFile df(file());
        // Only a DataFileError with this message passes; if the call returns normally, a failure
        // is recorded and the remaining operations still run.
        auto expectInvalid = [](const auto& operation) {
            try {
                operation();
                ADD_FAILURE() << "no error";
            } catch (const DataFileError& e) {
                EXPECT_STREQ(e.what(), "Invalid file format.");
            }
        };
        QStringList names;
        expectInvalid([&] { df.ReadIndex(); });
        expectInvalid([&] { df.ReadNames(QStringLiteral("s"), names); });
        // A lookup for a name that does not exist walks the whole file, so it always reaches the
        // damage.
        expectInvalid([&] { df.FindEntry(QStringLiteral("s"), QStringLiteral("none")); });
        expectInvalid([&] { df.ReadString(QStringLiteral("s"), QStringLiteral("c")); });
        // Both a new name and a replacement of the first entry are refused, since a write rewrites
        // the whole file.
        expectInvalid([&] { df.WriteString(QStringLiteral("s"), QStringLiteral("new"), QStringLiteral("x")); });
        expectInvalid([&] { df.WriteString(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("x")); });
        expectInvalid([&] { df.DeleteEntry(QStringLiteral("s"), QStringLiteral("a")); });
        // None of the refused writes or deletes may have changed a single byte.
        EXPECT_EQ(bytes(), content);
    }
}

TEST_F(DataFileTest, BadMarkerIsInvalidFormatAndChangesNothing)
{
    // Entry b is built whole and only its first byte is then changed, so nothing but its marker is
    // wrong.
    QByteArray bad = TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("b"), QByteArray("B", 2));
    bad[0] = 0x13; // marker 275
    const QByteArray content =
        TDataFile::EncodeEntry(QStringLiteral("s"), QStringLiteral("a"), QByteArray("A", 2)) + bad;
    ASSERT_TRUE(testutil::writeBytes(file(), content));

    TDataFile df(file());
    // The search stops at the first match, before the bad header.
    EXPECT_EQ(df.ReadString(QStringLiteral("s"), QStringLiteral("a")), QStringLiteral("A"));
    try {
        df.FindEntry(QStringLiteral("s"), QStringLiteral("b"));
        FAIL() << "no error";
    } catch (const DataFileError& e) {
        EXPECT_STREQ(e.what(), "Invalid file format.");
    }
    QStringList names;
    EXPECT_THROW(df.ReadNames(QStringLiteral("s"), names), DataFileError);
    EXPECT_THROW(df.WriteString(QStringLiteral("s"), QStringLiteral("new"), QStringLiteral("x")), DataFileError);
    // Although a comes before the bad header, replacing it is refused, because writes check the
    // whole file first.
    EXPECT_THROW(df.WriteString(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("x")), DataFileError);
    EXPECT_THROW(df.DeleteEntry(QStringLiteral("s"), QStringLiteral("a")), DataFileError);
    EXPECT_EQ(bytes(), content);
}

TEST_F(DataFileTest, NamesOverThirtyFiveCharactersAreRefused)
{
    TDataFile df(file());
    const QString longest(35, QChar(0x0151)); // "ő": one byte in code page 1250
    // Thirty-five characters is the longest section and name accepted, and both may be that long
    // at once.
    df.WriteString(longest, longest, QStringLiteral("fits"));
    // The section lookup ignores case for accented letters too.
    EXPECT_EQ(df.ReadString(longest.toUpper(), longest, QString()), QStringLiteral("fits"));
    const QByteArray before = bytes();

    const QString tooLong(36, QLatin1Char('n'));
    EXPECT_THROW(df.WriteString(tooLong, QStringLiteral("x"), QStringLiteral("v")), DataFileError);
    EXPECT_THROW(df.WriteString(QStringLiteral("s"), tooLong, QStringLiteral("v")), DataFileError);
    // EncodeEntry itself refuses the name, so nothing is built or written.
    EXPECT_THROW(TDataFile::EncodeEntry(QStringLiteral("s"), tooLong, {}), DataFileError);
    EXPECT_EQ(bytes(), before);
}

TEST_F(DataFileTest, AnotherObjectSeesTheChangesAtOnce)
{
    TDataFile reader(file());
    // Two objects on one path, where neither may keep relying on what it read earlier.
    TDataFile writer(file());
    writer.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 1);
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0), 1);
    writer.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), 0);
    // The default 1 would come back if the reader missed the entry; 0 shows it sees the second
    // write.
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 1), 0);
    // A delete through the reader is seen by the writer too.
    reader.DeleteEntry(QStringLiteral("dev"), QStringLiteral("li"));
    EXPECT_FALSE(writer.FindEntry(QStringLiteral("dev"), QStringLiteral("li")));
}

} // namespace
