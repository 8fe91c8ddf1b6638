#pragma once

// Printing the tickets of the list: the traffic list and the operator's own lists (the
// columns stored under the list's identifier, laid out on the list page of rvlista or
// rvlista-portrait) and the drying list (the fixed report of prt.szaritas). The rows are
// those of the list's condition in the list's order, read from the database at the time of
// printing, whatever the grid has fetched so far. Every list report gets the same
// parameters: title, period, filter in words, the caption of every column and the totals.

#include "reports/listlayout.h"
#include "reports/printproject.h"
#include "reports/rowsource.h"
#include "tickets/ticketenv.h"
#include "tickets/ticketlist.h"
#include "tickets/userlists.h"

#include <QFont>
#include <QHash>

#include <functional>

namespace zorb {

// The listed tickets as a report's data view: every column of the list statement, the list's
// computed columns (mjegyid, nettopm, tisztapm, dbmegys, mintaszam, definable fields) and
// szarkiad (given to drying: NETTO - ROSTA). Times come as "yyyy.MM.dd. HH:mm" like the
// grid shows them; numbers as numbers (the report formats them).
class TicketListRowSource : public reports::RowSource
{
public:
    TicketListRowSource(const TicketEnv& env, const SqlCondition& condition, const TicketSort& sort);
    QStringList fieldNames() const override { return m_fields; }
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;
    qsizetype count() const { return m_rows.size(); }
    // Texts of field longer than widthMm in that font end in "…" so that they stay in their
    // column.
    void setElision(const QString& field, double widthMm, const QString& family, double points, bool bold);
    // setElision for every data text of band that shows one text field as it is.
    void elideToBand(const reports::ReportBand& band);

private:
    struct Elision
    {
        double widthEm = 0; // the column's width in ems of the font
        QFont font;
    };
    QHash<int, Elision> m_elide; // field position -> how to cut
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case field -> position
    QList<QVariantList> m_rows;
    qsizetype m_row = -1;
};

// The display format of a list field in a report: weights "#,##0", percentages "#,##0.00",
// anything else none (the text as it is).
QString ListFieldFormat(const QString& field);

// A field's caption when no grid gives one: the translation of "tmerleg." + field (lower
// case) with the list's built-in title as default; computed columns as the list names them.
QString ListFieldCaption(const TicketEnv& env, const QString& field);

// What a list printout is about: the listed tickets and the texts of the filter.
struct ListPrintContext
{
    QString title;
    QString period;     // the period in words
    QString filterText; // the filter in words
    SqlCondition condition;
    TicketSort sort;
    TicketTotals totals;
    // A column's caption (the grid's title); none: ListFieldCaption.
    std::function<QString(const QString& field)> caption;
};

// The list report parameters: listacim, listadatum, listaszures, osszesen (l.osszesen),
// szarkiad (l.szarkiad), the caption of every printable column and of the list's own columns
// (parameter = field in lower case), sumnetto and sumnettopm (net total), sumtiszta and
// sumtisztapm (clean total) as "%.0n", sumdbmegys "%.0n %s" with the common unit (empty when
// the units differ or there is none); sumnettobe and sumnettoki (net in and out) as "%.0n",
// and sumnettobeki the line that names the three (ListTotalsText).
QMap<QString, QString> ListReportParams(const TicketEnv& env, const ListPrintContext& context,
                                        const QList<UserListColumn>& columns = {});

// The columns a list prints: its stored entry, or when it has none the shipped "def_" set.
QList<UserListColumn> PrintedListColumns(SqlConnection& db, const QString& listId);

// The layout of the stored columns: widths, flags, captions, number formats.
QList<reports::ListColumnLayout> ListColumnLayouts(const TicketEnv& env, const ListPrintContext& context,
                                                   const QList<UserListColumn>& columns);

// A user list (mode 2) of listId: its columns on the list page, portrait when its options
// say so. False with a message when it could not print.
bool PrintUserList(const reports::PrintEnv& pe, const TicketEnv& env, const QString& listId,
                   const ListPrintContext& context, QString* error = nullptr);

// The drying list: the fixed report of prt.szaritas (default rvszaritas) over the listed
// tickets.
bool PrintDryingList(const reports::PrintEnv& pe, const TicketEnv& env, const ListPrintContext& context,
                     QString* error = nullptr);

// The list as the list page shows it before the operator changes anything: open tickets from
// the season's start to the end of today, every movement, in creation order.
ListPrintContext DefaultListContext(const TicketEnv& env, const QDate& today);

} // namespace zorb
