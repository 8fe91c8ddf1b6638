#include "scale/framedecoder.h"

namespace zorb {

namespace {

// MASK template: the weight is length characters from start; two equal weights in a row
// count as stable.
class MaskDecoder : public FrameDecoder
{
public:
    MaskDecoder(int start, int length) : m_start(start), m_length(length) {}

protected:
    std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading&) override
    {
        const std::optional<int> w = WeightFromText(FrameChars(frame, m_start, m_length));
        if (!w)
            return std::nullopt;
        const bool stable = *w == m_previous;
        m_previous = *w;
        return WeightReading{*w, stable};
    }

private:
    int m_start;
    int m_length;
    int m_previous = 0;
};

} // namespace

std::unique_ptr<FrameDecoder> MakeMaskDecoder(int start, int length)
{
    return std::make_unique<MaskDecoder>(start, length);
}

} // namespace zorb
