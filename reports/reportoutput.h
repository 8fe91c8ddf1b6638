#pragma once

// Outputs of a page snapshot: PDF (real text, fonts embedded), HTML (one file a page),
// plain text, ODF text, and a printer. Qt writes ODF text documents, not RTF, so ODF takes
// the place of the RTF output. Printing goes through PrinterSink: the program's sink
// prints on a QPrinter, tests give a sink of their own. Every writer throws
// std::runtime_error naming the file when it cannot write.

#include "reports/snapshot.h"

#include <QStringList>

class QPrinter;

namespace zorb::reports {

void WritePdf(const Snapshot& snap, const QString& fileName);
// page n goes to "<base>-<n>.html" beside fileName ("report.html" → "report-1.html", ...);
// returns the files written.
QStringList WriteHtml(const Snapshot& snap, const QString& fileName);
// Lines of text placed as on the page, pages separated by a form feed.
QString SnapshotText(const Snapshot& snap);
void WriteText(const Snapshot& snap, const QString& fileName);
void WriteOdf(const Snapshot& snap, const QString& fileName);

// The file formats a snapshot is saved in, by the file name's extension: .pdf, .html/.htm,
// .txt, .odt, .zrs (the snapshot itself).
void SaveSnapshotAs(const Snapshot& snap, const QString& fileName);

class PrinterSink
{
public:
    virtual ~PrinterSink() = default;
    // True when the printer driver prints copies itself.
    virtual bool handlesCopies() const = 0;
    // Starts a print run of the given copies; the painter draws its first page. Null when
    // the run cannot start (no printer, cancelled).
    virtual QPainter* beginRun(const QString& jobTitle, int copies, const QSizeF& pageMm) = 0;
    virtual void newPage(const QSizeF& pageMm) = 0;
    virtual void endRun() = 0;
};

// Prints every page; when the sink does not do copies itself and more than one is asked,
// one run per copy. Returns the number of runs started.
int PrintSnapshot(const Snapshot& snap, PrinterSink& sink, int copies, const QString& jobTitle);

// A sink on a QPrinter (not owned).
class QPrinterSink : public PrinterSink
{
public:
    explicit QPrinterSink(QPrinter* printer);
    ~QPrinterSink() override;
    bool handlesCopies() const override;
    QPainter* beginRun(const QString& jobTitle, int copies, const QSizeF& pageMm) override;
    void newPage(const QSizeF& pageMm) override;
    void endRun() override;

private:
    QPrinter* m_printer;
    QPainter* m_painter = nullptr;
};

} // namespace zorb::reports
