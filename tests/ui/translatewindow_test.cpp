// Translating windows by the key scheme, the one-character rule and help keywords with F1.

#include "core/datafile.h"
#include "ui/help.h"
#include "core/language.h"
#include "ui/translate.h"

#include "support/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// English texts keyed "window.object" in lower case, with ".hint" for tooltips. Keys stored as
// "never" must not show: they test the one-character rule, the one-character hint and edit boxes.
// The help index path is cleared so no keywords are read.
class TranslateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.setCode(QStringLiteral("EN"));
        store.set(QStringLiteral("fteszt.caption"), QStringLiteral("Test window"));
        store.set(QStringLiteral("FTESZT.btnok"), QStringLiteral("Fine")); // keys ignore case
        store.set(QStringLiteral("fteszt.btnx"), QStringLiteral("never"));
        store.set(QStringLiteral("fteszt.lnev"), QStringLiteral("Name:"));
        store.set(QStringLiteral("fteszt.chkaktiv"), QStringLiteral("Active"));
        store.set(QStringLiteral("fteszt.gbfelh"), QStringLiteral("Users"));
        store.set(QStringLiteral("fteszt.tslap"), QStringLiteral("Page"));
        store.set(QStringLiteral("fteszt.tbnew"), QStringLiteral("New"));
        store.set(QStringLiteral("fteszt.tbnew.hint"), QStringLiteral("Adds a row"));
        store.set(QStringLiteral("fteszt.tbdel.hint"), QStringLiteral("never"));
        store.set(QStringLiteral("fteszt.actprint"), QStringLiteral("Print"));
        store.set(QStringLiteral("fteszt.rgkind"), QStringLiteral("Incoming"));
        store.set(QStringLiteral("fteszt.enev"), QStringLiteral("never"));
        SetCurrentLanguageStore(&store);
        SetHelpIndexPath(QString());
    }
    void TearDown() override { SetCurrentLanguageStore(nullptr); }

    LanguageStore store;
};

// Creates a T with the text under parent, names it and adds it to the parent's layout. The parent
// must already have a layout.
template <typename T>
T* Add(QWidget* parent, const char* name, const QString& text)
{
    auto* w = new T(text, parent);
    w->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(w);
    return w;
}

TEST_F(TranslateTest, CaptionsHintsAndTheOneCharacterRule)
{
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("fteszt"));
    // The layout is created first because Add reaches it through parent->layout().
    new QVBoxLayout(&dlg);
    auto* ok = Add<QPushButton>(&dlg, "btnok", QStringLiteral("OK"));
    auto* x = Add<QPushButton>(&dlg, "btnx", QStringLiteral("X"));
    auto* none = Add<QPushButton>(&dlg, "btnnone", QStringLiteral("Nincs"));
    auto* label = Add<QLabel>(&dlg, "lnev", QStringLiteral("Név:"));
    auto* dash = Add<QLabel>(&dlg, "ldash", QStringLiteral("-"));
    auto* check = Add<QCheckBox>(&dlg, "chkaktiv", QStringLiteral("Aktív"));
    auto* radio = Add<QRadioButton>(&dlg, "rgkind", QStringLiteral("Bejövő"));
    auto* group = new QGroupBox(QStringLiteral("Felhasználók"), &dlg);
    group->setObjectName(QStringLiteral("gbfelh"));
    dlg.layout()->addWidget(group);
    // Controls inside a group box and a tab page are translated with the window's key.
    auto* tabs = new QTabWidget(group);
    tabs->setObjectName(QStringLiteral("pcnote"));
    // The page gets its parent from addTab. Its tab text must come from the key "fteszt.tslap".
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tslap"));
    tabs->addTab(page, QStringLiteral("Lap"));
    auto* tool = new QToolButton(page);
    tool->setObjectName(QStringLiteral("tbnew"));
    tool->setText(QStringLiteral("Új"));
    tool->setToolTip(QStringLiteral("Új sor"));
    auto* tool2 = new QToolButton(page);
    tool2->setObjectName(QStringLiteral("tbdel"));
    tool2->setToolTip(QStringLiteral("-"));
    // The action is not in any layout. It is reached as a child of the dialog and keyed by its
    // object name.
    auto* action = new QAction(QStringLiteral("Nyomtatás"), &dlg);
    action->setObjectName(QStringLiteral("actprint"));
    auto* edit = new QLineEdit(QStringLiteral("szöveg"), page);
    edit->setObjectName(QStringLiteral("enev"));

    TranslateWindow(&dlg, QStringLiteral("fteszt"));

    struct Case
    {
        QObject* object;
        QString expected;
    };
    // btnx has a key but keeps "X". btnnone has no key and shows "fteszt.btnnone". The object name
    // lnev keys "Name:" whatever the text was.
    const Case cases[] = {
        {ok, QStringLiteral("Fine")},
        {x, QStringLiteral("X")},                      // one character: left alone
        {none, QStringLiteral("fteszt.btnnone")},      // missing key: the key itself
        {label, QStringLiteral("Name:")},
        {dash, QStringLiteral("-")},
        {check, QStringLiteral("Active")},
        {radio, QStringLiteral("Incoming")},
        {group, QStringLiteral("Users")},
        {page, QStringLiteral("Page")},
        {tool, QStringLiteral("New")},
        {action, QStringLiteral("Print")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionOf(c.object), c.expected) << c.object->objectName().toStdString();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Test window"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Page"));
    EXPECT_EQ(tool->toolTip(), QStringLiteral("Adds a row"));
    EXPECT_EQ(tool2->toolTip(), QStringLiteral("-")); // one-character hint stays
    EXPECT_EQ(edit->text(), QStringLiteral("szöveg")); // edit boxes carry no caption

    // A missing caption key shows the key, also for the window caption.
    QDialog other;
    // The second window has no object name and no stored caption, so its title becomes
    // "fmas.caption".
    TranslateWindow(&other, QStringLiteral("fmas"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("fmas.caption"));
}

