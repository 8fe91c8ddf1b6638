/*
 * Writes a Snapshot of laid-out pages (page sizes and item rects in millimetres) out in several
 * forms. WritePdf paints each page into a PDF, and WriteHtml makes one self-contained HTML file
 * per page with absolutely placed boxes. WriteText and WriteOdf share PageLines, which
 * approximates a page as monospaced text lines. SaveSnapshotAs chooses among them by extension,
 * and PrintSnapshot drives any PrinterSink through runs of pages, with QPrinterSink as the
 * QPrinter one. The file writers report failure by throwing std::runtime_error through
 * CannotWrite.
 */
#include "reports/reportoutput.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <stdexcept>

namespace zorb::reports {

namespace {

[[noreturn]] void CannotWrite(const QString& fileName)
{
    throw std::runtime_error(("Cannot write " + fileName).toStdString());
}

QPageLayout LayoutOf(const QSizeF& mm)
{
    // ExactMatch keeps a custom size from being snapped to a nearby standard paper. Zero margins
    // make item positions count from the paper's edge.
    const QPageSize size(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    // A failed open and a short write both throw.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        CannotWrite(fileName);
}

QString Escape(const QString& s)
{
    // Escaped first, then each newline becomes <br>, so the inserted tags are not escaped.
    return s.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

QString Mm(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

// The text lines of a page: items whose tops are close form a line, placed at columns of
// about 2 mm.
QStringList PageLines(const SnapshotPage& page)
{
    // One text column stands for 2 mm.
    const double colMm = 2.0;
    QList<const SnapshotItem*> texts;
    for (const SnapshotItem& it : page.items)
        if (it.kind == SnapshotItem::Text && !it.text.trimmed().isEmpty())
            texts << &it;
    // The stable sort keeps snapshot order among items with equal tops.
    std::stable_sort(texts.begin(), texts.end(), [](auto a, auto b) { return a->rect.top() < b->rect.top(); });
    QStringList lines;
    for (qsizetype i = 0; i < texts.size();) {
        const double top = texts[i]->rect.top();
        QList<const SnapshotItem*> row;
        // The 1.5 mm tolerance is measured from the row's first item, not chained. Tops 10.0, 11.2
        // and 12.0 give two lines: 11.2 joins 10.0, while 12.0 (2.0 away) starts a new line.
        while (i < texts.size() && texts[i]->rect.top() - top < 1.5)
            row << texts[i++];
        std::stable_sort(row.begin(), row.end(), [](auto a, auto b) { return a->rect.left() < b->rect.left(); });
        QStringList sub; // an item with line breaks adds lines below its first
        QString line;
        for (const SnapshotItem* it : row) {
            const QStringList parts = it->text.split(u'\n');
            QString first = parts.first();
            int col = int(it->rect.left() / colMm);
            const int width = int(it->rect.width() / colMm);
            // Left 20 mm, width 40 mm, text "123" gives col 10 and width 20: right-aligned becomes
            // max(10, 27) = 27 and centred max(10, 18) = 18. The max keeps text wider than its box
            // from starting left of the box.
            if (it->alignment & Qt::AlignRight)
                col = std::max(col, col + width - int(first.size()));
            else if (it->alignment & Qt::AlignHCenter)
                col = std::max(col, col + (width - int(first.size())) / 2);
            // Pads up to the column; if earlier text already reaches past it, a single space keeps
            // the two apart.
            if (line.size() < col)
                line += QString(col - line.size(), u' ');
            else if (!line.isEmpty())
                line += u' ';
            line += first;
            // Continuation lines start at the item's left column whatever its alignment, and all
            // of them follow the row's line.
            for (qsizetype k = 1; k < parts.size(); ++k)
                sub << QString(int(it->rect.left() / colMm), u' ') + parts[k];
        }
        lines << line;
        lines << sub;
    }
    return lines;
}

} // namespace

void WritePdf(const Snapshot& snap, const QString& fileName)
{
    QPdfWriter pdf(fileName);
    pdf.setTitle(snap.title);
    pdf.setCreator(QStringLiteral("zorb"));
    // Resolution 600 dpi.
    pdf.setResolution(600);
    // The first page's layout must be set before the painter begins; an empty snapshot keeps the
    // writer's default page.
    if (!snap.pages.isEmpty())
        pdf.setPageLayout(LayoutOf(snap.pages.first().size));
    QPainter p;
    if (!p.begin(&pdf))
        CannotWrite(fileName);
    for (qsizetype i = 0; i < snap.pages.size(); ++i) {
        if (i > 0) {
            // Each later page's layout is set before newPage so the new page takes that size.
            pdf.setPageLayout(LayoutOf(snap.pages[i].size));
            pdf.newPage();
        }
        PaintPage(p, snap.pages[i]);
    }
    if (!p.end())
        CannotWrite(fileName);
    // A missing file after a successful end still counts as a failure to write.
    if (!QFileInfo(fileName).exists())
        CannotWrite(fileName);
}

QStringList WriteHtml(const Snapshot& snap, const QString& fileName)
{
    const QFileInfo fi(fileName);
    // completeBaseName strips only the last suffix: "out.v2.html" gives pages "out.v2-1.html",
    // "out.v2-2.html", ….
    const QString base = fi.path() + u'/' + fi.completeBaseName();
    const QString ext = fi.suffix().isEmpty() ? QStringLiteral("html") : fi.suffix();
    QStringList files;
    for (qsizetype n = 0; n < snap.pages.size(); ++n) {
        const SnapshotPage& page = snap.pages[n];
        QString h = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                   "<body style=\"margin:0\">\n<div style=\"position:relative;width:%2;height:%3;"
                                   "background:#fff\">\n")
                        .arg(Escape(snap.title), Mm(page.size.width()), Mm(page.size.height()));
        for (const SnapshotItem& it : page.items) {
            const QRectF& r = it.rect;
            QString box = QStringLiteral("position:absolute;left:%1;top:%2;").arg(Mm(r.left()), Mm(r.top()));
            switch (it.kind) {
            case SnapshotItem::Text: {
                // When both flags are set, right alignment wins over centring.
                const char* align = it.alignment & Qt::AlignRight     ? "right"
                                    : it.alignment & Qt::AlignHCenter ? "center"
                                                                      : "left";
                h += QStringLiteral("<div style=\"%1width:%2;font-family:'%3';font-size:%4pt;text-align:%5;"
                                    "white-space:nowrap;%6%7\">%8</div>\n")
                         .arg(box, Mm(r.width()), it.fontFamily, QString::number(it.fontSize), QLatin1String(align),
                              it.fontStyle & StyleBold ? QStringLiteral("font-weight:bold;") : QString(),
                              it.fontStyle & StyleItalic ? QStringLiteral("font-style:italic;") : QString(),
                              Escape(it.text));
                break;
            }
            case SnapshotItem::Line:
                // A rect with near-zero height is a horizontal line drawn as a top border; any
                // other line is drawn as a left border of the rect's height.
                if (std::abs(r.height()) < 0.01)
                    h += QStringLiteral("<div style=\"%1width:%2;border-top:%3 solid #000\"></div>\n")
                             .arg(box, Mm(r.width()), Mm(it.penWidth));
                else
                    h += QStringLiteral("<div style=\"%1height:%2;border-left:%3 solid #000\"></div>\n")
                             .arg(box, Mm(r.height()), Mm(it.penWidth));
                break;
            case SnapshotItem::Rect:
                h += QStringLiteral("<div style=\"%1width:%2;height:%3;border:%4 solid #000;box-sizing:border-box\">"
                                    "</div>\n")
                         .arg(box, Mm(r.width()), Mm(r.height()), Mm(it.penWidth));
                break;
            case SnapshotItem::Picture: {
                // The picture is embedded as a base64 PNG data URI, so each page file needs no
                // other file.
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                it.image.save(&buf, "PNG");
                h += QStringLiteral("<img style=\"%1width:%2;height:%3\" src=\"data:image/png;base64,%4\">\n")
                         .arg(box, Mm(r.width()), Mm(r.height()), QString::fromLatin1(png.toBase64()));
                break;
            }
            }
        }
        h += QStringLiteral("</div>\n</body></html>\n");
        // Pages are numbered from 1; an empty snapshot writes no file and returns an empty list.
        const QString name = QStringLiteral("%1-%2.%3").arg(base).arg(n + 1).arg(ext);
        WriteFile(name, h.toUtf8());
        files << name;
    }
    return files;
}

QString SnapshotText(const Snapshot& snap)
{
    QStringList pages;
    for (const SnapshotPage& p : snap.pages)
        pages << PageLines(p).join(u'\n') + u'\n';
    return pages.join(u'\f');
}

void WriteText(const Snapshot& snap, const QString& fileName)
{
    WriteFile(fileName, SnapshotText(snap).toUtf8());
}

void WriteOdf(const Snapshot& snap, const QString& fileName)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat mono;
    mono.setFontFamilies({QStringLiteral("Courier New"), QStringLiteral("monospace")});
    // Monospaced 9 pt so PageLines' columns line up.
    mono.setFontPointSize(9);
    bool firstBlock = true;
    for (qsizetype n = 0; n < snap.pages.size(); ++n) {
        const QStringList lines = PageLines(snap.pages[n]);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QTextBlockFormat bf;
            if (n > 0 && i == 0)
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // The document already has one empty block; the first line uses it instead of
            // inserting another.
            if (firstBlock) {
                cur.setBlockFormat(bf);
                firstBlock = false;
            } else {
                cur.insertBlock(bf);
            }
            cur.insertText(lines[i], mono);
        }
    }
    QTextDocumentWriter writer(fileName, "odf");
    if (!writer.write(&doc))
        CannotWrite(fileName);
}

void SaveSnapshotAs(const Snapshot& snap, const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // The extension is compared lowercased; any other extension, or none, saves the snapshot in
    // its own format.
    if (ext == u"pdf")
        WritePdf(snap, fileName);
    else if (ext == u"html" || ext == u"htm")
        WriteHtml(snap, fileName);
    else if (ext == u"txt")
        WriteText(snap, fileName);
    else if (ext == u"odt")
        WriteOdf(snap, fileName);
    else
        snap.save(fileName);
}

int PrintSnapshot(const Snapshot& snap, PrinterSink& sink, int copies, const QString& jobTitle)
{
    if (snap.pages.isEmpty())
        return 0;
    // Copies below 1 are treated as 1.
    copies = std::max(1, copies);
    // A sink that makes its own copies gets one run asking for all of them; otherwise each copy is
    // a separate run of one. For 3 copies on such a sink: 3 runs, each asking for 1.
    const bool oneRun = sink.handlesCopies() || copies < 2;
    const int runs = oneRun ? 1 : copies;
    int started = 0;
    for (int r = 0; r < runs; ++r) {
        QPainter* p = sink.beginRun(jobTitle, oneRun ? copies : 1, snap.pages.first().size);
        // A run that cannot start ends the loop; the result counts only runs started, 0 for an
        // empty snapshot.
        if (!p)
            break;
        ++started;
        for (qsizetype i = 0; i < snap.pages.size(); ++i) {
            if (i > 0)
                sink.newPage(snap.pages[i].size);
            PaintPage(*p, snap.pages[i]);
        }
        sink.endRun();
    }
    return started;
}

QPrinterSink::QPrinterSink(QPrinter* printer)
    : m_printer(printer)
{
}

QPrinterSink::~QPrinterSink()
{
    // Only the painter is deleted; the printer is not deleted here.
    delete m_painter;
}

bool QPrinterSink::handlesCopies() const
{
    // With no printer it reports false, so PrintSnapshot would make separate runs, each of which
    // then fails to start.
    return m_printer && m_printer->supportsMultipleCopies();
}

QPainter* QPrinterSink::beginRun(const QString& jobTitle, int copies, const QSizeF& pageMm)
{
    if (!m_printer)
        return nullptr;
    m_printer->setDocName(jobTitle);
    // The doc name, copy count, full-page mode and page layout are set on every run, before a
    // fresh painter begins.
    m_printer->setCopyCount(copies);
    m_printer->setFullPage(true);
    m_printer->setPageLayout(LayoutOf(pageMm));
    // The previous run's painter is deleted here rather than in endRun.
    delete m_painter;
    m_painter = new QPainter;
    // If the painter cannot begin on the printer, nullptr is returned and PrintSnapshot stops.
    if (!m_painter->begin(m_printer)) {
        delete m_painter;
        m_painter = nullptr;
    }
    return m_painter;
}

void QPrinterSink::newPage(const QSizeF& pageMm)
{
    // Uses the printer unchecked; PrintSnapshot calls this only after beginRun returned a painter,
    // which needs a printer.
    m_printer->setPageLayout(LayoutOf(pageMm));
    m_printer->newPage();
}

void QPrinterSink::endRun()
{
    // The painter is ended but kept until the next beginRun or the destructor.
    if (m_painter)
        m_painter->end();
}

} // namespace zorb::reports
