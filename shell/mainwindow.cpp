/*
 * Builds and runs the main window. A stacked main area holds the home, list and options pages, and
 * beside it sits a fixed-width right panel whose own stack follows the shown page. Other parts
 * plug in through hooks that run at named MainHook moments and through the add…Button,
 * addOptionsTab and setListContent calls. Create runs the start-up steps in a fixed order (home
 * page, language, login and rights, scaling, home texts, version check, database menu) and returns
 * false to stop the start. Every page switch passes through pageChangeFrom. Closing writes the
 * stop time into the weighing database before closing it.
 */
#include "shell/mainwindow.h"

#include "common/dirs.h"
#include "common/text.h"
#include "common/textformat.h"
#include "common/version.h"
#include "core/builtinmsg.h"
#include "core/datafile.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "ui/help.h"
#include "core/language.h"
#include "core/mainrules.h"
#include "ui/screenscale.h"
#include "core/startdata.h"
#include "ui/translate.h"
#include "core/users.h"
#include "shell/bigbutton.h"
#include "shell/usertab.h"
#include "shell/userwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace zorb {

namespace {

// The translation key used by TranslateWindow. The object name below is also the section looked up
// in the help index.
const QString kMainKey = QStringLiteral("fmain");
const QString kMainName = QStringLiteral("fmerlegmain");

// Design size for a screen 768 pixels high; ScaleForm grows it on larger screens.
constexpr int kRightPanelWidth = 250;

// Draws a 60×40 flag. "hu" gets three horizontal stripes of 14, 13 and 13 rows (40 in all), "ro"
// gets three vertical 20-pixel stripes, and any other code gets the crossed design.
QPixmap FlagPixmap(const QString& code)
{
    QPixmap pm(60, 40);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (code == QLatin1String("hu")) {
        p.fillRect(0, 0, 60, 14, QColor(0xCE, 0x29, 0x39));
        p.fillRect(0, 14, 60, 13, Qt::white);
        p.fillRect(0, 27, 60, 13, QColor(0x47, 0x70, 0x50));
    } else if (code == QLatin1String("ro")) {
        p.fillRect(0, 0, 20, 40, QColor(0x00, 0x2B, 0x7F));
        p.fillRect(20, 0, 20, 40, QColor(0xFC, 0xD1, 0x16));
        p.fillRect(40, 0, 20, 40, QColor(0xCE, 0x11, 0x26));
    } else {
        // The layers must go in this order: wide white diagonals, then thinner red diagonals on
        // them, then a 12-pixel white cross, and finally an 8-pixel red cross centred inside it
        // (columns 26–34 within 24–36).
        const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
        p.fillRect(0, 0, 60, 40, blue);
        p.setPen(QPen(Qt::white, 8));
        p.drawLine(0, 0, 60, 40);
        p.drawLine(60, 0, 0, 40);
        p.setPen(QPen(red, 3));
        p.drawLine(0, 0, 60, 40);
        p.drawLine(60, 0, 0, 40);
        p.fillRect(24, 0, 12, 40, Qt::white);
        p.fillRect(0, 14, 60, 12, Qt::white);
        p.fillRect(26, 0, 8, 40, red);
        p.fillRect(0, 16, 60, 8, red);
    }
    p.setPen(QPen(Qt::gray, 1));
    // A rectangle to 59,39 keeps the one-pixel frame inside the 60×40 pixmap.
    p.drawRect(0, 0, 59, 39);
    return pm;
}

// The tip serves as both tooltip and accessible name, because the button shows only the icon. The
// 48×32 icon size keeps the flag's 3:2 shape.
QPushButton* FlagButton(QWidget* parent, const char* name, const QString& code, const QString& tip)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon(FlagPixmap(code)));
    b->setIconSize(QSize(48, 32));
    b->setMinimumSize(64, 44);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

// The home page lays its blocks out by hand whenever its size changes.
class HomePage : public QWidget
{
public:
    HomePage(std::function<void()> relayout, QWidget* parent)
        : QWidget(parent), m_relayout(std::move(relayout))
    {
    }

protected:
    // The base handler runs first, so the relayout callback sees the new size.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_relayout();
    }

