// The preview window on real widgets: page actions by position, keys at the ends, the
// printer list, copies printed by a fake printer, saving and opening a snapshot, the
// input rules of the page and zoom edits.

#include "reportwin/previewwindow.h"

#include "core/language.h"
#include "reports/reportproject.h"
#include "ui/translate.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

using namespace zorb;
using namespace zorb::reports;

namespace {

// Builds a snapshot of count pages, each 210 by 297 with one text item numbered from 1, so every
// page can be told apart; a count of 0 gives a snapshot with no pages.
Snapshot Pages(int count)
{
    Snapshot s;
    s.title = QStringLiteral("Forgalom");
    for (int i = 1; i <= count; ++i) {
        SnapshotPage p;
        p.size = QSizeF(210, 297);
        SnapshotItem t;
        t.rect = QRectF(20, 20, 100, 6);
        t.text = QStringLiteral("oldal %1").arg(i);
        p.items << t;
        s.pages << p;
    }
    return s;
}

// Stands in for a printer: it records the copy count of every run in the caller's list and paints
// into a QPicture, while handlesCopies returns whatever the test case chose, so the window's
// choice between one run of N copies and N runs of one can be seen.
struct FakeSink : PrinterSink
{
    FakeSink(bool copies, QList<int>* runs)
        : driverCopies(copies)
        , runs(runs)
    {
    }
    bool handlesCopies() const override { return driverCopies; }
    // Each run appends the copies asked for it, so {1, 1, 1} means three runs and {3} one run; the
    // painter is begun here and ended in endRun, so runs must not overlap.
    QPainter* beginRun(const QString&, int copies, const QSizeF&) override
    {
        runs->append(copies);
        painter.begin(&picture);
        return &painter;
    }
    void newPage(const QSizeF&) override {}
    void endRun() override { painter.end(); }
    bool driverCopies;
    // Not owned: the list must outlive the sink.
    QList<int>* runs;
    QPicture picture;
    QPainter painter;
};

// The named action must exist, as the found pointer is used without a check.
bool Enabled(TFormMyPreview& w, const char* name)
{
    return w.findChild<QAction*>(QString::fromLatin1(name))->isEnabled();
}

} // namespace

TEST(PreviewWindow, PageActionsFollowThePage)
{
    // Expected enabled state of the four page actions: with one page all are off, on page 1 of 3
    // only next and last, on page 2 all four, on page 3 only first and previous.
    const struct
    {
        int pages;
        int page;
        bool first, prev, next, last;
    } cases[] = {{1, 1, false, false, false, false}, {3, 1, false, false, true, true},
                 {3, 2, true, true, true, true},     {3, 3, true, true, false, false}};
    for (const auto& c : cases) {
        // A new window for each case, so no page or action state carries over.
        TFormMyPreview w(QStringLiteral("Forgalom"), QSize(780, 560));
        w.setSnapshot(Pages(c.pages));
        w.goToPage(c.page);
        EXPECT_EQ(Enabled(w, "actnPage_First"), c.first) << c.pages << "/" << c.page;
        EXPECT_EQ(Enabled(w, "actnPage_Previous"), c.prev) << c.pages << "/" << c.page;
        EXPECT_EQ(Enabled(w, "actnPage_Next"), c.next) << c.pages << "/" << c.page;
        EXPECT_EQ(Enabled(w, "actnPage_Last"), c.last) << c.pages << "/" << c.page;
        // The page edit shows the current page and the label the count, for example "2" and "/ 3".
        EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("PageEdit"))->text(), QString::number(c.page));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("PageLabel"))->text(), QStringLiteral("/ %1").arg(c.pages));
    }
}

TEST(PreviewWindow, PageDownWalksThePagesAndStaysAtTheEnd)
{
    TFormMyPreview w(QStringLiteral("Forgalom"), QSize(780, 560));
    w.setSnapshot(Pages(2));
    // The window must be shown and exposed before key clicks reach it and its scroll range is laid
    // out.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Forty presses are far more than two pages need, so this checks that paging stops on the last
    // page with the scroll bar at its maximum; the one extra press after it must change nothing.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(w.scrollValue(), w.scrollMaximum());
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(w.scrollValue(), w.scrollMaximum());
    // B jumps to the first page and E to the last.
    QTest::keyClick(&w, Qt::Key_B);
    EXPECT_EQ(w.currentPage(), 1);
    QTest::keyClick(&w, Qt::Key_E);
    EXPECT_EQ(w.currentPage(), 2);
    // Plus raises the zoom to 125, and the zoom edit shows it with one decimal.
    QTest::keyClick(&w, Qt::Key_Plus);
    EXPECT_NEAR(w.zoom(), 125, 0.01);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("ZoomEdit"))->text(), QStringLiteral("125.0"));
}

