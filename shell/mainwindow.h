#pragma once

// The main window of the weighbridge program: the main notebook with the home page
// ("mlogin"), the ticket list ("mview") and the options ("mopt"); the right-hand notebook
// "jobbnote" with a page per main page; exit, home and language buttons; the status bar.
//
// The window itself knows nothing of tickets, lists or the scale: the parts that do fill
// it through hooks (run at fixed steps of the creation and at events) and through the
// places it offers: the list page, the options tabs, the home-page button panel and the
// pages of the right-hand notebook.

#include "core/idlerefresh.h"

#include <QHash>
#include <QMainWindow>
#include <QPixmap>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

namespace zorb {

class DataModule;
class DataStartup;
class TUserTab;

enum class MainHook
{
    OptionsReadMode,    // creation step 2: options controls in read mode
    FilterControls,     // step 4: filter controls of the definable fields
    AfterLogin,         // step 6: EKAER button, list order and filter, storage-loss column
    ScaleLink,          // step 7: scale link from zorbp.ini [merleg], weighing buttons
    SimulatorAndServer, // step 8: serial simulator and remote-control server
    OptionsGrid,        // step 9: column widths of the options grid
    AfterVersions,      // step 13: report buttons, print signers, remark choices, lists
    LanguageChanged,    // SetMyLanguage: texts the window does not own
    LeavingOptions,     // page change away from "mopt": save the options
    PageChanged,        // after every page change
    Closing,            // closing the window: the closing hook of the outside programs
    Destroying,         // destroying the window: timers stop, ports close
    Activated,          // the window became active (barrier state, weight label)
    Deactivated,        // another window of the program became active (weight and position
                        // labels hidden); not when another program comes to the front
};

class Tfmerlegmain : public QMainWindow
{
    Q_OBJECT

public:
    // dm and startup outlive the window.
    Tfmerlegmain(DataModule& dm, DataStartup& startup, QWidget* parent = nullptr);
    ~Tfmerlegmain() override;

    using Hook = std::function<void(Tfmerlegmain&)>;
    void addHook(MainHook when, Hook hook);

    // The creation steps in order (home page, translation, login and rights, hooks,
    // scaling, home-page texts, version check, database menu). False: the program ends
    // (login not completed or a version check failed; its message was shown).
    bool Create();

    // --- pages ---------------------------------------------------------------------------
    void showPage(const QString& name);
    QString currentPageName() const;
    QWidget* page(const QString& name) const;      // "mlogin", "mview", "mopt"
    QWidget* rightPage(const QString& name) const; // "mlogin", "mview" of jobbnote
    QString currentRightPageName() const;
    // The content of the ticket list page (replaces any earlier one).
    void setListContent(QWidget* content);
    // A tab of the options notebook (at index, or at the end).
    void addOptionsTab(QWidget* tab, const QString& caption, int index = -1);
    // A button of the home-page panel (backup, EKAER, export ...), before the help buttons.
    void addHomeButton(QPushButton* button);
    // A button of a right-hand notebook page, below those already there.
    void addRightButton(const QString& page, QPushButton* button);
    // Any widget (the weight display ...) of a right-hand notebook page, below the others.
    void addRightWidget(const QString& page, QWidget* widget);

    // --- language, texts ---------------------------------------------------------------
    // Language buttons: code from the button's name; refills the store and retranslates.
    void SetLanguageCode(const QString& code);
    void SetMyLanguage();
    void SetLoginCimkek();
    // Made-by line of reports (zorb.dat <code>/kesz).
    QString madeByLine() const { return m_madeBy; }

    QString statusText() const;
    void setStatusText(const QString& text);

    // --- users -------------------------------------------------------------------------
    void ApplyRights();
    // The options button: the options page for an options administrator, otherwise the
    // password change.
    void OptionsButton();
    void ChangeOwnPassword();
    void ReloadUserList(qint64 selectUserId = 0);
    qint64 selectedUserId() const;

    // --- databases, end ------------------------------------------------------------------
    QMenu* databaseMenu() const { return m_dbMenu; }
    // The weighing database of a menu entry. When it cannot be opened the operator is told
    // why, and the program goes on with the database of before; only when that one does not
    // open again either does the program end. True when the chosen database is open.
    bool SwitchDatabase(const QString& entry);
    // Ends the program with code (the event loop is left; without one, only the signal).
    void EndProgram(int code);
    bool programEnded() const { return m_ended; }

    Tetlenseg& tetlenseg() { return *m_idle; }
    DataModule& dataModule() { return m_dm; }
    DataStartup& startup() { return m_startup; }

    // Controls by name.
    QStackedWidget* mainnote = nullptr;
    QStackedWidget* jobbnote = nullptr;
    QPushButton* btnexit = nullptr;
    QPushButton* btnhome = nullptr;
    QPushButton* btlanghu = nullptr;
    QPushButton* btlangen = nullptr;
    QPushButton* btlangro = nullptr;
    QPushButton* btnDbSel = nullptr;
    QFrame* pnlloginbtns = nullptr;
    QPushButton* btnhlp = nullptr;
    QPushButton* btnhlppdf = nullptr;
    QPushButton* runBtn = nullptr;
    QLabel* lmake = nullptr;
    QLabel* lmakecim = nullptr;
    QLabel* lforg = nullptr;
    QLabel* lforgcim = nullptr;
    QLabel* wallpaper = nullptr;
    QPushButton* btnlista = nullptr;
    QPushButton* btnopcio = nullptr;
    QPushButton* btnchpw = nullptr;
    QTabWidget* optnote = nullptr;
    // The users tab of the options page (shell/usertab.h) and its controls.
    QGroupBox* gbfelh = nullptr;
    QCheckBox* chklogin = nullptr;
    QFrame* pnuser = nullptr;
    QTableWidget* gruser = nullptr;
    QPushButton* btnusernew = nullptr;
    QPushButton* btnusermod = nullptr;

signals:
    void pageChanged(const QString& from, const QString& to);
    void ended(int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QWidget* buildHomePage();
    QWidget* buildOptionsPage();
    QWidget* buildRightPanel();
    void runHooks(MainHook when);
    void pageChangeFrom(const QString& from, const QString& to);
    void layoutHome();
    void fillDatabaseMenu();
    void closeUserList();
    void loadWallpaper();
    QString distributor() const;

    DataModule& m_dm;
    DataStartup& m_startup;
    std::map<MainHook, std::vector<Hook>> m_hooks;
    QHash<QString, QWidget*> m_pages;
    QHash<QString, QWidget*> m_rightPages;
    QHash<QString, QString> m_pageKeywords;
    QWidget* m_home = nullptr;
    QWidget* m_listContent = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_dbMenu = nullptr;
    Tetlenseg* m_idle = nullptr;
    TUserTab* m_userTab = nullptr;
    QString m_madeBy;
    QString m_dbEntry; // weighing database chosen from the menu
    QPixmap m_wallpaper;
    bool m_wallpaperLoaded = false;
    bool m_skipClosing = false;
    bool m_closed = false;
    bool m_ended = false;
};

} // namespace zorb