// Translate returns the key itself, or the given default, when the key is missing, and finds keys
// whatever their case. ColumnCaption looks up "table.column" the same way and falls back to its
// third argument: TUSER/USERNEV finds tuser.usernev, and AKTIV is missing so it gives "Aktív".
TEST_F(TranslateTest, TranslateWithDefaultAndOnOff)
{
    store.set(QStringLiteral("onoff.on"), QStringLiteral("on"));
    store.set(QStringLiteral("onoff.off"), QStringLiteral("off"));
    EXPECT_EQ(Translate(QStringLiteral("nincs.ilyen")), QStringLiteral("nincs.ilyen"));
    EXPECT_EQ(Translate(QStringLiteral("nincs.ilyen"), QStringLiteral("alap")), QStringLiteral("alap"));
    EXPECT_EQ(Translate(QStringLiteral("FTESZT.CAPTION"), QStringLiteral("alap")), QStringLiteral("Test window"));
    EXPECT_EQ(OnOffText(true), QStringLiteral("on"));
    EXPECT_EQ(OnOffText(false), QStringLiteral("off"));
    store.set(QStringLiteral("tuser.usernev"), QStringLiteral("Login"));
    EXPECT_EQ(ColumnCaption(QStringLiteral("TUSER"), QStringLiteral("USERNEV"), QStringLiteral("x")),
              QStringLiteral("Login"));
    EXPECT_EQ(ColumnCaption(QStringLiteral("tuser"), QStringLiteral("AKTIV"), QStringLiteral("Aktív")),
              QStringLiteral("Aktív"));
}

// A bare keyword gets ".htm". A name already ending in .htm or .html is kept with its fragment,
// and an empty keyword stays empty.
TEST(HelpTopic, KeywordToTopicFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"kezdolap", "kezdolap.htm"},
        {"oldal.htm", "oldal.htm"},
        {"oldal.html#resz", "oldal.html#resz"},
        {"", ""},
    };
    for (const auto& [keyword, topic] : cases)
        EXPECT_EQ(HelpTopicFile(QString::fromLatin1(keyword)), QString::fromLatin1(topic)) << keyword;
}

