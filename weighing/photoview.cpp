/*
 * Three modal dialogs for a ticket's photos, plus the image label they share. TMerlegView shows
 * the ticket's texts and opens a TminiGaleria for the gross or tare list. Each gallery thumbnail
 * whose file loaded opens a TImageView of that file on click. TeImage keeps the decoded picture at
 * full size and always scales from it, so repeated scaling loses no detail. Each dialog is
 * finished by finishWindow, which translates, scales and installs the help key.
 */
#include "weighing/photoview.h"

#include "core/errorlog.h"
#include "scale/camera.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Each thumbnail is this wide, with its height in proportion.
constexpr int kThumbWidth = 200;
constexpr int kThumbGap = 4;
// Extra pixels the scroll area gets so a scroll bar or frame does not hide a thumbnail.
constexpr int kScrollRoom = 25;

QRect workArea(const QWidget* w)
{
    const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // With neither a widget screen nor a primary screen, a fixed 1366 by 768 area is used.
    return s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
}

// The bottom panel with the centred close button.
QWidget* bottomPanel(QDialog* dialog, QPushButton*& button)
{
    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("pnBottom"));
    auto* row = new QHBoxLayout(panel);
    button = new QPushButton(QStringLiteral("Bezár"), panel);
    button->setObjectName(QStringLiteral("btnBezar"));
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    // Close only accepts; none of these dialogs returns anything else.
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return panel;
}

void finishWindow(QDialog* w, const QString& key, std::initializer_list<QPushButton*> buttons)
{
    // Captions are saved before translation because TranslateWindow may change them.
    QHash<QPushButton*, QString> captions;
    for (QPushButton* b : buttons)
        captions.insert(b, b->text());
    TranslateWindow(w, key);
    // A caption without a translation keeps its own text.
    for (QPushButton* b : buttons)
        b->setText(Translate(key + QLatin1Char('.') + b->objectName(), captions.value(b)));
    ScaleForm(w);
    InstallHelpKey(w);
}

} // namespace

// --- TeImage -------------------------------------------------------------------------------

TeImage::TeImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

bool TeImage::LoadFile(const QString& fileName)
{
    m_fileName = fileName;
    setToolTip(QDir::toNativeSeparators(fileName));
    QImageReader reader(fileName);
    // The extension says the format; a JPEG camera that writes ".jpeg" or upper case too.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // Forcing the JPEG reader for both spellings and any case; other files are left to the content
    // check.
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        reader.setFormat("jpeg");
    // A file whose content does not match the forced format is still read by what it contains.
    reader.setDecideFormatFromContent(true);
    m_image = reader.read();
    if (m_image.isNull()) {
        // A file that fails leaves an empty label and a null image, so isEmpty and naturalSize
        // report nothing.
        clear();
        return false;
    }
    setPixmap(QPixmap::fromImage(m_image));
    // The label starts at the picture's natural size; the dialogs then scale it.
    resize(m_image.size());
    return true;
}

