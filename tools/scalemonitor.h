#pragma once

// The headless scale monitor of the zorbscale tool: opens the link as configured, prints
// one line per decoded frame and per change of the modem status inputs, and ends after a
// number of frames or seconds.

#include "common/cmdline.h"
#include "common/inifile.h"
#include "scale/tserial.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace zorb {

// One line of a service tool's output, written and flushed at once.
inline void PrintLine(FILE* f, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

// The link section to use: the ini file of option INI (section SECTION, "merleg" by
// default) with options TYPE, COM, PAR, AUTO, TIME, ERRCON, MERLEGID overriding its keys.
// The file itself is never changed. Returns false (and why) when the ini file is missing.
bool MonitorIni(const CommandLineOptions& options, IniFile& ini, QString& section, QString* error);

// "hh:mm:ss.zzz weight=15200 valid=1 stable=1"
QString MonitorFrameLine(const QDateTime& t, int weight, bool valid, bool stable);
// "hh:mm:ss.zzz lines CTS=1 DSR=0 RLSD=1"
QString MonitorLinesLine(const QDateTime& t, int status);

class ScaleMonitor : public QObject
{
    Q_OBJECT
public:
    using Output = std::function<void(const QString& line)>;

    ScaleMonitor(Tserial& link, Output out, QObject* parent = nullptr);

    // maxFrames/maxSeconds: 0 = no limit.
    void setLimits(int maxFrames, double maxSeconds);
    // Opens the link; false when it could not be opened.
    bool start();
    void stop();
    int frames() const { return m_frames; }

signals:
    void finished();

private:
    void onFrame();
    void onTick();

    Tserial& m_link;
    Output m_out;
    int m_maxFrames = 0;
    double m_maxSeconds = 0;
    int m_frames = 0;
    bool m_lastValid = false;
    bool m_stopped = false;
    QTimer m_deadline;
};

} // namespace zorb