private:
    std::function<void()> m_relayout;
};

} // namespace

Tfmerlegmain::Tfmerlegmain(DataModule& dm, DataStartup& startup, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_startup(startup)
{
    setObjectName(kMainName);
    // The first callback reports whether the list page is showing. The second reads the idle
    // refresh interval from the site options each time it is called, so a changed option takes
    // effect without rebuilding.
    m_idle = new Tetlenseg([this] { return currentPageName() == PageList; },
                           [this] { return m_dm.siteOptions().list.idleRefreshMs; },
                           this);
    buildUi();
    InstallHelpKey(this);
}

Tfmerlegmain::~Tfmerlegmain()
{
    // The idle timer is suspended first, so it does not act while the Destroying hooks run and the
    // stop time is written.
    m_idle->TetlensegFelfuggeszt();
    runHooks(MainHook::Destroying);
    if (m_dm.weighingDb().db().isOpen()) {
        RunLogged(this, [this] {
            WriteStateValue(m_dm.weighingDb(), QStringLiteral("lastrunstop"),
                            RunTimeText(QDateTime::currentDateTime()));
        });
    }
}

void Tfmerlegmain::addHook(MainHook when, Hook hook)
{
    // Hooks run in the order they were added for their moment.
    m_hooks[when].push_back(std::move(hook));
}

void Tfmerlegmain::runHooks(MainHook when)
{
    const auto it = m_hooks.find(when);
    if (it == m_hooks.end())
        return;
    // The hooks run from a copy, so a hook that calls addHook for the same moment cannot
    // invalidate the loop.
    const auto hooks = it->second;
    for (const Hook& h : hooks)
        h(*this);
}

// --- building ------------------------------------------------------------------------------

void Tfmerlegmain::buildUi()
{
    setWindowTitle(QStringLiteral("KORVAN mérlegprogram"));
    QFont f = font();
    f.setPointSizeF(11);
    setFont(f);
    // 1366×720 and 11 points are the design sizes; ScaleForm enlarges them later in Create.
    resize(1366, 720);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlmain"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);

    mainnote = new QStackedWidget(central);
    mainnote->setObjectName(QStringLiteral("mainnote"));
    // buildHomePage creates btnDbSel, which the connect at the end of buildUi needs.
    m_home = buildHomePage();
    auto* list = new QWidget;
    list->setObjectName(PageList);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    QWidget* options = buildOptionsPage();
    for (QWidget* p : {m_home, list, options}) {
        mainnote->addWidget(p);
        // Pages are keyed by object name, so showPage, page() and the hooks find them by the
        // PageHome, PageList and PageOptions names.
        m_pages.insert(p->objectName(), p);
    }
    // Stretch 1 gives the main area all the width the fixed right panel leaves.
    row->addWidget(mainnote, 1);
    row->addWidget(buildRightPanel());
    setCentralWidget(central);

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText); // messages from outside (the TCP server) too
    statusBar()->addWidget(m_status, 1);

    m_dbMenu = new QMenu(this);
    m_dbMenu->setObjectName(QStringLiteral("mnudb"));
    connect(btnDbSel, &QPushButton::clicked, this, Logged(btnDbSel, [this] {
        // The menu opens at the button's top-left corner.
        m_dbMenu->popup(btnDbSel->mapToGlobal(QPoint(0, 0)));
    }));
}

