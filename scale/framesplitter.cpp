#include "scale/framesplitter.h"

namespace zorb {

FrameSplitter::FrameSplitter(const QString& terminator, int limit)
    : m_terminator(terminator), m_limit(limit > 0 ? limit : DefaultLimit)
{
}

void FrameSplitter::setTerminator(const QString& terminator)
{
    m_terminator = terminator;
}

QString FrameSplitter::flush()
{
    // After a pause the next text begins a frame, unless the buffer held a frame that
    // never ended: the text up to the next terminator is then its tail (the pause was
    // measured late, the user interface being busy) and must not be read as a frame.
    const bool unfinished = !m_buffer.isEmpty() && !m_terminator.isEmpty() && !m_buffer.endsWith(m_terminator);
    QString out;
    out.swap(m_buffer);
    m_skipToTerminator = unfinished;
    return out;
}

void FrameSplitter::restartMidStream()
{
    m_buffer.clear();
    m_skipToTerminator = !m_terminator.isEmpty();
}

FrameSplitter::Step FrameSplitter::append(const QString& chunk, bool withLogText)
{
    Step step;
    m_buffer += chunk;

    if (withLogText) {
        step.buffer = m_buffer;
        if (!m_terminator.isEmpty())
            step.terminatorPos = static_cast<int>(m_buffer.indexOf(m_terminator) + 1);
    }

    // The text up to the next terminator is the rest of a frame whose beginning was thrown
    // away: drop it with its terminator.
    if (m_skipToTerminator && !m_terminator.isEmpty()) {
        const qsizetype t = m_buffer.indexOf(m_terminator);
        if (t >= 0) {
            step.dropped = m_buffer.left(t + m_terminator.size());
            m_buffer.remove(0, t + m_terminator.size());
            m_skipToTerminator = false;
        }
    }

    if (m_terminator.isEmpty()) {
        // No terminator: nothing can ever be cut; keep the buffer bounded.
        if (m_buffer.size() > m_limit) {
            step.dropped += m_buffer;
            m_buffer.clear();
        }
        return step;
    }

    const qsizetype first = m_buffer.indexOf(m_terminator);

    if (first > 0) {
        // Everything through the last terminator is used up; what follows it is the
        // beginning of the next frame and stays. The newest non-empty frame counts.
        // Frames are cut from the front, as the indicator sent them.
        QString frame;
        qsizetype begin = 0;
        qsizetype consumed = 0;
        for (qsizetype t = first; t >= 0; t = m_buffer.indexOf(m_terminator, begin)) {
            if (t > begin)
                frame = m_buffer.mid(begin, t - begin);
            begin = t + m_terminator.size();
            consumed = begin;
        }
        const QString used = m_buffer.left(consumed);
        step.frame = frame;
        step.packet = used;
        m_buffer.remove(0, consumed);
        return step;
    }

    // No complete frame (no terminator yet, or the buffer begins with it).
    if (m_buffer.size() > m_limit) {
        step.dropped += m_buffer;
        m_buffer.clear();
        m_skipToTerminator = true;
    }
    return step;
}

} // namespace zorb
