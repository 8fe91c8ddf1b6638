/*
 * Builds a language's user manual as one PDF from a page list and its HTML help pages.
 * ReadManualSource turns the list into a title and absolute page paths and checks that every page
 * exists. WriteManualPdf then reads each page, cuts it to its body with ManualPageBody and joins
 * all pages under the title into one HTML document. It prints that document through QTextDocument
 * onto A4 pages of a QPdfWriter. An unreadable file, a missing folder or an empty result ends in
 * std::runtime_error.
 */
#include "tools/helpmanual.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <stdexcept>

namespace zorb {

namespace {

QString ReadUtf8(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened throws rather than giving an empty page, so a bad path stops
    // the build.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace

ManualSource ReadManualSource(const QString& listPath)
{
    ManualSource source;
    // Page names are resolved against the list's own folder, not the working directory.
    const QDir dir = QFileInfo(listPath).absoluteDir();
    const QStringList lines = ReadUtf8(listPath).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also drops the '\r' of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (source.title.isEmpty())
            source.title = line;
        else
            source.pages.append(dir.filePath(line));
    }
    // Every page is checked before any is read, so a missing page fails before the PDF is begun.
    for (const QString& p : source.pages) {
        if (!QFileInfo(p).isFile())
            throw std::runtime_error("Missing help page " + p.toStdString());
    }
    return source;
}

QString ManualPageBody(const QString& html)
{
    // The match is greedy across line breaks and ignores case, so it runs from the first <body
    // ...> to the last </body>. A page without a body is used whole.
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                         QRegularExpression::DotMatchesEverythingOption
                                             | QRegularExpression::CaseInsensitiveOption);
    const auto m = body.match(html);
    QString text = m.hasMatch() ? m.captured(1) : html;
    // The match is non-greedy, so each navigation paragraph is removed on its own and any text
    // between two of them stays.
    static const QRegularExpression nav(QStringLiteral("<p class=\"nav\">.*?</p>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    text.remove(nav);
    static const QRegularExpression link(QStringLiteral("<a [^>]*>(.*?)</a>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // Links become their text alone, since their targets are other HTML files that the PDF does
    // not contain.
    text.replace(link, QStringLiteral("\\1"));
    return text;
}

void WriteManualPdf(const ManualSource& source, const QString& pdfPath)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>");
    html += QStringLiteral("<h1 style=\"font-size: 22pt; color: #1f3d6b;\">")
        + source.title.toHtmlEscaped() + QStringLiteral("</h1>");
    for (const QString& page : source.pages) {
        // Each page starts on a new sheet.
        html += QStringLiteral("<div style=\"page-break-before: always;\">")
            + ManualPageBody(ReadUtf8(page)) + QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");

    QPdfWriter writer(pdfPath);
    // The folder is checked before printing, so a missing folder gets its own message.
    if (!QFileInfo(QFileInfo(pdfPath).absolutePath()).isDir())
        throw std::runtime_error("No folder for " + pdfPath.toStdString());
    writer.setTitle(source.title);
    writer.setCreator(QStringLiteral("zorbhelppdf"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    QTextDocument doc;
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #1f3d6b; } p { margin-bottom: 8px; }"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(&writer);
    // print reports no error itself, so a missing or empty file is the only sign that writing
    // failed.
    if (!QFileInfo(pdfPath).isFile() || QFileInfo(pdfPath).size() == 0)
        throw std::runtime_error("Cannot write " + pdfPath.toStdString());
}

} // namespace zorb