QWidget* Tfmerlegmain::buildHomePage()
{
    // The page is made without a parent; the stacked widget takes it over in buildUi. Its resize
    // events call layoutHome, which does nothing until lmake exists.
    auto* home = new HomePage([this] { layoutHome(); }, nullptr);
    home->setObjectName(PageHome);
    home->setAutoFillBackground(true);
    QPalette pal = home->palette();
    pal.setColor(QPalette::Window, Qt::white);
    home->setPalette(pal);

    wallpaper = new QLabel(home);
    wallpaper->setObjectName(QStringLiteral("wallpaper"));
    wallpaper->setAlignment(Qt::AlignCenter);
    // Headings are bottom-aligned to sit on the block below them. Blocks are word-wrapped so that
    // heightForWidth gives layoutHome their height at a given width.
    const auto heading = [home](const char* name, const QString& text) {
        auto* l = new QLabel(text, home);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(12);
        l->setFont(f);
        return l;
    };
    const auto block = [home](const char* name) {
        auto* l = new QLabel(home);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setWordWrap(true);
        return l;
    };
    lforgcim = heading("lforgcim", QStringLiteral("Forgalmazó:"));
    lforg = block("lforg");
    lmakecim = heading("lmakecim", QStringLiteral("Készítette:"));
    lmake = block("lmake");

    // btnDbSel and pnlloginbtns are in no layout; layoutHome places them by hand.
    btnDbSel = BigButton(home, "btnDbSel", QStringLiteral("Adatbázis választása"));
    pnlloginbtns = new QFrame(home);
    pnlloginbtns->setObjectName(QStringLiteral("pnlloginbtns"));
    auto* buttons = new QHBoxLayout(pnlloginbtns);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    runBtn = BigButton(pnlloginbtns, "runBtn", QStringLiteral("Program"));
    // The run button stays hidden until SetLoginCimkek finds an outside program command.
    runBtn->hide();
    btnhlp = BigButton(pnlloginbtns, "btnhlp", QStringLiteral("Súgó"));
    btnhlppdf = BigButton(pnlloginbtns, "btnhlppdf", QStringLiteral("Kézikönyv"));
    for (QPushButton* b : {runBtn, btnhlp, btnhlppdf}) {
        // Buttons added later through addHomeButton get the same 150-pixel minimum width.
        b->setMinimumWidth(150);
        buttons->addWidget(b);
    }
    connect(btnhlp, &QPushButton::clicked, this, Logged(btnhlp, [] { ShowHelpContents(); }));
    connect(btnhlppdf, &QPushButton::clicked, this, Logged(btnhlppdf, [] { ShowManual(); }));
    return home;
}

QWidget* Tfmerlegmain::buildOptionsPage()
{
    auto* page = new QWidget;
    page->setObjectName(PageOptions);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    optnote = new QTabWidget(page);
    optnote->setObjectName(QStringLiteral("optnote"));
    layout->addWidget(optnote);

    m_userTab = new TUserTab(m_dm.programDb(), m_startup.dataFile());
    optnote->addTab(m_userTab, QStringLiteral("Felhasználók"));
    // The tab's controls are mirrored into the window's own members so other parts can reach them
    // through the window.
    gbfelh = m_userTab->gbfelh;
    chklogin = m_userTab->chklogin;
    pnuser = m_userTab->pnuser;
    gruser = m_userTab->gruser;
    btnusernew = m_userTab->btnusernew;
    btnusermod = m_userTab->btnusermod;
    return page;
}

