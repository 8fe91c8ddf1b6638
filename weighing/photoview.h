#pragma once

// The photos of a ticket: TMerlegView shows a ticket's summary with a button for the gross
// and one for the tare photos and one for the ticket's history, TminiGaleria shows the photos of one weighing as a row of
// thumbnails, and TImageView one photo at full size (within the screen). Photos are JPEG or
// any picture format Qt reads; a missing or unreadable file is an empty slot with its path
// as hint.

#include <QDialog>
#include <QLabel>
#include <QString>

#include <functional>

class QPushButton;
class QScrollArea;

namespace zorb {

// An image control that remembers its file name and the picture's natural size.
class TeImage : public QLabel
{
    Q_OBJECT
public:
    explicit TeImage(QWidget* parent = nullptr);
    // Loads the file at its natural size; false when it does not decode (left empty).
    bool LoadFile(const QString& fileName);
    // Shown w pixels wide, the height in proportion.
    void ScaleToWidth(int w);
    // Shown h pixels high, the width in proportion.
    void ScaleToHeight(int h);
    QString fileName() const { return m_fileName; }
    QSize naturalSize() const { return m_image.size(); }
    bool isEmpty() const { return m_image.isNull(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_fileName;
    QImage m_image;
};

// One photo at full size; its caption is the path.
class TImageView : public QDialog
{
    Q_OBJECT
public:
    explicit TImageView(const QString& path, QWidget* parent = nullptr);
    TeImage* image() const { return m_image; }

    QScrollArea* pnThn = nullptr;
    QPushButton* btnBezar = nullptr;

private:
    TeImage* m_image = nullptr;
};

// The photos of one weighing in a row of 200-pixel thumbnails; a click opens TImageView.
class TminiGaleria : public QDialog
{
    Q_OBJECT
public:
    // targetDir: the photo archive folder (img1.tar) the stored names are relative to.
    TminiGaleria(const QString& targetDir, const QString& photoList, const QString& caption,
                 QWidget* parent = nullptr);
    QList<TeImage*> thumbnails() const { return m_thumbs; }

    QScrollArea* pnThn = nullptr;
    QPushButton* btnBezar = nullptr;

private:
    QList<TeImage*> m_thumbs;
};

// What the ticket view shows of a ticket.
struct TicketPhotos
{
    QString caption; // the ticket number text
    QString mainNames, mainValues; // lbmjnev / lbmjdat: main data and weights
    QString extraNames, extraValues; // lbmjkiegnev / lbmjkiegdat: definable fields, remark
    QString bimg; // BIMG: gross photos
    QString timg; // TIMG: tare photos
    // The ticket's history list, modal over the given window; without it there is no
    // history button.
    std::function<void(QWidget* owner)> history;
};

class TMerlegView : public QDialog
{
    Q_OBJECT
public:
    TMerlegView(const QString& targetDir, const TicketPhotos& ticket, QWidget* parent = nullptr);

    QLabel* lbmjnev = nullptr;
    QLabel* lbmjdat = nullptr;
    QLabel* lbmjkiegnev = nullptr;
    QLabel* lbmjkiegdat = nullptr;
    QPushButton* btnbtto = nullptr;
    QPushButton* btntara = nullptr;
    QPushButton* btnhistory = nullptr; // the ticket's history
    QPushButton* btnok = nullptr;

private:
    void showGallery(const QString& list, const QString& captionKey, const QString& caption);

    QString m_targetDir;
    TicketPhotos m_ticket;
};

// The list's view button: the ticket view of one ticket, modal.
void ShowTicketPhotos(QWidget* owner, const QString& targetDir, const TicketPhotos& ticket);

} // namespace zorb
