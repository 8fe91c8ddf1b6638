/*
 * Tests the shared helpers: command-line option parsing, Windows-1250 text conversion and text
 * files, an INI file reader and writer, and version text. Command-line arguments are normalised
 * from "-" or "/" prefixes and ":" or "=" separators, then looked up without regard to case. INI
 * files are read case-insensitively and written back in place, so comments, key case and layout
 * outside the changed line survive. Every file is made in a QTemporaryDir, so nothing outside it
 * is touched.
 */
#include "common/cmdline.h"
#include "common/codepage.h"
#include "common/inifile.h"
#include "common/version.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorb;

TEST(CommandLineOptions, NormalisedForms)
{
    // The leading "-" is dropped and only the first ":" becomes "=", so "-P:C:\\conf" gives
    // "P=C:\\conf" with the drive colon intact.
    EXPECT_EQ(CommandLineOptions::normalise(QStringLiteral("-P:C:\\conf")), QStringLiteral("P=C:\\conf"));
    EXPECT_EQ(CommandLineOptions::normalise(QStringLiteral("/P=C:\\conf")), QStringLiteral("P=C:\\conf"));
    EXPECT_EQ(CommandLineOptions::normalise(QStringLiteral("/mode=rot7")), QStringLiteral("mode=rot7"));
    // A colon after the first "=" stays.
    EXPECT_EQ(CommandLineOptions::normalise(QStringLiteral("-tmp=d:\\t")), QStringLiteral("tmp=d:\\t"));

    const CommandLineOptions o({QStringLiteral("-P:C:\\conf"), QStringLiteral("-log"), QStringLiteral("/SETUP")});
    // Lookups ignore case: "p" finds "-P:…", and "LOG" finds "-log".
    EXPECT_TRUE(o.has(QStringLiteral("p")));
    EXPECT_EQ(o.value(QStringLiteral("P")), QStringLiteral("C:\\conf"));
    EXPECT_TRUE(o.has(QStringLiteral("LOG")));
    EXPECT_TRUE(o.has(QStringLiteral("setup")));
    // A flag given without a value reads as an empty string.
    EXPECT_EQ(o.value(QStringLiteral("log")), QString());
    EXPECT_FALSE(o.has(QStringLiteral("TMP")));
    // Names match whole, so "LO" does not find "-log".
    EXPECT_FALSE(o.has(QStringLiteral("LO")));

    // A value does not stop the name from matching: "-LOG=1" still counts as log.
    const CommandLineOptions o2({QStringLiteral("-LOG=1")});
    EXPECT_TRUE(o2.has(QStringLiteral("log")));
}

// A usage request in the forms people type, and the arguments no program option names, as
// given, for the message that names them.
TEST(CommandLineOptions, HelpAndUnknownArguments)
{
    const QStringList known = {QStringLiteral("P"), QStringLiteral("LOG"), QStringLiteral("SETUP")};
    struct Case
    {
        QStringList args;
        bool help;
        QStringList unknown;
    };
    // "-PP:/x" and "-LOGS" are unknown even though they begin with known names, and a bare file
    // name is unknown too. Every help form is also listed as unknown, while "-hold" is neither
    // help nor known.
    const Case cases[] = {
        {{}, false, {}},
        {{QStringLiteral("-P:C:\\conf"), QStringLiteral("/log"), QStringLiteral("-LOG=1"), QStringLiteral("-setup")},
         false, {}},
        {{QStringLiteral("-VERSION")}, false, {QStringLiteral("-VERSION")}},
        {{QStringLiteral("-P:/x"), QStringLiteral("-PP:/x"), QStringLiteral("-LOGS")}, false,
         {QStringLiteral("-PP:/x"), QStringLiteral("-LOGS")}},
        {{QStringLiteral("zorbp.ini")}, false, {QStringLiteral("zorbp.ini")}},
        {{QStringLiteral("-h")}, true, {QStringLiteral("-h")}},
        {{QStringLiteral("--help")}, true, {QStringLiteral("--help")}},
        {{QStringLiteral("-?")}, true, {QStringLiteral("-?")}},
        {{QStringLiteral("/?")}, true, {QStringLiteral("/?")}},
        {{QStringLiteral("-HELP")}, true, {QStringLiteral("-HELP")}},
        {{QStringLiteral("-hold")}, false, {QStringLiteral("-hold")}},
    };
    for (const Case& c : cases) {
        const CommandLineOptions o(c.args);
        // The joined arguments are streamed so a failing case can be told apart from the others.
        EXPECT_EQ(o.helpAsked(), c.help) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.unknown(known), c.unknown) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(Cp1250, HungarianLettersAndDash)
{
    const QString s = QStringLiteral("őű ŐŰ – á");
    const QByteArray b = ToCp1250(s);
    // The en dash maps to 0x96, and ő and ű to 0xF5 and 0xFB.
    EXPECT_EQ(b, QByteArray("\xF5\xFB \xD5\xDB \x96 \xE1"));
    EXPECT_EQ(FromCp1250(b), s);
    // Characters outside the code page become "?".
    EXPECT_EQ(ToCp1250(QStringLiteral("€ 漢")), QByteArray("\x80 ?"));
    // Every byte survives a round trip through text.
    QByteArray all;
    // All 256 byte values are tried, so bytes the code page leaves undefined must come back
    // unchanged as well.
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(ToCp1250(FromCp1250(all)), all);
}

TEST(TextFile1250, WritesCrLfAndReadsAnyLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // The empty string becomes an empty line, and every line, the last included, ends in CRLF.
    ASSERT_TRUE(WriteTextFile1250(path, {QStringLiteral("első"), QString(), QStringLiteral("vége")}));
    EXPECT_EQ(testutil::readBytes(path), QByteArray("els\xF5\r\n\r\nv\xE9ge\r\n"));
    // Mixes LF, CRLF and a lone CR, and leaves the last line without an ending.
    testutil::writeBytes(path, QByteArray("a\nb\r\nc\rd"));
    QStringList lines;
    ASSERT_TRUE(ReadTextFile1250(path, lines));
    EXPECT_EQ(lines, QStringList({"a", "b", "c", "d"}));
    // A missing file gives false rather than an empty list.
    EXPECT_FALSE(ReadTextFile1250(dir.filePath(QStringLiteral("missing.txt")), lines));
}

class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("zorbp.ini")); }
};