QWidget* Tfmerlegmain::buildRightPanel()
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("pnlright"));
    panel->setFixedWidth(kRightPanelWidth);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* flags = new QHBoxLayout;
    btlanghu = FlagButton(panel, "btlanghu", QStringLiteral("hu"), QStringLiteral("Magyar"));
    btlangen = FlagButton(panel, "btlangen", QStringLiteral("en"), QStringLiteral("English"));
    btlangro = FlagButton(panel, "btlangro", QStringLiteral("ro"), QStringLiteral("Română"));
    for (QPushButton* b : {btlanghu, btlangen, btlangro}) {
        flags->addWidget(b);
        connect(b, &QPushButton::clicked, this, Logged(b, [this, b] {
            // The language code is the last two letters of the object name, so "btlanghu" gives
            // "hu"; each flag's name must end in its code.
            SetLanguageCode(b->objectName().right(2));
        }));
    }
    col->addLayout(flags);

    btnhome = BigButton(panel, "btnhome", QStringLiteral("Kezdőlap"));
    connect(btnhome, &QPushButton::clicked, this, Logged(btnhome, [this] { showPage(PageHome); }));
    col->addWidget(btnhome);

    jobbnote = new QStackedWidget(panel);
    jobbnote->setObjectName(QStringLiteral("jobbnote"));
    // Right-hand pages exist only for the home and list pages. Each ends in a stretch, and
    // addRightWidget inserts above it.
    for (const QString& name : {PageHome, PageList}) {
        auto* p = new QWidget;
        p->setObjectName(QStringLiteral("jobb") + name);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addStretch();
        jobbnote->addWidget(p);
        m_rightPages.insert(name, p);
    }
    col->addWidget(jobbnote, 1);

    // These buttons start without a parent; addRightButton moves them onto the home right page.
    btnlista = BigButton(nullptr, "btnlista", QStringLiteral("Mérlegjegyek"));
    btnopcio = BigButton(nullptr, "btnopcio", QStringLiteral("Beállítások"));
    btnchpw = BigButton(nullptr, "btnchpw", QStringLiteral("jelszavam megváltoztatása"));
    for (QPushButton* b : {btnlista, btnopcio, btnchpw})
        addRightButton(PageHome, b);
    connect(btnlista, &QPushButton::clicked, this, Logged(btnlista, [this] { showPage(PageList); }));
    connect(btnopcio, &QPushButton::clicked, this, Logged(btnopcio, [this] { OptionsButton(); }));
    connect(btnchpw, &QPushButton::clicked, this, Logged(btnchpw, [this] { ChangeOwnPassword(); }));

    btnexit = BigButton(panel, "btnexit", QStringLiteral("Kilépés"));
    btnexit->setToolTip(QStringLiteral("kilépés a programból"));
    // The filter catches Shift + right-click on the exit button; see eventFilter.
    btnexit->installEventFilter(this);
    connect(btnexit, &QPushButton::clicked, this, Logged(btnexit, [this] { close(); }));
    col->addWidget(btnexit);
    return panel;
}

// --- creation ------------------------------------------------------------------------------

bool Tfmerlegmain::Create()
{
    // 1. Home page and the page-change handling.
    mainnote->setCurrentWidget(m_home);
    // An empty from-name marks the first page change at start-up.
    pageChangeFrom(QString(), PageHome);
    // 2. Options in read mode.
    runHooks(MainHook::OptionsReadMode);
    // 3. Translation and the language-dependent texts.
    SetMyLanguage();
    // 4. Filter controls of the definable fields.
    runHooks(MainHook::FilterControls);
    // 5. Login and rights.
    TDataFile* dat = m_startup.dataFile();
    TUserRec& user = CurrentUser();
    // With a data file, a failed login stops the start. Without one, the current user is reset and
    // given login, user and options admin rights.
    if (dat) {
        if (!Login(this, m_dm.programDb(), *dat, user))
            return false;
    } else {
        user = TUserRec();
        user.loggedIn = user.userAdmin = user.optionsAdmin = true;
    }
    ApplyRights();
    // 6.-9. Ticket list, scale link, simulator and server, options grid.
    runHooks(MainHook::AfterLogin);
    runHooks(MainHook::ScaleLink);
    runHooks(MainHook::SimulatorAndServer);
    runHooks(MainHook::OptionsGrid);
    // 10. Screen scaling.
    ScaleForm(this);
    // 11. Home page.
    SetLoginCimkek();
    // 12. Versions.
    const VersionCheck check = CheckVersions(m_dm.programDb(), m_dm.weighingDb(),
                                             VersionText(VersionForm::Short),
                                             VersionText(VersionForm::Long));
    // Any version check result other than Ok shows the error text from the version check and stops
    // the start.
    if (check != VersionCheck::Ok) {
        ShowStartupMessage(BuiltInMessage(QStringLiteral("e"), CurrentLanguageCode()),
                           Translate(VersionCheckMessageKey(check)), StartupIcon::Error);
        return false;
    }
    // 13. Buttons and settings of the other parts.
    runHooks(MainHook::AfterVersions);
    // 14. Database menu.
    fillDatabaseMenu();
    return true;
}

void Tfmerlegmain::fillDatabaseMenu()
{
    // The menu is rebuilt from the configuration each time. Each action keeps its own entry text,
    // and the selector button is hidden when there are no entries.
    m_dbMenu->clear();
    const QStringList entries = DatabaseMenuEntries(m_dm.config());
    for (const QString& entry : entries) {
        QAction* a = m_dbMenu->addAction(entry);
        a->setData(entry);
        connect(a, &QAction::triggered, this,
                Logged(a, [this, entry] { SwitchDatabase(entry); }));
    }
    btnDbSel->setVisible(!entries.isEmpty());
}

