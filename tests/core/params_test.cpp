/*
 * Tests ParamStore, the case-insensitive key/value store that LoadParams builds for the program.
 * The store has two kinds of entries. Options are set with setOption and read with readText or
 * readInteger. Section/key entries, such as the "file" section, are set with set and read with
 * read. A store can be preloaded from zorb-par.log in a directory. LoadParams first applies that
 * file, then the TPAR and TFILE tables over it. WriteParam updates both a store and TPAR.
 */
#include "support/sqlkit_fixture.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "core/params.h"
#include "core/sqlkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Parameterised over database targets by the instantiation at the end of the file; each test gets
// its connection conn from the sqlkittest::ToolkitTest base.
class ParamsDbTest : public sqlkittest::ToolkitTest
{
};

TEST(ParamStore, KeysIgnoreLetterCase)
{
    ParamStore s;
    // The key is stored in upper case and read back in lower case; a miss on a second key returns
    // the given default "0".
    s.setOption(QStringLiteral("PRG.MERET"), QStringLiteral("p900"));
    EXPECT_EQ(s.readText(QStringLiteral("prg.meret"), QStringLiteral("0")), QStringLiteral("p900"));
    EXPECT_EQ(s.readText(QStringLiteral("prg.nincs"), QStringLiteral("0")), QStringLiteral("0"));
    s.set(QStringLiteral("File"), QStringLiteral("MerlegMegj"), QStringLiteral("a|b"));
    EXPECT_EQ(s.read(QStringLiteral("file"), QStringLiteral("merlegmegj")), QStringLiteral("a|b"));
    // readText looks only at options, so a key that exists only under the "file" section is not
    // found there and gives the default.
    EXPECT_EQ(s.readText(QStringLiteral("merlegmegj"), QStringLiteral("none")), QStringLiteral("none"));
    // Setting an existing key in different letter case replaces the value instead of adding a
    // second entry.
    s.setOption(QStringLiteral("prg.meret"), QStringLiteral("1"));
    EXPECT_EQ(s.readText(QStringLiteral("PRG.Meret")), QStringLiteral("1"));
}

TEST(ParamStore, ReadIntegerFallsBackToTheDefault)
{
    // Traces the parsing: " 7 " gives 7 because surrounding spaces are ignored. "1.5", "12abc",
    // "x" and "" are not whole integers and fall back to 99.
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {" 7 ", 7}, {"-3", -3}, {"", 99}, {"x", 99}, {"1.5", 99}, {"12abc", 99},
    };
    ParamStore s;
    for (const auto& [value, expected] : cases) {
        s.setOption(QStringLiteral("k"), QString::fromUtf8(value));
        EXPECT_EQ(s.readInteger(QStringLiteral("K"), 99), expected) << value;
    }
    EXPECT_EQ(s.readInteger(QStringLiteral("missing"), 5), 5);
}

