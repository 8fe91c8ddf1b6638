#include "scale/seriallog.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/text.h"

#include <QSysInfo>

namespace zorb {

SerialLogger::SerialLogger()
    : m_clock([] { return QDateTime::currentDateTime(); })
{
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

QString SerialLogger::logTimeText(bool transmission, const QDateTime& t)
{
    const QTime tm = t.time();
    QString s = QStringLiteral("%1:%2:%3:%4")
                    .arg(tm.hour(), 2, 10, QLatin1Char('0'))
                    .arg(tm.minute(), 2, 10, QLatin1Char('0'))
                    .arg(tm.second(), 2, 10, QLatin1Char('0'))
                    .arg(tm.msec(), 3, 10, QLatin1Char('0'));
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
    if (m_on)
        m_lines << text;
}

void SerialLogger::logTimed(const QString& name, bool transmission, const QString& text)
{
    if (!m_on)
        return;
    m_lines << name + QLatin1Char('(') + logTimeText(transmission, now()) + QStringLiteral(")=") + text;
}

bool SerialLogger::start(const QString& directory, const QString& portName, const QString& settingsText)
{
    bool ok = true;
    if (m_on)
        ok = stop(directory);
    m_lines.clear();
    const QDateTime t = now();
    m_lines << DateTimeText(t);
    m_lines << QStringLiteral("OS: ") + (m_osText.isEmpty() ? DefaultOsText() : m_osText);
    m_lines << QStringLiteral("CP(") + logTimeText(true, t) + QStringLiteral(")=") + portName
                   + QLatin1Char(',') + settingsText;
    m_lastTx = now();
    m_on = true;
    return ok;
}

bool SerialLogger::stop(const QString& directory)
{
    bool ok = true;
    if (m_on) {
        m_lines << DateTimeText(now()) + QStringLiteral(", Bye.");
        ok = WriteTextFile1250(JoinPath(directory, FileName()), m_lines);
        m_lines.clear();
    }
    m_on = false;
    return ok;
}

} // namespace zorb
