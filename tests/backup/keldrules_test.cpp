/*
 * Table-driven checks of the backup rules that need no task or window: matching masks against
 * whole paths, splitting comma lists, turning paths into entry names and drive roots, judging
 * entry names, stepping rotation slots, forming archive name suffixes, collecting files by masks,
 * and replacing a file. Each failure message carries the case's input, so a failing row is named.
 * Only `CollectFiles` and `ReplaceFile` touch the file system, inside temporary folders removed at
 * the end of their tests.
 */
#include "backup/keldrules.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace zorb;

TEST(KeldRules, MasksMatchTheWholePathWithWildcards)
{
    struct Case { const char* text; const char* mask; bool match; };
    // The mask must match the whole path, and case does not count, even for letters like É. "?" is
    // exactly one character, so a12 fails. An empty mask matches nothing, while "*" matches even
    // empty text.
    const Case cases[] = {
        {"c:\\zorb\\data\\merleg.fdb", "*.fdb", true},
        {"c:\\zorb\\data\\merleg.fdb", "*.FDB", true},
        {"c:\\zorb\\data\\merleg.fdb", "*.fd", false},
        {"c:\\zorb\\data\\merleg.fdb", "merleg.fdb", false},
        {"/work/temp/work_temp.fdb", "*temp*.fdb", true},
        {"/work/data/a.fdb", "*temp*.fdb", false},
        {"/work/data/a.fdb", "*.*", true},
        {"/work.d/README", "*.*", true}, // any "." of the path counts
        {"/work/data/README", "*.*", false},
        {"/w/a1.log", "/w/a?.log", true},
        {"/w/a12.log", "/w/a?.log", false},
        {"/w/kép.jpg", "*KÉP*", true},
        {"", "*", true},
        {"abc", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.match)
            << c.text << " ~ " << c.mask;
}

TEST(KeldRules, ListsSplitAtCommasWithQuotes)
{
    // Spaces after commas are dropped, quotes keep a comma inside an item and are themselves
    // removed, and empty items from ",," are left out.
    EXPECT_EQ(SplitList(QStringLiteral("*.fdb, -*temp*.fdb")), QStringList({"*.fdb", "-*temp*.fdb"}));
    EXPECT_EQ(SplitList(QStringLiteral("\"c:\\a,b\",d:\\x,,")), QStringList({"c:\\a,b", "d:\\x"}));
    EXPECT_TRUE(SplitList(QString()).isEmpty());
}

TEST(KeldRules, EntryNamesLoseTheDrive)
{
    struct Case { const char* path; const char* entry; const char* root; };
    // Separators become "/". The drive letter, server share or leading "/" leaves the entry name,
    // and the root keeps a trailing "/".
    const Case cases[] = {
        {"c:\\zorb\\data\\merleg.fdb", "zorb/data/merleg.fdb", "c:/"},
        {"D:/zorb/x.fdb", "zorb/x.fdb", "D:/"},
        {"\\\\server\\share\\zorb\\x.fdb", "zorb/x.fdb", "//server/share/"},
        {"/srv/zorb/x.fdb", "srv/zorb/x.fdb", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchiveEntryName(QString::fromUtf8(c.path)), QString::fromUtf8(c.entry)) << c.path;
        EXPECT_EQ(DriveRoot(QString::fromUtf8(c.path)), QString::fromUtf8(c.root)) << c.path;
    }
}

TEST(KeldRules, EntriesOutsideTheRootAreUnsafe)
{
    struct Case { const char* name; bool safe; };
    // Backslashes count as separators. A ".." that leaves the root, an absolute path, a drive
    // letter (even "c:" with no slash), an empty name and a bare "/" are all unsafe.
    const Case cases[] = {
        {"zorb/data/merleg.fdb", true},
        {"zorb/data/", true},
        {"../evil.txt", false},
        {"zorb/../../evil.txt", false},
        {"zorb\\..\\..\\evil.txt", false},
        {"/etc/passwd", false},
        {"\\windows\\x.dll", false},
        {"c:/windows/x.dll", false},
        {"c:evil.txt", false},
        {"", false},
        {"/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(KeldRules, RotationSlots)
{
    // mode, rotalt, last slot -> slot text of the next slot
    struct Case { const char* mode; int rotalt; int last; const char* text; };
    // ROT7 gives a highest slot of 7: last 6 steps to 7, "r7", and last 7 wraps to "r0". With
    // ROT12 the highest slot has two digits, so slot 3 is padded to "r 3". ROTX has no number, so
    // rotalt 7 rules and last 9 lies past it, giving 0.
    const Case cases[] = {
        {"ROT7", 3, -1, "r0"},   // no slot used yet
        {"ROT7", 3, 6, "r7"},
        {"ROT7", 3, 7, "r0"},    // wraps after the highest slot
        {"ROT", 3, 3, "r0"},     // no number: rotalt
        {"ROT", 3, 2, "r3"},
        {"ROT12", 7, 2, "r 3"},  // two characters wide
        {"ROT12", 7, 11, "r12"},
        {"ROTX", 7, 9, "r0"},    // slot beyond the highest (rotalt lowered)
    };
    for (const Case& c : cases) {
        const int highest = HighestSlot(QString::fromUtf8(c.mode), c.rotalt);
        EXPECT_EQ(SlotText(NextSlot(c.last, highest), highest), QString::fromUtf8(c.text)) << c.mode << " " << c.last;
    }
    // Mode names ignore case, and an empty mode gives dated archives.
    EXPECT_EQ(BackupModeOf(QStringLiteral("napi")), BackupMode::Daily);
    EXPECT_EQ(BackupModeOf(QStringLiteral("rot7")), BackupMode::Rotation);
    EXPECT_EQ(BackupModeOf(QString()), BackupMode::Dated);
}

TEST(KeldRules, SuffixesOfTheThreeModes)
{
    // The dated suffix drops the seconds. The rotation suffix is the slot text, then a two-digit
    // year, month and day. The daily suffix is the weekday's name in the given locale.
    const QDateTime at(QDate(2024, 5, 1), QTime(17, 30, 12));
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(ArchiveSuffix(BackupMode::Dated, 0, 0, at, en), QStringLiteral("2024-05-01-1730"));
    EXPECT_EQ(ArchiveSuffix(BackupMode::Rotation, 3, 7, at, en), QStringLiteral("r3-24-05-01"));
    EXPECT_EQ(ArchiveSuffix(BackupMode::Daily, 0, 0, at, en), QStringLiteral("Wednesday"));
    EXPECT_EQ(ArchiveSuffix(BackupMode::Daily, 0, 0, at, QLocale(QLocale::Hungarian)), QStringLiteral("szerda"));
}

namespace {

// Native separators are turned into "/" first, so the comparison works whichever form
// `CollectFiles` returns.
QStringList Relative(const QString& root, const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QDir(root).relativeFilePath(QDir::fromNativeSeparators(p));
    return out;
}

} // namespace

TEST(KeldRules, FileListFollowsMasksInOrder)
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a"));
    const QString b = tmp.filePath(QStringLiteral("b"));
    for (const char* f : {"a/merleg.fdb", "a/sub/temp_merleg.fdb", "a/sub/x.log", "a/zorb.ini", "b/b.fdb"})
        testutil::writeBytes(tmp.filePath(QString::fromUtf8(f)), "x");

    struct Case { const char* masks; QStringList files; };
    // Results are grouped by the folder given (a before b), and within a folder top-level files
    // come before those in sub. In the fourth row, for folder a, `*.fdb` and `*merleg*` each list
    // `merleg.fdb` and `temp_merleg.fdb`, and `-*temp*` drops one `temp_merleg.fdb`.
    const Case cases[] = {
        {"*.fdb,-*temp*.fdb", {"a/merleg.fdb", "b/b.fdb"}},
        // the exclusion comes before anything is listed: it removes nothing
        {"-*.log,*.*", {"a/merleg.fdb", "a/zorb.ini", "a/sub/temp_merleg.fdb", "a/sub/x.log", "b/b.fdb"}},
        {"*.*,-*.log", {"a/merleg.fdb", "a/zorb.ini", "a/sub/temp_merleg.fdb", "b/b.fdb"}},
        // two including masks list a file twice; one exclusion removes one of them
        {"*.fdb,*merleg*,-*temp*", {"a/merleg.fdb", "a/merleg.fdb", "a/sub/temp_merleg.fdb", "b/b.fdb"}},
        {"*.none", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Relative(tmp.path(), CollectFiles({a, b}, SplitList(QString::fromUtf8(c.masks)))), c.files) << c.masks;

    // a missing directory adds nothing
    EXPECT_TRUE(CollectFiles({tmp.filePath(QStringLiteral("none"))}, {QStringLiteral("*.*")}).isEmpty());
}

TEST(KeldRules, ReplaceFileReplacesInOneStep)
{
    QTemporaryDir tmp;
    const QString from = tmp.filePath(QStringLiteral("new.zip.tmp"));
    const QString to = tmp.filePath(QStringLiteral("new.zip"));
    testutil::writeBytes(from, "new");
    testutil::writeBytes(to, "old");
    // The existing target is overwritten and the source is gone; the second call finds no source,
    // fails, and fills `why`.
    EXPECT_TRUE(ReplaceFile(from, to));
    EXPECT_EQ(testutil::readBytes(to), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(from));
    QString why;
    EXPECT_FALSE(ReplaceFile(from, to, &why));
    EXPECT_FALSE(why.isEmpty());
}