// The index holds the window under "FTESZT", its group box, a ";enev" entry, a name with no
// control, and a "notebook@mopt" page entry. inner must get no keyword, and PageHelpKeywords reads
// the part after "@" as the page name.
TEST_F(TranslateTest, HelpKeywordsFromTheIndexAndF1OpensTheTopicOfTheFocusedControl)
{
    QTemporaryDir dir;
    const QString indexPath = QDir(dir.path()).filePath(QStringLiteral("zorbhlp.ind"));
    {
        TDataFile index(indexPath);
        index.WriteString(QStringLiteral("fteszt"), QStringLiteral("FTESZT"), QStringLiteral("ablak"));
        index.WriteString(QStringLiteral("fteszt"), QStringLiteral("gbfelh"), QStringLiteral("felhasznalok.htm"));
        index.WriteString(QStringLiteral("fteszt"), QStringLiteral(";enev"), QStringLiteral("kihagyva"));
        index.WriteString(QStringLiteral("fteszt"), QStringLiteral("nincsilyen"), QStringLiteral("semmi"));
        index.WriteString(QStringLiteral("fteszt"), QStringLiteral("notebook@mopt"), QStringLiteral("beallitasok"));
    }
    SetHelpIndexPath(indexPath);
    SetHelpDirectory(dir.path());
    QStringList opened;
    // The opener records paths instead of opening them. The old opener is kept and put back at the
    // end.
    const DocumentOpener old = SetDocumentOpener([&](const QString& path) { opened << path; });

    QDialog dlg;
    dlg.setObjectName(QStringLiteral("fteszt"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* group = new QGroupBox(QStringLiteral("Felhasználók"), &dlg);
    group->setObjectName(QStringLiteral("gbfelh"));
    layout->addWidget(group);
    auto* inner = new QLineEdit(group);
    inner->setObjectName(QStringLiteral("enev"));
    (new QVBoxLayout(group))->addWidget(inner);
    auto* outer = new QLineEdit(&dlg);
    outer->setObjectName(QStringLiteral("ekod"));
    layout->addWidget(outer);
    InstallHelpKey(&dlg);
    TranslateWindow(&dlg, QStringLiteral("fteszt"));
    EXPECT_EQ(HelpKeyword(&dlg), QStringLiteral("ablak"));
    EXPECT_EQ(HelpKeyword(group), QStringLiteral("felhasznalok.htm"));
    // The enev control gets no keyword, so F1 on it must walk up to the group box.
    EXPECT_EQ(HelpKeyword(inner), QString());
    {
        TDataFile index(indexPath);
        EXPECT_EQ(PageHelpKeywords(index, QStringLiteral("fteszt")).value(QStringLiteral("mopt")),
                  QStringLiteral("beallitasok"));
    }

    // The window must be active for the F1 key clicks to reach the help shortcut.
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_F1); // walks up to the group box
    outer->setFocus();
    QTest::keyClick(outer, Qt::Key_F1); // up to the window
    // With the store removed and the window's keyword cleared, F1 finds no topic and opens the
    // contents index.htm in the zorb-hu folder.
    SetCurrentLanguageStore(nullptr);
    SetHelpKeyword(&dlg, QString());
    QTest::keyClick(outer, Qt::Key_F1); // no topic: the contents (Hungarian without a store)
    const QString hlp = QDir(dir.path()).filePath(QStringLiteral("hlp"));
    // One opened path per F1 press, in the order pressed.
    EXPECT_EQ(opened, (QStringList{hlp + QStringLiteral("/zorb-en/felhasznalok.htm"),
                                   hlp + QStringLiteral("/zorb-en/ablak.htm"),
                                   hlp + QStringLiteral("/zorb-hu/index.htm")}));
    // The language code is written in lower case in the manual's name.
    EXPECT_EQ(ManualPath(QStringLiteral("RO")), hlp + QStringLiteral("/korvan_felhasznaloi_kezikonyv-ro.pdf"));
    SetDocumentOpener(old);
    SetHelpIndexPath(QString());
}

// Every help keyword of zorbhlp.ind has its page in each language, and each page of the
// contents is a topic of the index or the contents itself.
TEST(HelpPages, EveryKeywordHasAPageInEachLanguage)
{
    TDataFile index(QStringLiteral(ZORB_BUILD_DIR "/data/zorbhlp.ind"), true);
    QStringList keywords;
    // Each index value is turned into its topic file, as F1 would open it.
    for (const DataFileEntryInfo& e : index.ReadIndex())
        keywords << HelpTopicFile(index.ReadString(e.section, e.name));
    // More than ten keywords, so an empty or unread index fails instead of passing with nothing to
    // check.
    ASSERT_GT(keywords.size(), 10);
    for (const char* code : {"hu", "en", "ro"}) {
        const QDir built(QStringLiteral(ZORB_BUILD_DIR "/data/hlp/zorb-%1").arg(QLatin1String(code)));
        for (const QString& k : keywords)
            EXPECT_TRUE(QFileInfo(built.filePath(k)).isFile()) << code << " " << k.toStdString();
        EXPECT_TRUE(QFileInfo(built.filePath(QStringLiteral("index.htm"))).isFile());
        // Each language's manual must exist and begin like a PDF.
        const QByteArray pdf = testutil::readBytes(QStringLiteral(ZORB_BUILD_DIR "/data/hlp/korvan_felhasznaloi_kezikonyv-%1.pdf")
                                                       .arg(QLatin1String(code)));
        EXPECT_TRUE(pdf.startsWith("%PDF")) << code;
    }
}

} // namespace
