#pragma once

// Tickets to delimited text files for spreadsheets (the listed tickets with the list's
// visible columns, or every ticket with every column), and SQL scripts run by service
// staff against a database.
//
// Files are code page 1250 with CR LF line ends; ".txt" separates cells by TAB without
// quotes, ".csv" quotes them with '"' and separates them by ';', any other extension has
// neither. Every cell is followed by the separator, the last one of a line too.

#include <QString>
#include <QStringList>

#include <functional>

namespace zorb {

class SqlConnection;
class TDataset;

struct DelimitedFormat
{
    QString separator;
    QString quote;
};

// By the file name's extension, without letter case.
DelimitedFormat DelimitedFormatFor(const QString& path);

// One cell as written: quote, text, quote, separator. A quote inside the text is doubled
// (the spreadsheet convention) so a remark with ';' or '"' stays in its column; without a
// quote character, TAB, CR and LF inside the text become spaces so the line keeps its
// columns.
QString DelimitedCell(const DelimitedFormat& format, const QString& text);

// Called after the first row and then every so many rows with the rows written so far;
// false cancels.
using ExportProgress = std::function<bool(qint64 rows)>;

struct DelimitedExportResult
{
    bool written = false;
    bool cancelled = false;
    qint64 rows = 0;
    QString error;
};

// The rows of the list dataset as filtered and sorted, from the first, with its visible
// fields in field order: titles in the header, plain values (not the display format) in
// the cells. The file appears only when it is complete: a cancelled or failed export
// leaves no partial file (and an older file of that name as it was).
DelimitedExportResult ListToCsv(TDataset& list, const QString& path, const ExportProgress& progress = {});

// Every ticket (open, closed and voided) with every column of the list query, read as it
// goes; a column's header is the title of the list dataset's field of that name when there
// is one (list may be null), else the column name.
DelimitedExportResult AllToCsv(SqlConnection& db, const TDataset* list, const QString& path,
                               const ExportProgress& progress = {});

// The statement of a script: the lines joined and trimmed; unless it begins with
// "execute" (any case) it is wrapped into one EXECUTE BLOCK.
QString SqlImportStatement(const QStringList& lines);

// Reads the script (code page 1250), writes it to the import log, runs it as one statement
// with a commit. A statement the server refuses throws fb::FbError and nothing of it stays.
void SqlImport(SqlConnection& target, const QString& scriptPath, const QString& logPath);

} // namespace zorb
