#pragma once

// The statistics report: the grouped query's rows read into memory and the report laid out
// on the fly over them (a header on the first page, column titles on every page, one row per
// group, a subtotal per outer level, the grand total, page numbers), run into a snapshot.

#include "core/sqlkit.h"
#include "reports/reportproject.h"
#include "reports/rowsource.h"

#include <QStringList>

#include <memory>

namespace zorb {

// The texts the layout prints.
struct StatisticsReportTexts
{
    QString made;          // "keszult": the made-at line
    QString company;       // "cegnev"
    QString producer;      // "nkeszitette"
    QString pageWord;      // prtstat.lap
    QString title;         // prtstat.pcim with the criteria names
    QString period;        // the list's period in words
    QString filter;        // the list's filter in words
    QStringList levelNames; // the criteria captions, one per level
    QString valueCaption;  // the summed value's caption and " (kg)"
    QString countCaption;  // prtstat.mjegy
    QString totalCaption;  // prtstat.mind
};

// Runs the statistics statement on db into rows in memory (the columns as the server names them).
std::unique_ptr<reports::TableRowSource> StatisticsRows(SqlConnection& db, const SqlCommand& command);

// The project the statistics are laid out on when none is given: one report "Report1" with
// an empty A4 page "Page1".
QString StatisticsProjectText();

// Lays the report out on the project's page "Report1.Page1" over rows (fields f1..fn, snetto,
// sszam), runs it and puts the page back. levels: 1 to 3.
reports::Snapshot RunStatisticsReport(reports::ReportProject& project, reports::RowSource& rows, int levels,
                                      const StatisticsReportTexts& texts, const QString& title);

} // namespace zorb