// --- pages ---------------------------------------------------------------------------------

void Tfmerlegmain::showPage(const QString& name)
{
    QWidget* p = m_pages.value(name);
    // An unknown page name is ignored. The from-name is read before switching, so pageChangeFrom
    // gets both ends.
    if (!p)
        return;
    const QString from = currentPageName();
    mainnote->setCurrentWidget(p);
    pageChangeFrom(from, name);
}

QString Tfmerlegmain::currentPageName() const
{
    QWidget* p = mainnote->currentWidget();
    return p ? p->objectName() : QString();
}

QWidget* Tfmerlegmain::page(const QString& name) const
{
    return m_pages.value(name);
}

QWidget* Tfmerlegmain::rightPage(const QString& name) const
{
    return m_rightPages.value(name);
}

QString Tfmerlegmain::currentRightPageName() const
{
    // A right-hand page not in the map gives an empty name.
    return m_rightPages.key(jobbnote->currentWidget());
}

void Tfmerlegmain::pageChangeFrom(const QString& from, const QString& to)
{
    const PageChange change = PageChangeFor(from, to);
    // PageChangeFor decides all the steps. Saving the options through the LeavingOptions hooks
    // comes first, before the status text and the user list change.
    if (change.saveOptions)
        runHooks(MainHook::LeavingOptions);
    if (QWidget* right = m_rightPages.value(change.rightPage))
        jobbnote->setCurrentWidget(right);
    setStatusText(change.versionInStatus ? Translate(QStringLiteral("verzio")) + QLatin1Char(' ')
                                               + VersionText(VersionForm::Long)
                                         : QString());
    // An editable page reloads the user list only while the users group is visible. A non-editable
    // page closes the list, and an editable page with the group hidden leaves it as it is.
    if (change.optionsEditable && gbfelh->isVisibleTo(this))
        ReloadUserList();
    else if (!change.optionsEditable)
        closeUserList();
    // Help keywords are keyed by lower-case page name.
    SetHelpKeyword(mainnote, m_pageKeywords.value(to.toLower()));
    emit pageChanged(from, to);
    runHooks(MainHook::PageChanged);
}

void Tfmerlegmain::setListContent(QWidget* content)
{
    QWidget* list = m_pages.value(PageList);
    // The previous content is deleted only later, through deleteLater, so a caller running inside
    // it does not lose its object at once.
    if (m_listContent)
        m_listContent->deleteLater();
    m_listContent = content;
    list->layout()->addWidget(content);
}

void Tfmerlegmain::addOptionsTab(QWidget* tab, const QString& caption, int index)
{
    // A negative index appends the tab at the end.
    optnote->insertTab(index < 0 ? optnote->count() : index, tab, caption);
}

void Tfmerlegmain::addHomeButton(QPushButton* button)
{
    // buildHomePage gave the panel a horizontal layout. New buttons go just before the help
    // button, after the run button, and are raised to at least the big-button height and 150
    // pixels wide.
    auto* layout = static_cast<QHBoxLayout*>(pnlloginbtns->layout());
    button->setParent(pnlloginbtns);
    if (button->minimumHeight() < kBigButtonHeight)
        button->setMinimumHeight(kBigButtonHeight);
    if (button->minimumWidth() < 150)
        button->setMinimumWidth(150);
    layout->insertWidget(layout->indexOf(btnhlp), button);
    // The panel is placed by hand, so a new button needs a fresh layout to move the panel's left
    // edge.
    layoutHome();
}

void Tfmerlegmain::addRightButton(const QString& name, QPushButton* button)
{
    addRightWidget(name, button);
}

void Tfmerlegmain::addRightWidget(const QString& name, QWidget* widget)
{
    QWidget* p = m_rightPages.value(name);
    if (!p)
        return;
    auto* layout = static_cast<QVBoxLayout*>(p->layout());
    widget->setParent(p);
    layout->insertWidget(layout->count() - 1, widget); // above the closing stretch
}

// --- language and texts ----------------------------------------------------------------------

