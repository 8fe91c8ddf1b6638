/*
 * Lays a report out at run time on a page of an open ReportProject, with all progress held in one
 * TRaveMake. MakeBegin must come first: it resets the state, picks the page, saves a copy of it
 * and sets A4 size and margins. MakeRegion then sets the band area, and MakeDetailBand or MakeBand
 * makes the current band that the later band text, calc and line calls fill. Callers speak inches,
 * and every position and size is converted to millimetres by Mm before it reaches the project.
 * MakeEnd puts the saved page back and unbinds the data view.
 */
#include "reports/reportbuilder.h"

#include <algorithm>

namespace zorb::reports {

namespace {

// A4 in inches: 8.268 × 25.4 ≈ 210.0 mm and 11.693 × 25.4 ≈ 297.0 mm.
constexpr double kA4Width = 8.268, kA4Height = 11.693;
// The smallest margin, 0.5 in = 12.7 mm, whatever the printer reports.
constexpr double kMinMargin = 0.5;

double Mm(double inches)
{
    return inches * kMmPerInch;
}

int Alignment(int justify)
{
    // Code 0 centres and 2 right-aligns; 1 and any other value, negative ones included, align
    // left.
    switch (justify) {
    case 0:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

double PageWidthBetweenMargins(const TRaveMake& m)
{
    // In inches; with 0.5 in margins each side this is 7.268 in.
    return kA4Width - m.leftMargin - m.rightMargin;
}

void Styled(TRaveMake& m, ReportComponent* c)
{
    // A size of 0 or an empty name keeps the component's own font. m.last is recorded so
    // MakeFontStyle changes this component.
    if (m.fontSize > 0)
        c->size = m.fontSize;
    if (!m.fontName.isEmpty())
        c->font = m.fontName;
    m.last = c;
}

// Places a band component: left < 0 takes the running left; width 0 the region's width.
ReportComponent* BandComponent(TRaveMake& m, ReportBand* band, ReportComponent::Kind kind, const QString& name,
                               int justify, double top, double left, double width)
{
    // No band yet (neither MakeDetailBand nor MakeBand called) gives nullptr, which the callers
    // pass on.
    if (!band)
        return nullptr;
    // Before MakeRegion the region is an empty rect, so a width of 0 stays 0.
    if (width <= 0)
        width = m.region.width();
    if (left < 0)
        left = m.left;
    ReportComponent* c = m.project->createComponent(band, kind, name);
    // A negative top is clamped to 0; left is not clamped.
    c->setPosition(Mm(left), Mm(std::max(0.0, top)));
    c->setSize(Mm(width), 0);
    c->alignment = Alignment(justify);
    Styled(m, c);
    // The running left moves past this component. After one ending at 2.0 in, left -1 with width
    // 1.5 places the next at 2.0 and leaves the running left at 3.5.
    m.left = left + width;
    return c;
}

} // namespace

bool MakeBegin(TRaveMake& m, ReportProject& project, int paperSize, const QMarginsF& unprintable)
{
    // The reset also drops any earlier saved page, so the restore point is always the page as this
    // call finds it.
    m = TRaveMake{};
    m.project = &project;
    m.page = project.findPage(QStringLiteral("Report1.Page1"));
    if (!m.page)
        m.page = project.findPage(QStringLiteral("Page1"));
    if (!m.page)
        return false;
    // Copied before any change, so MakeEnd can restore it.
    m.saved = *m.page;
    // Only stored; the page is made A4 below whatever this value is.
    m.paperSize = paperSize;
    // An unprintable margin of 0.25 in becomes 0.5; 0.7 stays 0.7.
    m.leftMargin = std::max(kMinMargin, unprintable.left());
    m.topMargin = std::max(kMinMargin, unprintable.top());
    m.rightMargin = std::max(kMinMargin, unprintable.right());
    m.bottomMargin = std::max(kMinMargin, unprintable.bottom());
    m.page->width = Mm(kA4Width);
    m.page->height = Mm(kA4Height);
    m.page->marginLeft = Mm(m.leftMargin);
    m.page->marginTop = Mm(m.topMargin);
    m.page->marginRight = Mm(m.rightMargin);
    m.page->marginBottom = Mm(m.bottomMargin);
    return true;
}

void MakeFont(TRaveMake& m, int size, const QString& name)
{
    m.fontSize = size;
    m.fontName = name;
}

void MakeDataView(TRaveMake& m, const QString& connection, RowSource* rows)
{
    m.connection = connection;
    // The same name serves as connection and data view; MakeDetailBand binds its band to it and
    // MakeEnd unbinds it.
    m.dataView = connection;
    m.project->setDataView(connection, rows);
}

ReportComponent* MakePageText(TRaveMake& m, const QString& name, const QString& text, int justify, double width,
                              double left, double top)
{
    // Takes width before left and top, unlike MakePageDataText. Page components do not move the
    // running left.
    if (width <= 0)
        width = PageWidthBetweenMargins(m);
    ReportComponent* c = m.project->createComponent(m.page, ReportComponent::Text, name);
    c->text = text;
    c->setPosition(Mm(left), Mm(top));
    c->setSize(Mm(width), 0);
    c->alignment = Alignment(justify);
    Styled(m, c);
    m.lastText = c;
    return c;
}

ReportComponent* MakePageDataText(TRaveMake& m, const QString& name, const QString& field, int justify, double top,
                                  double left, double width)
{
    if (width <= 0)
        width = PageWidthBetweenMargins(m);
    ReportComponent* c = m.project->createComponent(m.page, ReportComponent::DataText, name);
    c->field = field;
    c->setPosition(Mm(left), Mm(top));
    c->setSize(Mm(width), 0);
    c->alignment = Alignment(justify);
    Styled(m, c);
    m.lastDataText = c;
    return c;
}

void MakeRegion(TRaveMake& m, const QString&)
{
    // The name is ignored. With 0.5 in margins the region starts at 0.7 in and is 10.593 in tall,
    // so it ends at 11.293 in.
    m.region = QRectF(m.leftMargin, m.topMargin + 0.2, PageWidthBetweenMargins(m),
                      kA4Height - m.topMargin - m.bottomMargin - 0.1);
    // Bands run inside the region.
    m.page->marginTop = Mm(m.region.top());
    // In that example the page's bottom margin becomes 11.693 − 11.293 = 0.4 in (10.16 mm), below
    // the 0.5 in minimum used by MakeBegin; the max keeps it from going negative.
    m.page->marginBottom = Mm(std::max(0.0, kA4Height - m.region.bottom()));
}

ReportBand* MakeDetailBand(TRaveMake& m)
{
    // The detail band is also made the current band, so band calls after it place components in it
    // until MakeBand makes another.
    ReportBand* b = m.project->createBand(m.page, QStringLiteral("DetailBand"), ReportBand::Data);
    b->view = m.dataView;
    // Starts at 0.2 in (5.08 mm); MakeBandHeight can only grow it.
    b->height = Mm(0.2);
    m.detail = b;
    m.band = b;
    m.left = 0;
    return b;
}

ReportComponent* MakeDetailText(TRaveMake& m, const QString& name, const QString& field, int justify, double top,
                                double left, double width)
{
    // Always goes into the detail band, even after MakeBand has made another band current.
    ReportComponent* c = BandComponent(m, m.detail, ReportComponent::DataText, name, justify, top, left, width);
    if (c)
        c->field = field, m.lastDataText = c;
    return c;
}

ReportBand* MakeBand(TRaveMake& m, const QString& name, BandLocation location, double height, int occurrence,
                     const QString& groupKey)
{
    ReportBand::Kind kind = ReportBand::Header;
    // BodyHeader, and any other location, gives a header band.
    if (location == BandLocation::GroupFooter)
        kind = ReportBand::GroupFooter;
    else if (location == BandLocation::BodyFooter)
        kind = ReportBand::Footer;
    ReportBand* b = m.project->createBand(m.page, name, kind);
    b->height = Mm(height);
    // Only the OnNewPage bit matters: 2 or 3 prints on every page, while 1 or 0 prints on the
    // first page only.
    b->print = (occurrence & OnNewPage) ? ReportBand::EveryPage : ReportBand::FirstPage;
    b->group = groupKey;
    m.band = b;
    m.left = 0;
    return b;
}

ReportComponent* MakeBandText(TRaveMake& m, const QString& name, const QString& text, int justify, double top,
                              double left, double width)
{
    ReportComponent* c = BandComponent(m, m.band, ReportComponent::Text, name, justify, top, left, width);
    if (c)
        c->text = text, m.lastText = c;
    return c;
}

ReportComponent* MakeBandDataText(TRaveMake& m, const QString& name, const QString& field, int justify, double top,
                                  double left, double width)
{
    ReportComponent* c = BandComponent(m, m.band, ReportComponent::DataText, name, justify, top, left, width);
    if (c)
        c->field = field, m.lastDataText = c;
    return c;
}

ReportComponent* MakeBandCalc(TRaveMake& m, const QString& name, const QString& field, const QString& format,
                              int justify, double top, double left, double width)
{
    ReportComponent* c = BandComponent(m, m.band, ReportComponent::Calc, name, justify, top, left, width);
    if (c)
        c->field = field, c->format = format, m.lastCalc = c;
    return c;
}

ReportComponent* MakeBandLine(TRaveMake& m, const QString& name, int style, double width, double top, double left,
                              double lineWidth)
{
    if (!m.band)
        return nullptr;
    // A width of 0 or less takes the region's width.
    if (lineWidth <= 0)
        lineWidth = m.region.width();
    // Any negative top puts the line just above the band's bottom: a 5.08 mm (0.2 in) band gives
    // 0.19 in.
    if (top < 0)
        top = m.band->height / kMmPerInch - 0.01;
    ReportComponent* c = m.project->createComponent(m.band, ReportComponent::Line, name);
    c->setPosition(Mm(std::max(0.0, left)), Mm(top));
    c->setSize(Mm(lineWidth), 0);
    // A line's width counts in quarter millimetres; a dotted style is drawn thin.
    c->pen = std::max(0.1, width * 0.25) * (style == 2 ? 0.5 : 1.0);
    m.lastLine = c;
    m.last = c;
    return c;
}

void MakeFontStyle(TRaveMake& m, int styleBits, const QString& name, int size)
{
    // With nothing made yet the call is ignored.
    if (!m.last)
        return;
    // Bits are ORed in, so a style already on the component cannot be removed here.
    m.last->style |= styleBits;
    if (size > 0)
        m.last->size = size;
    if (!name.isEmpty())
        m.last->font = name;
}

void MakeBandHeight(TRaveMake& m, double height)
{
    if (m.band)
        m.band->height = std::max(m.band->height, Mm(height));
}

void MakeEnd(TRaveMake& m)
{
    // The page is restored by value from the copy taken in MakeBegin.
    if (m.page)
        *m.page = m.saved;
    if (m.project && !m.dataView.isEmpty())
        m.project->setDataView(m.dataView, nullptr);
    m.page = nullptr;
    m.band = m.detail = nullptr;
    m.last = m.lastLine = m.lastText = m.lastDataText = m.lastCalc = nullptr;
}

} // namespace zorb::reports
