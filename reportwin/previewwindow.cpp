/*
 * Shows the pages of a report snapshot in a scrollable view, pages and zooms through it, prints it
 * on a chosen printer, and saves or opens snapshot files. The constructor builds two toolbars, the
 * scroll area and the status bar, then installs a sink factory that prints through a QPrinter and
 * fills the printer combo. Navigation and zoom go through m_page, m_zoom and m_snap, and each
 * change ends in showPage. showPage renders the current page again and refreshes the edits, the
 * status text and which page actions are enabled. Keys reach handleKey from keyPressEvent and from
 * an event filter on the edits and the scroll area, so letter shortcuts work wherever the focus
 * is. ShowPreview runs the window's life: it creates and sets up the window, shows it, polls until
 * it is hidden, reads the settings back and deletes it.
 */
#include "reportwin/previewwindow.h"

#include "core/errorlog.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

namespace zorb {

namespace {

// Blank border in pixels around the rendered page inside the pixmap; fitWidth and fitPage subtract
// it twice, plus the shadow, so that a fitted page needs no scrolling.
const int kMargin = 5; // around the page, pixels
// Offset of the black shadow rectangle drawn behind the page; it makes the pixmap this many pixels
// wider and taller.
const int kShadow = 2;

} // namespace

TFormMyPreview::TFormMyPreview(const QString& title, const QSize& size, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frvpv"));
    // build runs before TranslateWindow, so the named buttons, labels and actions it creates
    // already exist when the window is translated.
    build();
    resize(size);
    TranslateWindow(this, QStringLiteral("frvpv"));
    ScaleForm(this);
    InstallHelpKey(this);
    setWindowTitle(title);
    // The default factory makes a high-resolution QPrinter for the chosen name. The local Sink
    // keeps that printer alive alongside the QPrinterSink that was given its raw pointer, and both
    // go when printRuns drops the sink.
    m_sinkFactory = [](const QString& name) -> std::unique_ptr<reports::PrinterSink> {
        struct Sink : reports::QPrinterSink
        {
            explicit Sink(std::unique_ptr<QPrinter> p)
                : QPrinterSink(p.get())
                , printer(std::move(p))
            {
            }
            std::unique_ptr<QPrinter> printer;
        };
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(name);
        return std::make_unique<Sink>(std::move(printer));
    };
    // setPrinters selects the system default when it is among the names, and otherwise the first
    // printer.
    QStringList names = QPrinterInfo::availablePrinterNames();
    setPrinters(names, QPrinterInfo::defaultPrinterName());
    // With no snapshot yet m_page is 0 and pageCount is 0, so all four page actions start
    // disabled; their buttons follow through QAction::changed.
    updateActions();
}

TFormMyPreview::~TFormMyPreview() = default;

QAction* TFormMyPreview::makeAction(const QString& name, const QString& text, const QKeySequence& key)
{
    // Actions are added to the window itself, so their window-context shortcuts fire while any
    // child has focus, even though no menu lists them.
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // An empty key sequence leaves the action without a shortcut.
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(a);
    return a;
}

void TFormMyPreview::build()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    addToolBar(bar);
    // Buttons run their actions and follow their enabled state; their captions and hints
    // are their own (translated by button name).
    auto button = [&](const QString& name, QAction* action, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
        bar->addWidget(b);
        return b;
    };
    // printNow makes one print run per copy; the plain print action below gives the whole copy
    // count to a single run and then calls the after-print hook.
    QAction* actPrintNow = makeAction(QStringLiteral("actnFile_PrintNow"), QStringLiteral("Nyomtatás megkezdése"),
                                   QKeySequence(Qt::Key_F7));
    QAction* printA = makeAction(QStringLiteral("actnFile_Print"), QStringLiteral("Nyomtatás"), {});
    QAction* openA = makeAction(QStringLiteral("actnFile_Open"), QStringLiteral("meg&Nyitás"), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* saveA = makeAction(QStringLiteral("actnFile_Save"), QStringLiteral("&Mentés"), QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* exitA = makeAction(QStringLiteral("actnFile_Exit"), QStringLiteral("Vissza"), {});
    m_first = makeAction(QStringLiteral("actnPage_First"), QStringLiteral("«"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_prev = makeAction(QStringLiteral("actnPage_Previous"), QStringLiteral("‹"), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    m_next = makeAction(QStringLiteral("actnPage_Next"), QStringLiteral("›"), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    m_last = makeAction(QStringLiteral("actnPage_Last"), QStringLiteral("»"), QKeySequence(Qt::CTRL | Qt::Key_End));
    QAction* zoomIn = makeAction(QStringLiteral("actnZoom_In"), QStringLiteral("Nagyítás"), {});
    QAction* zoomOut = makeAction(QStringLiteral("actnZoom_Out"), QStringLiteral("Kicsinyítés"), {});
    QAction* zoomWidth = makeAction(QStringLiteral("actnZoom_PageWidth"), QStringLiteral("↔"), QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction* zoomPage = makeAction(QStringLiteral("actnZoom_Page"), QStringLiteral("□"), QKeySequence(Qt::CTRL | Qt::Key_F));

    button(QStringLiteral("ToolButton18"), actPrintNow, QStringLiteral("Nyomtatás megkezdése"), QString());
    auto* lPld = new QLabel(QStringLiteral("Példány"), bar);
    lPld->setObjectName(QStringLiteral("lPld"));
    bar->addWidget(lPld);
    // setValue keeps values inside this range, so copy counts from the settings outside 1–1000 are
    // clamped.
    m_copies = new QSpinBox(bar);
    m_copies->setObjectName(QStringLiteral("eCopies"));
    m_copies->setRange(1, 1000);
    bar->addWidget(m_copies);
    auto* lPrinter = new QLabel(QStringLiteral("Nyomtató"), bar);
    lPrinter->setObjectName(QStringLiteral("lPrinter"));
    bar->addWidget(lPrinter);
    m_printers = new QComboBox(bar);
    m_printers->setObjectName(QStringLiteral("ComboBox1"));
    m_printers->setMinimumContentsLength(16);
    bar->addWidget(m_printers);
    button(QStringLiteral("ToolButton3"), printA, QStringLiteral("Nyomtatás"), QString());
    // Second row: file, pages and zoom.
    addToolBarBreak();
    bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar2"));
    bar->setMovable(false);
    addToolBar(bar);
    button(QStringLiteral("ToolButton1"), openA, QStringLiteral("meg&Nyitás"), QStringLiteral("Más jelentés megnyitása"));
    button(QStringLiteral("ToolButton2"), saveA, QStringLiteral("&Mentés"), QStringLiteral("A jelentés mentése"));
    button(QStringLiteral("ToolButton15"), exitA, QStringLiteral("X"), QStringLiteral("Vissza"));
    bar->addSeparator();
    button(QStringLiteral("ToolButton5"), m_first, QStringLiteral("«"), QStringLiteral("Az első oldalra"));
    button(QStringLiteral("ToolButton6"), m_prev, QStringLiteral("‹"), QStringLiteral("Az előző oldalra"));
    button(QStringLiteral("ToolButton7"), m_next, QStringLiteral("›"), QStringLiteral("A következő oldalra"));
    button(QStringLiteral("ToolButton8"), m_last, QStringLiteral("»"), QStringLiteral("Az utolsó oldalra"));
    auto* panel1 = new QLabel(QStringLiteral("Oldal"), bar);
    panel1->setObjectName(QStringLiteral("Panel1"));
    bar->addWidget(panel1);
    m_pageEdit = new QLineEdit(bar);
    m_pageEdit->setObjectName(QStringLiteral("PageEdit"));
    // Digits only, possibly empty. pageEditDone puts the current page back for an empty entry and
    // lets goToPage clamp a number that is out of range.
    m_pageEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pageEdit));
    m_pageEdit->setMaximumWidth(50);
    bar->addWidget(m_pageEdit);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    button(QStringLiteral("ToolButton11"), zoomIn, QStringLiteral("+"), QStringLiteral("Nagítás (+)"));
    button(QStringLiteral("ToolButton12"), zoomOut, QStringLiteral("-"), QStringLiteral("Kicsinyítés (-)"));
    button(QStringLiteral("ToolButton13"), zoomWidth, QStringLiteral("↔"), QStringLiteral("Oldalszélesség"));
    button(QStringLiteral("ToolButton14"), zoomPage, QStringLiteral("□"), QStringLiteral("Az egész lap"));
    auto* panel3 = new QLabel(QStringLiteral("Nagyító"), bar);
    panel3->setObjectName(QStringLiteral("Panel3"));
    bar->addWidget(panel3);
    m_zoomEdit = new QLineEdit(QStringLiteral("100.0"), bar);
    m_zoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    // Digits with at most one point; eventFilter further limits the entry to one digit after the
    // point.
    m_zoomEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_zoomEdit));
    m_zoomEdit->setMaximumWidth(60);
    bar->addWidget(m_zoomEdit);
    auto* panel2 = new QLabel(QStringLiteral("%"), bar);
    panel2->setObjectName(QStringLiteral("Panel2"));
    bar->addWidget(panel2);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The page is a plain label holding a pixmap; showPage resizes it to the pixmap so the scroll
    // area can scroll over the whole page.
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("PageView"));
    m_scroll->setWidget(m_pageView);
    m_scroll->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(m_scroll);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(zoomIn);
    menu->addAction(zoomOut);
    connect(m_scroll, &QWidget::customContextMenuRequested, this,
            Logged(this, [this, menu](const QPoint& p) { menu->popup(m_scroll->mapToGlobal(p)); }));

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbarMain"));
    setStatusBar(status);
    // Shows the selected printer's name, with its location appended when the system reports one.
    m_printerPanel = new QLabel(status);
    m_printerPanel->setObjectName(QStringLiteral("sbarPrinter"));
    status->addWidget(m_printerPanel);
    m_positionPanel = new QLabel(status);
    m_positionPanel->setObjectName(QStringLiteral("sbarPosition"));
    status->addWidget(m_positionPanel, 1);

    connect(actPrintNow, &QAction::triggered, this, Logged(this, [this] { printNow(); }));
    connect(printA, &QAction::triggered, this, Logged(this, [this] { print(); }));
    connect(openA, &QAction::triggered, this, Logged(this, [this] { open(); }));
    connect(saveA, &QAction::triggered, this, Logged(this, [this] { save(); }));
    connect(exitA, &QAction::triggered, this, Logged(this, [this] { close(); }));
    connect(m_first, &QAction::triggered, this, Logged(this, [this] { goToPage(1); }));
    // Previous and next rely on goToPage to clamp, so they need no bounds check here.
    connect(m_prev, &QAction::triggered, this, Logged(this, [this] { goToPage(m_page - 1); }));
    connect(m_next, &QAction::triggered, this, Logged(this, [this] { goToPage(m_page + 1); }));
    connect(m_last, &QAction::triggered, this, Logged(this, [this] { goToPage(pageCount()); }));
    // Each zoom step multiplies or divides by 1.25, for example 100 → 125 → 156.25; setZoom keeps
    // the result within 10–1000.
    connect(zoomIn, &QAction::triggered, this, Logged(this, [this] { setZoom(m_zoom * 1.25); }));
    connect(zoomOut, &QAction::triggered, this, Logged(this, [this] { setZoom(m_zoom / 1.25); }));
    connect(zoomWidth, &QAction::triggered, this, Logged(this, [this] { fitWidth(); }));
    connect(zoomPage, &QAction::triggered, this, Logged(this, [this] { fitPage(); }));
    connect(m_pageEdit, &QLineEdit::editingFinished, this, Logged(this, [this] { pageEditDone(); }));
    connect(m_zoomEdit, &QLineEdit::editingFinished, this, Logged(this, [this] { zoomEditDone(); }));
    // Filling or clearing the combo in setPrinters also emits this signal, so the panel tracks the
    // printer list as well as the operator's choice.
    connect(m_printers, &QComboBox::currentTextChanged, this, Logged(this, [this](const QString& name) {
                const QPrinterInfo info = QPrinterInfo::printerInfo(name);
                m_printerPanel->setText(info.location().isEmpty() ? name
                                                                  : QStringLiteral("%1 on %2").arg(name, info.location()));
            }));
    // The filter sees keys before the edits, the scroll area and its viewport do. Page keys and
    // letter shortcuts therefore work while any of them has focus; eventFilter decides which keys
    // the edits keep.
    m_zoomEdit->installEventFilter(this);
    m_pageEdit->installEventFilter(this);
    m_scroll->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
}

void TFormMyPreview::setPrinters(const QStringList& names, const QString& current)
{
    m_printers->clear();
    m_printers->addItems(names);
    if (names.isEmpty()) {
        m_printerPanel->setText(Translate(QStringLiteral("frvpv.nincsnyomtato"), QStringLiteral("Nincs telepített nyomtató")));
        return;
    }
    // A current name that is not in the list gives -1, which is raised to 0, the first printer.
    const qsizetype i = names.indexOf(current);
    m_printers->setCurrentIndex(int(std::max<qsizetype>(0, i)));
}

QString TFormMyPreview::printerName() const
{
    return m_printers->currentText();
}

int TFormMyPreview::copies() const
{
    return m_copies->value();
}

void TFormMyPreview::setCopies(int copies)
{
    m_copies->setValue(copies);
}

void TFormMyPreview::setSnapshot(reports::Snapshot snapshot)
{
    // A new snapshot starts on page 1, or on page 0 when it has no pages; page 0 means an empty
    // view and all page actions off.
    m_snap = std::move(snapshot);
    m_page = m_snap.pages.isEmpty() ? 0 : 1;
    showPage();
}

void TFormMyPreview::loadSnapshotFile(const QString& fileName)
{
    // Goes through setSnapshot, so a loaded file also opens on its first page.
    setSnapshot(reports::Snapshot::load(fileName));
}

void TFormMyPreview::goToPage(int page)
{
    // Without pages the upper bound would be 0, below the lower bound of 1, which std::clamp does
    // not allow, so there is nothing to do.
    if (m_snap.pages.isEmpty())
        return;
    // Requests out of range land on the nearest end: with 5 pages, 0 gives 1 and 9 gives 5.
    page = std::clamp(page, 1, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    showPage();
}

void TFormMyPreview::setZoom(double percent)
{
    // Zoom is kept between 10 and 1000 percent; every call renders again, even when the value has
    // not changed.
    m_zoom = std::clamp(percent, 10.0, 1000.0);
    showPage();
}

void TFormMyPreview::showPage()
{
    // Page 0 (no pages) leaves the page edit empty and the total reads "/ 0".
    m_pageEdit->setText(m_page > 0 ? QString::number(m_page) : QString());
    m_pageLabel->setText(QStringLiteral("/ ") + QString::number(pageCount()));
    m_pageLabel->setFixedWidth(m_pageLabel->fontMetrics().horizontalAdvance(m_pageLabel->text()) + 8);
    m_zoomEdit->setText(QString::number(m_zoom, 'f', 1));
    m_positionPanel->setText(QStringLiteral("Page %1 / %2").arg(m_page).arg(pageCount()));
    if (m_page > 0) {
        const reports::SnapshotPage& page = m_snap.pages[m_page - 1];
        // The render resolution is the screen's logical DPI scaled by the zoom: 96 DPI at 150 %
        // gives 144.
        const QImage img = reports::RenderPage(page, logicalDpiX() * m_zoom / 100.0);
        // The pixmap adds the margin on both sides plus the shadow offset: a 794×1123 image
        // becomes 806×1135.
        QPixmap pm(img.width() + 2 * kMargin + kShadow, img.height() + 2 * kMargin + kShadow);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // The shadow is drawn first and the page over it kShadow pixels up and left, so only a
        // 2-pixel black edge shows at the right and bottom.
        p.fillRect(kMargin + kShadow, kMargin + kShadow, img.width(), img.height(), Qt::black);
        p.drawImage(kMargin, kMargin, img);
        p.end();
        m_pageView->setPixmap(pm);
        // The label takes the pixmap's size so the scroll bars' range covers the whole page at
        // this zoom.
        m_pageView->resize(pm.size());
    } else {
        m_pageView->clear();
    }
    updateActions();
}

void TFormMyPreview::updateActions()
{
    // First and previous need a page before the current one; next and last need one after it. With
    // m_page 0 and no pages, all four are off.
    m_first->setEnabled(m_page > 1);
    m_prev->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < pageCount());
    m_last->setEnabled(m_page < pageCount());
}

void TFormMyPreview::fitWidth()
{
    if (m_page < 1)
        return;
    // Page sizes are in millimetres: 210 mm at 96 DPI is 210 / 25.4 × 96 ≈ 793.7 pixels at 100 %.
    const double pageW = m_snap.pages[m_page - 1].size.width() / 25.4 * logicalDpiX();
    // Width left for the page is the viewport minus the margins, the shadow and a vertical scroll
    // bar's width, reserved even when no bar shows. Example: 800 − 10 − 2 − 17 = 771 pixels,
    // giving a zoom of 100 × 771 / 793.7 ≈ 97.1 %.
    const int avail = m_scroll->viewport()->width() - 2 * kMargin - kShadow - m_scroll->verticalScrollBar()->sizeHint().width();
    setZoom(100.0 * avail / pageW);
}

void TFormMyPreview::fitPage()
{
    if (m_page < 1)
        return;
    const QSizeF mm = m_snap.pages[m_page - 1].size;
    const double w = mm.width() / 25.4 * logicalDpiX(), h = mm.height() / 25.4 * logicalDpiY();
    const QSize v = m_scroll->viewport()->size() - QSize(2 * kMargin + kShadow, 2 * kMargin + kShadow);
    // The smaller ratio makes the whole page fit. Example: a 700×500 viewport leaves 688×488; A4
    // at 96 DPI is 793.7×1122.5, so min(0.867, 0.435) gives 43.5 %.
    setZoom(100.0 * std::min(v.width() / w, v.height() / h));
}

void TFormMyPreview::pageEditDone()
{
    // An empty entry or the current page puts the current number back; any other number goes to
    // goToPage, which clamps it.
    bool ok = false;
    const int page = m_pageEdit->text().toInt(&ok);
    if (ok && page != m_page)
        goToPage(page);
    else
        m_pageEdit->setText(QString::number(m_page));
}

void TFormMyPreview::zoomEditDone()
{
    bool ok = false;
    // An entry that does not parse (a lone "."), zero, or the unchanged value restores the shown
    // zoom with one decimal; other values go to setZoom.
    const double z = m_zoomEdit->text().toDouble(&ok);
    if (ok && z > 0 && std::abs(z - m_zoom) > 1e-9)
        setZoom(z);
    else
        m_zoomEdit->setText(QString::number(m_zoom, 'f', 1));
}

// Makes a new sink from the selected printer name on every call; a null sink prints nothing and
// gives 0. The job is named after the snapshot's title, or the window title when that is empty.
int TFormMyPreview::printRuns(int copies)
{
    std::unique_ptr<reports::PrinterSink> sink = m_sinkFactory(printerName());
    if (!sink)
        return 0;
    QString job = m_snap.title.isEmpty() ? windowTitle() : m_snap.title;
    return reports::PrintSnapshot(m_snap, *sink, copies, job);
}

// Each pass builds its own sink, so three copies become three separate single-copy jobs; the
// after-print hook is not called here.
void TFormMyPreview::printNow()
{
    // One run per copy, whatever the driver can do.
    for (int i = 0; i < copies(); ++i)
        printRuns(1);
}

// Hands the whole copy count to one run, then passes the printer name to the after-print hook when
// one is set, whatever the run returned.
void TFormMyPreview::print()
{
    printRuns(copies());
    if (m_afterPrint)
        m_afterPrint(printerName());
}

QString TFormMyPreview::ProposedFileName(const QString& title)
{
    QString name = title;
    name.replace(u'/', u'-').replace(u':', u'-').replace(u'\\', u'-');
    return name;
}

QString TFormMyPreview::SaveFilter()
{
    // The save dialog's filters; save adds the chosen filter's extension when the typed name has
    // none.
    return QStringLiteral("Adobe PDF (*.pdf);;HTML (*.html);;OpenDocument (*.odt);;Text (*.txt);;"
                          "Snapshot Files (*.zrs)");
}

QString TFormMyPreview::OpenFilter()
{
    return QStringLiteral("Snapshot Files (*.zrs);;All Files (*)");
}

// The Restore guard brings the cursor back when saving ends, including when SaveSnapshotAs throws,
// so the wait cursor cannot stay on.
void TFormMyPreview::saveAs(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    reports::SaveSnapshotAs(m_snap, fileName);
}

void TFormMyPreview::save()
{
    QString selected;
    QString name = QFileDialog::getSaveFileName(this, QString(), ProposedFileName(windowTitle()), SaveFilter(), &selected);
    if (name.isEmpty())
        return;
    // A name typed without a suffix gets the extension of the chosen filter: with "Adobe PDF
    // (*.pdf)" selected, "report" becomes "report.pdf".
    if (QFileInfo(name).suffix().isEmpty()) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*(\\.[a-z]+)")).match(selected);
        if (m.hasMatch())
            name += m.captured(1);
    }
    saveAs(name);
}

void TFormMyPreview::open()
{
    // The loaded file replaces the shown snapshot, and the window title then names the file; later
    // jobs for a snapshot without its own title are named by this new title.
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), OpenFilter());
    if (name.isEmpty())
        return;
    loadSnapshotFile(name);
    setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(" - [ ") + name + QStringLiteral(" ]"));
}

