#pragma once

// Rules of the main window that need no window: the version check at start, what a page
// change does, the home-page layout, the database menu and the switch of the weighing
// database.

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QObject;

namespace zorb {

class DataModule;
class IniFile;
class SqlConnection;

// --- versions ----------------------------------------------------------------------------

enum class VersionCheck
{
    Ok,
    DatabaseVersion, // VX dbver of the weighing database differs from the short version
    ProgramTooOld,   // a newer program already used one of the databases
};

// VX "dbver" of the weighing database against shortVersion; then VX "lastver" of the
// program and the weighing database against longVersion (text comparison): older ends the
// check, newer is stored; finally "lastrunstart" = now on the weighing database.
VersionCheck CheckVersions(SqlConnection& programDb, SqlConnection& weighingDb,
                           const QString& shortVersion, const QString& longVersion,
                           const QDateTime& now = QDateTime::currentDateTime());
// The translation key of the message of a failed check ("errregdbase", "errregprg").
QString VersionCheckMessageKey(VersionCheck result);

// "yyyy-mm-dd hh:mm:ss", as lastrunstart and lastrunstop are stored.
QString RunTimeText(const QDateTime& when);

// --- page changes ------------------------------------------------------------------------

// Page names of the main notebook.
inline const QString PageHome = QStringLiteral("mlogin");
inline const QString PageList = QStringLiteral("mview");
inline const QString PageOptions = QStringLiteral("mopt");

struct PageChange
{
    bool saveOptions = false;   // leaving the options page
    QString rightPage;          // page of the right-hand notebook
    bool versionInStatus = true; // status bar: "verzio" and the long version (else cleared)
    bool optionsEditable = false; // options controls editable, user table open
};
PageChange PageChangeFor(const QString& from, const QString& to);

// --- home page ---------------------------------------------------------------------------

struct HomeLayoutInput
{
    QSize page;
    int makerHeight = 0;      // height of the maker text (lmake) at the block width
    int makerHeadingHeight = 0;
    int orgHeight = 0;        // distributor text (lforg)
    int orgHeadingHeight = 0;
    QSize picture;            // the wallpaper picture
    int pictureTop = 0;       // its design position
    QString picturePosition;  // zorb.dat <distributor>/p: "top.N", "bottom.N", ...
};

struct HomeLayout
{
    int blockWidth = 0; // width / 3 - 20
    QRect maker, makerHeading, org, orgHeading, picture;
};

// Thirds of the page width: the maker block at a third of the height in the right third,
// the distributor block in the middle third at the same height, headings just above,
// the picture centred in the middle third at its top/bottom/design position plus N.
HomeLayout LayoutHome(const HomeLayoutInput& in);

// --- weighing databases ------------------------------------------------------------------

// Names of zorbp.ini section "db", in file order.
QStringList DatabaseMenuEntries(const IniFile& config);

// The caption after a switch: the part before the first en dash, then " – " and the name.
QString CaptionAfterSwitch(const QString& caption, const QString& entry);

// How a switch of the weighing database from the database menu ended.
enum class SwitchOutcome
{
    Switched,     // the chosen database is open
    KeptPrevious, // the chosen one could not be opened: the database of before is open again
                  // (an entry without a database name never closed it)
    NoneUsable,   // neither the chosen database nor the one of before opens: the program ends
};

struct DatabaseSwitch
{
    SwitchOutcome outcome = SwitchOutcome::Switched;
    // Why the chosen database did not open (the server's text); empty when the entry names
    // no database.
    QString error;
    // NoneUsable: why the database of before did not open again.
    QString reopenError;
};

// Opens the database of entry (section "db" of zorbp.ini) as the weighing database in place
// of the open one. A failure goes to the error log (with sender) and the database of before
// is opened again; zorb.log has a "try:" line and the outcome of every open, as at start.
// Shows nothing: the caller tells the operator.
DatabaseSwitch SwitchWeighingDatabase(DataModule& dm, const QString& entry, const QObject* sender = nullptr);

} // namespace zorb