void Tfmerlegmain::SetLanguageCode(const QString& code)
{
    LanguageStore* store = CurrentLanguageStore();
    if (!store)
        return;
    // Both databases are passed, then the window's own texts are translated again.
    SetLanguage(*store, code, &m_dm.programDb(), &m_dm.weighingDb());
    SetMyLanguage();
}

void Tfmerlegmain::SetMyLanguage()
{
    TranslateWindow(this, kMainKey);
    // The switched-database caption is put back on the translated title.
    if (!m_dbEntry.isEmpty())
        setWindowTitle(CaptionAfterSwitch(windowTitle(), m_dbEntry));
    // 1. Made-by line of the reports.
    if (TDataFile* dat = m_startup.dataFile())
        m_madeBy = dat->ReadString(CurrentLanguageCode(), QStringLiteral("kesz"),
                                   QStringLiteral("DELVOR BT."));
    // 3. Help keywords of the notebook pages.
    m_pageKeywords.clear();
    // A missing or unreadable help index leaves the keyword map empty instead of stopping the
    // change of language.
    if (!HelpIndexPath().isEmpty()) {
        try {
            TDataFile index(HelpIndexPath());
            m_pageKeywords = PageHelpKeywords(index, kMainName);
        } catch (const DataFileError&) {
        }
    }
    SetHelpKeyword(mainnote, m_pageKeywords.value(currentPageName().toLower()));
    // 2., 4., 7. Texts of the other parts.
    runHooks(MainHook::LanguageChanged);
    // 5. Home page and column captions.
    SetLoginCimkek();
    ApplyColumnCaptions();
    // 6. Version in the status bar.
    if (currentPageName() != PageList)
        setStatusText(Translate(QStringLiteral("verzio")) + QLatin1Char(' ')
                      + VersionText(VersionForm::Long));
}

QString Tfmerlegmain::distributor() const
{
    TDataFile* dat = m_startup.dataFile();
    // Without a data file, or without an entry, the distributor is "sajat".
    return dat ? dat->ReadString(QStringLiteral("u"), QStringLiteral("f"), QStringLiteral("sajat"))
               : QStringLiteral("sajat");
}