// Polls instead of running a nested loop: it handles events for up to 250 ms, then sleeps 10 ms,
// until close or Escape hides the window.
void TFormMyPreview::waitHidden()
{
    while (isVisible()) {
        QApplication::processEvents(QEventLoop::AllEvents, 250);
        QThread::msleep(10);
    }
}

int TFormMyPreview::scrollValue() const
{
    return m_scroll->verticalScrollBar()->value();
}

int TFormMyPreview::scrollMaximum() const
{
    return m_scroll->verticalScrollBar()->maximum();
}

// At the top, a backward step moves to the previous page when movePages is set, landing at its
// bottom when toOtherEnd is set and at its top otherwise. At the bottom, a forward step moves to
// the top of the next page. Anything else scrolls by dy, with the scroll bar keeping the value in
// range.
void TFormMyPreview::scrollBy(int dy, bool movePages, bool toOtherEnd)
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int v = bar->value();
    if (dy < 0 && v == 0) {
        if (movePages && m_page > 1) {
            goToPage(m_page - 1);
            bar->setValue(toOtherEnd ? bar->maximum() : 0);
        }
        return;
    }
    if (dy > 0 && v >= bar->maximum()) {
        if (movePages && m_page < pageCount()) {
            goToPage(m_page + 1);
            bar->setValue(0);
        }
        return;
    }
    bar->setValue(v + dy);
}

