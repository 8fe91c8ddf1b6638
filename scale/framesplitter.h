#pragma once

// Cuts the received text into frames at the terminator.
//
// Text after the last terminator of a chunk is kept as the beginning of the next frame, and
// when several complete frames are waiting only the newest is handed out: a frame is never
// read from its middle and a stale frame never wins over a newer one. A buffer that begins
// with the terminator gives no frame until a packet gap (flush) clears it. When a packet
// gap clears a frame that never ended, the text up to the next terminator is its tail and
// is dropped. A buffer that grows past the limit without a frame is dropped, and the text
// up to the next terminator is then dropped too, because it is the tail of an unknown frame.

#include <QString>

#include <optional>

namespace zorb {

class FrameSplitter
{
public:
    static constexpr int DefaultLimit = 4096;

    explicit FrameSplitter(const QString& terminator = QStringLiteral("\r\n"), int limit = DefaultLimit);

    void setTerminator(const QString& terminator);
    const QString& terminator() const { return m_terminator; }
    const QString& buffer() const { return m_buffer; }

    struct Step
    {
        // For the serial log, filled only when asked for (building them costs a copy of the
        // buffer for every chunk):
        QString buffer;               // the buffer right after the chunk was appended
        int terminatorPos = 0;        // 1-based position of the first terminator in buffer, 0: none
        std::optional<QString> frame; // the newest complete frame, when there is one
        QString packet;               // text used up with that frame (through the last terminator)
        QString dropped;              // text thrown away because the buffer overflowed
    };

    // Appends a chunk and cuts what can be cut; withLogText fills buffer and terminatorPos.
    Step append(const QString& chunk, bool withLogText = true);
    // A packet gap: hands back the whole buffer and empties it.
    QString flush();
    // The line was just opened while the indicator may be in the middle of a frame:
    // forget the buffer and drop the text up to the next terminator.
    void restartMidStream();

private:
    QString m_terminator;
    int m_limit;
    QString m_buffer;
    bool m_skipToTerminator = false;
};

} // namespace zorb
