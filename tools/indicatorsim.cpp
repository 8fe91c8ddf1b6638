#include "tools/indicatorsim.h"

#include "common/codepage.h"
#include "common/text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace zorb {

namespace {

// "5s", "1.5s", "500ms" as milliseconds; -1 when it is no time.
qint64 parseTime(const QString& token)
{
    // The pattern needs a number with an optional fraction, then a unit in either case: "1.5S"
    // gives 1500, "500ms" gives 500, and a bare "5" gives -1.
    static const QRegularExpression re(QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(token);
    if (!m.hasMatch())
        return -1;
    const double v = m.captured(1).toDouble();
    const double ms = m.captured(2).compare(QLatin1String("ms"), Qt::CaseInsensitive) == 0 ? v : v * 1000.0;
    // Values above 1e12 ms are refused rather than rounded into qint64.
    if (ms > 1e12)
        return -1;
    return static_cast<qint64>(std::llround(ms));
}

bool parseWeight(const QString& token, int* out)
{
    bool ok = false;
    const int v = token.toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

bool WeightScript::parse(const QString& text, QString* error)
{
    m_steps.clear();
    m_loop = false;
    QString normalised = text;
    // "\r\n" becomes two breaks, and the empty line between them is skipped like any blank line.
    // ';' lets several steps share one line.
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n')).replace(QLatin1Char(';'), QLatin1Char('\n'));
    // A bad step empties the whole script, so a failed parse never leaves a partial script behind.
    auto fail = [&](const QString& line) {
        if (error)
            *error = QStringLiteral("bad script step: \"%1\"").arg(line);
        m_steps.clear();
        return false;
    };
    // Each step built later copies this value into its own lines. A "line" step has no length, so
    // its change applies from the following step on.
    int lines = 0; // the input lines from the last "line" step on
    // Maps a line name to its ModemStatusBit flag. 0 means the name is unknown, and the callers
    // treat that as a bad step.
    auto lineBit = [](const QString& name) {
        const QString n = name.toUpper();
        if (n == QLatin1String("CTS"))
            return int(ModemCts);
        if (n == QLatin1String("DSR"))
            return int(ModemDsr);
        if (n == QLatin1String("RLSD") || n == QLatin1String("DCD"))
            return int(ModemRlsd);
        if (n == QLatin1String("RI") || n == QLatin1String("RING"))
            return int(ModemRing);
        return 0;
    };
    for (QString line : normalised.split(QLatin1Char('\n'))) {
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList t = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (t.isEmpty())
            continue;
        const QString kind = t.at(0).toLower();
        Step s;
        s.lines = lines;
        if (kind == QLatin1String("hold")) {
            // hold takes the weight plus up to two options in any order: "unstable" clears
            // stability and a time sets the length. Without a time, ms stays -1 and the step lasts
            // for ever.
            if (t.size() < 2 || t.size() > 4 || !parseWeight(t.at(1), &s.from))
                return fail(line);
            s.to = s.from;
            for (int i = 2; i < t.size(); ++i) {
                if (t.at(i).compare(QLatin1String("unstable"), Qt::CaseInsensitive) == 0)
                    s.stable = false;
                else if ((s.ms = parseTime(t.at(i))) < 0)
                    return fail(line);
            }
        } else if (kind == QLatin1String("ramp")) {
            if (t.size() != 4 || !parseWeight(t.at(1), &s.from) || !parseWeight(t.at(2), &s.to)
                || (s.ms = parseTime(t.at(3))) < 0)
                return fail(line);
            s.kind = Step::Ramp;
            s.stable = false;
        } else if (kind == QLatin1String("lorry")) {
            int w = 0;
            if (t.size() < 2 || t.size() > 4 || !parseWeight(t.at(1), &w))
                return fail(line);
            // Then a position line, a standing time, or both (line first).
            int position = 0;
            qint64 standing = 5000;
            for (int i = 2; i < t.size(); ++i) {
                // Only the last token may be a time, and only the token right after the weight may
                // be a line. So "lorry 30000 DSR 8s" sets DSR and 8000 ms, while "lorry 30000 8s
                // DSR" fails.
                const qint64 ms = i == t.size() - 1 ? parseTime(t.at(i)) : -1;
                if (ms >= 0)
                    standing = ms;
                else if (i == 2 && (position = lineBit(t.at(i))) != 0)
                    continue;
                else
                    return fail(line);
            }
            // The position line is added only to the two standing holds, on top of the lines
            // already high. For example, "lorry 30000 DSR" gives a ramp 0→30000 in 3 s, an
            // unsettled 1 s hold and a stable 5 s hold with DSR, a ramp down in 2 s and an empty 3
            // s hold: 14 s in all.
            const int on = lines | position;
            m_steps << Step{Step::Ramp, 0, w, false, 3000, lines} << Step{Step::Hold, w, w, false, 1000, on}
                    << Step{Step::Hold, w, w, true, standing, on} << Step{Step::Ramp, w, 0, false, 2000, lines}
                    << Step{Step::Hold, 0, 0, true, 3000, lines};
            continue;
        } else if (kind == QLatin1String("line")) {
            // Only the exact form "line NAME 0|1" is accepted; any other token count or value
            // fails.
            const int bit = t.size() == 3 ? lineBit(t.at(1)) : 0;
            if (bit == 0 || (t.at(2) != QLatin1String("0") && t.at(2) != QLatin1String("1")))
                return fail(line);
            lines = t.at(2) == QLatin1String("1") ? (lines | bit) : (lines & ~bit);
            continue;
        } else if (kind == QLatin1String("silence")) {
            s.kind = Step::Silence;
            // silence without a time keeps ms at -1. It then never ends and, like an endless hold,
            // makes durationMs -1.
            if (t.size() > 2 || (t.size() == 2 && (s.ms = parseTime(t.at(1))) < 0))
                return fail(line);
        } else if (kind == QLatin1String("loop")) {
            if (t.size() != 1)
                return fail(line);
            // loop may stand anywhere in the script; it only marks the whole script as repeating.
            m_loop = true;
            continue;
        } else {
            return fail(line);
        }
        m_steps << s;
    }
    // A script made only of line and loop steps has no steps and is refused.
    if (m_steps.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty script");
        return false;
    }
    return true;
}

qint64 WeightScript::durationMs() const
{
    qint64 total = 0;
    // A single endless step makes the whole length -1, which at() uses to decide against looping.
    for (const Step& s : m_steps) {
        if (s.ms < 0)
            return -1;
        total += s.ms;
    }
    return total;
}

ScriptPoint WeightScript::at(qint64 ms) const
{
    if (m_steps.isEmpty())
        return {};
    const qint64 total = durationMs();
    // Looping wraps time by the total length. With an endless step or a zero total, nothing wraps
    // and the script plays once.
    if (m_loop && total > 0 && ms >= 0)
        ms %= total;
    // Each finished step's length is subtracted, and the first step not yet over gives the point.
    // Example: "hold 0 2s; ramp 0 1000 4s" at 3000 ms passes the hold with 1000 ms left, and the
    // ramp gives 0 + 1000·1000/4000 = 250, unstable. With loop, 7000 ms wraps to 1000 ms and gives
    // 0, stable.
    for (const Step& s : m_steps) {
        if (s.ms >= 0 && ms >= s.ms) {
            ms -= s.ms;
            continue;
        }
        ScriptPoint p;
        p.stable = s.stable;
        p.silent = s.kind == Step::Silence;
        p.lines = s.lines;
        // Ramps are interpolated linearly and rounded. A zero-length ramp, reachable here only
        // with a negative time, keeps its start weight.
        if (s.kind == Step::Ramp && s.ms > 0)
            p.weight = static_cast<int>(std::lround(s.from + (double(s.to) - s.from) * double(ms) / double(s.ms)));
        else
            p.weight = s.from;
        return p;
    }
    // Past the end: the last step's end state.
    const Step& last = m_steps.last();
    ScriptPoint p;
    p.weight = last.to;
    // After a finished ramp the weight rests at its target, so it counts as stable even though the
    // ramp itself was not.
    p.stable = last.kind == Step::Ramp ? true : last.stable;
    p.silent = last.kind == Step::Silence;
    p.lines = last.lines;
    return p;
}

QString EncodeIndicatorFrame(const LinkConfig& c, int weight, bool stable, qint64 frameNo)
{
    const QString w = QString::number(weight);
    switch (c.indicatorType) {
    // Every layout ends with the link's own terminator. Example for Rinstrum, 1234 stable: the
    // fixed head, "    1234", then " G".
    case IndicatorType::Rinstrum:
    case IndicatorType::Rinstrum2:
        return QStringLiteral("81050026:") + w.rightJustified(8) + QLatin1Char(' ')
               + QLatin1Char(stable ? 'G' : 'M') + c.terminator;
    case IndicatorType::Emx:
        // The configured scale id leads the EMX frame, or 'A' when none is set. The trailing S is
        // left off while the weight moves.
        return QString(c.scaleId.isNull() ? QLatin1Char('A') : c.scaleId) + QStringLiteral("X/B=") + w
               + (stable ? QStringLiteral("S") : QString()) + c.terminator;
    case IndicatorType::D400: {
        // Unstable 1000 shows 1001 on even frames and 1002 on odd ones. A sign and 8 zero-padded
        // digits follow the W, so -50 stable gives "W-00000050 kg".
        const int shown = stable ? weight : weight + 1 + int(frameNo % 2);
        const QString digits = QString::number(shown < 0 ? -shown : shown).rightJustified(8, QLatin1Char('0'));
        return QStringLiteral("W") + QLatin1Char(shown < 0 ? '-' : '+') + digits + QStringLiteral(" kg") + c.terminator;
    }
    case IndicatorType::Ev2001:
        // EV2001 keeps a five-character field: 120 gives "00120" and -7 gives "-0007". The digit
        // after E is 0 when stable and 1 when moving.
        return QStringLiteral("E") + QLatin1Char(stable ? '0' : '1')
               + (weight < 0 ? QStringLiteral("-") + QString::number(-qint64(weight)).rightJustified(4, QLatin1Char('0'))
                             : w.rightJustified(5, QLatin1Char('0')))
               + QStringLiteral("kg") + c.terminator;
    case IndicatorType::Iqm:
        return QStringLiteral("\x02IQM:") + w + c.terminator;
    case IndicatorType::Cardinal:
        if (c.streamingVariant2)
            return QStringLiteral("\x02") + w.rightJustified(7) + (stable ? QStringLiteral("  ") : QStringLiteral("MO"))
                   + c.terminator;
        return w.rightJustified(7) + QStringLiteral(" kg G ") + (stable ? QStringLiteral("  ") : QStringLiteral("mo"))
               + c.terminator;
    case IndicatorType::Mask: {
        const int shown = stable ? weight : weight + 1 + int(frameNo % 2);
        // maskStart - 1 filler 'W' characters put the number at column maskStart, right-justified
        // to maskLength. For example, start 3, length 6 and weight 850 give "WW   850". qMax turns
        // zero or negative settings into no padding.
        return QString(qMax(0, c.maskStart - 1), QLatin1Char('W'))
               + QString::number(shown).rightJustified(qMax(0, c.maskLength)) + c.terminator;
    }
    // These types have no wire layout, and the empty frame they return makes sendFrame send
    // nothing.
    case IndicatorType::Simulated:
    case IndicatorType::Nincs:
        break;
    }
    return {};
}

IndicatorPlayer::IndicatorPlayer(SerialPort& port, const LinkConfig& config, const WeightScript& script,
                                 int periodMs, QObject* parent)
    : QObject(parent), m_port(port), m_config(config), m_script(script),
      m_streaming(config.streaming || config.pollText.isEmpty())
{
    // The frame period is floored at 10 ms.
    m_timer.setInterval(qMax(10, periodMs));
    connect(&m_timer, &QTimer::timeout, this, &IndicatorPlayer::sendFrame);
    connect(&m_port, &SerialPort::readyRead, this, &IndicatorPlayer::onReadyRead);
    m_lineTimer.setInterval(50);
    connect(&m_lineTimer, &QTimer::timeout, this, &IndicatorPlayer::playLines);
}

void IndicatorPlayer::setStandInLines(const QString& stationDevice, const QString& cameraFolder,
                                      const QString& cameraLine)
{
    m_station = stationDevice;
    m_cameraFolder = cameraFolder;
    m_cameraLine = cameraLine.toUpper();
    // -1 matches no line set, so the next playLines writes the lines file even when every line is
    // low.
    m_linesWritten = -1;
}

namespace {

// Written beside and renamed over: a reader sees the old or the new text, never half.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path + QStringLiteral(".new"));
    // If the temporary file cannot be opened, the old file stays as it was.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(bytes);
    f.close();
    QFile::remove(path);
    f.rename(path);
}

// Produces one line naming the high lines: CTS and RI high give "CTS RI\n", and all lines low give
// just "\n".
QByteArray lineWords(int lines)
{
    QByteArrayList words;
    if (lines & ModemCts)
        words << "CTS";
    if (lines & ModemDsr)
        words << "DSR";
    if (lines & ModemRlsd)
        words << "RLSD";
    if (lines & ModemRing)
        words << "RI";
    return words.join(' ') + '\n';
}

} // namespace

void IndicatorPlayer::playLines()
{
    const ScriptPoint p = m_script.at(m_clock.isValid() ? m_clock.elapsed() : 0);
    // The file is rewritten only when the line state changes, not every 50 ms.
    if (p.lines != m_linesWritten) {
        replaceFile(m_station + QStringLiteral(".lines"), lineWords(p.lines));
        m_linesWritten = p.lines;
    }
    if (m_cameraFolder.isEmpty())
        return;
    QFile out(m_station + QStringLiteral(".lines-out"));
    if (!out.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromLatin1(out.read(256)).toUpper();
    // The station's output lines are matched as the text "<line>=1", with both sides upper-cased.
    const bool trigger = text.contains(m_cameraLine + QStringLiteral("=1"));
    // The trigger is edge-based: one picture per rise of the line and none while it stays high. A
    // missing output file leaves m_triggerWas as it was.
    if (trigger && !m_triggerWas)
        dropPicture(p);
    m_triggerWas = trigger;
}

void IndicatorPlayer::dropPicture(const ScriptPoint& p)
{
    // The picture is a fixed 800×600 drawing of a lorry on the scale; only the caption changes,
    // with the weight and the time.
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(QColor(92, 120, 140));
    QPainter painter(&img);
    painter.fillRect(QRect(0, 420, 800, 180), QColor(80, 80, 80));
    painter.fillRect(QRect(120, 250, 520, 200), QColor(200, 140, 40)); // the load
    painter.fillRect(QRect(560, 300, 140, 150), QColor(170, 40, 40));  // the cab
    painter.setBrush(Qt::black);
    for (int x : {180, 330, 600})
        painter.drawEllipse(QPoint(x, 455), 35, 35);
    const QDateTime now = QDateTime::currentDateTime();
    // Text takes the fonts of a GUI application (indicatorsim makes one on the offscreen
    // platform); without one the picture goes without its caption rather than aborting.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        painter.setPen(Qt::white);
        QFont f = painter.font();
        f.setPixelSize(42);
        f.setBold(true);
        painter.setFont(f);
        painter.drawText(QRect(20, 20, 760, 60), Qt::AlignLeft, QString::number(p.weight) + QStringLiteral(" kg"));
        painter.drawText(QRect(20, 80, 760, 60), Qt::AlignLeft, now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    painter.end();
    QDir().mkpath(m_cameraFolder);
    // Milliseconds in the name keep pictures taken within the same second apart.
    const QString name = now.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) + QStringLiteral(".jpg");
    const QString path = QDir(m_cameraFolder).filePath(name);
    // Saved beside the folder first and moved in whole: the station takes only whole
    // pictures, whatever its mask.
    const QString part = QDir(m_cameraFolder).absoluteFilePath(QStringLiteral("..")) + QStringLiteral("/.") + name + QStringLiteral(".part");
    // A failed save or move leaves no part file behind, and m_pictures counts only pictures that
    // arrived in the folder.
    if (img.save(part, "JPEG") && QFile::rename(part, path))
        ++m_pictures;
    else
        QFile::remove(part);
}

void IndicatorPlayer::start()
{
    // The script clock starts here; before start(), at() is read at time 0.
    m_clock.start();
    m_rx.clear();
    // Line playback runs only when setStandInLines has given a station device.
    if (!m_station.isEmpty()) {
        playLines();
        m_lineTimer.start();
    }
    if (m_streaming) {
        // The first frame goes out at once rather than one period later.
        sendFrame();
        m_timer.start();
    }
}

void IndicatorPlayer::stop()
{
    m_timer.stop();
    m_lineTimer.stop();
}

void IndicatorPlayer::sendFrame()
{
    const ScriptPoint p = m_script.at(m_clock.isValid() ? m_clock.elapsed() : 0);
    // Silence suppresses both streamed frames and poll answers, since both come through here.
    if (p.silent)
        return;
    const QString frame = EncodeIndicatorFrame(m_config, p.weight, p.stable, m_frames);
    if (frame.isEmpty())
        return;
    m_port.write(ToCp1250(frame));
    // Counts frames actually written; the count also drives the D400 and MASK alternation.
    ++m_frames;
    emit frameSent(frame);
}

void IndicatorPlayer::onReadyRead()
{
    m_rx += FromCp1250(m_port.readAll());
    if (m_streaming) {
        // A streaming indicator ignores whatever the station sends.
        m_rx.clear();
        return;
    }
    // Every complete poll gets one answer; text before it is noise.
    qsizetype at;
    // With poll "P", the input "xxPP" gets two answers and leaves an empty buffer. A poll split
    // across reads, as "x" then "xP", still gets one answer.
    while ((at = m_rx.indexOf(m_config.pollText)) >= 0) {
        m_rx.remove(0, at + m_config.pollText.size());
        sendFrame();
    }
    // A buffer grown past 4096 characters without a poll is cut to its last pollText-length
    // characters, so a poll begun at the end of a read is kept.
    if (m_rx.size() > 4096)
        m_rx = m_rx.right(m_config.pollText.size());
}

} // namespace zorb