// Returns true when the key is consumed. Page Up/Down and Up/Down scroll and cross page boundaries
// through scrollBy; backward keys land at the bottom of the previous page.
bool TFormMyPreview::handleKey(QKeyEvent* e)
{
    QScrollBar* vbar = m_scroll->verticalScrollBar();
    QScrollBar* hbar = m_scroll->horizontalScrollBar();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        scrollBy(-m_scroll->viewport()->height(), true, true);
        return true;
    case Qt::Key_PageDown:
        scrollBy(m_scroll->viewport()->height(), true, false);
        return true;
    case Qt::Key_Home:
        vbar->setValue(0);
        return true;
    case Qt::Key_End:
        vbar->setValue(vbar->maximum());
        return true;
    case Qt::Key_Up:
        scrollBy(-vbar->singleStep(), true, true);
        return true;
    case Qt::Key_Down:
        scrollBy(vbar->singleStep(), true, false);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Plain Left and Right stay with the edits; only with Ctrl do they move the view sideways,
        // by a viewport width with Shift and by one step otherwise.
        if (!ctrl)
            return false;
        const int step = shift ? m_scroll->viewport()->width() : hbar->singleStep();
        hbar->setValue(hbar->value() + (e->key() == Qt::Key_Left ? -step : step));
        return true;
    }
    default:
        break;
    }
    // Only keys producing exactly one character can be letter shortcuts; other keys are left
    // unhandled.
    const QString t = e->text();
    if (t.size() != 1)
        return false;
    const QChar c = t.at(0);
    if (c.isDigit() || c == u'.' || c == u'\r' || c == u'\b')
        return false; // for the focused edit
    // Letters match regardless of case, so B and b both go to the first page.
    switch (c.toLower().unicode()) {
    case u'x':
        close();
        break;
    case u'+':
        setZoom(m_zoom * 1.25);
        break;
    case u'-':
        setZoom(m_zoom / 1.25);
        break;
    case u'b':
        goToPage(1);
        break;
    case u'e':
        goToPage(pageCount());
        break;
    case u'n':
        goToPage(m_page + 1);
        break;
    case u'p':
        goToPage(m_page - 1);
        break;
    case u'f':
        fitPage();
        break;
    case u'w':
        fitWidth();
        break;
    default:
        return true; // ignored
    }
    // After a shortcut both edits select their text, so typing a number replaces the shown value
    // instead of appending to it.
    m_pageEdit->selectAll();
    m_zoomEdit->selectAll();
    return true;
}

