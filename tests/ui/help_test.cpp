// Help documents that do not open: the operator is told why, with the document's path, in
// the language of the windows.

#include "core/language.h"
#include "ui/help.h"
#include "ui/translate.h"

#include "support/testutil.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zorb;

namespace {

// Runs show, answers the message box it opens and returns the box's caption and text
// (empty when none opened).
QString MessageOf(const std::function<void()>& show)
{
    // Holds title and text of the box as "title\ntext", or stays empty when no box opened.
    QString shown;
    // Every 20 ms the timer looks for an active modal message box, records it and accepts it.
    // Because it fires inside the box's own event loop, show() gets back control. If several boxes
    // open, the last one is returned.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->windowTitle() + QLatin1Char('\n') + box->text();
            box->accept();
        }
    });
    watch.start();
    show();
    return shown;
}

// English messages in which "|" becomes a line break and %s becomes the document's path. A help
// folder holds a manual and a contents page, and PATH points to an empty folder so no viewer can
// be found.
class HelpNotOpened : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.setCode(QStringLiteral("EN"));
        store.set(QStringLiteral("m.sugo.cim"), QStringLiteral("Help"));
        store.set(QStringLiteral("m.sugo.nincsfajl"), QStringLiteral("The file cannot be found:|%s"));
        store.set(QStringLiteral("m.sugo.nincsnezo"), QStringLiteral("There is no program on this computer that opens this file:|%s"));
        SetCurrentLanguageStore(&store);
        SetHelpDirectory(dir.path());
        SetDocumentOpener({}); // the desktop's opener
        QDir(dir.path()).mkpath(QStringLiteral("hlp/zorb-en"));
        ASSERT_TRUE(testutil::writeBytes(ManualPath(QStringLiteral("en")), "%PDF-1.4\n"));
        ASSERT_TRUE(testutil::writeBytes(HelpContentsPath(QStringLiteral("en")), "<html></html>\n"));
        // No program on the search path: nothing can open a document.
        path = qgetenv("PATH");
        // The real PATH is saved here and put back in TearDown.
        qputenv("PATH", emptyBin.path().toLocal8Bit());
    }

    void TearDown() override
    {
        qputenv("PATH", path);
        SetCurrentLanguageStore(nullptr);
        SetHelpDirectory(QString());
    }

    LanguageStore store;
    QTemporaryDir dir, emptyBin;
    QByteArray path;
};

TEST_F(HelpNotOpened, WithoutAViewerTheOperatorIsToldWhichFile)
{
    // Both the manual and the contents exist, so the message must be the "no program" one, with
    // the path in native separators.
    const std::pair<std::function<void()>, QString> cases[] = {
        {ShowManual, ManualPath(QStringLiteral("en"))},
        {ShowHelpContents, HelpContentsPath(QStringLiteral("en"))},
    };
    for (const auto& [show, file] : cases)
        EXPECT_EQ(MessageOf(show), QStringLiteral("Help\nThere is no program on this computer that opens this file:\n")
                                       + QDir::toNativeSeparators(file));
}

TEST_F(HelpNotOpened, AMissingPageIsToldWithItsPath)
{
    QWidget control;
    // The keyword has a fragment, but the path in the message is the page file without "#resz".
    SetHelpKeyword(&control, QStringLiteral("nincsilyen.htm#resz"));
    const QString page = QDir(HelpFolder(QStringLiteral("en"))).filePath(QStringLiteral("nincsilyen.htm"));
    EXPECT_EQ(MessageOf([&] { ShowHelpFor(&control); }),
              QStringLiteral("Help\nThe file cannot be found:\n") + QDir::toNativeSeparators(page));
}

} // namespace