TEST(ParamStore, PreloadsTheFileFromTheTempDirectory)
{
    QTemporaryDir dir;
    // The preload file's "[]" section holds options and its "[file]" section holds file entries.
    // Writing it with WriteTextFile1250 checks that the accented value comes back unchanged.
    ASSERT_TRUE(WriteTextFile1250(QDir(dir.path()).filePath(QStringLiteral("zorb-par.log")),
                                  {QStringLiteral("[]"), QStringLiteral("prg.meret=p900"),
                                   QStringLiteral("mjegy.cim=Őrség – ű"), QStringLiteral("[file]"),
                                   QStringLiteral("merlegmegj=x|y")}));
    // Constructing with a directory reads zorb-par.log from it straight away.
    ParamStore s(dir.path());
    EXPECT_EQ(s.readText(QStringLiteral("PRG.MERET")), QStringLiteral("p900"));
    EXPECT_EQ(s.readText(QStringLiteral("mjegy.cim")), QStringLiteral("Őrség – ű"));
    EXPECT_EQ(s.read(QStringLiteral("file"), QStringLiteral("merlegmegj")), QStringLiteral("x|y"));
#ifdef Q_OS_UNIX
    // A preload file that others may change is not trusted.
    QFile::setPermissions(QDir(dir.path()).filePath(QStringLiteral("zorb-par.log")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                              | QFileDevice::WriteOther);
    // Same file and directory as above, but with the other-writable bits set, so a lookup now
    // yields the default.
    ParamStore shared(dir.path());
    EXPECT_EQ(shared.readText(QStringLiteral("prg.meret"), QStringLiteral("0")), QStringLiteral("0"));
#endif
    // A directory that does not exist is not an error; the store simply starts empty.
    ParamStore none(QDir(dir.path()).filePath(QStringLiteral("nothing-here")));
    EXPECT_EQ(none.readText(QStringLiteral("prg.meret"), QStringLiteral("0")), QStringLiteral("0"));
}

// Both databases in one file is enough here: the store reads TFILE and TPAR by name.
TEST_P(ParamsDbTest, LoadParamsTablesOverrideThePreload)
{
    QTemporaryDir tempDir;
    ASSERT_TRUE(WriteTextFile1250(QDir(tempDir.path()).filePath(QStringLiteral("zorb-par.log")),
                                  {QStringLiteral("[]"), QStringLiteral("prg.meret=p900"),
                                   QStringLiteral("only.in.file=f")}));
    // With a null store, only the TPAR row is written, with "0" as its DEF column.
    WriteParam(conn, nullptr, QStringLiteral("PRG.MERET"), QStringLiteral("1"), QStringLiteral("0"));
    WriteParam(conn, nullptr, QStringLiteral("attekint.frissit"), QStringLiteral("2,5"), QStringLiteral("0"));
    // TFILE holds whole texts; this one has CRLF line ends, including a trailing one, and its key
    // carries a ".txt" ending.
    RunStatement(conn, SqlCommand{QStringLiteral("INSERT INTO TFILE (KOD, ERTEK) VALUES (?, ?)"),
                                  {QStringLiteral("merlegmegj.txt"), QStringLiteral("Nedves\r\nSzáraz – ő\r\n")}},
                 {}, true);
    IniFile config;
    config.setText(QStringLiteral("[prg]\npre=AB\n"));
    QString prefix;
    // The same connection serves as both databases, and the prefix is returned through the pointer
    // from the config's [prg] pre value.
    const std::unique_ptr<ParamStore> store = LoadParams(conn, conn, config, tempDir.path(), &prefix);
    EXPECT_EQ(prefix, QStringLiteral("AB"));
    // The TPAR row "1" wins over the preload file's "p900", while a key found only in the file
    // survives.
    EXPECT_EQ(store->readText(QStringLiteral("prg.meret")), QStringLiteral("1"));
    EXPECT_EQ(store->readText(QStringLiteral("only.in.file")), QStringLiteral("f"));
    EXPECT_EQ(store->readText(QStringLiteral("ATTEKINT.FRISSIT")), QStringLiteral("2,5"));
    // Each CRLF becomes '|' and the ".txt" ending is dropped from the key. So "Nedves\r\nSzáraz –
    // ő\r\n" becomes "Nedves|Száraz – ő|", with the trailing separator kept.
    EXPECT_EQ(store->read(QStringLiteral("file"), QStringLiteral("merlegmegj")),
              QStringLiteral("Nedves|Száraz – ő|"));

    // Given a store, WriteParam updates the in-memory value as well as the TPAR row, as the next
    // three checks show.
    WriteParam(conn, store.get(), QStringLiteral("prg.meret"), QStringLiteral("p1024"), QStringLiteral("0"));
    EXPECT_EQ(store->readText(QStringLiteral("prg.meret")), QStringLiteral("p1024"));
    EXPECT_EQ(GetTableValue(conn, QStringLiteral("TPAR"), QStringLiteral("prg.meret")), QStringLiteral("p1024"));
    // The DEF column keeps the "0" passed to WriteParam.
    EXPECT_EQ(LookupValue(conn, QStringLiteral("SELECT DEF FROM TPAR WHERE KOD=:k"), QStringLiteral("k"),
                          QStringLiteral("prg.meret"), QStringLiteral("DEF")).toString(), QStringLiteral("0"));
}

TEST_P(ParamsDbTest, LoadParamsWithoutRowsGivesDefaults)
{
    // No TPAR or TFILE rows, an empty config, an empty temp directory and no prefix pointer.
    const std::unique_ptr<ParamStore> store = LoadParams(conn, conn, IniFile(), QString());
    EXPECT_EQ(store->readText(QStringLiteral("prg.meret"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(store->readInteger(QStringLiteral("attekint.frissit"), 0), 0);
    // The result is an empty text, not the passed default "x", so the file/merlegmegj entry exists
    // after loading even without a TFILE row.
    EXPECT_EQ(store->read(QStringLiteral("file"), QStringLiteral("merlegmegj"), QStringLiteral("x")), QString());
}

// Every ParamsDbTest runs once against the embedded engine and once against the server.
INSTANTIATE_TEST_SUITE_P(Targets, ParamsDbTest,
                         ::testing::Values(fbtest::Target::Embedded, fbtest::Target::Server),
                         sqlkittest::TargetParamName);

} // namespace
