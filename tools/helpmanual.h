#pragma once

// The user manual of a language as a PDF, made at build time from the same HTML pages
// that the help shows: a title, then every page on a page of its own.

#include <QString>
#include <QStringList>

namespace zorb {

struct ManualSource
{
    QString title;
    QStringList pages; // HTML files, in order
};

// Reads a page list: lines beginning with "#" and empty lines are skipped; the first
// other line is the title, every further line a page file relative to the list's folder.
// Throws std::runtime_error when the list or a page cannot be read.
ManualSource ReadManualSource(const QString& listPath);

// The body of an HTML page (between <body> and </body>), links to other pages made plain.
QString ManualPageBody(const QString& html);

// Writes the manual as an A4 PDF. Throws std::runtime_error on failure. Needs a
// QGuiApplication (fonts).
void WriteManualPdf(const ManualSource& source, const QString& pdfPath);

} // namespace zorb
