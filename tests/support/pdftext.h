#pragma once

// The text poppler's pdftotext reads from a PDF, laid out as on the page: what the tests of
// printouts look for. A run that fails gives a marker text no expectation matches.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testutil {

inline QString PdfText(const QString& pdf, const QStringList& extra = {})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), extra + QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages' texts (pdftotext ends each page with a form feed).
inline QStringList PdfPages(const QString& pdf)
{
    QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace testutil
