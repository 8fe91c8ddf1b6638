#pragma once

// The measurement: one weight in kg for a gross or tare field. A stable frame within the
// short wait gives the weight at once. Otherwise the weighing dialog (a MeasureView; the
// window is weighing/measuredialog.h) shows the live weight and the running average of the
// samples until a stable frame comes (the dialog closes by itself), the operator takes the
// average (button 2) or gives up (button 1, Escape).
//
// Result: 0 = no measurement (no scale, given up, nothing to average); a negative value is
// a stable negative reading, which callers treat as no measurement as well.

#include "scale/tserial.h"
#include "scale/timedwait.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zorb {

// The camera steps of a measurement. The measurement calls them only when photos were
// asked for; an implementation that has no camera configured does nothing. This one does
// nothing and collects no photos.
class MeasureCamera
{
public:
    virtual ~MeasureCamera() = default;
    // A camera is configured: the measurement's photo list belongs to the ticket (a caller
    // writes BIMG/TIMG only then).
    virtual bool Enabled() const { return false; }
    // A photo collection is still running (a new measurement must wait for it).
    virtual bool Collecting() const { return false; }
    // At the start: empty the camera's folder, raise the trigger, start collecting.
    virtual void Begin(const QDateTime& measureStart) { (void)measureStart; }
    // Once the weight is known: wait (keeping the user interface live) until the
    // collection ends, at the latest by the photo time limit counted from measureStart.
    // Returns the photos of this measurement, ","-separated (empty: none).
    virtual QString Finish(const QDateTime& measureStart)
    {
        (void)measureStart;
        return {};
    }
};

// Running average of the samples, whole kg with halves to the even neighbour.
class SampleAverage
{
public:
    void Reset();
    void Add(int weight);
    int count() const { return m_count; }
    qint64 sum() const { return m_sum; }
    // 0 before the first sample.
    int average() const { return m_average; }

private:
    qint64 m_sum = 0;
    int m_count = 0;
    int m_average = 0;
};

// Texts of the weighing dialog (translated by key, with the default texts).
struct MeasureTexts
{
    QString caption;  // "merlegeles"
    QString buttons;  // "merlegelesa": button 1 gives up, button 2 takes the average
    QString average1; // "merlegelesatlag1"
    QString average2; // "merlegelesatlag2"

    using TranslateFn = std::function<QString(const QString& key, const QString& defaultText)>;
    static MeasureTexts Translated(const TranslateFn& translate);
};

// The weighing dialog as the measurement drives it. Without a view there is nobody to ask:
// a measurement that finds no stable frame in the short wait gives up.
class MeasureView
{
public:
    virtual ~MeasureView() = default;
    // Prepares the dialog (not shown yet): caption, the prompt followed by the average
    // texts, the two buttons.
    virtual void Open(const MeasureTexts& texts, const QString& prompt) = 0;
    // Shows the dialog and waits for the answer: 1 gave up, 2 take the average, 0 closed
    // by program (a stable frame came).
    virtual int Run() = 0;
    // The live weight and the running average.
    virtual void ShowValues(int weight, int average) = 0;
    // A stable frame came while the dialog runs: it closes with answer 0.
    virtual void CloseByProgram() = 0;
    // The measurement is over: the dialog goes away (also when it never ran).
    virtual void Close() = 0;
};

class Measurement : public MeasureSession
{
public:
    using TranslateFn = MeasureTexts::TranslateFn;

    // view: the weighing dialog (not owned; nullptr: none).
    explicit Measurement(Tserial& link, MeasureView* view = nullptr);
    ~Measurement() override;
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    void setTranslate(TranslateFn fn) { m_translate = std::move(fn); }
    void setView(MeasureView* view) { m_view = view; }
    // The camera steps (nullptr: none). Not owned.
    void setCamera(MeasureCamera* camera) { m_camera = camera ? camera : &m_noCamera; }
    MeasureCamera& camera() const { return *m_camera; }

    // Runs one measurement with the prompt as the first part of the dialog's text.
    // Not re-entrant: a call while one runs returns 0.
    int Measure(const QString& prompt, bool withPhotos);

    // The photos of the last measurement ("," separated).
    QString photoList() const { return m_photoList; }
    bool running() const { return m_running; }
    QDateTime measureStart() const { return m_measureStart; }
    const SampleAverage& samples() const { return m_samples; }
    // The values of the dialog's placeholders "suly|atlag".
    static QString PlaceholderValues(int weight, int average);

    // From the link.
    void AddSample(int weight) override;
    void StableReached() override;

private:
    void closeDialog();

    Tserial& m_link;
    MeasureView* m_view = nullptr;
    TranslateFn m_translate;
    MeasureCamera m_noCamera;
    MeasureCamera* m_camera = &m_noCamera;

    TimedWait m_wait;
    bool m_dialogOpen = false;
    SampleAverage m_samples;
    QDateTime m_measureStart;
    QString m_photoList;
    bool m_running = false;
    bool m_weightCleared = false; // the link had no valid weight at the start
    bool m_stableReached = false;
    int m_stableWeight = 0;
};

} // namespace zorb
