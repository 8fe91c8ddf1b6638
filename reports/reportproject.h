#pragma once

// A report project: one report's pages, bands and named components, its named parameters
// and its data views, read from our report project file (".zrp", text, one report a file).
//
// The file, line by line ('#' starts a comment line; values with spaces in double quotes,
// with \" \\ \n inside):
//   report 1 name=merlegjegy [thousands=" "] [decimal=","]
//   param <name> "<default value>"
//   page <name> width=<mm> height=<mm> [margins=<left>,<top>,<right>,<bottom>]
//   band <name> kind=title|header|data|groupfooter|footer [print=first|every]
//        [height=<mm>] [view=<data view>] [group=<field>+<field>...]
//   text|datatext|calc|line|rect|picture <name> left= top= width= height= [text=]
//        [field=] [format=] [file=] [font=] [size=] [style=bold+italic+underline]
//        [align=left|center|right] [visible=0|1] [pen=<mm>]
// A component belongs to the band above it, or to the page (drawn on every page, places
// from the page's top left corner) when no band of the page comes before it. Bands place
// their components from the band's top left corner inside the page margins.
//
// Data texts and calculated totals read `field`, an expression: terms joined by "+", each
// a quoted text ('...' or "..."), `Param.<name>`, `Report.CurrentPage`, `Report.TotalPages`
// or a field of the band's data view. A calculated total sums its field over the data rows;
// in a group footer it starts again after each group. Display formats: "#,##0" (thousands
// separated, no decimals), "#,##0.00", "0.0".
//
// Run-time changes (parameters, new bands and components, positions, fonts ...) last until
// close(), which puts the project back as it was opened.

#include "reports/snapshot.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>

namespace zorb::reports {

class RowSource;

struct ReportComponent
{
    enum Kind { Text, DataText, Calc, Line, Rect, Picture };
    Kind kind = Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0; // millimetres
    QString text;    // Text
    QString field;   // DataText, Calc: expression
    QString format;  // Calc display format
    QString file;    // Picture
    QString font;    // empty: the engine's default
    double size = 0; // points; 0: the default
    int style = 0;   // FontStyle bits
    int alignment = Qt::AlignLeft;
    bool visible = true;
    double pen = 0.2; // millimetres

    void setPosition(double l, double t) { left = l, top = t; }
    void setSize(double w, double h) { width = w, height = h; }
    void setFont(const QString& family, double points, int styleBits) { font = family, size = points, style = styleBits; }
};

struct ReportBand
{
    enum Kind { Title, Header, Data, GroupFooter, Footer };
    enum Print { FirstPage, EveryPage };
    Kind kind = Data;
    QString name;
    Print print = FirstPage;
    double height = 5;
    QString view;  // Data: the data view
    QString group; // GroupFooter: the group key, fields joined by "+"
    std::deque<ReportComponent> components;
};

struct ReportPage
{
    QString name;
    double width = 210, height = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    std::deque<ReportComponent> components; // page components
    std::deque<ReportBand> bands;
};

class ReportProject
{
public:
    // The engine's text font when a component names none.
    static constexpr const char* kDefaultFont = "Arial";

    // Reads a project file; false with a message naming the file and line on failure.
    bool open(const QString& fileName, QString* error = nullptr);
    bool openText(const QString& text, QString* error = nullptr);
    bool isOpen() const { return m_open; }
    // Undoes every change made since open() and closes the project.
    void close();
    // The project as text in the file format (a design tool or a test writes it).
    QString toText() const;

    QString name() const { return m_name; }
    void setParameter(const QString& name, const QString& value) { m_params[name] = value; }
    QString parameter(const QString& name) const { return m_params.value(name); }
    QStringList parameterNames() const { return m_params.keys(); }

    // "Page1" or "<report name>.Page1"; null when the project has no such page.
    ReportPage* findPage(const QString& name);
    // A component of the page or of one of its bands; null when none has the name.
    ReportComponent* findComponent(ReportPage* page, const QString& name);
    ReportBand* findBand(ReportPage* page, const QString& name);
    ReportPage* createPage(const QString& name);
    ReportBand* createBand(ReportPage* page, const QString& name, ReportBand::Kind kind);
    ReportComponent* createComponent(ReportPage* page, ReportComponent::Kind kind, const QString& name);
    ReportComponent* createComponent(ReportBand* band, ReportComponent::Kind kind, const QString& name);

    // Binds a data view name to its rows (not owned; must live through execute()).
    void setDataView(const QString& name, RowSource* rows) { m_views[name] = rows; }

    // Runs the report into a page snapshot.
    Snapshot execute(const QString& title = {});

    // Numbers in display formats and parameter texts.
    QString formatNumber(double value, const QString& format) const;

    std::deque<ReportPage>& pages() { return m_pages; }

private:
    bool m_open = false;
    QString m_fileName;
    QString m_name;
    QString m_thousands = QStringLiteral(" ");
    QString m_decimal = QStringLiteral(",");
    QMap<QString, QString> m_params;
    std::deque<ReportPage> m_pages;
    QString m_openedText; // the project as opened, for close()
    QMap<QString, RowSource*> m_views;
};

} // namespace zorb::reports
