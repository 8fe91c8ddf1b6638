/*
 * Turns a configured scale link into a stream of text lines. MonitorIni assembles the link
 * settings from an optional ini file plus command-line overrides. Once started, ScaleMonitor
 * passes to its Output callback a line for each decoded frame, each modem line change and each
 * drop to an invalid weight. It stops on its own after the frame or time limit, closing the link
 * and emitting finished, and stop also runs only once when called from outside.
 */
#include "tools/scalemonitor.h"

#include "common/wallclock.h"

#include <QFileInfo>

namespace zorb {

bool MonitorIni(const CommandLineOptions& options, IniFile& ini, QString& section, QString* error)
{
    // The section defaults to "merleg" when SECTION is not given.
    section = options.has(QStringLiteral("SECTION")) ? options.value(QStringLiteral("SECTION"))
                                                     : QStringLiteral("merleg");
    // Reset first, so only this call's file text and overrides end up in ini; without INI the
    // result holds the overrides alone.
    ini = IniFile();
    if (options.has(QStringLiteral("INI"))) {
        const QString path = options.value(QStringLiteral("INI"));
        if (!QFileInfo::exists(path)) {
            if (error)
                *error = QStringLiteral("ini file not found: %1").arg(path);
            return false;
        }
        IniFile file(path);
        ini.setText(file.text()); // a copy: overrides must not touch the file
    }
    // Options are upper case and keys lower case: COM=COM3 on the command line writes com=COM3
    // into the section.
    for (const char* key : {"TYPE", "COM", "PAR", "AUTO", "TIME", "ERRCON", "MERLEGID"}) {
        const QString name = QLatin1String(key);
        if (options.has(name))
            ini.writeString(section, name.toLower(), options.value(name));
    }
    return true;
}

QString MonitorFrameLine(const QDateTime& t, int weight, bool valid, bool stable)
{
    // Built piece by piece: one line for every frame.
    QString line = TimeOfDayText(t);
    line += QLatin1String(" weight=");
    line += QString::number(weight);
    line += QLatin1String(valid ? " valid=1" : " valid=0");
    line += QLatin1String(stable ? " stable=1" : " stable=0");
    return line;
}

QString MonitorLinesLine(const QDateTime& t, int status)
{
    // Each flag is tested with its mask and printed as 1 or 0, e.g. status with only ModemCts set
    // gives "CTS=1 DSR=0 RLSD=0".
    return QStringLiteral("%1 lines CTS=%2 DSR=%3 RLSD=%4")
        .arg(TimeOfDayText(t))
        .arg(status & ModemCts ? 1 : 0)
        .arg(status & ModemDsr ? 1 : 0)
        .arg(status & ModemRlsd ? 1 : 0);
}

ScaleMonitor::ScaleMonitor(Tserial& link, Output out, QObject* parent)
    : QObject(parent), m_link(link), m_out(std::move(out))
{
    // Single-shot: the time limit calls stop once.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ScaleMonitor::stop);
    connect(&m_link, &Tserial::frameDecoded, this, &ScaleMonitor::onFrame);
    connect(&m_link, &Tserial::ticked, this, &ScaleMonitor::onTick);
    connect(&m_link, &Tserial::lineStatusChanged, this,
            [this](int status) { m_out(MonitorLinesLine(LocalNow(), status)); });
}

void ScaleMonitor::setLimits(int maxFrames, double maxSeconds)
{
    // Negative limits are clamped to 0, which means no limit.
    m_maxFrames = qMax(0, maxFrames);
    m_maxSeconds = qMax(0.0, maxSeconds);
}

bool ScaleMonitor::start()
{
    m_frames = 0;
    m_stopped = false;
    const bool ok = m_link.OpenLink();
    // Taken right after opening, so the first tick compares with the link's real state.
    m_lastValid = m_link.valid();
    // The deadline starts whether or not the link opened; 2.5 s gives 2500 ms.
    if (m_maxSeconds > 0)
        m_deadline.start(static_cast<int>(m_maxSeconds * 1000.0));
    if (ok && m_link.hasModemStatus())
        m_out(MonitorLinesLine(LocalNow(), m_link.modemStatus()));
    else if (ok && m_link.indicatorType() != IndicatorType::Simulated)
        m_out(TimeOfDayText(LocalNow()) + QStringLiteral(" lines not available on this device"));
    return ok;
}

void ScaleMonitor::stop()
{
    // Both the deadline and the frame limit can call stop, so a second call does nothing.
    if (m_stopped)
        return;
    m_stopped = true;
    m_deadline.stop();
    m_link.CloseLink();
    emit finished();
}

void ScaleMonitor::onFrame()
{
    if (m_stopped)
        return;
    ++m_frames;
    m_lastValid = m_link.valid();
    m_out(MonitorFrameLine(LocalNow(), m_link.weight(), m_link.valid(), m_link.stable()));
    // With maxFrames 10 the tenth frame's line is still written, then the monitor stops.
    if (m_maxFrames > 0 && m_frames >= m_maxFrames)
        stop();
}

void ScaleMonitor::onTick()
{
    if (m_stopped)
        return;
    // The counting demo weight has no frames: each tick is its reading.
    if (m_link.indicatorType() == IndicatorType::Simulated) {
        onFrame();
        return;
    }
    // A weight that turned invalid (watchdog, unanswered polls) is worth a line too.
    if (m_lastValid && !m_link.valid())
        m_out(MonitorFrameLine(LocalNow(), m_link.weight(), false, m_link.stable()));
    m_lastValid = m_link.valid();
}

} // namespace zorb
