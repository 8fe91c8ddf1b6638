#include "scale/tserial.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "common/text.h"
#include "common/wallclock.h"
#include "platform/qtserialport.h"

#include <cstdlib>

namespace zorb {

namespace {


// Puts the port name in place of the message's argument ("%s", "%0:s" or "%1").
QString withArgument(QString text, const QString& arg)
{
    for (const char* mark : {"%0:s", "%s", "%1"})
        if (text.contains(QLatin1String(mark)))
            return text.replace(QLatin1String(mark), arg);
    return text;
}

} // namespace

Tserial::Tserial(const LinkTimings& timings, std::unique_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), m_timings(timings), m_port(std::move(port))
{
    if (!m_port)
        m_port = std::make_unique<QtSerialPort>();
    m_logDir = EnvironmentTempDirectory();
    m_lastChunk.start();
    m_clockBase.start();
    m_repollTimer.setSingleShot(true);
    m_readBatch.setSingleShot(true);
    connect(&m_readBatch, &QTimer::timeout, this, &Tserial::onReadBatch);
    connect(&m_timer, &QTimer::timeout, this, &Tserial::onTimer);
    connect(&m_repollTimer, &QTimer::timeout, this, &Tserial::Tick);
    connect(m_port.get(), &SerialPort::readyRead, this, &Tserial::onReadyRead);
    connect(m_port.get(), &SerialPort::modemStatusChanged, this, &Tserial::lineStatusChanged);
    Configure(m_config);
}

Tserial::~Tserial()
{
    m_timer.stop();
    m_repollTimer.stop();
    m_readBatch.stop();
    m_log.stop();
    if (m_port)
        m_port->close();
}

QString Tserial::translate(const QString& key, const QString& defaultText) const
{
    return m_translate ? m_translate(key, defaultText) : defaultText;
}

void Tserial::ReadConfig(const IniFile& ini, const QString& section)
{
    Configure(ReadLinkConfig(ini, section));
}

void Tserial::Configure(const LinkConfig& config)
{
    m_config = config;
    m_decoder = MakeFrameDecoder(m_config);
    m_splitter = FrameSplitter(m_config.terminator); // a new configuration starts a new buffer
    m_divisions = 0;                                 // and learns the display division anew
    m_port->setSettings(m_config.port);
    m_timer.setInterval(m_config.tickMs);
    if (m_config.indicatorType == IndicatorType::Simulated)
        m_weight = 10000;
}

bool Tserial::isPortOpen() const
{
    return m_port->isOpen();
}

QDateTime Tserial::lastFrameTime() const
{
    if (!m_sinceFrame.isValid())
        return {};
    return LocalNow().addMSecs(-m_sinceFrame.elapsed());
}

qint64 Tserial::msecsSinceLastFrame() const
{
    return m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : -1;
}

int Tserial::modemStatus() const
{
    return m_port->modemStatus();
}

QString Tserial::logFilePath() const
{
    return JoinPath(m_logDir, SerialLogger::FileName());
}

bool Tserial::OpenLink()
{
    switch (m_config.indicatorType) {
    case IndicatorType::Simulated:
        m_tickBusy = false;
        if (m_timer.interval() > 0)
            m_timer.start();
        return true;
    case IndicatorType::Nincs:
        return false;
    default:
        break;
    }

    if (!m_port->isOpen() && !m_port->open()) {
        // Busy, missing or not accessible: tell the operator, keep the link closed.
        const QString text = translate(QStringLiteral("comfoglalt"),
                                       QStringLiteral("A(z) %s soros port nem nyitható meg (foglalt, nem létezik vagy nincs hozzáférés)!"));
        const QString shown = withArgument(text, m_port->portName());
        if (m_message)
            m_message(shown);
        else
            qWarning("%s (%s)", qUtf8Printable(shown), qUtf8Printable(m_port->errorText()));
    }

    const bool open = m_port->isOpen();
    if (open) {
        if (!m_config.initText.isEmpty())
            SendText(m_config.initText);
        if (m_config.streaming) {
            // The indicator talks on its own and may be in the middle of a frame now. Text
            // that comes within a packet gap of the opening is the tail of that frame; after
            // a quiet packet gap the next text begins a frame (the gap rule in onReadyRead).
            m_splitter.restartMidStream();
            m_lastChunk.restart();
            // The watchdog: a whole number of seconds, at least one.
            m_watchdogMs = qMax(1, m_config.errCon) * 1000;
            m_timer.setInterval(m_watchdogMs);
            m_tickBusy = false;
            m_timer.start();
        } else {
            m_timer.setInterval(m_config.tickMs);
            m_tickBusy = false;
            if (m_timer.interval() != 0)
                m_timer.start();
        }
        SerialLog(0);
    }
    m_valid = false;
    m_missedPolls = 0;
    emit linkOpened(open);
    return open;
}

void Tserial::CloseLink()
{
    m_timer.stop();
    m_repollTimer.stop();
    m_readBatch.stop();
    m_port->setReadBatch(0);
    if (m_config.indicatorType != IndicatorType::Simulated && m_config.indicatorType != IndicatorType::Nincs) {
        if (m_port->isOpen())
            m_port->close();
        SerialLog(0);
    }
    emit linkClosed();
}

void Tserial::SetLine(bool value, bool invert, const QString& lineName, const QString& label)
{
    const bool level = value != invert;
    if (lineName == QLatin1String("DTR"))
        m_port->setDtr(level);
    else if (lineName == QLatin1String("RTS"))
        m_port->setRts(level);
    m_log.logTimed(label, true, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Tserial::SendText(const QString& text)
{
    m_port->write(ToCp1250(text));
    if (m_log.isOn())
        m_log.logTimed(QStringLiteral("TX"), true, SerialLogger::EscapeForLog(text));
}

QString Tserial::WeightText(bool valid, int weight)
{
    return valid ? FormatWhole(weight) + QStringLiteral(" kg") : QStringLiteral("- - -");
}

void Tserial::RefreshDisplay()
{
    emit displayChanged();
    if (m_measuring && m_session)
        m_session->AddSample(m_weight);
}

void Tserial::BeginMeasuring(MeasureSession* session)
{
    m_session = session;
    m_measuring = true;
}

void Tserial::EndMeasuring()
{
    m_measuring = false;
    m_session = nullptr;
    m_repollTimer.stop();
}

void Tserial::endMeasurementOnStable()
{
    m_measuring = false;
    m_repollTimer.stop();
    MeasureSession* session = m_session;
    m_session = nullptr;
    if (session)
        session->StableReached();
}

void Tserial::FlushPacket(const QString& packet)
{
    if (packet.isEmpty() || !m_log.isOn())
        return;
    const QString escaped = SerialLogger::EscapeForLog(packet);
    m_log.logTimed(QStringLiteral("RX"), false, escaped);
    emit packetLogged(escaped);
}

bool Tserial::DecodeFrame(const QString& frame)
{
    if (!m_decoder)
        return false;
    const std::optional<WeightReading> r = m_decoder->decode(frame, WeightReading{m_weight, m_stable});
    if (!r)
        return false; // no whole number in the weight field: as if nothing came
    m_valid = true;
    m_missedPolls = 0;
    m_weight = r->weight;
    m_stable = r->stable;
    if (m_stable)
        noteDivision(m_weight); // a reading in motion need not be whole divisions (a ramp played)
    m_sinceFrame.start();
    return true;
}

void Tserial::onReadyRead()
{
    // An indicator streaming at the full line rate sends hundreds of small chunks a second.
    // Only the newest frame counts, so chunks that come hard on the heels of the last read
    // are gathered and read together a little later: the port is asked to wake us only for
    // a bigger batch meanwhile, and the batch timer reads what has come. A slow line is read
    // at once, and a line that falls quiet is back to that after one batch.
    if (m_readBatch.isActive())
        return;
    const qint64 since = m_lastRead.isValid() ? m_lastRead.elapsed() : kReadBatchMs;
    if (since < kReadBatchMs && m_port->setReadBatch(kReadBatchBytes)) {
        m_readBatch.start(int(kReadBatchMs - since));
        return;
    }
    readLine();
}

void Tserial::onReadBatch()
{
    // What the port still gathers becomes readable now; it comes as a new chunk.
    m_port->setReadBatch(0);
    readLine();
}

void Tserial::readLine()
{
    m_lastRead.start();
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    const qint64 received = frameClockNow();
    const QString chunk = FromCp1250(bytes);
    // The log's texts are built only while it runs: this runs for every chunk of the line.
    const bool logging = m_log.isOn();
    if (logging)
        m_log.logTimed(QStringLiteral("!RX"), false, chunk);

    if (m_lastChunk.elapsed() > m_timings.packetGapMs)
        FlushPacket(m_splitter.flush()); // the earlier text was a packet of its own
    m_lastChunk.restart();

    const FrameSplitter::Step step = m_splitter.append(chunk, logging);
    if (logging) {
        m_log.logTimed(QStringLiteral("!csomag"), false,
                       SerialLogger::BufferForLog(step.buffer, chunk.size()));
        m_log.logTimed(QStringLiteral("!p"), false, QString::number(step.terminatorPos));
    }
    if (!step.dropped.isEmpty())
        FlushPacket(step.dropped);
    if (!step.frame)
        return;

    const bool decoded = DecodeFrame(*step.frame);
    FlushPacket(step.packet);
    if (!decoded)
        return;
    RefreshDisplay();
    const bool wasMeasuring = m_measuring;
    if (m_measuring) {
        if (m_valid && m_stable)
            endMeasurementOnStable();
        else if (!m_repollTimer.isActive())
            m_repollTimer.start(qMax(0, m_timings.repollDelayMs)); // then one tick at once
    } else if (m_autoActive && m_autoCallback) {
        AutoWeighingStep(received);
    }
    emit frameDecoded(wasMeasuring);
}

void Tserial::onTimer()
{
    if (m_config.streaming && m_watchdogMs > 0) {
        // The watchdog's full period runs from the last frame. Frames do not restart the
        // timer (that would cost a timer registration for every frame): when it fires
        // after a frame came, it only waits for the rest of the period.
        const qint64 quiet = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : m_watchdogMs;
        if (quiet < m_watchdogMs) {
            m_timer.start(int(m_watchdogMs - quiet));
            return;
        }
        if (m_timer.interval() != m_watchdogMs)
            m_timer.start(m_watchdogMs);
    }
    Tick();
}

void Tserial::Tick()
{
    if (m_tickBusy)
        return;
    m_tickBusy = true;
    switch (m_config.indicatorType) {
    case IndicatorType::Simulated:
        ++m_weight;
        m_valid = true;
        m_stable = m_weight % 5 == 0;
        RefreshDisplay();
        if (m_measuring && m_stable)
            endMeasurementOnStable();
        break;
    case IndicatorType::Nincs:
        break;
    default:
        if (m_config.streaming) {
            // The watchdog fired (or the re-poll of a measurement ran it).
            m_valid = false;
            RefreshDisplay();
        } else {
            ++m_missedPolls;
            m_valid = m_missedPolls < m_config.errCon;
            if (m_missedPolls >= m_config.errCon)
                RefreshDisplay();
            SendText(m_config.pollText);
        }
        break;
    }
    m_tickBusy = false;
    emit ticked();
}

bool Tserial::SerialLog(int mode)
{
    const bool start = mode == 1 || (mode == 2 && !m_log.isOn());
    if (start)
        return m_log.start(m_logDir, m_port->portName(), PortSettingsText(m_port->settings()));
    return m_log.stop();
}

qint64 Tserial::frameClockNow() const
{
    return m_frameClock ? m_frameClock() : m_clockBase.elapsed();
}

void Tserial::autoLamp(bool measureLamp, bool on)
{
    if (measureLamp)
        SetLine(on, m_config.autoMeasureInvert, m_config.autoMeasureLine, QStringLiteral("AMMERES"));
    else
        SetLine(on, m_config.autoGoInvert, m_config.autoGoLine, QStringLiteral("AMMEHET"));
}

void Tserial::StartAutoWeighing(bool on, AutoCallback callback)
{
    m_autoActive = on;
    m_autoCallback = std::move(callback);
    m_autoOnScale = false;
    m_autoMeasured = false;
    m_autoRefWeight = 0;
    m_autoBelowSince.reset();
    // Whatever stands on the scale now may have been weighed already (by hand, or before the
    // mode was stopped): the next vehicle counts once the scale was clear.
    m_autoMustClear = on;
    setAutoWait(AutoWait::Idle);
    if (!on) {
        autoLamp(false, false);
        autoLamp(true, false);
    }
}

void Tserial::setAutoWait(AutoWait wait)
{
    if (m_autoWait == wait)
        return;
    m_autoWait = wait;
    emit autoWaitChanged();
}

void Tserial::ReleaseAutoHold()
{
    if (m_autoWait != AutoWait::Held)
        return;
    // The lamp time of the drive-off lamp runs from now.
    m_autoMeasuredAt = frameClockNow();
    autoLamp(true, false);
    autoLamp(false, true);
    setAutoWait(AutoWait::Leaving);
}

int Tserial::autoToleranceKg() const
{
    return m_config.autoTolerance >= 0 ? m_config.autoTolerance : displayDivision();
}

namespace {
constexpr int kDivisions[] = {1, 2, 5, 10, 20, 50, 100};
constexpr int kDivisionCount = int(sizeof(kDivisions) / sizeof(kDivisions[0]));
} // namespace

void Tserial::noteDivision(int weight)
{
    if (weight == 0)
        return;
    const int w = std::abs(weight);
    int bits = m_divisions == 0 ? (1 << kDivisionCount) - 1 : m_divisions;
    for (int i = 0; i < kDivisionCount; ++i)
        if (w % kDivisions[i] != 0)
            bits &= ~(1 << i);
    m_divisions = bits; // 1 divides every reading: never 0 again
}

int Tserial::displayDivision() const
{
    for (int i = kDivisionCount - 1; i >= 0; --i)
        if (m_divisions & (1 << i))
            return kDivisions[i];
    return 0;
}

void Tserial::AutoWeighingStep(qint64 t)
{
    if (!m_autoCallback)
        return;
    // A copy: the window may stop the mode (and drop its callback) from inside an event.
    const AutoCallback callback = m_autoCallback;
    if (callback(0) == QLatin1String("Q")) {
        StartAutoWeighing(false, nullptr);
        return;
    }
    const LinkConfig& c = m_config;
    if (m_autoMustClear) {
        if (m_weight >= c.autoThreshold) {
            setAutoWait(AutoWait::ScaleNotClear);
            return;
        }
        m_autoMustClear = false;
        setAutoWait(AutoWait::Idle);
        return;
    }
    if (m_autoWait == AutoWait::Held)
        return; // its ticket is not stored yet: the vehicle waits, no other one is taken
    if (m_autoOnScale) {
        if (m_autoRefWeight >= c.autoThreshold) {
            m_autoBelowSince.reset();
            // A change larger than the tolerance starts the steady period anew.
            if (std::abs(m_weight - m_autoRefWeight) > autoToleranceKg()) {
                m_autoRefWeight = m_weight;
                m_autoStableSince = t;
                setAutoWait(AutoWait::Moving);
                return;
            }
            if (!m_stable) {
                setAutoWait(AutoWait::NotStable);
                return;
            }
            if (t - m_autoStableSince <= c.autoStableMs) {
                setAutoWait(AutoWait::Steadying);
                return;
            }
            // Steady long enough and stable: this is the measurement, of the stable reading.
            m_autoRefWeight = m_weight;
            m_autoOnScale = false;
            m_autoMeasured = true;
            m_autoMeasuredAt = t;
            const QString answer = callback(3);
            if (!m_autoActive)
                return; // the window stopped the mode meanwhile: the lamps are already off
            if (answer == QLatin1String("H")) {
                // Not stored: the lamps stay at wait until the ticket is stored or the
                // operator lets the vehicle go (ReleaseAutoHold).
                setAutoWait(AutoWait::Held);
                return;
            }
            autoLamp(true, false);
            autoLamp(false, true);
            setAutoWait(AutoWait::Leaving);
            return;
        }
        if (!m_autoBelowSince) {
            m_autoBelowSince = t;
        } else if (t - *m_autoBelowSince > c.autoLampMs) {
            // The vehicle left before it was measured.
            m_autoOnScale = false;
            m_autoRefWeight = 0;
            setAutoWait(AutoWait::Idle);
            callback(2);
            autoLamp(true, false);
            autoLamp(false, false);
        }
    } else if (m_autoMeasured) {
        if (t - m_autoMeasuredAt > c.autoLampMs) {
            autoLamp(true, false);
            if (m_weight < c.autoThreshold) {
                m_autoMeasured = false;
                m_autoRefWeight = 0;
                setAutoWait(AutoWait::Idle);
                callback(4);
                autoLamp(false, false);
            }
        }
    } else if (m_weight >= c.autoThreshold) {
        callback(1);
        m_autoOnScale = true;
        m_autoStableSince = t;
        m_autoBelowSince.reset();
        m_autoRefWeight = m_weight;
        autoLamp(true, true);
        setAutoWait(m_stable ? AutoWait::Steadying : AutoWait::NotStable);
    }
}

void Tserial::LogLine(const QString& text)
{
    m_log.logLine(text);
}

} // namespace zorb