TEST_F(IniFileTest, ReadsWithoutCaseAndDefaultsOnlyForMissingKeys)
{
    testutil::writeBytes(path(), QByteArray("; helyi beállítások\r\n[PRG]\r\nLang=en\r\ndatdir = d:\\data\\ \r\n"
                                            "pre=\r\nprtlog=1\r\n\r\n[db]\r\nC\xE9g A=srv:a.fdb\r\nC\xE9g B=b.fdb\r\n"));
    IniFile ini(path());
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.readString(QStringLiteral("prg"), QStringLiteral("LANG"), QStringLiteral("hu")), QStringLiteral("en"));
    EXPECT_EQ(ini.readString(QStringLiteral("prg"), QStringLiteral("datdir")), QStringLiteral("d:\\data\\"));
    // A key present with an empty value returns the empty value, not the default.
    EXPECT_EQ(ini.readString(QStringLiteral("prg"), QStringLiteral("pre"), QStringLiteral("X")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("prg"), QStringLiteral("tmpdir"), QStringLiteral("X")), QStringLiteral("X"));
    EXPECT_TRUE(ini.readBool(QStringLiteral("prg"), QStringLiteral("prtlog"), false));
    // "en" is not a number, so the default 7 comes back.
    EXPECT_EQ(ini.readInteger(QStringLiteral("prg"), QStringLiteral("lang"), 7), 7);
    EXPECT_EQ(ini.sectionKeys(QStringLiteral("DB")), QStringList({QStringLiteral("Cég A"), QStringLiteral("Cég B")}));
    EXPECT_TRUE(ini.sectionKeys(QStringLiteral("merleg")).isEmpty());
}

TEST_F(IniFileTest, WritesOneKeyInPlaceKeepingTheRest)
{
    const QByteArray before("; backup settings\r\n[keld]\r\nBACKUPDIR=d:\\mentes\r\n; last slot\r\nROTACIO=3\r\n\r\n[other]\r\nx=1\r\n");
    testutil::writeBytes(path(), before);
    IniFile ini(path());
    // The section and key match without regard to case, but the stored "ROTACIO" keeps its
    // spelling and the comment line above it stays.
    ASSERT_TRUE(ini.writeString(QStringLiteral("KELD"), QStringLiteral("rotacio"), QStringLiteral("4")));
    EXPECT_EQ(testutil::readBytes(path()),
              QByteArray("; backup settings\r\n[keld]\r\nBACKUPDIR=d:\\mentes\r\n; last slot\r\nROTACIO=4\r\n\r\n[other]\r\nx=1\r\n"));
    // A new key goes to the end of its section, a new section to the end of the file.
    ASSERT_TRUE(ini.writeString(QStringLiteral("keld"), QStringLiteral("lastbackupdir"), QStringLiteral("e:\\ő")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(testutil::readBytes(path()),
              QByteArray("; backup settings\r\n[keld]\r\nBACKUPDIR=d:\\mentes\r\n; last slot\r\nROTACIO=4\r\nlastbackupdir=e:\\\xF5\r\n"
                         "\r\n[other]\r\nx=1\r\n\r\n[new]\r\nk=v\r\n"));
    IniFile again(path());
    EXPECT_EQ(again.readString(QStringLiteral("keld"), QStringLiteral("LASTBACKUPDIR")), QStringLiteral("e:\\ő"));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndCreatedOnWrite)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("a"), QStringLiteral("b"), 5));
    // A file created by the write starts directly with the section header, with no blank line
    // before it.
    EXPECT_EQ(testutil::readBytes(path()), QByteArray("[a]\r\nb=5\r\n"));
}

TEST(IniFileText, InMemoryIni)
{
    IniFile ini;
    // "[]" names a section with an empty name, read back with QString(), and LF-only line endings
    // are accepted.
    ini.setText(QStringLiteral("[]\nmjegy.x=1\n[file]\nmerlegmegj=a|b\n"));
    EXPECT_EQ(ini.readString(QString(), QStringLiteral("MJEGY.X")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("file"), QStringLiteral("merlegmegj")), QStringLiteral("a|b"));
}

TEST(VersionText, ShortAndLong)
{
    // Short gives two components and Long gives three, each padded to two digits: 1, 11, 0 gives
    // "01.11" and "01.11.00".
    EXPECT_EQ(VersionText(VersionForm::Short, 1, 11, 0), QStringLiteral("01.11"));
    EXPECT_EQ(VersionText(VersionForm::Long, 1, 11, 0), QStringLiteral("01.11.00"));
    EXPECT_EQ(VersionText(VersionForm::Long, 12, 3, 45), QStringLiteral("12.03.45"));
}
