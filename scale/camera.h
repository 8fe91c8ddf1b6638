#pragma once

// Camera snapshots of a measurement. At the start the camera's folder is emptied and the
// trigger line raised; a timer then moves the pictures the camera writes into the photo
// archive folder until enough have come or the time is up, and the measurement hands
// their names to the ticket (BIMG for gross, TIMG for tare).
//
// A stored name is the moved file's path with the archive folder cut off its front, in the
// platform's separators: with the archive folder "c:\kepek" it reads "\2024\a.jpg", with
// "c:\kepek\" it reads "2024\a.jpg". PhotoPath() builds the full path again and accepts
// either separator, so that names written by another station resolve too.
//
// Safety: a folder that is empty, relative (it would mean the working folder), the root of
// a drive, or an archive that lies inside the camera's folder leaves the file steps out:
// nothing is emptied, scanned or moved. A picture is deleted from the camera's folder only
// after a good copy; a picture that cannot be copied or deleted stays there and is taken
// on the next tick.

#include "scale/measure.h"
#include "scale/timedwait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>

namespace zorb {

class Tserial;

// Deletes every file of the tree under dir; subfolders are emptied the same way (kept
// with keepTop, the measurement's way). Special files (devices, sockets, links) are
// skipped; read-only files are made writable first. dir itself is removed only when
// keepTop is false. A folder that fails
// SafePhotoFolder() is not touched.
void EmptyDirectory(const QString& dir, bool keepTop);

// path itself when no such file exists, else the first free path-without-extension +
// "_(n)" + extension, n = 1, 2, 3 ...
QString UniqueFileName(const QString& path);

// Moves every file of source matching mask (wildcards, letter case ignored; "*.*" is every
// file) into target under a unique name, subfolders included (created in target when
// missing; a failure throws std::runtime_error). One trailing separator is taken off
// source and target. Returns the moved files' target paths with prefix cut off their
// front (when they begin with it, letter case ignored), in the platform's separators,
// joined with ','.
QString MoveNewFiles(const QString& source, const QString& target, const QString& prefix,
                     const QString& mask);

// A folder the photo steps may work in: not empty, absolute, not a drive root.
bool SafePhotoFolder(const QString& dir);
// The camera's and the archive's folder may be used together: both safe, and the archive
// is neither the camera's folder nor inside it.
bool PhotoFoldersUsable(const QString& source, const QString& target);

// The full path of a stored name: targetDir without its trailing separator, plus the name
// when it begins with a separator, else plus a separator and the name. Either '/' or '\'
// is read as a separator; the result uses the platform's separators.
QString PhotoPath(const QString& targetDir, const QString& name);
// The names of a stored list (',' separated), without empty entries.
QStringList SplitPhotoList(const QString& list);

// The camera of the link's configuration (img1.* keys), as the measurement uses it.
class TCamera : public QObject, public MeasureCamera
{
    Q_OBJECT
public:
    using TranslateFn = std::function<QString(const QString& key, const QString& defaultText)>;
    using MessageFn = std::function<void(const QString& text)>;
    using ErrorFn = std::function<void(const std::exception& e)>;

    explicit TCamera(Tserial& link, QObject* parent = nullptr);
    ~TCamera() override;

    void setTranslate(TranslateFn fn) { m_translate = std::move(fn); }
    // The "meres.noimg" message box (without one: the warning log).
    void setMessageHandler(MessageFn fn) { m_message = std::move(fn); }
    // A folder that cannot be created in the archive (without one: the warning log).
    void setErrorHandler(ErrorFn fn) { m_error = std::move(fn); }

    bool Enabled() const override;
    bool Collecting() const override { return m_imgTimer.isActive(); }
    void Begin(const QDateTime& measureStart) override;
    QString Finish(const QDateTime& measureStart) override;

    // Drives the trigger line (img1.jel) and logs IMGSIGNAL=1/0; nothing without img1.
    void SetCameraTrigger(bool on);
    // One collection step.
    void imgTimerTimer();

    QString photoList() const { return m_photoList; }
    const QTimer& imgTimer() const { return m_imgTimer; }

signals:
    // The collection ended (enough photos or the time limit).
    void collectionEnded(const QString& photoList);

private:
    void endCollection();

    Tserial& m_link;
    TranslateFn m_translate;
    MessageFn m_message;
    ErrorFn m_error;
    QTimer m_imgTimer;
    TimedWait m_photoWait;
    QElapsedTimer m_sinceStart;
    QString m_photoList;
};

} // namespace zorb
