// The photo viewers on real pictures.

#include "weighing/photoview.h"

#include "core/sqlkit.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "ticketpages/tickethistorywindow.h"
#include "tickets/ticketedit.h"
#include "tickets/ticketflow.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zorb;

namespace {

// Writes a blue picture with a red rectangle half its size, making missing folders first; the
// ASSERT here returns only from this helper, not from the calling test.
void writePicture(const QString& path, const QSize& size, const char* format)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(70, 110, 160));
    QPainter p(&img);
    p.fillRect(QRect(QPoint(size.width() / 4, size.height() / 3), size / 2), QColor(200, 60, 40));
    p.end();
    ASSERT_TRUE(img.save(path, format));
}

} // namespace

// The list mixes backslash and slash separators, has an empty entry and names a missing file; four
// entries give three thumbnails, so the empty one is skipped.
TEST(PhotoView, GalleryShowsEveryNameAndAMissingFileAsAnEmptySlot)
{
    QTemporaryDir d;
    const QString archive = d.filePath(QStringLiteral("kepek"));
    writePicture(archive + QStringLiteral("/2024/a.jpg"), QSize(640, 480), "JPEG");
    writePicture(archive + QStringLiteral("/b.png"), QSize(400, 400), "PNG");
    // Names written by another station, with the other separator, and one that is gone.
    const QString list = QStringLiteral("\\2024\\a.jpg,/b.png,,\\2024\\gone.jpg");
    TminiGaleria gallery(archive, list, QStringLiteral("Bruttó mérés fotói"));
    ASSERT_EQ(gallery.thumbnails().size(), 3);
    const auto t = gallery.thumbnails();
    EXPECT_FALSE(t[0]->isEmpty());
    // Thumbnails are 200 wide with the picture's proportions: 640x480 becomes 200x150, 400x400
    // becomes 200x200, and the second starts at x 204.
    EXPECT_EQ(t[0]->size(), QSize(200, 150));
    EXPECT_EQ(t[1]->size(), QSize(200, 200));
    EXPECT_EQ(t[1]->x(), 204);
    EXPECT_TRUE(t[2]->isEmpty());
    // A missing file still takes a slot, empty, with its full native path as the tooltip, the
    // backslashes of the stored name turned into the archive's separators.
    EXPECT_EQ(t[2]->toolTip(), QDir::toNativeSeparators(archive + QStringLiteral("/2024/gone.jpg")));
    EXPECT_EQ(gallery.windowTitle(), QString::fromUtf8("Bruttó mérés fotói"));
}

