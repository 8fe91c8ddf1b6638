/*
 * Rules of the main window that need no window. CheckVersions and SwitchWeighingDatabase work on
 * the databases; the page, layout, menu and caption helpers are pure functions of their arguments.
 * SwitchWeighingDatabase closes the current weighing connection before opening the chosen entry.
 * When that attach fails, it reopens the previous name through the same logged attach and reports
 * the result in a DatabaseSwitch for the caller to show.
 */
#include "core/mainrules.h"

#include "common/inifile.h"
#include "common/text.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"

#include <stdexcept>

namespace zorb {

VersionCheck CheckVersions(SqlConnection& programDb, SqlConnection& weighingDb,
                           const QString& shortVersion, const QString& longVersion,
                           const QDateTime& now)
{
    // A dbver mismatch returns before anything is written, so neither lastver nor lastrunstart
    // changes.
    if (ReadStateValue(weighingDb, QStringLiteral("dbver")) != shortVersion)
        return VersionCheck::DatabaseVersion;
    for (SqlConnection* conn : {&programDb, &weighingDb}) {
        const QString last = ReadStateValue(*conn, QStringLiteral("lastver"));
        // This is an ordinal text comparison. The program database is checked first: when it is
        // older it has already been rewritten by the time the weighing database may turn out newer
        // and end the check.
        const int c = QString::compare(longVersion, last, Qt::CaseSensitive);
        if (c < 0)
            return VersionCheck::ProgramTooOld;
        if (c > 0)
            WriteStateValue(*conn, QStringLiteral("lastver"), longVersion);
    }
    WriteStateValue(weighingDb, QStringLiteral("lastrunstart"), RunTimeText(now));
    return VersionCheck::Ok;
}

QString VersionCheckMessageKey(VersionCheck result)
{
    switch (result) {
    case VersionCheck::DatabaseVersion:
        return QStringLiteral("errregdbase");
    case VersionCheck::ProgramTooOld:
        return QStringLiteral("errregprg");
    case VersionCheck::Ok:
        break;
    }
    // Ok has no message, so callers get an empty key.
    return QString();
}

QString RunTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

PageChange PageChangeFor(const QString& from, const QString& to)
{
    PageChange c;
    c.saveOptions = from == PageOptions;
    // Every page except the list shows the home page on the right.
    c.rightPage = to == PageList ? PageList : PageHome;
    c.versionInStatus = to != PageList;
    c.optionsEditable = to == PageOptions;
    return c;
}

HomeLayout LayoutHome(const HomeLayoutInput& in)
{
    HomeLayout l;
    const int W = in.page.width();
    const int H = in.page.height();
    // Example: a 900×600 page gives third 300, blockWidth 280, top 200, rightX 610 and middleX
    // 310. The 10-pixel gaps centre each block in its third.
    const int third = W / 3;
    // qMax keeps the width at zero on pages narrower than 60 pixels.
    l.blockWidth = qMax(0, third - 20);
    const int top = H / 3;
    const int rightX = 2 * third + (third - l.blockWidth) / 2;
    const int middleX = third + (third - l.blockWidth) / 2;
    l.maker = QRect(rightX, top, l.blockWidth, in.makerHeight);
    // Each heading sits directly above its block, ending at top.
    l.makerHeading = QRect(rightX, top - in.makerHeadingHeight, l.blockWidth, in.makerHeadingHeight);
    l.org = QRect(middleX, top, l.blockWidth, in.orgHeight);
    l.orgHeading = QRect(middleX, top - in.orgHeadingHeight, l.blockWidth, in.orgHeadingHeight);

    int y = in.pictureTop;
    // The first dot-separated field selects the base: "top" gives 0, "bottom" aligns the picture
    // with the page foot, and anything else keeps pictureTop.
    const QString where = GetField(1, QLatin1Char('.'), in.picturePosition).trimmed();
    if (where == QLatin1String("top"))
        y = 0;
    else if (where == QLatin1String("bottom"))
        y = H - in.picture.height();
    // The offset from the second field is added in every case. For a 600-high page, a 100-high
    // picture and "bottom.N", y is 500 before the offset.
    y += IntFromDigits(GetField(2, QLatin1Char('.'), in.picturePosition));
    l.picture = QRect(third + (third - in.picture.width()) / 2, y, in.picture.width(),
                      in.picture.height());
    return l;
}

QStringList DatabaseMenuEntries(const IniFile& config)
{
    return config.sectionKeys(QStringLiteral("db"));
}

QString CaptionAfterSwitch(const QString& caption, const QString& entry)
{
    // 0x2013 is the en dash. Everything from the first one on is cut, along with trailing spaces,
    // so "Main – old" with entry "new" becomes "Main – new". A caption without a dash keeps its
    // whole text.
    const QChar dash(0x2013);
    QString head = caption;
    const int at = int(head.indexOf(dash));
    if (at >= 0)
        head = head.left(at);
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    return head + QLatin1Char(' ') + dash + QLatin1Char(' ') + entry;
}

namespace {

// Attaches conn to name as the start-up does: host name resolved, the server account for a
// database on a server, the attempt and its outcome in zorb.log. Throws fb::FbError.
void AttachLogged(DataModule& dm, SqlConnection& conn, const QString& name)
{
    // A local database name is attached with an empty account; any other name uses the data
    // module's server account.
    const QString resolved = fb::ResolveServerName(name);
    dm.log(QStringLiteral("try:") + resolved);
    try {
        conn.db().attach(resolved, fb::IsLocalDatabaseName(resolved) ? fb::DbAccount{} : dm.serverAccount());
    } catch (const fb::FbError& e) {
        dm.log(resolved + QLatin1Char(' ') + e.text());
        // The exception is rethrown after logging, so the caller decides between reopening the
        // previous database and giving up.
        throw;
    }
    dm.log(resolved + QStringLiteral(" ok."));
}

} // namespace

DatabaseSwitch SwitchWeighingDatabase(DataModule& dm, const QString& entry, const QObject* sender)
{
    DatabaseSwitch result;
    SqlConnection& weighingDb = dm.weighingDb();
    const QString value = dm.config().readString(QStringLiteral("db"), entry).trimmed();
    if (value.isEmpty()) {
        // Nothing to open: the database of before stays as it is.
        LogException(sender, std::runtime_error(QStringLiteral("zorbp.ini [db] %1: no database named")
                                                    .arg(entry)
                                                    .toStdString()));
        result.outcome = weighingDb.db().isOpen() ? SwitchOutcome::KeptPrevious : SwitchOutcome::NoneUsable;
        return result;
    }
    // This name is captured before the close. When it is empty, no database was open, and a failed
    // switch has nothing to reopen.
    const QString previous = weighingDb.db().isOpen() ? weighingDb.db().name() : QString();
    weighingDb.close();
    try {
        AttachLogged(dm, weighingDb, value);
        result.outcome = SwitchOutcome::Switched;
        return result;
    } catch (const fb::FbError& e) {
        LogException(sender, e);
        // error keeps the chosen database's text even when the reopen below succeeds.
        result.error = e.text();
    }
    // This is set before the reopen, so it stands when there was no previous database or when the
    // reopen throws.
    result.outcome = SwitchOutcome::NoneUsable;
    if (previous.isEmpty())
        return result;
    try {
        AttachLogged(dm, weighingDb, previous);
        result.outcome = SwitchOutcome::KeptPrevious;
    } catch (const fb::FbError& e) {
        LogException(sender, e);
        result.reopenError = e.text();
    }
    return result;
}

} // namespace zorb
