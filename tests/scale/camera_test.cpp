// Camera snapshots: the file steps on real folders and the collection on the fake port.

#include "common/inifile.h"
#include "linkfixtures.h"
#include "platform/fakeserialport.h"
#include "scale/camera.h"
#include "scale/measure.h"
#include "scale/tserial.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Creates the parent folders first so nested paths such as cam/2024/a.jpg can be written. The
// ASSERT only returns from this helper on failure.
void writeFile(const QString& path, const QByteArray& bytes = "jpeg")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Turns '/' into the platform separator, so the expected lists match what the camera code returns
// on any OS.
QString native(const char* path)
{
    return QDir::toNativeSeparators(QString::fromLatin1(path));
}

// Test rig with a temporary root holding a camera folder (src) and an archive folder (tar). The
// config sets img1.jel=RTS, so the trigger is the RTS line. The link is opened and logging is
// switched on in the constructor, and every message the camera reports is collected.
struct CameraRig
{
    QTemporaryDir root;
    QString src, tar;
    FakeSerialPort* fake = nullptr;
    std::unique_ptr<Tserial> link;
    std::unique_ptr<TCamera> camera;
    QStringList messages;

    // trailingSeparator appends "/" to img1.tar. Test keys come last in the section, after the
    // fixed ones.
    explicit CameraRig(const QString& keys, bool trailingSeparator = false)
    {
        src = root.filePath(QStringLiteral("cam"));
        tar = root.filePath(QStringLiteral("kepek"));
        QDir().mkpath(src);
        QDir().mkpath(tar);
        auto port = std::make_unique<FakeSerialPort>();
        fake = port.get();
        link = std::make_unique<Tserial>(LinkTimings{1000, 200, 500}, std::move(port));
        link->setLogDirectory(root.path());
        IniFile ini;
        ini.setText(QStringLiteral("[merleg]\ntype=EMX\nauto=1\ncom=COM2\nimg1.jel=RTS\nimg1.src=") + src +
                    QStringLiteral("\nimg1.tar=") + tar + (trailingSeparator ? "/" : "") +
                    QStringLiteral("\n") + keys);
        link->ReadConfig(ini, QStringLiteral("merleg"));
        camera = std::make_unique<TCamera>(*link);
        camera->setMessageHandler([this](const QString& t) { messages << t; });
        link->OpenLink();
        link->SerialLog(1);
    }
    // Same filtering as the barrier rig, for "IMGSIGNAL(" lines: the last character of each, "1"
    // or "0".
    QStringList imgSignal()
    {
        QStringList out;
        for (const QString& l : linkfixtures::logLines(*link))
            if (l.startsWith(QLatin1String("IMGSIGNAL(")))
                out << l.right(1);
        return out;
    }
};

} // namespace

// A free path comes back unchanged. Otherwise "_(n)" goes before the extension, with n counting up
// from 1: a.jpg gives a_(1).jpg, then a_(2).jpg once that exists. A name with no extension gets
// the suffix at the end (noext_(1)).
TEST(CameraFiles, UniqueFileNameCountsUp)
{
    QTemporaryDir d;
    const QString a = d.filePath(QStringLiteral("a.jpg"));
    EXPECT_EQ(UniqueFileName(a), a);
    writeFile(a);
    EXPECT_EQ(UniqueFileName(a), d.filePath(QStringLiteral("a_(1).jpg")));
    writeFile(d.filePath(QStringLiteral("a_(1).jpg")));
    EXPECT_EQ(UniqueFileName(a), d.filePath(QStringLiteral("a_(2).jpg")));
    writeFile(d.filePath(QStringLiteral("noext")));
    EXPECT_EQ(UniqueFileName(d.filePath(QStringLiteral("noext"))), d.filePath(QStringLiteral("noext_(1)")));
}

