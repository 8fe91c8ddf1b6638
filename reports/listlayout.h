#pragma once

// The list page of a user list, laid out at run time from its column list. The page
// "lista.MainPage" of the list projects (rvlista, rvlista-portrait) has three bands:
// "merlegdatBand" (the column captions, on every page), "merlegdatDataBand" (one line per
// ticket) and "merlegdatfoot" (the totals, after the last ticket). Each column puts its
// caption "c_<field>" on the header band, its value "<field>" on the data band and, for the
// total columns, its total "f_<field>" (bound to Param.sum<field>) on the footer band, all
// in Arial 9 at the same left and width. Columns follow one another 0.2 mm apart, 0.7 mm
// when a right-aligned column is followed by one that is not, so a number never touches
// the text after it.

#include "reports/reportproject.h"

#include <QList>
#include <QString>

namespace zorb::reports {

class RowSource;

// One column of a user list as the layout needs it.
struct ListColumnLayout
{
    QString field;     // the data view's field (the component is named after it)
    double widthMm = 0;
    bool bold = false;
    bool right = false;
    bool centred = false;
    QString caption;   // the header's text
    QString format;    // display format of a number column ("#,##0"); empty: the text as is
};

// Gap after a column, mm, and the extra after a right-aligned column before another kind.
inline constexpr double kListColumnGapMm = 0.2;
inline constexpr double kListRightGapMm = 0.5;
inline constexpr double kListFontSize = 9;
inline const QString kListFont = QStringLiteral("Arial");
// The data view the list's data band runs over.
inline const QString kListDataView = QStringLiteral("merlegdat");

// The width of a line of text in a font, mm, and the text cut with "…" to fit widthMm.
double TextWidthMm(const QString& text, const QString& family, double points, bool bold);
QString ElideToWidth(const QString& text, double widthMm, const QString& family, double points, bool bold);

// The left edge of every column, mm from the band's left.
QList<double> ListColumnLefts(const QList<ListColumnLayout>& columns);

// Whether a column has a total on the footer band: netto, tiszta, nettopm, tisztapm, dbmegys
// (letter case ignored).
bool ListColumnHasTotal(const QString& field);

// Lays the columns out on "lista.MainPage" and binds the data band to rows (not owned; they
// must outlive the run). A caption wider than its column is cut with "…". Nothing is laid out when the page or one of the three bands is
// missing (false). The footer's caption "osszesen" is narrowed so that it ends before the
// first total.
bool LayoutListPage(ReportProject& project, const QList<ListColumnLayout>& columns, RowSource* rows);

} // namespace zorb::reports