TEST(PreviewWindow, CopiesOnAPrinterWithoutItsOwnCopiesAreOneRunEach)
{
    const struct
    {
        bool driverCopies;
        bool now;
        QList<int> runs;
    } cases[] = {{false, false, {1, 1, 1}}, {true, false, {3}}, {true, true, {1, 1, 1}}};
    for (const auto& c : cases) {
        TFormMyPreview w(QStringLiteral("Mérlegjegy"), QSize(780, 560));
        w.setSnapshot(Pages(2));
        // The second argument selects the printer; the factory must be called with exactly that
        // name.
        w.setPrinters({QStringLiteral("Irodai"), QStringLiteral("Mérlegház")}, QStringLiteral("Mérlegház"));
        QList<int> runs;
        QString used;
        // runs and used are captured by reference and live to the end of the loop body, past the
        // print call.
        w.setSinkFactory([&](const QString& name) {
            used = name;
            return std::make_unique<FakeSink>(c.driverCopies, &runs);
        });
        w.setCopies(3);
        c.now ? w.printNow() : w.print();
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(used, QStringLiteral("Mérlegház"));
    }
}

TEST(PreviewWindow, WithoutPrintersTheStatusSaysSo)
{
    TFormMyPreview w(QStringLiteral("Forgalom"), QSize(780, 560));
    // With an empty list the printer label in the status bar shows this fixed text instead of a
    // printer name.
    w.setPrinters({}, {});
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("sbarPrinter"))->text(), QStringLiteral("Nincs telepített nyomtató"));
}

TEST(PreviewWindow, SavedSnapshotOpensWithTheSamePages)
{
    QTemporaryDir dir;
    TFormMyPreview w(QStringLiteral("Forgalom 2026/03: lezárt"), QSize(780, 560));
    // Slash, colon and backslash each become "-", spaces are kept: "2026/03:" gives "2026-03-" and
    // "a\b" gives "a-b".
    EXPECT_EQ(TFormMyPreview::ProposedFileName(QStringLiteral("Forgalom 2026/03: a\\b")),
              QStringLiteral("Forgalom 2026-03- a-b"));
    w.setSnapshot(Pages(3));
    const QString file = dir.filePath(QStringLiteral("forgalom.zrs"));
    w.saveAs(file);
    TFormMyPreview other(QStringLiteral("x"), QSize(780, 560));
    other.loadSnapshotFile(file);
    // A saved file read into another window gives an equal snapshot.
    EXPECT_EQ(other.snapshot(), w.snapshot());
    EXPECT_EQ(other.pageCount(), 3);
    // A missing file throws, and the window keeps the three pages it already had.
    EXPECT_THROW(other.loadSnapshotFile(dir.filePath(QStringLiteral("none.zrs"))), std::runtime_error);
    EXPECT_EQ(other.pageCount(), 3);
}

TEST(PreviewWindow, EditRules)
{
    TFormMyPreview w(QStringLiteral("Forgalom"), QSize(780, 560));
    w.setSnapshot(Pages(5));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* page = w.findChild<QLineEdit*>(QStringLiteral("PageEdit"));
    page->setFocus();
    page->clear();
    // The page edit takes digits only, so the dot is dropped and Return goes to page 4.
    QTest::keyClicks(page, QStringLiteral("4."));
    EXPECT_EQ(page->text(), QStringLiteral("4"));
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(w.currentPage(), 4);

    auto* zoom = w.findChild<QLineEdit*>(QStringLiteral("ZoomEdit"));
    zoom->setFocus();
    zoom->clear();
    // The zoom edit keeps at most one decimal, so the second 5 is refused.
    QTest::keyClicks(zoom, QStringLiteral("80.55"));
    EXPECT_EQ(zoom->text(), QStringLiteral("80.5"));
    QTest::keyClick(zoom, Qt::Key_Return);
    EXPECT_NEAR(w.zoom(), 80.5, 1e-9);
    // Selecting all first makes the typed text replace the old value rather than append to it.
    zoom->selectAll();
    QTest::keyClicks(zoom, QStringLiteral("150"));
    QTest::keyClick(zoom, Qt::Key_Return);
    EXPECT_NEAR(w.zoom(), 150, 1e-9);
}