void TeImage::ScaleToWidth(int w)
{
    if (m_image.isNull()) {
        // An empty slot keeps a 4:3 box, e.g. 200 wide gives 150 high.
        resize(w, w * 3 / 4);
        return;
    }
    // The height comes from the stored full image, e.g. 1600 by 1200 at width 200 gives 150.
    const int h = qRound(double(w) * m_image.height() / m_image.width());
    setPixmap(QPixmap::fromImage(m_image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    resize(w, h);
}

void TeImage::ScaleToHeight(int h)
{
    if (m_image.isNull())
        return;
    // The width follows the height, e.g. 1600 by 1200 at height 600 gives 800.
    const int w = qRound(double(h) * m_image.width() / m_image.height());
    setPixmap(QPixmap::fromImage(m_image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    resize(w, h);
}

void TeImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release inside the label counts, so a drag that ends outside does not open
    // anything.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

// --- TImageView ----------------------------------------------------------------------------

TImageView::TImageView(const QString& path, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TImageView"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnThn = new QScrollArea(this);
    pnThn->setObjectName(QStringLiteral("pnThn"));
    pnThn->setFrameShape(QFrame::NoFrame);
    pnThn->setAlignment(Qt::AlignCenter);
    // Created without a parent; setWidget below makes the scroll area its owner.
    m_image = new TeImage;
    m_image->LoadFile(path);
    pnThn->setWidget(m_image);
    layout->addWidget(pnThn, 1);
    QWidget* bottom = bottomPanel(this, btnBezar);
    layout->addWidget(bottom);
    finishWindow(this, QStringLiteral("TImageView"), {btnBezar});
    setWindowTitle(QDir::toNativeSeparators(path));

    // Natural size within the work area; a photo taller than it is scaled to the height.
    const QRect area = workArea(parent);
    const int bottomHeight = bottom->sizeHint().height();
    // A photo that did not load is given a 400 by 300 area.
    QSize size = m_image->naturalSize().isEmpty() ? QSize(400, 300) : m_image->naturalSize();
    int height = size.height() + bottomHeight;
    // E.g. a 1200-high photo with a 40-high bottom panel in a 768-high area: height becomes 758
    // and the photo is scaled to 718.
    if (height > area.height()) {
        height = area.height() - 10;
        m_image->ScaleToHeight(height - bottomHeight);
        // The width follows the scaled photo, not the natural one.
        size.setWidth(m_image->width());
    }
    // The width is capped 10 pixels inside the work area; the scroll area handles any overflow.
    const int width = qMin(size.width(), area.width() - 10);
    resize(width, height);
}

// --- TminiGaleria --------------------------------------------------------------------------

TminiGaleria::TminiGaleria(const QString& targetDir, const QString& photoList, const QString& caption,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TminiGaleria"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnThn = new QScrollArea(this);
    pnThn->setObjectName(QStringLiteral("pnThn"));
    // Thumbnails are placed by hand in this widget, not by a layout.
    auto* row = new QWidget;
    int x = 0;
    int tallest = 0;
    for (const QString& name : SplitPhotoList(photoList)) {
        const QString path = PhotoPath(targetDir, name);
        auto* thumb = new TeImage(row);
        thumb->setFrameShape(QFrame::Box); // an empty slot shows its place too
        // Only a file that exists and decodes gets a click handler and a hand cursor.
        if (QFileInfo::exists(path) && thumb->LoadFile(path)) {
            // The path is captured by value, so each thumbnail opens its own photo.
            connect(thumb, &TeImage::clicked, this, Logged(this, [this, path] {
                        TImageView view(path, this);
                        view.exec();
                    }));
            thumb->setCursor(Qt::PointingHandCursor);
        }
        thumb->setToolTip(path); // also for a missing file
        thumb->ScaleToWidth(kThumbWidth);
        // Left edges step by 204, e.g. 0, 204 and 408 for three photos.
        thumb->move(x, 0);
        x += kThumbWidth + kThumbGap;
        tallest = qMax(tallest, thumb->height());
        m_thumbs << thumb;
    }
    // Three photos end with x at 612, giving a 608-wide row. An empty list still gets a 200-wide
    // row.
    const int rowWidth = qMax(kThumbWidth, x - kThumbGap);
    // At least 1 high, so an empty row still has a size.
    row->resize(rowWidth, qMax(tallest, 1));
    pnThn->setWidget(row);
    layout->addWidget(pnThn, 1);
    QWidget* bottom = bottomPanel(this, btnBezar);
    layout->addWidget(bottom);
    finishWindow(this, QStringLiteral("TminiGaleria"), {btnBezar});
    if (!caption.isEmpty())
        setWindowTitle(caption);

    int width = rowWidth + kScrollRoom;
    int scrollHeight = tallest + kScrollRoom;
    const QRect area = workArea(parent);
    // A row wider than the screen is shown in a narrower window, and the scroll area gains room
    // for its horizontal bar.
    if (width > area.width()) {
        width = area.width() - 10;
        scrollHeight += kScrollRoom; // room for the scroll bar
    }
    pnThn->setMinimumHeight(scrollHeight);
    resize(width, scrollHeight + bottom->sizeHint().height());
}

// --- TMerlegView ---------------------------------------------------------------------------

TMerlegView::TMerlegView(const QString& targetDir, const TicketPhotos& ticket, QWidget* parent)
    : QDialog(parent), m_targetDir(targetDir), m_ticket(ticket)
{
    setObjectName(QStringLiteral("TMerlegView"));
    setModal(true);
    // Labels are plain text, so ticket values are never read as markup.
    auto plain = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    lbmjnev = plain("lbmjnev", ticket.mainNames);
    lbmjdat = plain("lbmjdat", ticket.mainValues);
    lbmjkiegnev = plain("lbmjkiegnev", ticket.extraNames);
    lbmjkiegdat = plain("lbmjkiegdat", ticket.extraValues);
    QFont bold = lbmjdat->font();
    bold.setBold(true);
    lbmjdat->setFont(bold);
    lbmjkiegdat->setFont(bold);

    btnbtto = new QPushButton(QStringLiteral("Bruttó"), this);
    btnbtto->setObjectName(QStringLiteral("btnbtto"));
    btnbtto->setToolTip(QStringLiteral("Bruttó mérlegelés fotói"));
    btntara = new QPushButton(QStringLiteral("Tára"), this);
    btntara->setObjectName(QStringLiteral("btntara"));
    btntara->setToolTip(QStringLiteral("Tára mérlegelés fotói"));
    btnhistory = new QPushButton(QStringLiteral("&Történet"), this);
    btnhistory->setObjectName(QStringLiteral("btnhistory"));
    btnhistory->setToolTip(QStringLiteral("A mérlegjegy eseményei"));
    btnok = new QPushButton(QStringLiteral("OK"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnok->setDefault(true);

    auto* grid = new QHBoxLayout;
    grid->addWidget(lbmjnev);
    grid->addWidget(lbmjdat, 1);
    grid->addSpacing(20);
    grid->addWidget(lbmjkiegnev);
    grid->addWidget(lbmjkiegdat, 1);
    auto* photos = new QHBoxLayout;
    photos->addWidget(btnbtto);
    photos->addWidget(btntara);
    photos->addStretch(1);
    photos->addWidget(btnhistory);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnok);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(photos);
    layout->addLayout(bottom);

    connect(btnok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnbtto, &QPushButton::clicked, this, Logged(this, [this] {
                showGallery(m_ticket.bimg, QStringLiteral("TMerlegView.bttofotok"),
                            QStringLiteral("Bruttó mérés fotói"));
            }));
    connect(btntara, &QPushButton::clicked, this, Logged(this, [this] {
                showGallery(m_ticket.timg, QStringLiteral("TMerlegView.tarafotok"),
                            QStringLiteral("Tára mérés fotói"));
            }));
    connect(btnhistory, &QPushButton::clicked, this, Logged(this, [this] {
                if (m_ticket.history)
                    m_ticket.history(this);
            }));

    // All four button captions are kept when no translation exists.
    finishWindow(this, QStringLiteral("TMerlegView"), {btnbtto, btntara, btnhistory, btnok});
    // The ticket's own texts, after the translation of the window's captions.
    setWindowTitle(ticket.caption);
    lbmjnev->setText(ticket.mainNames);
    lbmjdat->setText(ticket.mainValues);
    lbmjkiegnev->setText(ticket.extraNames);
    lbmjkiegdat->setText(ticket.extraValues);
    // A list of only spaces counts as empty and hides its button.
    btnbtto->setVisible(!ticket.bimg.trimmed().isEmpty());
    btntara->setVisible(!ticket.timg.trimmed().isEmpty());
    // The history button shows only when a history callback was given.
    btnhistory->setVisible(bool(ticket.history));
}

void TMerlegView::showGallery(const QString& list, const QString& captionKey, const QString& caption)
{
    // The caption is translated under its own key, with the given text as fallback.
    TminiGaleria gallery(m_targetDir, list, Translate(captionKey, caption), this);
    gallery.exec();
}

void ShowTicketPhotos(QWidget* owner, const QString& targetDir, const TicketPhotos& ticket)
{
    // Runs on the stack, so the view and any gallery it opened are gone when this returns.
    TMerlegView view(targetDir, ticket, owner);
    view.exec();
}

} // namespace zorb