// Moves files matching the mask (b.JPG matches *.jpg, so case does not matter) from the whole
// tree, keeps the source subfolders and leaves non-matching files. It returns the moved names,
// comma-joined and relative to the prefix. With a trailing separator on the prefix the names have
// no leading separator; without one they start with it.
TEST(CameraFiles, MoveNamesFollowTheArchiveFolderAndItsTrailingSeparator)
{
    for (const bool trailing : {false, true}) {
        SCOPED_TRACE(trailing);
        QTemporaryDir d;
        const QString src = d.filePath(QStringLiteral("cam")), tar = d.filePath(QStringLiteral("kepek"));
        writeFile(src + QStringLiteral("/2024/a.jpg"));
        writeFile(src + QStringLiteral("/b.JPG"));
        writeFile(src + QStringLiteral("/notes.txt"));
        QDir().mkpath(tar);
        // The clash makes the new b.JPG arrive as b_(1).JPG while the older file stays.
        writeFile(tar + QStringLiteral("/b.JPG"), "older"); // a name clash
        const QString prefix = trailing ? tar + QStringLiteral("/") : tar;
        const QString names = MoveNewFiles(src, prefix, prefix, QStringLiteral("*.jpg"));
        if (trailing)
            EXPECT_EQ(names, native("b_(1).JPG,2024/a.jpg"));
        else
            EXPECT_EQ(names, native("/b_(1).JPG,/2024/a.jpg"));
        EXPECT_TRUE(QFile::exists(tar + QStringLiteral("/2024/a.jpg")));
        EXPECT_TRUE(QFile::exists(tar + QStringLiteral("/b_(1).JPG")));
        EXPECT_FALSE(QFile::exists(src + QStringLiteral("/2024/a.jpg")));
        EXPECT_TRUE(QFile::exists(src + QStringLiteral("/notes.txt"))); // not in the mask
        EXPECT_TRUE(QDir(src + QStringLiteral("/2024")).exists());
        // The reader builds the same path from either form and from either separator.
        for (const QString& n : SplitPhotoList(names))
            EXPECT_TRUE(QFile::exists(PhotoPath(prefix, n))) << qPrintable(n);
    }
    // PhotoPath accepts backslashes, a leading separator on the name and an optional trailing one
    // on the folder, and always yields exactly one separator between them.
    EXPECT_EQ(PhotoPath(QStringLiteral("/k/"), QStringLiteral("\\2024\\a.jpg")), native("/k/2024/a.jpg"));
    EXPECT_EQ(PhotoPath(QStringLiteral("/k"), QStringLiteral("2024\\a.jpg")), native("/k/2024/a.jpg"));
}

// Every case must be rejected by PhotoFoldersUsable and make MoveNewFiles return an empty list: an
// empty folder, a relative one, the root, source equal to archive, and an archive inside the
// camera folder. EmptyDirectory on empty, root or relative paths must delete nothing and leave the
// working folder as it was.
TEST(CameraFiles, EmptyOrDangerousFoldersAreNeverTouched)
{
    QTemporaryDir d;
    const QString cam = d.filePath(QStringLiteral("cam"));
    writeFile(cam + QStringLiteral("/a.jpg"));
    writeFile(cam + QStringLiteral("/archive/old.jpg"));
    // Saved so the test can show that no call changed the current folder.
    const QString keep = QDir::currentPath();
    struct Case
    {
        QString src;
        QString tar;
    };
    const Case cases[] = {
        {QString(), d.filePath(QStringLiteral("t"))},
        {cam, QString()},
        {QStringLiteral("cam"), d.filePath(QStringLiteral("t"))}, // relative: the working folder
        {QDir::rootPath(), d.filePath(QStringLiteral("t"))},
        {cam, cam},
        {cam, cam + QStringLiteral("/archive")}, // emptying the camera would empty the archive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.src + QLatin1Char('|') + c.tar));
        EXPECT_FALSE(PhotoFoldersUsable(c.src, c.tar));
        EXPECT_EQ(MoveNewFiles(c.src, c.tar, c.tar, QStringLiteral("*.*")), QString());
    }
    EmptyDirectory(QString(), true);
    EmptyDirectory(QDir::rootPath(), true);
    EmptyDirectory(QStringLiteral("cam"), true);
    EXPECT_TRUE(QFile::exists(cam + QStringLiteral("/a.jpg")));
    EXPECT_TRUE(QFile::exists(cam + QStringLiteral("/archive/old.jpg")));
    EXPECT_EQ(QDir::currentPath(), keep);
}

// With true, EmptyDirectory deletes every file, hidden and read-only ones included, and also
// empties subfolders while keeping them. With false, the folder itself is removed.
TEST(CameraFiles, EmptyDirectoryKeepsTheFoldersAndClearsReadOnlyFiles)
{
    QTemporaryDir d;
    const QString cam = d.filePath(QStringLiteral("cam"));
    writeFile(cam + QStringLiteral("/a.jpg"));
    writeFile(cam + QStringLiteral("/.hidden"));
    writeFile(cam + QStringLiteral("/2024/b.jpg"));
    // Makes a.jpg read-only, so its deletion has to succeed despite that.
    QFile::setPermissions(cam + QStringLiteral("/a.jpg"), QFile::ReadOwner | QFile::ReadUser);
    EmptyDirectory(cam, true);
    EXPECT_TRUE(QDir(cam + QStringLiteral("/2024")).exists());
    EXPECT_TRUE(QDir(cam).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(cam + QStringLiteral("/2024")).entryList(QDir::Files).isEmpty());
    EmptyDirectory(cam, false);
    EXPECT_FALSE(QDir(cam).exists());
}

