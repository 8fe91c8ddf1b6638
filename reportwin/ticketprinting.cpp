/*
 * Prints a weighing ticket or its delivery note: the ticket environment is turned into a printout,
 * which goes to the report runner as a ticket-mode print request, and the function returns false
 * with a message instead of throwing. A second function reports a missing design file for the same
 * key. Two run outputs are callbacks over a PrintRun: the preview one shows the snapshot modally
 * and writes the operator's size, zoom and copies back into the run; the PDF one writes the
 * snapshot to a file.
 */
#include "reportwin/ticketprinting.h"

#include "reports/reportoutput.h"
#include "reportwin/previewwindow.h"

#include <stdexcept>

namespace zorb {

bool Merlegjegynyomtat(const reports::PrintEnv& pe, const TicketEnv& env, int merlegid, const QString& reportKey,
                       const QString& signer, QString* error)
{
    // The trace is optional: without pe.log every step is dropped.
    const auto log = [&pe](const QString& line) {
        if (pe.log)
            pe.log(line);
    };
    log(QStringLiteral("fn.Merlegjegynyomtat(%1,%2)").arg(merlegid).arg(reportKey));
    TicketPrintout printout;
    try {
        printout = MakeTicketPrintout(env, merlegid, reportKey, signer, log);
    } catch (const std::runtime_error& e) {
        // Only std::runtime_error is turned into the message; with a null error, false alone
        // reports the failure.
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    reports::PrintRequest request;
    request.mode = reports::PrintMode::Ticket;
    request.key = printout.reportKey;
    request.title = printout.title;
    request.defaultFile = printout.defaultFile;
    request.params = printout.params;
    if (!reports::PrintProject(pe, request, error))
        return false;
    log(QStringLiteral("fn.Merlegjegynyomtat/PrintProject ok"));
    return true;
}

QString TicketDesignMissing(const reports::PrintEnv& pe, const QString& reportKey)
{
    reports::PrintRequest request;
    request.mode = reports::PrintMode::Ticket;
    request.key = reportKey;
    // Any key other than kDeliveryNoteReport is checked against the ticket design file.
    request.defaultFile = reportKey == kDeliveryNoteReport ? kDeliveryNoteReportFile : kTicketReportFile;
    return reports::MissingProjectText(pe, request);
}

std::function<bool(reports::PrintRun&)> PreviewOutput(QWidget* owner)
{
    return [owner](reports::PrintRun& run) {
        PreviewSettings settings;
        settings.size = QSize(run.preview.width, run.preview.height);
        settings.zoom = run.preview.zoom;
        settings.copies = run.copies;
        settings.modal = true;
        // The snapshot is handed over with std::move, so the run's snapshot is not to be relied on
        // after this output.
        const PreviewSettings back = ShowPreview(run.title, std::move(run.snapshot), settings, owner);
        run.preview.width = back.size.width();
        run.preview.height = back.size.height();
        run.preview.zoom = back.zoom;
        run.copies = back.copies;
        return true;
    };
}

std::function<bool(reports::PrintRun&)> PdfOutput(const QString& fileName)
{
    // fileName is captured by value, so the output stays valid after the caller's string is gone;
    // a write failure propagates out of the callback.
    return [fileName](reports::PrintRun& run) {
        reports::WritePdf(run.snapshot, fileName);
        return true;
    };
}

} // namespace zorb
