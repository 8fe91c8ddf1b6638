/*
 * Builds a real KeldTask with the window as its answerer, running a silent rotating backup into a
 * temporary project's output folder. The task starts only once the window is first shown, and the
 * window reports the outcome through its finished signal, status label and progress bar before
 * hiding itself. A second test checks where the default configuration path is placed.
 */
#include "backup/keldwindow.h"
#include "keldtestutil.h"
#include "widgets/gradientprogressbar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

using namespace zorb;

TEST(KeldWindow, RunsItsTaskOnFirstShowAndCloses)
{
    kt::Project p;
    KeldWindow window;
    KeldTask task(window,
                  CommandLineOptions({QStringLiteral("/silent"), QStringLiteral("/silend"), QStringLiteral("/mode=rot7"),
                                      QStringLiteral("/backupdir=") + p.out, QStringLiteral("/cfg=") + p.ini}),
                  QStringLiteral("/nonexistent/keld.ini"));
    ASSERT_TRUE(task.start());
    window.setTask(&task);
    QSignalSpy finished(&window, &KeldWindow::finished);
    window.show();
    // The test never calls run itself; the backup must be started by the first show, so the spy
    // count is polled for up to 60 seconds.
    ASSERT_TRUE(testutil::waitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(window.succeeded());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("A feladatot sikeresen elvégeztük."));
    EXPECT_EQ(window.progressBar()->value(), window.progressBar()->maximum());
    EXPECT_EQ(window.progressBar()->maximum(), 9);
    EXPECT_EQ(p.outFiles().size(), 1);

    // shown again: the task does not run a second time
    window.show();
    // Gives any queued start a chance to run; a second run would emit finished again and add
    // another archive to the output folder.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(p.outFiles().size(), 1);
}

TEST(KeldWindow, ConfigurationBesideTheProgram)
{
    // Traced from both cases: a name without a suffix gets ".ini" appended, while ".exe" is
    // replaced by ".ini" in the same folder.
    EXPECT_EQ(DefaultKeldConfigPath(QStringLiteral("/opt/zorb/keld")), QStringLiteral("/opt/zorb/keld.ini"));
    EXPECT_EQ(DefaultKeldConfigPath(QStringLiteral("C:/zorb/keld.exe")), QStringLiteral("C:/zorb/keld.ini"));
}
