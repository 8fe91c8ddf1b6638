/*
 * Lays out a list report page at run time from its column list. Column lefts are summed from
 * widths and gaps, and each column gets a caption on the header band, a value on the data band
 * and, for total fields, a total on the footer band. Text widths are measured with Qt font metrics
 * at a fixed pixel size and scaled to millimetres for the point size. At the end, the totals
 * caption is narrowed or hidden so it ends before the first total.
 */
#include "reports/listlayout.h"

#include "reports/rowsource.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>

namespace zorb::reports {

namespace {

int Alignment(const ListColumnLayout& c)
{
    // Right alignment wins when both flags are set.
    if (c.right)
        return Qt::AlignRight;
    if (c.centred)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// Texts are measured in a font this many pixels high: one em is this many pixels.
constexpr int kMetricPixels = 100;
constexpr double kMmPerPoint = 25.4 / 72;

QFont MetricFont(const QString& family, bool bold)
{
    QFont f(family);
    f.setPixelSize(kMetricPixels);
    f.setBold(bold);
    return f;
}

} // namespace

double TextWidthMm(const QString& text, const QString& family, double points, bool bold)
{
    // The advance at 100 pixels divided by 100 is the width in em; times points gives points, and
    // times 25.4/72 gives mm. For example, 250 px is 2.5 em, which at 9 pt is 22.5 pt, about 7.94
    // mm.
    return QFontMetricsF(MetricFont(family, bold)).horizontalAdvance(text) / kMetricPixels * points * kMmPerPoint;
}

QString ElideToWidth(const QString& text, double widthMm, const QString& family, double points, bool bold)
{
    // A non-positive size or width returns the text uncut.
    if (points <= 0 || widthMm <= 0)
        return text;
    return QFontMetricsF(MetricFont(family, bold))
        .elidedText(text, Qt::ElideRight, widthMm / (points * kMmPerPoint) * kMetricPixels);
}

QList<double> ListColumnLefts(const QList<ListColumnLayout>& columns)
{
    QList<double> lefts;
    double left = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            const ListColumnLayout& prev = columns.at(i - 1);
            // Example: widths 20 (right-aligned), 30 and 15 give lefts 0, 20.7 and 50.9. Each gap
            // is 0.2 mm, plus 0.5 mm after the right-aligned first column.
            left += prev.widthMm + kListColumnGapMm;
            if (prev.right && !columns.at(i).right)
                left += kListRightGapMm;
        }
        lefts << left;
    }
    return lefts;
}

bool ListColumnHasTotal(const QString& field)
{
    static const QStringList totals = {"netto", "tiszta", "nettopm", "tisztapm", "dbmegys"};
    return totals.contains(field.toLower());
}

bool LayoutListPage(ReportProject& project, const QList<ListColumnLayout>& columns, RowSource* rows)
{
    ReportPage* page = project.findPage(QStringLiteral("lista.MainPage"));
    if (!page)
        return false;
    ReportBand* header = project.findBand(page, QStringLiteral("merlegdatBand"));
    ReportBand* data = project.findBand(page, QStringLiteral("merlegdatDataBand"));
    ReportBand* foot = project.findBand(page, QStringLiteral("merlegdatfoot"));
    // Returns before changing the project when the page or any band is missing.
    if (!header || !data || !foot)
        return false;
    data->view = kListDataView;
    project.setDataView(kListDataView, rows);

    const QList<double> lefts = ListColumnLefts(columns);
    double firstTotal = -1;
    // The totals leave the caption "Összesen:" its room.
    double prevTotalRight = 0;
    if (const ReportComponent* caption = project.findComponent(page, QStringLiteral("osszesen")); caption && caption->visible)
        prevTotalRight = caption->left + caption->width;
    constexpr double kTotalSpareMm = 15;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ListColumnLayout& col = columns.at(i);
        const int style = col.bold ? StyleBold : 0;
        const int align = Alignment(col);

        ReportComponent* c = project.createComponent(header, ReportComponent::Text, QStringLiteral("c_") + col.field);
        c->text = ElideToWidth(col.caption, col.widthMm, kListFont, kListFontSize, col.bold);
        c->setPosition(lefts.at(i), 0);
        c->setSize(col.widthMm, 0);
        c->setFont(kListFont, kListFontSize, style);
        c->alignment = align;

        ReportComponent* d = project.createComponent(data, ReportComponent::DataText, col.field);
        d->field = col.field;
        d->format = col.format;
        d->setPosition(lefts.at(i), 0);
        d->setSize(col.widthMm, 0);
        d->setFont(kListFont, kListFontSize, style);
        d->alignment = align;

        if (ListColumnHasTotal(col.field)) {
            const QString name = col.field.toLower();
            ReportComponent* f = project.createComponent(foot, ReportComponent::DataText, QStringLiteral("f_") + name);
            f->field = QStringLiteral("Param.sum") + name;
            // The footer's own components (a rule, the caption) sit at its top; the totals go
            // on the caption's line.
            const ReportComponent* caption = project.findComponent(page, QStringLiteral("osszesen"));
            // A total outgrows its column's values: a right-aligned one may use the free room
            // to its left (up to the previous total) instead of being cut.
            double extra = 0;
            if (align & Qt::AlignRight)
                extra = std::clamp(lefts.at(i) - prevTotalRight - kListColumnGapMm, 0.0, kTotalSpareMm);
            f->setPosition(lefts.at(i) - extra, caption ? caption->top : 0);
            f->setSize(col.widthMm + extra, 0);
            f->setFont(kListFont, kListFontSize, style);
            f->alignment = align;
            // The next total's room is measured from this column's right edge, not from the
            // widened total.
            prevTotalRight = lefts.at(i) + col.widthMm;
            if (firstTotal < 0)
                firstTotal = f->left;
        }
    }
    // The caption of the totals must not run into the first of them.
    if (ReportComponent* caption = project.findComponent(page, QStringLiteral("osszesen"));
        caption && firstTotal >= 0 && caption->left + caption->width > firstTotal) {
        // Less than 5 mm of room hides the caption; otherwise it is narrowed to end 0.2 mm before
        // the first total.
        const double room = firstTotal - caption->left - kListColumnGapMm;
        if (room < 5)
            caption->visible = false;
        else
            caption->width = std::min(caption->width, room);
    }
    return true;
}

} // namespace zorb::reports
