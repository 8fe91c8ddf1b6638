#pragma once

// Laying a report out at run time: a page of an open project is given a region, a data band,
// header, group footer and footer bands and their components one call at a time, each call
// placing its component after the one made before it unless told where. Lengths are in
// inches (converted to the project's millimetres); justification codes: 0 centre, 1 left,
// 2 right; a width of 0 is the page between the margins for a page component and the region
// for a band component. MakeEnd puts the page back as MakeBegin found it.

#include "reports/reportproject.h"

#include <QMarginsF>
#include <QString>

namespace zorb::reports {

// Where a band prints.
enum class BandLocation { BodyHeader, GroupFooter, BodyFooter };
// When a header band prints: bits.
enum BandOccurrence { OnFirstPage = 1, OnNewPage = 2 };

// The state of one report being built.
struct TRaveMake
{
    ReportComponent* lastLine = nullptr;
    ReportPage* page = nullptr;
    QRectF region;                      // inches, from the page's top left corner
    ReportComponent* lastText = nullptr;
    ReportBand* band = nullptr;         // current band
    ReportBand* detail = nullptr;
    QString connection;                 // data connection (the data view's rows)
    ReportComponent* lastDataText = nullptr;
    QString dataView;
    ReportComponent* lastCalc = nullptr;
    double bottomMargin = 0.5, leftMargin = 0.5, rightMargin = 0.5, topMargin = 0.5;
    int fontSize = 0;                   // 0: keep
    QString fontName;                   // empty: keep
    double left = 0;                    // running left position in the current band
    ReportProject* project = nullptr;
    ReportComponent* last = nullptr;    // the component made last
    ReportPage saved;                   // the page as MakeBegin found it
    int paperSize = 0;
};

constexpr double kMmPerInch = 25.4;

// Takes the page "Report1.Page1" (or "Page1") of the open project and makes it A4 portrait
// (8.268 x 11.693 in); each margin is the printer's unprintable one (inches) but at least 0.5.
// False when the project has no such page.
bool MakeBegin(TRaveMake& m, ReportProject& project, int paperSize, const QMarginsF& unprintable = {});
void MakeFont(TRaveMake& m, int size, const QString& name);
// The data view the detail band runs over, bound to rows (not owned).
void MakeDataView(TRaveMake& m, const QString& connection, RowSource* rows);
ReportComponent* MakePageText(TRaveMake& m, const QString& name, const QString& text, int justify, double width,
                              double left, double top);
ReportComponent* MakePageDataText(TRaveMake& m, const QString& name, const QString& field, int justify, double top,
                                  double left, double width);
void MakeRegion(TRaveMake& m, const QString& name);
ReportBand* MakeDetailBand(TRaveMake& m);
ReportComponent* MakeDetailText(TRaveMake& m, const QString& name, const QString& field, int justify, double top,
                                double left, double width);
// A band with the region's left, top and width; occurrence: BandOccurrence bits (headers).
// groupKey: the fields of a group footer joined by "+".
ReportBand* MakeBand(TRaveMake& m, const QString& name, BandLocation location, double height, int occurrence,
                     const QString& groupKey = {});
ReportComponent* MakeBandText(TRaveMake& m, const QString& name, const QString& text, int justify, double top,
                              double left, double width);
ReportComponent* MakeBandDataText(TRaveMake& m, const QString& name, const QString& field, int justify, double top,
                                  double left, double width);
ReportComponent* MakeBandCalc(TRaveMake& m, const QString& name, const QString& field, const QString& format,
                              int justify, double top, double left, double width);
// A horizontal line; top -1 puts it 0.01 above the band's bottom. style 0 solid, 2 dotted.
ReportComponent* MakeBandLine(TRaveMake& m, const QString& name, int style, double width, double top, double left,
                              double lineWidth);
// Adds style bits (1 bold, 2 italic) to the component made last; size when above 0, name when given.
void MakeFontStyle(TRaveMake& m, int styleBits, const QString& name = {}, int size = 0);
// Grows the current band to height (inches) when it is lower.
void MakeBandHeight(TRaveMake& m, double height);
// Puts the page back as MakeBegin found it.
void MakeEnd(TRaveMake& m);

} // namespace zorb::reports
