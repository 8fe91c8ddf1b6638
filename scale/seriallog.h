#pragma once

// The serial log: every transmission, received chunk, packet and line change of the link
// with millisecond time stamps, in zorb-serial.log (code page 1250, CR LF after each line).
//
// The log is written as it runs: starting it replaces the file, lines gather in a small
// buffer that goes to the file when it fills and at least once a second, and stopping it
// adds the ", Bye." line and closes the file. A crash therefore loses at most the last
// second, and a flood of received text costs disk, not memory. The lines of one received
// chunk hold the chunk ("!RX") and no more than a little of the receive buffer ("!csomag",
// see BufferForLog), so the log grows with the text received, not with its square.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTimer>

#include <functional>

namespace zorb {

class SerialLogger
{
public:
    using Clock = std::function<QDateTime()>;

    // Buffered bytes that make the logger write at once.
    static constexpr int BufferBytes = 64 * 1024;
    // Longest time a line waits in the buffer (ms).
    static constexpr int FlushMs = 1000;
    // Characters of the receive buffer shown beyond the chunk that was just added, and
    // the most shown in all.
    static constexpr int BufferContext = 64;
    static constexpr int BufferShownMax = 256;

    SerialLogger();
    ~SerialLogger();
    SerialLogger(const SerialLogger&) = delete;
    SerialLogger& operator=(const SerialLogger&) = delete;

    // Time source (the local time, read cheaply, by default); tests fix it.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }
    // The operating system line's text (a description of the running system by default).
    void setOsText(const QString& text) { m_osText = text; }

    bool isOn() const { return m_on; }
    // Lines written since the start, the first three included.
    qint64 lineCount() const { return m_lineCount; }

    // Starts the log in directory (stopping a running one first), replacing its file:
    // date and time, "OS: ...", "CP(time,----)=port,settings". Returns false, and the log
    // stays off, when the file cannot be made, or when stopping the previous log failed.
    bool start(const QString& directory, const QString& portName, const QString& settingsText);
    // Adds the ", Bye." line and closes the file. Does nothing when the log is off.
    // Returns false when a line could not be written since the start.
    bool stop();
    // Hands the buffered lines to the file now.
    void flush();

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
    // The receive buffer as its "!csomag" line shows it: whole when it is at most
    // chunkSize + BufferContext characters (BufferShownMax at most), else "<N skipped>"
    // and its last that many.
    static QString BufferForLog(const QString& buffer, qsizetype chunkSize);
    // Date and time in the program's default format ("yy-mm-dd hh:mm:ss").
    static QString DateTimeText(const QDateTime& t);
    static QString DefaultOsText();

private:
    Clock m_clock;
    QString m_osText;
    bool m_on = false;
    bool m_failed = false;
    qint64 m_lineCount = 0;
    QFile m_file;
    QByteArray m_pending;
    QTimer m_flushTimer;
    QDateTime m_lastTx;
};

} // namespace zorb
