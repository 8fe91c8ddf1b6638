#pragma once

// The scale link: the serial port to the weighing indicator, its poll/watchdog tick, the
// frames cut from the received text, and the current weight with its valid and stable
// flags. Everything runs on the user-interface thread.

#include "platform/serialport.h"
#include "core/siteoptions.h"
#include "scale/framedecoder.h"
#include "scale/framesplitter.h"
#include "scale/linkconfig.h"
#include "scale/seriallog.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zorb {

class IniFile;

// A running measurement, as the link sees it.
class MeasureSession
{
public:
    virtual ~MeasureSession() = default;
    // The display was refreshed while measuring: one more sample of the current weight.
    virtual void AddSample(int weight) = 0;
    // A valid and stable weight arrived; measuring() is already false.
    virtual void StableReached() = 0;
};

class Tserial : public QObject
{
    Q_OBJECT
public:
    using TranslateFn = std::function<QString(const QString& key, const QString& defaultText)>;
    using MessageFn = std::function<void(const QString& text)>;

    // timings: the measuring options of the site (SiteOptions::measuring). The port defaults
    // to a QtSerialPort; a caller may hand in another (the link owns it).
    explicit Tserial(const LinkTimings& timings = {}, std::unique_ptr<SerialPort> port = {},
                     QObject* parent = nullptr);
    ~Tserial() override;

    // Texts by key (the "comfoglalt" message); without one the built-in default is used.
    void setTranslate(TranslateFn fn) { m_translate = std::move(fn); }
    // Shows a message box; without one the text goes to the warning log.
    void setMessageHandler(MessageFn fn) { m_message = std::move(fn); }
    // Folder of zorb-serial.log (the temporary folder by default).
    void setLogDirectory(const QString& dir) { m_logDir = dir; }

    // Reads the section (normally "merleg" of zorbp.ini) and configures the link.
    void ReadConfig(const IniFile& ini, const QString& section = QStringLiteral("merleg"));
    // The same from a ready configuration.
    void Configure(const LinkConfig& config);
    const LinkConfig& config() const { return m_config; }
    const LinkTimings& timings() const { return m_timings; }

    // Opens the port (or starts the counting weight of Simulated); NINCS does nothing.
    // A busy or missing port shows the "comfoglalt" message; returns false then.
    bool OpenLink();
    void CloseLink();
    bool isPortOpen() const;
    bool isTickRunning() const { return m_timer.isActive(); }

    // Readers.
    IndicatorType indicatorType() const { return m_config.indicatorType; }
    bool streaming() const { return m_config.streaming; }
    int weight() const { return m_weight; }
    bool valid() const { return m_valid; }
    bool stable() const { return m_stable; }
    int missedPolls() const { return m_missedPolls; }
    // Date and time of the last decoded frame (invalid before the first); worked out when
    // asked, from the monotonic time since that frame.
    QDateTime lastFrameTime() const;
    // Milliseconds since the last decoded frame; -1 before the first.
    qint64 msecsSinceLastFrame() const;
    int modemStatus() const;
    bool hasModemStatus() const { return m_port->hasModemStatus(); }
    SerialPort& port() { return *m_port; }

    // Drives "DTR" or "RTS" to value XOR invert (other names drive nothing) and logs
    // label(time,----)=1/0 with the logical value.
    void SetLine(bool value, bool invert, const QString& lineName, const QString& label);
    // Writes the text (code page 1250) and logs it as a transmission.
    void SendText(const QString& text);

    // Tells the weight displays to redraw (displayChanged) and, while measuring, adds a
    // sample to the measurement.
    void RefreshDisplay();
    // The text of a weight: "%.0n kg", "- - -" when there is none.
    static QString WeightText(bool valid, int weight);

    // One tick: poll, watchdog or counting weight.
    void Tick();

    // Measurement hooks (the measurement runs elsewhere).
    bool measuring() const { return m_measuring; }
    void BeginMeasuring(MeasureSession* session);
    void EndMeasuring();

    // Automatic weighing. The callback gets the events (0 before every step: an answer "Q"
    // stops the mode; 1 a vehicle arrived; 2 it left before it was measured; 3 measured,
    // autoRefWeight() is the weight: an answer "H" says its ticket could not be stored, and
    // the vehicle is held; 4 the measured vehicle left).
    using AutoCallback = std::function<QString(int event)>;
    // Switches the mode on or off with the callback; off also switches both lamps off. A
    // vehicle that stands on the scale when the mode starts is not weighed: the scale must
    // clear (the reading fall below the threshold) before the next vehicle counts, so that
    // a lorry weighed before the mode was stopped is not weighed again.
    void StartAutoWeighing(bool on, AutoCallback callback);
    // One step of the mode at time t (ms on the link's frame clock) with the current weight;
    // the receive handler runs it after each decoded frame while the mode is on and no
    // measurement runs.
    void AutoWeighingStep(qint64 t);
    bool autoActive() const { return m_autoActive; }
    bool autoOnScale() const { return m_autoOnScale; }
    bool autoMeasured() const { return m_autoMeasured; }
    // The measured weight: the stable reading that ended the steady period.
    int autoRefWeight() const { return m_autoRefWeight; }

