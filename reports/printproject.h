#pragma once

// The one way every printout goes: PrintProject opens the report project named by an
// option, fills the company header and the caller's parameters, adjusts the page the mode
// asks for, runs the report into a page snapshot and hands that to an output (the preview
// window, or a PDF when run headless); afterwards it keeps what the operator changed there:
// the preview's size and zoom in sys.ravepreview, a ticket's copies in
// sys.merlegjegy.copies. Every step that succeeds leaves its line in the print trace.
// Options, translations, the trace and the output come from the caller, so this runs
// without a window and without a database.

#include "reports/reportproject.h"
#include "reports/snapshot.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

namespace zorb::reports {

// 0: a ticket-type printout (copies from sys.merlegjegy.copies, the ticket page adjusted);
// 1: a fixed report, one copy, no page changes; 2: a user list, one copy, its list page
// laid out by the caller.
enum class PrintMode { Ticket = 0, Fixed = 1, List = 2 };

inline const QString kPreviewOption = QStringLiteral("sys.ravepreview");
inline const QString kPreviewDefault = QStringLiteral("780|560|94");
inline const QString kCopiesOption = QStringLiteral("sys.merlegjegy.copies");

// The preview window's width, height (pixels) and zoom (percent): "780|560|94".
struct PreviewGeometry
{
    int width = 780;
    int height = 560;
    double zoom = 94;
};
// Parts that are no positive number keep the default.
PreviewGeometry ParsePreviewGeometry(const QString& text);
// "%d|%d|%d", the zoom rounded.
QString PreviewGeometryText(const PreviewGeometry& g);

// One run of a report as the output gets it. The output may change copies and preview
// (the operator's choices); PrintProject keeps them afterwards.
struct PrintRun
{
    Snapshot snapshot;
    QString title;    // the preview's title
    QString jobTitle; // the print job's: title + " (yyyy-mm-dd hh-mm)"
    int copies = 1;
    PreviewGeometry preview;
    PrintMode mode = PrintMode::Fixed;
};

// What PrintProject needs around it.
struct PrintEnv
{
    QString reportDir; // the project files (".zrp")
    QString dataDir;   // relative picture files (the logo) are taken from here
    // An option by key (def when it is not set).
    std::function<QString(const QString& key, const QString& def)> option;
    // Stores an option.
    std::function<void(const QString& key, const QString& value, const QString& def)> writeParam;
    // A translation (def when there is none).
    std::function<QString(const QString& key, const QString& def)> translate;
    // A line of the print trace.
    std::function<void(const QString& line)> log;
    // Shows or prints the run; false (or an exception) when it could not.
    std::function<bool(PrintRun& run)> output;
    // The clock of the job title and the made-at line; default: now.
    std::function<QDateTime()> now;

    QString opt(const QString& key, const QString& def = {}) const { return option ? option(key, def) : def; }
    QString tr(const QString& key, const QString& def) const { return translate ? translate(key, def) : def; }
};

struct PrintRequest
{
    PrintMode mode = PrintMode::Fixed;
    QString key;         // the option naming the project file (prt.merlegjegy ...); a list: its name
    QString title;
    QString defaultFile; // file name without extension when the option is not set
    QMap<QString, QString> params;
    bool portrait = false; // a user list laid out in portrait ("rvlista-portrait")
    // Lays out the list page of a user list (mode 2) on the open project.
    std::function<void(ReportProject&)> layoutList;
    // Binds the data views of a fixed report that lists rows (the drying list), any mode.
    std::function<void(ReportProject&)> bindData;
};

// The project file of a request: <reportDir>/<option value or default>.zrp; a user list
// "rvlista.zrp" or "rvlista-portrait.zrp".
QString PrintProjectFile(const PrintEnv& pe, const PrintRequest& request);

// The company header on every printout: cegnev, cegadatok, keszitette from the options
// prt.cegnev, prt.cegadatok ("|" starts a new line) and prt.keszitette, and keszult: the
// translation of l.keszult with now as "yyyy-mm-dd hh:mm".
QMap<QString, QString> CompanyHeaderParams(const PrintEnv& pe, const QDateTime& now);

// Adjusts the ticket page "merlegjegy.Page1" when the project has it: every picture
// "logo1", "logo2", ... shows the file of mjegy.logonev (all hidden when there is no such
// file), mjegy.logoszel mm wide, placed by mjegy.logopoz ("cxt": centred on the page and 5 mm
// lower than designed; "LxT": L mm from the page's left edge and T mm lower than designed);
// a page height of prt.merlegjegy-oldalmagassag mm when above 0; the third signature's lines
// hidden when prt.merlegjegy-alairas3 is empty.
void AdjustTicketPage(const PrintEnv& pe, ReportProject& project);

// The operator's message when the project file of a request is not there, in the operator's
// language (prt.nincsminta: "A nyomtatási minta nem található: %s" with the file); empty when
// it is there.
QString MissingProjectText(const PrintEnv& pe, const PrintRequest& request);

// Opens a printout's project file. When it cannot, error gets the operator's message: the
// missing file's (MissingProjectText), or for a file that cannot be read prt.hibasminta
// ("A nyomtatási minta nem nyitható meg: %s") with the file and the engine's reason.
bool OpenPrintProject(const PrintEnv& pe, const QString& file, ReportProject& project, QString* error = nullptr);

// Runs the report and hands it to the output. False with a message when the project cannot
// be opened, the run has no page or the output failed.
bool PrintProject(const PrintEnv& pe, const PrintRequest& request, QString* error = nullptr);

} // namespace zorb::reports
