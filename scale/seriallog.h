#pragma once

// The serial log: every transmission, received chunk, packet and line change of the link
// with millisecond time stamps, kept in memory while it runs and written to
// zorb-serial.log (code page 1250, CR LF after each line) when it stops.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zorb {

class SerialLogger
{
public:
    using Clock = std::function<QDateTime()>;

    SerialLogger();

    // Time source (the current local time by default); tests fix it.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }
    // The operating system line's text (a description of the running system by default).
    void setOsText(const QString& text) { m_osText = text; }

    bool isOn() const { return m_on; }
    const QStringList& lines() const { return m_lines; }

    // Starts the log (stopping and saving a running one first, into directory):
    // date and time, "OS: ...", "CP(time,----)=port,settings".
    // Returns false when saving the previous log failed.
    bool start(const QString& directory, const QString& portName, const QString& settingsText);
    // Adds the ", Bye." line and writes the file into directory, replacing it. Does nothing
    // when the log is off. Returns false when the file could not be written.
    bool stop(const QString& directory);

    // Adds a line while the log runs.
    void logLine(const QString& text);
    // "hh:mm:ss:zzz" + ",----" for a transmission (which becomes the reference time), or
    // "," + milliseconds since the last transmission ("%.4d").
    QString logTimeText(bool transmission, const QDateTime& t);
    // name + "(" + time + ")=" + text.
    void logTimed(const QString& name, bool transmission, const QString& text);

    static QString FileName() { return QStringLiteral("zorb-serial.log"); }
    // Characters from 32 up stay; LF is <lf>, CR is <cr>, other control characters <XX>.
    static QString EscapeForLog(const QString& text);
    // Date and time in the program's default format ("yy-mm-dd hh:mm:ss").
    static QString DateTimeText(const QDateTime& t);
    static QString DefaultOsText();

private:
    Clock m_clock;
    QString m_osText;
    bool m_on = false;
    QStringList m_lines;
    QDateTime m_lastTx;
};

} // namespace zorb
