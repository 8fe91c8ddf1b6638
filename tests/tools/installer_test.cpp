// The installer: what it places in the new program directory and that it never touches an
// existing database.

#include "common/inifile.h"
#include "platform/fbdatabase.h"
#include "tools/installer.h"
#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

class Installer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sources.programDir = QDir(tmp.path()).filePath(QStringLiteral("bin"));
        sources.dataDir = QDir(tmp.path()).filePath(QStringLiteral("data"));
        for (const char* exe : {"zorb", "keld"})
            ASSERT_TRUE(testutil::writeBytes(
                QDir(sources.programDir).filePath(ExecutableName(QString::fromLatin1(exe))),
                QByteArray("program ") + exe));
        for (const char* f : {"zorb.dat", "zorb.up", "merleg.up"})
            ASSERT_TRUE(testutil::writeBytes(QDir(sources.dataDir).filePath(QString::fromLatin1(f)),
                                             QByteArray("data ") + f));
        target = QDir(tmp.path()).filePath(QStringLiteral("station"));
    }

    QString In(const char* name) const { return QDir(target).filePath(QString::fromLatin1(name)); }

    QTemporaryDir tmp;
    InstallSources sources;
    QString target;
};

TEST_F(Installer, MakesAProgramDirectoryWithEmptyDatabases)
{
    const InstallResult r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    for (const char* f : {"zorb.dat", "zorb.up", "merleg.up"})
        EXPECT_EQ(testutil::readBytes(In(f)), QByteArray("data ") + f) << f;
    for (const char* exe : {"zorb", "keld"})
        EXPECT_EQ(testutil::readBytes(QDir(target).filePath(ExecutableName(QString::fromLatin1(exe)))),
                  QByteArray("program ") + exe);
    EXPECT_FALSE(QFileInfo::exists(In("zorb.lgo"))); // optional, not built here

    const IniFile ini(In("zorbp.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("prg"), QStringLiteral("lang")), QStringLiteral("hu"));
    EXPECT_FALSE(ini.readString(QStringLiteral("merleg"), QStringLiteral("type")).isEmpty());
    EXPECT_TRUE(ini.sectionKeys(QStringLiteral("db")).isEmpty());

    for (const char* db : {"zorb.fdb", "merleg.fdb"}) {
        fb::Database d;
        d.attach(In(db));
        fb::Statement st(d.transaction());
        st.prepare(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toString(), QStringLiteral("WIN1250")) << db;
        st.close();
        d.close();
    }
}

TEST_F(Installer, RefusesAnExistingDatabaseAndChangesNothing)
{
    ASSERT_TRUE(testutil::writeBytes(In("merleg.fdb"), QByteArray("precious")));
    const InstallResult r = Install(target, sources);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("merleg.fdb")));
    EXPECT_EQ(testutil::readBytes(In("merleg.fdb")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(In("zorb.fdb")));
    EXPECT_FALSE(QFileInfo::exists(In("zorbp.ini")));
}

TEST_F(Installer, KeepsAnExistingStationIni)
{
    ASSERT_TRUE(testutil::writeBytes(In("zorbp.ini"), QByteArray("[prg]\r\nlang=ro\r\n")));
    const InstallResult r = Install(target, sources);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(IniFile(In("zorbp.ini")).readString(QStringLiteral("prg"), QStringLiteral("lang")),
              QStringLiteral("ro"));
}

} // namespace
