/*
 * Reads the simulator's ini section into a SimulatorConfig, spots the question in received chunks
 * and builds the answer from a weight snapshot. TScaleSimulator::Setup puts the configuration into
 * a fresh SimulatorProtocol and opens the port. Each readyRead passes the chunk, decoded from code
 * page 1250, with a monotonic time to Receive. Only when the whole question has arrived does it
 * take the weight, log it and write Answer back. Close and every new Setup forget the received
 * text.
 */
#include "scale/simulator.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "common/text.h"
#include "common/textformat.h"
#include "common/wallclock.h"
#include "platform/qtserialport.h"
#include "scale/seriallog.h"
#include "scale/tserial.h"

#include <QElapsedTimer>
#include <QtDebug>

namespace zorb {

// ---------------------------------------------------------------------------------------
// Configuration

SimulatorConfig ReadSimulatorConfig(const IniFile& ini, const QString& section)
{
    SimulatorConfig c;
    // Only the exact text "1" turns the simulator on; any other value leaves it off.
    c.active = ini.readString(section, QStringLiteral("merlsim"), QStringLiteral("0")) == QLatin1String("1");
    c.port = ReadPortSettings(ini, section);
    c.question = UnescapeCodes(ini.readString(section, QStringLiteral("kerdes"), QStringLiteral("XA/B?#013#010")));
    c.answerFormat = UnescapeCodes(
        ini.readString(section, QStringLiteral("minta"), QStringLiteral("AX/B=%0:s%1:s#013#010")));

    const QString number = ini.readString(section, QStringLiteral("szam"), QStringLiteral("L,0,0,#032"));
    const QString align = GetField(1, QLatin1Char(','), number);
    // An alignment field that starts with neither R nor C, an empty one included, falls back to
    // left.
    c.alignment = (align.startsWith(QLatin1Char('R')) || align.startsWith(QLatin1Char('C')))
                      ? align.at(0)
                      : QLatin1Char('L');
    c.width = IntFromDigits(GetField(2, QLatin1Char(','), number));
    const QString pad = UnescapeCodes(GetField(3, QLatin1Char(','), number));
    // An empty pad field pads with a space.
    c.pad = pad.isEmpty() ? QLatin1Char(' ') : pad.at(0);

    const QString stab = UnescapeCodes(ini.readString(section, QStringLiteral("stabil"), QStringLiteral("S|")));
    c.stableText = UnescapeCodes(GetField(1, QLatin1Char('|'), stab));
    c.unstableText = GetField(2, QLatin1Char('|'), stab);

    c.noSignalAnswer = UnescapeCodes(
        ini.readString(section, QStringLiteral("nincsjel"), QStringLiteral("AX/U=-----#013#010")));
    c.validityMs = ini.readInteger(section, QStringLiteral("ervenyesido"), 2000);
    return c;
}

// ---------------------------------------------------------------------------------------
// Question and answer

SimulatorProtocol::SimulatorProtocol(SimulatorConfig config) : m_config(std::move(config)) {}

bool SimulatorProtocol::Receive(const QString& chunk, qint64 nowMs)
{
    // The first chunk, or one after a pause longer than kPacketGapMs, begins a new question.
    if (!m_anyChunk || nowMs - m_lastChunkMs > kPacketGapMs)
        m_buffer.clear();
    m_anyChunk = true;
    m_lastChunkMs = nowMs;
    // Once the text is longer than the question it cannot become the question again
    // before the next pause, so nothing beyond that is kept: noise cannot fill memory.
    const qsizetype keep = m_config.question.size() + 1;
    // Example: the default question "XA/B?\r\n" has 7 characters, so keep is 8. Once those 7
    // arrive the buffer matches. An eighth character makes it differ until a pause, and later
    // chunks add nothing.
    if (m_buffer.size() < keep)
        m_buffer += chunk.left(keep - m_buffer.size());
    return m_buffer == m_config.question;
}

void SimulatorProtocol::Reset()
{
    m_buffer.clear();
    m_anyChunk = false;
}

QString SimulatorProtocol::NumberText(int weight) const
{
    const QString digits = QString::number(weight);
    const int width = m_config.width;
    switch (m_config.alignment.unicode()) {
    case 'R':
        return Pad(digits, width, m_config.pad, PadMode::Left);
    case 'C':
        if (digits.size() >= width)
            return digits.left(qMax(width, 0));
        return Pad(digits, width, m_config.pad, PadMode::Centre);
    default:
        return Pad(digits, width, m_config.pad, PadMode::Right);
    }
}

bool SimulatorProtocol::IsFresh(const SimulatorWeight& w, const QDateTime& now) const
{
    // A reading marked invalid, or one with no frame time, is never fresh, however recent.
    if (!w.valid || !w.lastFrameTime.isValid())
        return false;
    // Example: with validityMs 2000, a frame 2000 ms old still counts and one 2001 ms old does
    // not.
    return w.lastFrameTime.msecsTo(now) <= m_config.validityMs;
}

QString SimulatorProtocol::Answer(const SimulatorWeight& w, const QDateTime& now, bool* withWeight) const
{
    const bool fresh = IsFresh(w, now);
    if (withWeight)
        *withWeight = fresh;
    if (!fresh)
        return m_config.noSignalAnswer;
    // %0 takes the padded number and %1 the stable or unstable text. With the defaults a stable
    // weight gives "AX/B=", the number, "S" and CR LF.
    return FormatTexts(m_config.answerFormat,
                       {NumberText(w.weight), w.stable ? m_config.stableText : m_config.unstableText});
}

// ---------------------------------------------------------------------------------------
// The simulator port

TScaleSimulator::TScaleSimulator(std::unique_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), m_port(port ? std::move(port) : std::make_unique<QtSerialPort>())
{
    m_now = &LocalNow;
    m_ms = [] {
        // Function-static, so every simulator using the default clock shares one timer, started on
        // first use.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    connect(m_port.get(), &SerialPort::readyRead, this, &TScaleSimulator::onReadyRead);
}

TScaleSimulator::~TScaleSimulator()
{
    Close();
}

void TScaleSimulator::AttachLink(Tserial& link)
{
    // A raw pointer is captured, so the link must outlive the simulator or be replaced through
    // setSource and setLog first.
    Tserial* l = &link;
    m_source = [l] {
        SimulatorWeight w;
        w.weight = l->weight();
        w.valid = l->valid();
        w.stable = l->stable();
        w.lastFrameTime = l->lastFrameTime();
        return w;
    };
    m_log = [l](const QString& line) { l->LogLine(line); };
}

bool TScaleSimulator::Setup(const IniFile& ini, const QString& section)
{
    return Setup(ReadSimulatorConfig(ini, section));
}

bool TScaleSimulator::Setup(const SimulatorConfig& config)
{
    // Closing first stops a port that is being reconfigured and forgets old received text. The
    // protocol is replaced even when the new configuration is inactive.
    Close();
    m_protocol = SimulatorProtocol(config);
    if (!config.active)
        return false;
    m_port->setSettings(config.port);
    if (!m_port->open()) {
        const QString fallback = QStringLiteral("A(z) %s soros port nem nyitható meg (foglalt, nem létezik vagy nincs hozzáférés)!");
        const QString text = m_translate ? m_translate(QStringLiteral("comfoglalt"), fallback) : fallback;
        // The port name takes the message's %s through FormatTexts, whether or not a translation
        // was found.
        const QString shown = FormatTexts(text, {config.port.portName});
        if (m_message)
            m_message(shown);
        else
            qWarning().noquote() << shown;
        return false;
    }
    // Set only after a successful open, so a failed Setup leaves onReadyRead ignoring everything.
    m_active = true;
    return true;
}

void TScaleSimulator::Close()
{
    m_active = false;
    if (m_port && m_port->isOpen())
        m_port->close();
    m_protocol.Reset();
}

void TScaleSimulator::onReadyRead()
{
    // Read before the active check so that bytes arriving while inactive are drained and dropped,
    // not answered later.
    const QByteArray bytes = m_port->readAll();
    if (!m_active || bytes.isEmpty())
        return;
    if (!m_protocol.Receive(FromCp1250(bytes), m_ms()))
        return;

    // Without a source, the default SimulatorWeight is invalid, so the no-signal answer goes out.
    const SimulatorWeight w = m_source ? m_source() : SimulatorWeight{};
    if (m_log)
        m_log(QStringLiteral("Mérve: ") + SerialLogger::DateTimeText(w.lastFrameTime));
    bool withWeight = false;
    const QString answer = m_protocol.Answer(w, m_now(), &withWeight);
    if (withWeight && m_log)
        m_log(answer);
    m_port->write(ToCp1250(answer));
    emit answered(answer);
}

} // namespace zorb