// Begin is expected to clear leftover files from the camera folder and raise RTS. Three files are
// present by Finish although kepszam=2, and all three are returned. Finish drops RTS, and the log
// shows exactly "1" then "0".
TEST(Camera, ThreeFilesInOneTickEndATwoPhotoCollection)
{
    CameraRig rig(QStringLiteral("img1=1\nimg1.kepszam=2\nimg1.ciklus=50\nimg1.vartido=5000\n"));
    writeFile(rig.src + QStringLiteral("/left_over.jpg")); // from an earlier weighing: emptied
    rig.camera->Begin(QDateTime::currentDateTime());
    EXPECT_FALSE(QFile::exists(rig.src + QStringLiteral("/left_over.jpg")));
    EXPECT_TRUE(rig.fake->rts());
    EXPECT_TRUE(rig.camera->Collecting());
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
        writeFile(rig.src + QLatin1Char('/') + QLatin1String(n));
    const QString list = rig.camera->Finish(QDateTime::currentDateTime());
    EXPECT_EQ(list, native("/a.jpg,/b.jpg,/c.jpg"));
    EXPECT_FALSE(rig.camera->Collecting());
    EXPECT_FALSE(rig.fake->rts());
    EXPECT_EQ(rig.imgSignal(), QStringList({"1", "0"}));
    EXPECT_TRUE(rig.messages.isEmpty());
}

// With mask *.jpg, a file in a dated subfolder is archived under the same subfolder, and its name
// keeps that subfolder.
TEST(Camera, DatedSubfolderIsCreatedAndNamed)
{
    CameraRig rig(QStringLiteral("img1=1\nimg1.ciklus=50\nimg1.vartido=5000\nimg1.mask=*.jpg\n"));
    rig.camera->Begin(QDateTime::currentDateTime());
    writeFile(rig.src + QStringLiteral("/2024/a.jpg"));
    EXPECT_EQ(rig.camera->Finish(QDateTime::currentDateTime()), native("/2024/a.jpg"));
    EXPECT_TRUE(QFile::exists(rig.tar + QStringLiteral("/2024/a.jpg")));
}

// Removing the archive makes each copy fail, so the file must stay in the camera folder. qWait
// lets several timer ticks run. Once the archive exists again, Finish picks up and moves the same
// file.
TEST(Camera, FileThatFailsToCopyStaysAndIsTakenOnALaterTick)
{
    CameraRig rig(QStringLiteral("img1=1\nimg1.ciklus=50\nimg1.vartido=5000\n"));
    QDir(rig.tar).removeRecursively(); // the archive is missing: the copy fails
    rig.camera->Begin(QDateTime::currentDateTime());
    writeFile(rig.src + QStringLiteral("/a.jpg"));
    QTest::qWait(200); // a few ticks fail
    EXPECT_TRUE(QFile::exists(rig.src + QStringLiteral("/a.jpg")));
    EXPECT_TRUE(rig.camera->Collecting());
    QDir().mkpath(rig.tar);
    EXPECT_EQ(rig.camera->Finish(QDateTime::currentDateTime()), native("/a.jpg"));
    EXPECT_FALSE(QFile::exists(rig.src + QStringLiteral("/a.jpg")));
    EXPECT_TRUE(QFile::exists(rig.tar + QStringLiteral("/a.jpg")));
}

// The rig gets no img1=1, so the camera is switched on through Configure. The second variant also
// clears the camera folder. The identity translate makes the reported message equal to its key.
// With nothing collected within the wait, Finish returns empty, RTS is low and collection has
// stopped.
TEST(Camera, NothingWithinTheWaitDropsTheTriggerAndSaysNoImage)
{
    for (const char* keys : {"img1=1\n", "img1=1\nimg1.src=\n"}) {
        SCOPED_TRACE(keys);
        CameraRig rig(QStringLiteral("img1.ciklus=30\nimg1.vartido=150\n"));
        LinkConfig c = rig.link->config();
        c.cameraOn = true;
        if (QByteArray(keys).contains("src="))
            c.photoSourceDir.clear(); // an empty camera folder: nothing is scanned
        rig.link->Configure(c);
        rig.camera->setTranslate([](const QString& key, const QString&) { return key; });
        rig.camera->Begin(QDateTime::currentDateTime());
        EXPECT_EQ(rig.camera->Finish(QDateTime::currentDateTime()), QString());
        EXPECT_EQ(rig.messages, QStringList({"meres.noimg"}));
        EXPECT_FALSE(rig.fake->rts());
        EXPECT_FALSE(rig.camera->Collecting());
    }
}

// With img1=0 the test expects Begin and Finish to do nothing: no line is driven and the file in
// the camera folder stays.
TEST(Camera, CameraOffTakesNoPhotosAndDrivesNoLine)
{
    CameraRig rig(QStringLiteral("img1=0\n"));
    writeFile(rig.src + QStringLiteral("/a.jpg"));
    const QStringList lines = rig.fake->lineHistory();
    Measurement m(*rig.link);
    m.setCamera(rig.camera.get());
    EXPECT_FALSE(m.camera().Enabled()); // the caller writes neither BIMG nor TIMG
    rig.camera->Begin(QDateTime::currentDateTime());
    EXPECT_FALSE(rig.camera->Collecting());
    EXPECT_EQ(rig.camera->Finish(QDateTime::currentDateTime()), QString());
    EXPECT_EQ(rig.fake->lineHistory(), lines);
    EXPECT_TRUE(QFile::exists(rig.src + QStringLiteral("/a.jpg")));
}
