#pragma once

// The scale simulator: on a second serial port the program plays a weighing indicator that
// answers polls. When the other side sends the configured question, it answers with the
// current weight of the link in a configurable frame. The defaults speak the EMX exchange,
// so another weighbridge program with indicator type EMX can read the weight here.

#include "platform/serialport.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zorb {

class IniFile;
class Tserial;


// Section "merlsim" of zorbp.ini, after unescaping.
struct SimulatorConfig
{
    bool active = false;
    SerialPortSettings port;
    QString question = QStringLiteral("XA/B?\r\n");
    QString answerFormat = QStringLiteral("AX/B=%0:s%1:s\r\n");
    QString stableText = QStringLiteral("S");
    QString unstableText;
    QString noSignalAnswer = QStringLiteral("AX/U=-----\r\n");
    QChar alignment = QLatin1Char('L'); // 'L', 'R' or 'C'
    int width = 0;
    QChar pad = QLatin1Char('0');
    int validityMs = 2000;
};

SimulatorConfig ReadSimulatorConfig(const IniFile& ini,
                                    const QString& section = QStringLiteral("merlsim"));

// What the simulator reads of the link.
struct SimulatorWeight
{
    int weight = 0;
    bool valid = false;
    bool stable = false;
    QDateTime lastFrameTime; // of the last decoded frame
};

// The question and answer rules, without a port.
class SimulatorProtocol
{
public:
    // A pause longer than this between chunks starts a new question.
    static constexpr qint64 kPacketGapMs = 100;

    explicit SimulatorProtocol(SimulatorConfig config = {});
    const SimulatorConfig& config() const { return m_config; }

    // Takes one received chunk at monotonic time nowMs. True when the text received since
    // the last pause is exactly the question. The text is kept after an answer: a second
    // question is recognised only after a pause.
    bool Receive(const QString& chunk, qint64 nowMs);
    // Forgets the received text (as a pause does).
    void Reset();
    QString buffer() const { return m_buffer; }

    // The weight in digits ('-' when negative) padded to the width: left alignment pads
    // on the right, right on the left, centre splits (the smaller half on the left). A
    // longer text stays as it is, except that centre keeps the first width characters.
    QString NumberText(int weight) const;
    // A valid weight no older than the validity time.
    bool IsFresh(const SimulatorWeight& w, const QDateTime& now) const;
    // The answer to a question; withWeight tells whether it carries the weight (else it
    // is the no-signal answer).
    QString Answer(const SimulatorWeight& w, const QDateTime& now, bool* withWeight = nullptr) const;

private:
    SimulatorConfig m_config;
    QString m_buffer;
    qint64 m_lastChunkMs = 0;
    bool m_anyChunk = false;
};

// The simulator on its own port.
class TScaleSimulator : public QObject
{
    Q_OBJECT
public:
    using WeightSource = std::function<SimulatorWeight()>;
    using LogFn = std::function<void(const QString& line)>;
    using TranslateFn = std::function<QString(const QString& key, const QString& defaultText)>;
    using MessageFn = std::function<void(const QString& text)>;

    // The port defaults to a QtSerialPort; the simulator owns it.
    explicit TScaleSimulator(std::unique_ptr<SerialPort> port = {}, QObject* parent = nullptr);
    ~TScaleSimulator() override;

    // Reads the weight from the link and writes its lines into the link's serial log.
    void AttachLink(Tserial& link);
    // Or any other weight source and log.
    void setSource(WeightSource source) { m_source = std::move(source); }
    void setLog(LogFn log) { m_log = std::move(log); }
    void setTranslate(TranslateFn fn) { m_translate = std::move(fn); }
    // Shows a message box; without one the text goes to the warning log.
    void setMessageHandler(MessageFn fn) { m_message = std::move(fn); }
    // Clocks: date and time for the freshness of the weight, and monotonic milliseconds
    // for the pauses between chunks. Tests fix them.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setMonotonicClock(std::function<qint64()> ms) { m_ms = std::move(ms); }

    // Reads the section; when it enables the simulator, applies the port settings and opens
    // the port. A busy or missing port shows the "comfoglalt" message once and leaves the
    // simulator silent. Returns whether the simulator answers.
    bool Setup(const IniFile& ini, const QString& section = QStringLiteral("merlsim"));
    // The same from a ready configuration.
    bool Setup(const SimulatorConfig& config);
    void Close();

    bool active() const { return m_active; }
    const SimulatorProtocol& protocol() const { return m_protocol; }
    SerialPort& port() { return *m_port; }

signals:
    // An answer was sent.
    void answered(const QString& answer);

private:
    void onReadyRead();

    std::unique_ptr<SerialPort> m_port;
    SimulatorProtocol m_protocol;
    bool m_active = false;
    WeightSource m_source;
    LogFn m_log;
    TranslateFn m_translate;
    MessageFn m_message;
    std::function<QDateTime()> m_now;
    std::function<qint64()> m_ms;
};

} // namespace zorb
