/*
 * Serialises page snapshots to bytes and draws their pages. toBytes writes an 8-byte magic, a
 * format version, the title and then each page with its items through QDataStream. fromBytes reads
 * them back in the same order and gives an empty snapshot on any mismatch or stream error. save
 * and load wrap these around a file and raise std::runtime_error on failure. PaintPage scales
 * millimetre rectangles to device pixels and draws each item kind; RenderPage gives it an image
 * whose resolution matches the requested dpi.
 */
#include "reports/snapshot.h"

#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <stdexcept>

namespace zorb::reports {

namespace {

const char kMagic[] = "ZORBSNAP";
// Checked on reading: data carrying any other version number is rejected as a whole.
const qint32 kVersion = 1;

// The field order here is the file format, so operator>> must read exactly this order; enums
// travel as qint32.
QDataStream& operator<<(QDataStream& s, const SnapshotItem& it)
{
    return s << qint32(it.kind) << it.rect << it.text << it.fontFamily << it.fontSize << qint32(it.fontStyle)
             << qint32(it.alignment) << it.penWidth << it.image;
}

QDataStream& operator>>(QDataStream& s, SnapshotItem& it)
{
    qint32 kind = 0, style = 0, align = 0;
    s >> kind >> it.rect >> it.text >> it.fontFamily >> it.fontSize >> style >> align >> it.penWidth >> it.image;
    it.kind = SnapshotItem::Kind(kind);
    it.fontStyle = style;
    it.alignment = align;
    return s;
}

} // namespace

QByteArray Snapshot::toBytes() const
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // Pinning the stream version keeps the byte encoding of Qt types fixed whichever Qt version
    // runs the code.
    s.setVersion(QDataStream::Qt_6_0);
    s.writeRawData(kMagic, 8);
    s << kVersion << title << qint32(pages.size());
    for (const SnapshotPage& p : pages) {
        s << p.size << qint32(p.items.size());
        for (const SnapshotItem& it : p.items)
            s << it;
    }
    return bytes;
}

Snapshot Snapshot::fromBytes(const QByteArray& bytes)
{
    Snapshot snap;
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    char magic[8] = {};
    if (s.readRawData(magic, 8) != 8 || memcmp(magic, kMagic, 8) != 0)
        return {};
    qint32 version = 0, pageCount = 0;
    s >> version >> snap.title >> pageCount;
    if (version != kVersion || pageCount < 0)
        return {};
    // A truncated or corrupt stream moves status away from Ok, which ends both loops early; the
    // check after the loops then discards the partial result.
    for (qint32 i = 0; i < pageCount && s.status() == QDataStream::Ok; ++i) {
        SnapshotPage p;
        qint32 itemCount = 0;
        s >> p.size >> itemCount;
        for (qint32 j = 0; j < itemCount && s.status() == QDataStream::Ok; ++j) {
            SnapshotItem it;
            s >> it;
            p.items.append(std::move(it));
        }
        snap.pages.append(std::move(p));
    }
    if (s.status() != QDataStream::Ok)
        return {};
    return snap;
}

void Snapshot::save(const QString& fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(toBytes()) < 0 || !f.flush())
        throw std::runtime_error(("Cannot write the snapshot file " + fileName).toStdString());
}

Snapshot Snapshot::load(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open the snapshot file " + fileName).toStdString());
    const QByteArray bytes = f.readAll();
    // Checking the magic here first lets a foreign file get a different message from a damaged
    // one, which fromBytes alone cannot tell apart.
    if (!bytes.startsWith(kMagic))
        throw std::runtime_error(("Not a snapshot file: " + fileName).toStdString());
    Snapshot snap = fromBytes(bytes);
    if (snap.pages.isEmpty() && snap.title.isEmpty())
        throw std::runtime_error(("Damaged snapshot file: " + fileName).toStdString());
    return snap;
}

void PaintPage(QPainter& painter, const SnapshotPage& page)
{
    QPaintDevice* dev = painter.device();
    // Pixels per millimetre come from the device's logical resolution. For example, 96 dpi gives
    // about 3.78, so an item 10 mm from the left edge is drawn at about 37.8 px.
    const double kx = dev->logicalDpiX() / 25.4;
    const double ky = dev->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& r) { return QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SnapshotItem& it : page.items) {
        const QRectF r = toDevice(it.rect);
        switch (it.kind) {
        case SnapshotItem::Text: {
            QFont font(it.fontFamily.isEmpty() ? QStringLiteral("Arial") : it.fontFamily);
            font.setPointSizeF(it.fontSize > 0 ? it.fontSize : 10);
            font.setBold(it.fontStyle & StyleBold);
            font.setItalic(it.fontStyle & StyleItalic);
            font.setUnderline(it.fontStyle & StyleUnderline);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // Only the horizontal alignment bits are used, with left when none is set, and text
            // always hangs from the top of its rectangle.
            const int h = it.alignment & Qt::AlignHorizontal_Mask;
            painter.drawText(r, (h ? h : int(Qt::AlignLeft)) | Qt::AlignTop, it.text);
            break;
        }
        case SnapshotItem::Line:
        case SnapshotItem::Rect: {
            QPen pen(Qt::black);
            // Widths below 0.05 mm are raised to 0.05 mm so hairlines still show; the pen is
            // scaled by the horizontal factor.
            pen.setWidthF(std::max(0.05, it.penWidth) * kx);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A line runs from corner to corner of its rectangle, so a rectangle of zero height
            // gives a horizontal line.
            if (it.kind == SnapshotItem::Line)
                painter.drawLine(r.topLeft(), r.bottomRight());
            else
                painter.drawRect(r);
            break;
        }
        case SnapshotItem::Picture:
            if (!it.image.isNull())
                painter.drawImage(r, it.image);
            break;
        }
    }
    painter.restore();
}

QImage RenderPage(const SnapshotPage& page, double dpi)
{
    const double k = dpi / 25.4;
    QImage img(QSize(qRound(page.size.width() * k), qRound(page.size.height() * k)), QImage::Format_RGB32);
    // Setting dots per metre from the dpi makes the image's logical resolution match it, so
    // PaintPage's scale equals k. At 150 dpi that is 5906 dots per metre, and a page 210 mm wide
    // becomes 1240 px.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(p, page);
    return img;
}

} // namespace zorb::reports
