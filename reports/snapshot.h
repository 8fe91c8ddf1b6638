#pragma once

// The page snapshot: what a report run produced, page by page, as a list of drawn items
// (text, line, rectangle, picture) with their places in millimetres. Previews, printers and
// file outputs all draw or write from it, and it is saved to and read back from our own
// snapshot file (".zrs") unchanged, so a saved report is shown and printed again later
// exactly as it was run.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace zorb::reports {

// Font style bits, as the report projects write them.
enum FontStyle { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4 };

struct SnapshotItem
{
    enum Kind { Text, Line, Rect, Picture };
    Kind kind = Text;
    QRectF rect; // millimetres from the page's top left corner
    QString text;
    QString fontFamily;
    double fontSize = 10; // points
    int fontStyle = 0;    // FontStyle bits
    int alignment = 0;    // Qt::Alignment bits (horizontal)
    double penWidth = 0.2; // millimetres, lines and rectangles
    QImage image;
    bool operator==(const SnapshotItem& o) const = default;
};

struct SnapshotPage
{
    QSizeF size; // millimetres
    QList<SnapshotItem> items;
    bool operator==(const SnapshotPage& o) const = default;
};

struct Snapshot
{
    QString title;
    QList<SnapshotPage> pages;
    bool operator==(const Snapshot& o) const = default;

    // The snapshot file: throws std::runtime_error with the file name when the file cannot
    // be written, or read, or is not a snapshot file.
    void save(const QString& fileName) const;
    static Snapshot load(const QString& fileName);
    QByteArray toBytes() const;
    static Snapshot fromBytes(const QByteArray& bytes); // empty title and no pages on bad data
};

// Draws a page on a painter whose device has its own resolution (printer, PDF, image):
// millimetres become device pixels through the device's logical resolution.
void PaintPage(QPainter& painter, const SnapshotPage& page);

// A page as an image of the given resolution, white background (previews, checks).
QImage RenderPage(const SnapshotPage& page, double dpi);

} // namespace zorb::reports
