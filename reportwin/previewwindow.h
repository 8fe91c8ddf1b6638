#pragma once

// The report preview window (TFormMyPreview, help key and translation key "frvpv"): shows
// the pages of a report's snapshot, pages and zooms by buttons, edits and keys, prints on
// the chosen printer with copies, saves the report (PDF, HTML, text, ODF, snapshot) and
// opens a saved snapshot. The report run drives it in four steps: create (title, size),
// show (snapshot, copies, zoom), wait while it is shown, and read back size and zoom.

#include "reports/reportoutput.h"
#include "reports/snapshot.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace zorb {

class TFormMyPreview : public QMainWindow
{
    Q_OBJECT
public:
    // Printing goes to the sink this makes for a printer name (a QPrinter by default).
    using SinkFactory = std::function<std::unique_ptr<reports::PrinterSink>(const QString& printer)>;

    TFormMyPreview(const QString& title, const QSize& size, QWidget* parent = nullptr);
    ~TFormMyPreview() override;

    // Show step: the snapshot (from the run, or a file: throws when it cannot be read).
    void setSnapshot(reports::Snapshot snapshot);
    void loadSnapshotFile(const QString& fileName);
    const reports::Snapshot& snapshot() const { return m_snap; }

    int currentPage() const { return m_page; }
    int pageCount() const { return int(m_snap.pages.size()); }
    void goToPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double percent);
    int copies() const;
    void setCopies(int copies);

    // The installed printers (the system's when never set) and the printer chosen.
    void setPrinters(const QStringList& names, const QString& current);
    QString printerName() const;
    void setSinkFactory(SinkFactory factory) { m_sinkFactory = std::move(factory); }
    void setAfterPrint(std::function<void(const QString& printer)> f) { m_afterPrint = std::move(f); }

    void printNow();
    void print();
    void saveAs(const QString& fileName);
    // The name proposed when saving: the title with "/", ":" and "\" made "-".
    static QString ProposedFileName(const QString& title);
    static QString SaveFilter();
    static QString OpenFilter();

    // Wait step of a non-modal preview: returns when the window is hidden.
    void waitHidden();

    // Scroll position of the page area (tests and keyboard).
    int scrollValue() const;
    int scrollMaximum() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& name, const QString& text, const QKeySequence& key);
    void build();
    bool handleKey(QKeyEvent* event);
    void showPage();
    void updateActions();
    void pageEditDone();
    void zoomEditDone();
    void fitWidth();
    void fitPage();
    void save();
    void open();
    void scrollBy(int dy, bool movePages, bool toOtherEnd);
    int printRuns(int copies);

    reports::Snapshot m_snap;
    int m_page = 0;
    double m_zoom = 100;
    SinkFactory m_sinkFactory;
    std::function<void(const QString&)> m_afterPrint;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageView = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLineEdit* m_zoomEdit = nullptr;
    QSpinBox* m_copies = nullptr;
    QComboBox* m_printers = nullptr;
    QLabel* m_printerPanel = nullptr;
    QLabel* m_positionPanel = nullptr;
    QAction *m_first = nullptr, *m_prev = nullptr, *m_next = nullptr, *m_last = nullptr;
};

// What the report run hands the preview and reads back from it.
struct PreviewSettings
{
    QSize size{780, 560};
    double zoom = 94;
    int copies = 1;
    bool modal = true;
};

// The report run's four steps: creates the window with the title and size, shows the
// snapshot with the zoom and copies (modal when asked), waits until it is hidden, and
// returns the size, zoom and copies the operator left, the window freed.
PreviewSettings ShowPreview(const QString& title, reports::Snapshot snapshot, const PreviewSettings& settings,
                            QWidget* parent = nullptr);

} // namespace zorb