// The texts of one language as the schema's message script inserts them.
void LoadTexts(LanguageStore& store, const QString& code)
{
    // The message script lies outside the fixtures folder, reached from it by a relative path.
    QFile f(QStringLiteral(ZORB_TEST_FIXTURES "/../core/sql/zorb-lang-messages.sql"));
    // ASSERT_TRUE here only returns from this helper, and the test goes on without texts.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Matches insert lines of the given language only; the second group allows doubled quotes,
    // turned back into single ones below, and lines in any other form are skipped.
    const QRegularExpression line(QStringLiteral("INTO TLANG%1 \\(KOD, NEV\\) VALUES \\('([^']*)', '((?:[^']|'')*)'\\)").arg(code));
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const auto m = line.match(l);
        if (m.hasMatch())
            store.set(m.captured(1), m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")));
    }
}

// The shipped ticket design in the window; with ZORB_SCREENSHOT_DIR set the window is
// saved there as frvpv-<language>.png (ZORB_SCREENSHOT_LANG, HU by default) to be looked at.
TEST(PreviewWindow, ShowsTheShippedTicket)
{
    const QString dir = qEnvironmentVariable("ZORB_SCREENSHOT_DIR");
    const QString lang = qEnvironmentVariable("ZORB_SCREENSHOT_LANG", QStringLiteral("HU"));
    LanguageStore store;
    // Texts are loaded and made current only when a screenshot is wanted, so without it the window
    // is tested with the default texts.
    if (!dir.isEmpty()) {
        LoadTexts(store, lang);
        SetCurrentLanguageStore(&store);
    }
    struct Reset
    {
        // The destructor clears the current store at scope end, also when an ASSERT returns early,
        // so no later test is left with a pointer to this local store.
        ~Reset() { SetCurrentLanguageStore(nullptr); }
    } reset;
    ReportProject project;
    QString error;
    ASSERT_TRUE(project.open(QStringLiteral(ZORB_TEST_FIXTURES "/../data/reports/rvmerlegjegy.zrp"), &error))
        << error.toStdString();
    // Parameters must be set before execute, which builds the snapshot from them.
    for (const auto& [k, v] : {std::pair{"cegnev", "Kalász Kft."}, {"c_merlegjegy", "MÉRLEGJEGY"}, {"id", "2026/000154"},
                               {"c_brutto", "Bruttó"}, {"btto", "32 000 kg"}, {"c_tara", "Tára"}, {"tara", "12 000 kg"},
                               {"c_netto", "Nettó"}, {"netto", "20 000 kg"}, {"c_frsz", "Rendszám:"}, {"frsz", "ABC-123"}})
        project.setParameter(QString::fromUtf8(k), QString::fromUtf8(v));
    TFormMyPreview w(QStringLiteral("Mérlegjegy 2026/000154"), QSize(780, 560));
    w.setPrinters({}, {});
    w.setSnapshot(project.execute(QStringLiteral("Mérlegjegy 2026/000154")));
    w.setZoom(94);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.pageCount(), 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mérlegjegy 2026/000154"));
    if (!dir.isEmpty()) {
        // Gives the window time to paint before it is grabbed.
        QTest::qWait(200);
        w.grab().save(QDir(dir).filePath(QStringLiteral("frvpv-%1.png").arg(lang.toLower())));
    }
}

TEST(PreviewWindow, ShowPreviewGivesBackSizeZoomAndCopies)
{
    // ShowPreview returns only when its window closes, so the window is changed and closed from a
    // timer that finds it among the visible top-level widgets.
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormMyPreview*>(w); p && p->isVisible()) {
                p->resize(900, 600);
                p->setZoom(120);
                p->setCopies(2);
                p->close();
            }
    });
    // Starts at 780 by 560, zoom 94 and one copy; the returned settings must carry what was
    // changed in the window.
    const PreviewSettings back = ShowPreview(QStringLiteral("Forgalom"), Pages(2), {QSize(780, 560), 94, 1, false});
    EXPECT_EQ(back.size, QSize(900, 600));
    EXPECT_NEAR(back.zoom, 120, 1e-9);
    EXPECT_EQ(back.copies, 2);
}
