#include "scale/framedecoder.h"

namespace zorb {

namespace {

// D400: the weight is characters 2 to 10; the indicator sends no stability, so two equal
// weights in a row count as stable.
class D400Decoder : public FrameDecoder
{
protected:
    std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading&) override
    {
        const std::optional<int> w = WeightFromText(FrameChars(frame, 2, 9));
        if (!w)
            return std::nullopt;
        const bool stable = *w == m_previous;
        m_previous = *w;
        return WeightReading{*w, stable};
    }

private:
    int m_previous = 0;
};

} // namespace

std::unique_ptr<FrameDecoder> MakeD400Decoder()
{
    return std::make_unique<D400Decoder>();
}

} // namespace zorb