TEST(PhotoView, SinglePhotoFitsTheWorkAreaKeepingItsProportions)
{
    QTemporaryDir d;
    const QString big = d.filePath(QStringLiteral("big.jpeg"));
    // Far taller than any work area, so the view must scale it down while keeping a width to
    // height ratio of 0.2.
    writePicture(big, QSize(800, 4000), "JPEG");
    TImageView view(big);
    EXPECT_EQ(view.windowTitle(), QDir::toNativeSeparators(big));
    EXPECT_EQ(view.image()->naturalSize(), QSize(800, 4000));
    const QSize shown = view.image()->size();
    EXPECT_LT(shown.height(), 4000);
    EXPECT_NEAR(double(shown.width()) / shown.height(), 0.2, 0.01);

    // A file with text instead of picture data opens a view with an empty image.
    const QString broken = d.filePath(QStringLiteral("broken.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    TImageView empty(broken);
    EXPECT_TRUE(empty.image()->isEmpty());
}

TEST(PhotoView, TicketViewOffersOnlyThePhotosItHas)
{
    struct Case
    {
        const char* bimg;
        const char* timg;
        bool gross;
        bool tare;
    };
    // The gross button is shown only with a bimg name and the tare button only with a timg name;
    // with neither, both are hidden.
    const Case cases[] = {{"\\a.jpg", "", true, false}, {"", "\\b.jpg", false, true}, {"", "", false, false}};
    for (const Case& c : cases) {
        TicketPhotos t;
        t.caption = QStringLiteral("26/000123");
        t.bimg = QString::fromLatin1(c.bimg);
        t.timg = QString::fromLatin1(c.timg);
        t.mainNames = QStringLiteral("<b>Rendszám:</b>");
        TMerlegView view(QStringLiteral("/tmp"), t);
        view.show();
        EXPECT_EQ(view.btnbtto->isVisible(), c.gross);
        EXPECT_EQ(view.btntara->isVisible(), c.tare);
        EXPECT_EQ(view.windowTitle(), QStringLiteral("26/000123"));
        // mainNames holds markup, yet the label is expected as plain text, so the tags show as
        // written.
        EXPECT_EQ(view.lbmjnev->textFormat(), Qt::PlainText);
    }
}

// The ticket view's history button lists the ticket's events (the program gives the view the
// history window); without it the button is not offered.
TEST(PhotoView, TicketViewListsTheTicketsHistory)
{
    // An embedded database built from merleg.sql; saving the ticket and storing a gross weight
    // yield the two history events counted at the end.
    fbtest::TempDatabase tmp(fbtest::Target::Embedded);
    SqlConnection conn;
    tmp.create(conn.db());
    testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
    TicketEnv env;
    env.db = &conn;
    env.stationPrefix = QStringLiteral("K1");
    Tmerlegjegy t;
    TicketClear(t, env);
    t.frsz = QStringLiteral("ABC-123");
    const int id = TicketSave(env, t);
    StoreWeighing(env, id, WeighColumn::Gross, 31500);

    TicketPhotos photos;
    photos.caption = QStringLiteral("26/000123");
    {
        TMerlegView without(QStringLiteral("/tmp"), photos);
        without.show();
        // isHidden, as without a history callback the button is hidden explicitly.
        EXPECT_TRUE(without.btnhistory->isHidden());
    }
    photos.history = [&](QWidget* owner) { ShowTicketHistory(conn, id, owner); };
    TMerlegView view(QStringLiteral("/tmp"), photos);
    view.show();
    ASSERT_TRUE(view.btnhistory->isVisible());
    QStringList events;
    // Fires inside the history window's modal loop, started by the click below; it reads the
    // events from column 1, checks the view owns the window, and closes it so the click returns.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TFTicketHistory*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget(), &view);
        for (int r = 0; r < window->grhistory->rowCount(); ++r)
            events << window->grhistory->item(r, 1)->text();
        // Screenshots are saved only when ZORB_SHOT_DIR is set.
        const QString shots = qEnvironmentVariable("ZORB_SHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            view.grab().save(QDir(shots).filePath(QStringLiteral("ticketview-history.png")));
            window->grab().save(QDir(shots).filePath(QStringLiteral("ticketview-history-list.png")));
        }
        window->btnclose->click();
    });
    view.btnhistory->click();
    EXPECT_EQ(events.size(), 2); // created, gross weighed
    conn.close();
}

// Pictures of the viewers for a person to look at; only when ZORB_SHOT_DIR names a folder:
//   ZORB_SHOT_DIR=shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24"
//   tests/test_weighing --gtest_filter='PhotoViewShots.*'
TEST(PhotoViewShots, GalleryAndSinglePhoto)
{
    const QString out = qEnvironmentVariable("ZORB_SHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "ZORB_SHOT_DIR is not set";
    QDir().mkpath(out);
    QTemporaryDir d;
    const QString archive = d.filePath(QStringLiteral("kepek"));
    writePicture(archive + QStringLiteral("/2026/front.jpg"), QSize(1024, 768), "JPEG");
    writePicture(archive + QStringLiteral("/2026/side.jpg"), QSize(800, 600), "JPEG");
    TminiGaleria gallery(archive, QStringLiteral("\\2026\\front.jpg,/2026/side.jpg,\\2026\\gone.jpg"),
                         QString::fromUtf8("Bruttó mérés fotói"));
    gallery.show();
    // Lets the window lay out and paint before it is grabbed.
    QTest::qWait(300);
    EXPECT_TRUE(gallery.grab().save(QDir(out).filePath(QStringLiteral("gallery.png"))));
    TImageView view(archive + QStringLiteral("/2026/front.jpg"));
    view.show();
    QTest::qWait(300);
    EXPECT_TRUE(view.grab().save(QDir(out).filePath(QStringLiteral("photo.png"))));
}