// Keys the window itself receives go to handleKey; whatever it leaves goes on to QMainWindow.
void TFormMyPreview::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    RunLogged(this, [&] { handled = handleKey(event); });
    if (!handled)
        QMainWindow::keyPressEvent(event);
}

bool TFormMyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    // With "125.5" shown and nothing selected, typing 7 is dropped; after a shortcut has selected
    // all, the same key replaces the text.
    if (watched == m_zoomEdit && !e->text().isEmpty() && e->text().at(0).isDigit()) {
        // One decimal: once a digit follows the point, more digits only over a selection.
        if (QRegularExpression(QStringLiteral("\\.[0-9]")).match(m_zoomEdit->text()).hasMatch()
            && !m_zoomEdit->hasSelectedText())
            return true;
        return false;
    }
    // Caret movement, deletion, Enter and the point stay with whichever edit has them; Enter
    // finishes editing and so fires editingFinished.
    if ((watched == m_zoomEdit || watched == m_pageEdit)
        && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Backspace
            || e->key() == Qt::Key_Delete || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter
            || e->text() == u"."))
        return false;
    // Every other key from the edits, the scroll area or its viewport goes to handleKey; a
    // consumed key goes no further.
    bool handled = false;
    RunLogged(this, [&] { handled = handleKey(e); });
    return handled;
}

PreviewSettings ShowPreview(const QString& title, reports::Snapshot snapshot, const PreviewSettings& settings,
                            QWidget* parent)
{
    auto* w = new TFormMyPreview(title, settings.size, parent);
    // Delete-on-close is off, so closing only hides the window; its size, zoom and copies can
    // still be read after waitHidden, and it is deleted explicitly below.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The zoom is set before the snapshot so the first render already uses it; with no pages yet
    // this render only clears the view.
    w->setZoom(settings.zoom);
    w->setSnapshot(std::move(snapshot));
    w->setCopies(settings.copies);
    if (settings.modal)
        w->setWindowModality(Qt::ApplicationModal);
    w->show();
    // Returns only once the window is hidden, modal or not.
    w->waitHidden();
    // The modal flag comes back as given; only size, zoom and copies take the window's final
    // values.
    PreviewSettings back = settings;
    back.size = w->size();
    back.zoom = w->zoom();
    back.copies = w->copies();
    delete w;
    return back;
}

} // namespace zorb