    // What the mode waits for.
    enum class AutoWait {
        Idle,          // for a vehicle
        ScaleNotClear, // the scale to clear: a vehicle stood on it when the mode started
        NotStable,     // the indicator to call the reading stable
        Moving,        // the reading to stay within the tolerance
        Steadying,     // the steady time to pass
        Held,          // the measurement's ticket to be stored, or the operator's release
        Leaving,       // the measured vehicle to leave
    };
    AutoWait autoWait() const { return m_autoWait; }
    // A measurement whose ticket could not be stored holds the vehicle: the lamps stay at
    // wait and no other vehicle is taken until this is called (the ticket was stored later,
    // or the operator lets the vehicle go). Then the measuring lamp goes off, the drive-off
    // lamp on, and the vehicle leaves as after any measurement.
    void ReleaseAutoHold();
    bool autoHeld() const { return m_autoWait == AutoWait::Held; }
    // The tolerance of a steady reading in kg: automerlegel.tures, or without it one display
    // division.
    int autoToleranceKg() const;
    // The display division in kg as the readings show it: the largest of 1, 2, 5, 10, 20, 50
    // and 100 kg that divides every stable reading since the link was configured; 0 before
    // the first stable reading other than 0.
    int displayDivision() const;

    // The frame clock of the automatic weighing in ms (monotonic by default); tests play
    // frames at their own pace with it.
    using FrameClock = std::function<qint64()>;
    void setFrameClock(FrameClock clock) { m_frameClock = std::move(clock); }
    qint64 frameClockNow() const;

    // Serial log: 1 starts, 0 stops, 2 toggles. Returns false when the file could not be
    // written.
    bool SerialLog(int mode);
    void LogLine(const QString& text);
    SerialLogger& logger() { return m_log; }
    const SerialLogger& logger() const { return m_log; }
    QString logFilePath() const;

signals:
    // Weight, valid, stable or measuring may have changed: redraw.
    void displayChanged();
    // A frame was decoded (weight, valid, stable and the display are up to date).
    // duringMeasurement: a measurement was running when it came.
    void frameDecoded(bool duringMeasurement);
    // The tick ran (weight possibly turned invalid).
    void ticked();
    // OpenLink ran for a type with a port; portOpen tells whether the port is open.
    void linkOpened(bool portOpen);
    // CloseLink ran.
    void linkClosed();
    // CTS, DSR or RLSD changed: the new modem status bits.
    void lineStatusChanged(int status);
    // A packet was flushed while the log runs: its escaped text (the status-bar display).
    void packetLogged(const QString& escapedText);
    // The automatic weighing waits for something else now (autoWait()).
    void autoWaitChanged();

private:
    void onReadyRead();
    void readLine();
    void onReadBatch();
    void onTimer();
    bool DecodeFrame(const QString& frame);
    void FlushPacket(const QString& packet);
    void endMeasurementOnStable();
    QString translate(const QString& key, const QString& defaultText) const;

    LinkTimings m_timings;
    LinkConfig m_config;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<FrameDecoder> m_decoder;
    FrameSplitter m_splitter;
    SerialLogger m_log;
    QString m_logDir;
    TranslateFn m_translate;
    MessageFn m_message;

    QTimer m_timer;       // poll / watchdog / counting tick
    int m_watchdogMs = 0; // streaming: the watchdog's period
    QTimer m_repollTimer; // the pause before a re-poll while measuring
    MeasureSession* m_session = nullptr;

    int m_weight = 0;
    bool m_valid = false;
    bool m_stable = false;
    int m_missedPolls = 0;
    QElapsedTimer m_sinceFrame; // the frames are timed on the monotonic clock
    QElapsedTimer m_lastChunk;
    // A fast line is read in batches: within kReadBatchMs of the last read, the next read
    // waits for this timer instead of running for every chunk the port reports.
    static constexpr int kReadBatchMs = 20;
    static constexpr int kReadBatchBytes = 255; // the port gathers this much meanwhile
    QTimer m_readBatch;
    QElapsedTimer m_lastRead;
    bool m_tickBusy = false;
    bool m_measuring = false;

    // Automatic weighing.
    void autoLamp(bool measureLamp, bool on);
    void setAutoWait(AutoWait wait);
    void noteDivision(int weight);
    bool m_autoActive = false;
    AutoWait m_autoWait = AutoWait::Idle;
    bool m_autoMustClear = false; // the scale has not been clear since the mode started
    AutoCallback m_autoCallback;
    bool m_autoOnScale = false;
    bool m_autoMeasured = false;
    int m_autoRefWeight = 0;
    qint64 m_autoStableSince = 0;
    qint64 m_autoMeasuredAt = 0;
    std::optional<qint64> m_autoBelowSince; // unset: the weight has not fallen below
    FrameClock m_frameClock;
    QElapsedTimer m_clockBase;
    int m_divisions = 0; // bit i: kDivisions[i] divides every reading so far
};

} // namespace zorb