void Tfmerlegmain::loadWallpaper()
{
    if (m_wallpaperLoaded)
        return;
    // The flag is set before trying, so a missing or broken picture is tried only once per window.
    m_wallpaperLoaded = true;
    const QString path = JoinPath(m_dm.programDir(), QStringLiteral("zorb.lgo"));
    if (!QFileInfo(path).isFile())
        return;
    try {
        TDataFile lgo(path, true);
        QByteArray bytes;
        // The picture is scaled only when it was read and decoded and the screen scale is not 1:1.
        if (lgo.ReadToStream(QStringLiteral("bmpwall"), distributor(), bytes) > 0
            && m_wallpaper.loadFromData(bytes) && ScaleNumerator() != ScaleDenominator()) {
            // The picture grows with the screen like the rest of the window.
            m_wallpaper = m_wallpaper.scaled(ScaleSize(m_wallpaper.size(), ScaleNumerator(),
                                                       ScaleDenominator()),
                                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    } catch (const DataFileError&) {
    }
    // An unread picture leaves the label showing an empty pixmap.
    wallpaper->setPixmap(m_wallpaper);
}

void Tfmerlegmain::SetLoginCimkek()
{
    TDataFile* dat = m_startup.dataFile();
    const QString dist = distributor();
    // '|' separates lines in the data file texts: "a|b" shows as two lines.
    const auto lines = [](QString text) { return text.replace(QLatin1Char('|'), QLatin1Char('\n')); };
    lmake->setText(lines(dat ? dat->ReadString(QStringLiteral("dev"), QStringLiteral("nev")) : QString()));
    // The distributor heading and block are hidden for "sajat" in any letter case.
    const bool own = dist.compare(QStringLiteral("sajat"), Qt::CaseInsensitive) == 0;
    lforg->setVisible(!own);
    lforgcim->setVisible(!own);
    if (!own && dat)
        lforg->setText(lines(dat->ReadString(dist, QStringLiteral("n"))));
    loadWallpaper();
    const OutsideProgramOptions& outside = m_dm.siteOptions().outsideProgram;
    // The run button is shown only when an outside program command is set, and then its caption
    // comes from the site options.
    runBtn->setVisible(!outside.buttonCommand.isEmpty());
    if (!outside.buttonCommand.isEmpty())
        runBtn->setText(outside.buttonCaption);
    layoutHome();
}

void Tfmerlegmain::layoutHome()
{
    // Resize events can arrive before buildHomePage has created the labels.
    if (!m_home || !lmake)
        return;
    TDataFile* dat = m_startup.dataFile();
    const QSize size = m_home->size();
    HomeLayoutInput in;
    in.page = size;
    // Each text block is a third of the page width less 20 pixels, and never below 0: a 900-pixel
    // page gives 280.
    const int block = qMax(0, size.width() / 3 - 20);
    in.makerHeight = lmake->heightForWidth(block);
    in.makerHeadingHeight = lmakecim->sizeHint().height();
    in.orgHeight = lforg->heightForWidth(block);
    in.orgHeadingHeight = lforgcim->sizeHint().height();
    in.picture = m_wallpaper.isNull() ? QSize(0, 0) : m_wallpaper.size();
    in.pictureTop = 20;
    // The picture position comes from the distributor's "p" entry, "0" when there is none.
    in.picturePosition = dat ? dat->ReadString(distributor(), QStringLiteral("p"), QStringLiteral("0"))
                             : QStringLiteral("0");
    const HomeLayout l = LayoutHome(in);
    lmake->setGeometry(l.maker);
    lmakecim->setGeometry(l.makerHeading);
    lforg->setGeometry(l.org);
    lforgcim->setGeometry(l.orgHeading);
    wallpaper->setGeometry(l.picture);

    const int margin = 10;
    const QSize db = btnDbSel->sizeHint().expandedTo(btnDbSel->minimumSize());
    // Bottom-left, 10 pixels from the edges and 24 pixels wider than its hint: on a 700-pixel page
    // with a 52-pixel button, y is 700 − 52 − 10 = 638.
    btnDbSel->setGeometry(margin, size.height() - db.height() - margin, db.width() + 24, db.height());
    pnlloginbtns->adjustSize();
    const QSize pn = pnlloginbtns->sizeHint();
    // The login buttons sit in the bottom-right corner with the same 10-pixel margin.
    pnlloginbtns->setGeometry(size.width() - pn.width() - margin, size.height() - pn.height() - margin,
                              pn.width(), pn.height());
}

QString Tfmerlegmain::statusText() const
{
    return m_status->text();
}

void Tfmerlegmain::setStatusText(const QString& text)
{
    m_status->setText(text);
}

// --- users ---------------------------------------------------------------------------------

void Tfmerlegmain::ApplyRights()
{
    const TUserRec& user = CurrentUser();
    m_userTab->ApplyRights(user);
    // The change-password button is shown only when the current user has a name.
    btnchpw->setVisible(!user.userName.isEmpty());
}

void Tfmerlegmain::OptionsButton()
{
    // A user without options rights gets the password change instead of the options page.
    if (CurrentUser().optionsAdmin) {
        showPage(PageOptions);
        optnote->setCurrentIndex(0);
    } else {
        ChangeOwnPassword();
    }
}

void Tfmerlegmain::ChangeOwnPassword()
{
    const QString name = CurrentUser().userName;
    if (name.isEmpty())
        return;
    TFChPW dlg(m_dm.programDb(), name, this);
    dlg.exec();
}

void Tfmerlegmain::ReloadUserList(qint64 selectUserId)
{
    m_userTab->ReloadUserList(selectUserId);
}

void Tfmerlegmain::closeUserList()
{
    m_userTab->closeUserList();
}

qint64 Tfmerlegmain::selectedUserId() const
{
    return m_userTab->selectedUserId();
}

// --- databases, end --------------------------------------------------------------------------

bool Tfmerlegmain::SwitchDatabase(const QString& entry)
{
    // Each status text has its "%s" replaced by the database entry.
    const auto status = [this, &entry](const QString& key) {
        QString t = Translate(key);
        t.replace(QStringLiteral("%s"), entry);
        setStatusText(t);
    };
    status(QStringLiteral("status.cegopen.foly"));
    const DatabaseSwitch result = SwitchWeighingDatabase(m_dm, entry, this);
    // Only a Switched outcome counts as success; the window title then shows the new entry.
    const bool ok = result.outcome == SwitchOutcome::Switched;
    status(ok ? QStringLiteral("status.cegopen.siker") : QStringLiteral("status.cegopen.hiba"));
    if (ok) {
        m_dbEntry = entry;
        setWindowTitle(CaptionAfterSwitch(windowTitle(), entry));
        return true;
    }
    // The operator is told in the language of the window.
    const QString caption = BuiltInMessage(QStringLiteral("e"), CurrentLanguageCode());
    QString why = result.error;
    // An empty error text is replaced by the note that the entry names no database.
    if (why.isEmpty())
        why = FormatText(Translate(QStringLiteral("m.dbvaltas.ures"),
                                   QStringLiteral("A zorbp.ini [db] szakaszában a(z) %s bejegyzés nem nevez meg adatbázist.")),
                         {entry});
    // When the previous database is still open, a warning is shown and the program goes on.
    // Otherwise neither database is usable and the program ends with code 1.
    if (result.outcome == SwitchOutcome::KeptPrevious) {
        const QString text = FormatText(Translate(QStringLiteral("m.dbvaltas.hiba"),
                                                  QStringLiteral("A(z) %s adatbázis nem nyitható meg.|%s||"
                                                                 "A program a korábbi adatbázissal dolgozik tovább.")),
                                        {entry, why});
        // '|' in the message text becomes a line break.
        QMessageBox::warning(this, caption, QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
        return false;
    }
    const QString text = FormatText(Translate(QStringLiteral("m.dbvaltas.vege"),
                                              QStringLiteral("A(z) %s adatbázis nem nyitható meg.|%s||"
                                                             "A korábbi adatbázis sem nyitható meg újra.|%s||"
                                                             "Nincs használható mérlegadatbázis, a program leáll.")),
                                    {entry, why, result.reopenError});
    QMessageBox::critical(this, caption, QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
    EndProgram(1);
    return false;
}

void Tfmerlegmain::EndProgram(int code)
{
    // The flag and the signal come before the exit, so listeners learn the code even when no event
    // loop is running.
    m_ended = true;
    emit ended(code);
    // Without a running event loop exit() would only leave a note that makes the next
    // event loop (a message box's) end at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

void Tfmerlegmain::closeEvent(QCloseEvent* event)
{
    // The closing steps run at most once, and not at all after a Shift + right-click exit.
    if (!m_skipClosing && !m_closed) {
        m_closed = true;
        RunLogged(this, [this] {
            // The time of the end is kept before the weighing database goes.
            if (m_dm.weighingDb().db().isOpen())
                WriteStateValue(m_dm.weighingDb(), QStringLiteral("lastrunstop"),
                                RunTimeText(QDateTime::currentDateTime()));
        });
        // The weighing database closes only after the stop time is written, and the Closing hooks
        // run after that.
        m_dm.weighingDb().close();
        RunLogged(this, [this] { runHooks(MainHook::Closing); });
    }
    // The close is always accepted; nothing here can refuse it.
    event->accept();
}

void Tfmerlegmain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // Deactivated means that another window of this program took over (an editor or a
        // dialog that shows the weight itself). When another program comes to the front (a
        // browser, the message of a second copy of zorb) nothing of this program took over:
        // the window keeps showing what it showed, the live weight included.
        if (isActiveWindow())
            runHooks(MainHook::Activated);
        else if (QApplication::activeWindow())
            runHooks(MainHook::Deactivated);
    }
    // The base handler still gets every change event.
    QMainWindow::changeEvent(event);
}

bool Tfmerlegmain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == btnexit && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Shift + right-button release on the exit button ends the program with code 0 and skips
        // closeEvent's steps. Returning true stops the release from also clicking the button.
        if (me->button() == Qt::RightButton && (me->modifiers() & Qt::ShiftModifier)) {
            // Ends at once, without the closing step.
            m_skipClosing = true;
            EndProgram(0);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zorb
