/*
 * Writes the serial-traffic log file. start truncates the file and writes a header: the date, the
 * system name and the port with its settings. logLine converts each line to code page 1250 and
 * collects it, writing it out when the collected text reaches BufferBytes or when the FlushMs
 * timer fires. Timed lines carry the time of day and, for received text, the milliseconds since
 * the last transmission. stop writes a closing line, closes the file and reports whether any write
 * failed.
 */
#include "scale/seriallog.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/text.h"
#include "common/wallclock.h"

#include <QSysInfo>

namespace zorb {

SerialLogger::SerialLogger() : m_clock(&LocalNow)
{
    m_flushTimer.setInterval(FlushMs);
    QObject::connect(&m_flushTimer, &QTimer::timeout, &m_flushTimer, [this] { flush(); });
}

SerialLogger::~SerialLogger()
{
    stop();
}

QString SerialLogger::DateTimeText(const QDateTime& t)
{
    return DateToText(t, QStringLiteral("yy-mm-dd hh:nn:ss"));
}

QString SerialLogger::DefaultOsText()
{
    const QString name = QSysInfo::prettyProductName();
    if (name.isEmpty() || name == QLatin1String("Unknown"))
        return QStringLiteral("Error");
    return name + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
           + QSysInfo::kernelVersion() + QLatin1Char(')');
}

QString SerialLogger::EscapeForLog(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Codes 32 and above stay as they are, LF and CR become <lf> and <cr>, and every other
        // control character becomes two upper-case hex digits: TAB gives <09>.
        if (u >= 32)
            out += c;
        else if (u == 10)
            out += QLatin1String("<lf>");
        else if (u == 13)
            out += QLatin1String("<cr>");
        else
            out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString SerialLogger::BufferForLog(const QString& buffer, qsizetype chunkSize)
{
    // The chunk plus BufferContext characters before it are shown, at most BufferShownMax. A
    // longer buffer loses its front, which is replaced by the count skipped; a negative chunkSize
    // counts as 0.
    const qsizetype shown = qMin<qsizetype>(qMax<qsizetype>(0, chunkSize) + BufferContext, BufferShownMax);
    if (buffer.size() <= shown)
        return buffer;
    return QLatin1Char('<') + QString::number(buffer.size() - shown) + QStringLiteral(" skipped>")
           + buffer.right(shown);
}

QString SerialLogger::logTimeText(bool transmission, const QDateTime& t)
{
    const QTime tm = t.time();
    QString s = QStringLiteral("%1:%2:%3:%4")
                    .arg(tm.hour(), 2, 10, QLatin1Char('0'))
                    .arg(tm.minute(), 2, 10, QLatin1Char('0'))
                    .arg(tm.second(), 2, 10, QLatin1Char('0'))
                    .arg(tm.msec(), 3, 10, QLatin1Char('0'));
    // A transmission is stamped ",----" and becomes the reference time. A reception shows the
    // milliseconds since it, so 37 gives ",0037" and -5 gives ",-0005"; before any transmission
    // the value is 0.
    if (transmission) {
        s += QLatin1String(",----");
        m_lastTx = t;
    } else {
        const qint64 ms = m_lastTx.isValid() ? m_lastTx.msecsTo(t) : 0;
        // "%.4d": at least four digits, the sign in front of them.
        const QString digits = QStringLiteral("%1").arg(ms < 0 ? -ms : ms, 4, 10, QLatin1Char('0'));
        s += QLatin1Char(',') + (ms < 0 ? QStringLiteral("-") : QString()) + digits;
    }
    return s;
}

void SerialLogger::logLine(const QString& text)
{
    if (!m_on)
        return;
    m_pending += ToCp1250(text);
    m_pending += "\r\n";
    ++m_lineCount;
    if (m_pending.size() >= BufferBytes)
        flush();
}

void SerialLogger::logTimed(const QString& name, bool transmission, const QString& text)
{
    if (!m_on)
        return;
    logLine(name + QLatin1Char('(') + logTimeText(transmission, now()) + QStringLiteral(")=") + text);
}

void SerialLogger::flush()
{
    if (m_pending.isEmpty() || !m_file.isOpen())
        return;
    // Handed to the system at once: what a crash of the program leaves is in the file.
    if (m_file.write(m_pending) != m_pending.size() || !m_file.flush())
        m_failed = true;
    m_pending.clear();
}

bool SerialLogger::start(const QString& directory, const QString& portName, const QString& settingsText)
{
    // The previous log is closed first; a successful start returns that log's result (true when
    // none ran), and a failed open returns false with logging off.
    const bool stopped = stop();
    m_file.setFileName(JoinPath(directory, FileName()));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("serial log: cannot write %s: %s", qUtf8Printable(m_file.fileName()),
                 qUtf8Printable(m_file.errorString()));
        return false;
    }
    m_on = true;
    m_failed = false;
    m_lineCount = 0;
    const QDateTime t = now();
    logLine(DateTimeText(t));
    logLine(QStringLiteral("OS: ") + (m_osText.isEmpty() ? DefaultOsText() : m_osText));
    logLine(QStringLiteral("CP(") + logTimeText(true, t) + QStringLiteral(")=") + portName + QLatin1Char(',')
            + settingsText);
    // Received text after the header is timed from the end of start.
    m_lastTx = now();
    flush();
    m_flushTimer.start();
    return stopped;
}

bool SerialLogger::stop()
{
    if (!m_on)
        return true;
    logLine(DateTimeText(now()) + QStringLiteral(", Bye."));
    flush();
    m_flushTimer.stop();
    m_file.close();
    m_on = false;
    // True only when no write failed and the file reports no error.
    return !m_failed && m_file.error() == QFileDevice::NoError;
}

} // namespace zorb
