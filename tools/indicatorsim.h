#pragma once

// A weighing indicator played on a serial port, for commissioning and tests: it streams
// frames or answers polls in the layout of any supported indicator type, with the weight
// taken from a weight script.
//
// Weight script: steps separated by ';' or line breaks ('#' starts a comment):
//   hold W [unstable] [T]   constant weight W (stable unless "unstable"); without a time
//                           it lasts for ever
//   ramp A B T              from A to B in T, not stable
//   lorry W                 a lorry drives on (ramp 0 W 3s), settles (hold W unstable 1s,
//                           hold W 5s) and leaves (ramp W 0 2s, hold 0 3s)
//   silence [T]             no frames and no answers (trips the watchdog)
//   line L 0|1              from here on the input line L (CTS, DSR, RLSD/DCD, RI) of the
//                           station is low/high (a position sensor, with stand-in lines)
//   lorry W L               the same lorry, with line L high while it stands on the scale
//   lorry W [L] T           the same, standing stable for T instead of 5s
//   loop                    starts the script again
// Times are written as 5s, 1.5s or 500ms. After the last step its end state holds.

#include "platform/serialport.h"
#include "scale/linkconfig.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zorb {

struct ScriptPoint
{
    int weight = 0;
    bool stable = true;
    bool silent = false;
    int lines = 0; // the station's input lines (ModemStatusBit flags)
};

class WeightScript
{
public:
    // Parses the script; on a bad step returns false and tells which.
    bool parse(const QString& text, QString* error = nullptr);
    // The weight at ms milliseconds after the start.
    ScriptPoint at(qint64 ms) const;
    // Length of the timed part (ms); -1 when a step lasts for ever.
    qint64 durationMs() const;
    bool loops() const { return m_loop; }

private:
    struct Step
    {
        enum Kind { Hold, Ramp, Silence } kind = Hold;
        int from = 0;
        int to = 0;
        bool stable = true;
        qint64 ms = -1; // -1: for ever
        int lines = 0;
    };
    QList<Step> m_steps;
    bool m_loop = false;
};

// One frame of the indicator type, terminator included. The types that judge stability by
// equality (D400, MASK) show an unstable weight as weight + 1 or + 2, alternating with
// frameNo, so that no two frames in a row are equal.
QString EncodeIndicatorFrame(const LinkConfig& config, int weight, bool stable, qint64 frameNo = 0);

class IndicatorPlayer : public QObject
{
    Q_OBJECT
public:
    // Plays on port (not owned; opened by the caller). Streaming types send a frame every
    // periodMs; polled types answer each poll text they receive.
    IndicatorPlayer(SerialPort& port, const LinkConfig& config, const WeightScript& script,
                    int periodMs = 200, QObject* parent = nullptr);

    void start();
    void stop();

    // Plays the station's control lines too, through the stand-in line files of the
    // station's pseudo-terminal (QtSerialPort): the script's input lines go to
    // <stationDevice>.lines, and each time the station's cameraLine (DTR or RTS) goes
    // high a picture of the scale (JPEG) is dropped into cameraFolder (empty: no camera).
    void setStandInLines(const QString& stationDevice, const QString& cameraFolder = {},
                         const QString& cameraLine = QStringLiteral("RTS"));
    qint64 picturesDropped() const { return m_pictures; }
    qint64 framesSent() const { return m_frames; }
    bool pollsAnswered() const { return !m_streaming; }

signals:
    void frameSent(const QString& frame);

private:
    void sendFrame();
    void onReadyRead();
    void playLines();
    void dropPicture(const ScriptPoint& p);

    SerialPort& m_port;
    LinkConfig m_config;
    WeightScript m_script;
    bool m_streaming;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_rx;
    qint64 m_frames = 0;
    QString m_station;
    QString m_cameraFolder;
    QString m_cameraLine;
    QTimer m_lineTimer;
    int m_linesWritten = -1;
    bool m_triggerWas = false;
    qint64 m_pictures = 0;
};

} // namespace zorb
