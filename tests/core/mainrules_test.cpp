// Rules of the main window that need no window: page changes, the home-page layout, the
// caption after a database switch and screen scaling.

#include "common/inifile.h"
#include "core/mainrules.h"
#include "ui/screenscale.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

// In these cases options are saved only when leaving mopt, the right page is mview when going to
// mview and mlogin otherwise, the version shows unless going to mview, and options are editable
// only on mopt.
TEST(MainRules, PageChanges)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool save;
        const char* right;
        bool version;
        bool options;
    };
    const Case cases[] = {
        {"", "mlogin", false, "mlogin", true, false},
        {"mlogin", "mview", false, "mview", false, false},
        {"mview", "mopt", false, "mlogin", true, true},
        {"mopt", "mlogin", true, "mlogin", true, false},
        {"mopt", "mview", true, "mview", false, false},
        {"mopt", "mopt", true, "mlogin", true, true},
    };
    for (const Case& c : cases) {
        const PageChange p = PageChangeFor(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(p.saveOptions, c.save) << c.from << "->" << c.to;
        EXPECT_EQ(p.rightPage, QString::fromLatin1(c.right)) << c.from << "->" << c.to;
        EXPECT_EQ(p.versionInStatus, c.version) << c.from << "->" << c.to;
        EXPECT_EQ(p.optionsEditable, c.options) << c.from << "->" << c.to;
    }
}

TEST(MainRules, HomeLayoutInThirds)
{
    HomeLayoutInput in;
    in.page = QSize(1200, 600);
    in.makerHeight = 60;
    in.makerHeadingHeight = 20;
    in.orgHeight = 40;
    in.orgHeadingHeight = 20;
    in.picture = QSize(200, 100);
    in.pictureTop = 30;
    struct Case
    {
        const char* position;
        int top;
    };
    const Case cases[] = {{"top.0", 0}, {"top.15", 15}, {"bottom.0", 500}, {"bottom.-10", 490},
                          {"0", 30},    {"x.5", 35},    {"", 30}};
    for (const Case& c : cases) {
        in.picturePosition = QString::fromLatin1(c.position);
        const HomeLayout l = LayoutHome(in);
        // The 1200-wide page is cut into thirds of 400; each block is 20 narrower, 380, starting
        // 10 into its third at 410 or 810, at y 200, a third of the height, with its heading 20
        // above at 180.
        EXPECT_EQ(l.blockWidth, 380);
        EXPECT_EQ(l.maker, QRect(810, 200, 380, 60));
        EXPECT_EQ(l.makerHeading, QRect(810, 180, 380, 20));
        EXPECT_EQ(l.org, QRect(410, 200, 380, 40));
        EXPECT_EQ(l.orgHeading, QRect(410, 180, 380, 20));
        // The picture is centred at x (1200 - 200) / 2 = 500; top.N puts its top at N, bottom.N at
        // 600 - 100 + N, and any other text adds its number to pictureTop 30, no number counting
        // as 0.
        EXPECT_EQ(l.picture, QRect(500, c.top, 200, 100)) << c.position;
    }
}

TEST(MainRules, CaptionAfterADatabaseSwitch)
{
    const QString dash(QChar(0x2013));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("KORVAN"), QStringLiteral("KORVAN – Cég 2")},
        {QStringLiteral("KORVAN – Cég 1"), QStringLiteral("KORVAN – Cég 2")},
        {QStringLiteral("KORVAN – A – B"), QStringLiteral("KORVAN – Cég 2")},
        {QStringLiteral("KORVAN - kötőjel"), QStringLiteral("KORVAN - kötőjel – Cég 2")},
    };
    for (const auto& [before, after] : cases)
        EXPECT_EQ(CaptionAfterSwitch(before, QStringLiteral("Cég 2")), after) << before.toStdString();

    IniFile ini;
    ini.setText(QStringLiteral("[prg]\nlang=hu\n[db]\nB=b.fdb\nA=a.fdb\n"));
    // The [db] keys come in file order, not sorted; without that section the list is empty.
    EXPECT_EQ(DatabaseMenuEntries(ini), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    ini.setText(QStringLiteral("[prg]\nlang=hu\n"));
    EXPECT_TRUE(DatabaseMenuEntries(ini).isEmpty());
}

TEST(ScreenScale, ScalesFontsAndSizesOnce)
{
    // 100 × 1080 / 768 = 140.625, rounded to 141; a base of 0 leaves the value unchanged.
    EXPECT_EQ(ScaleValue(100, 1080, 768), 141);
    EXPECT_EQ(ScaleValue(100, 768, 768), 100);
    EXPECT_EQ(ScaleValue(100, 768, 0), 100);

    QWidget w;
    QFont f = w.font();
    f.setPointSizeF(10);
    w.setFont(f);
    auto* layout = new QVBoxLayout(&w);
    auto* button = new QPushButton(QStringLiteral("Nagy"), &w);
    QFont bf = button->font();
    bf.setPointSizeF(12);
    button->setFont(bf);
    button->setMinimumHeight(50);
    layout->addWidget(button);
    auto* label = new QLabel(QStringLiteral("szöveg"), &w);
    layout->addWidget(label);
    w.resize(400, 300);

    // 1536 over 768 doubles everything: fonts 10 and 12 become 20 and 24, the minimum height 50
    // becomes 100 and the window 400 by 300 becomes 800 by 600.
    ScaleForm(&w, 1536, 768);
    EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 20);
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 24);
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 20); // inherited from the window
    EXPECT_EQ(button->minimumHeight(), 100);
    EXPECT_EQ(w.size(), QSize(800, 600));
    ScaleForm(&w, 1536, 768); // once only
    EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 20);

    QWidget same;
    same.resize(400, 300);
    ScaleForm(&same, 768, 768);
    EXPECT_EQ(same.size(), QSize(400, 300));
    // Even a factor of 1 sets the scaled property, so a later call does not scale it again.
    EXPECT_TRUE(same.property("scaled").toBool());
}

} // namespace
