#include "scale/framedecoder.h"

namespace zorb {

namespace {

// CARDINAL. First layout (polled, or streaming "1"): weight in characters 1 to 7, status
// in 14 to 15. Second layout (streaming "2"): weight in 2 to 8, status in 9 to 10.
// An 'M' (motion, either case) in the status means not stable.
class CardinalDecoder : public FrameDecoder
{
public:
    explicit CardinalDecoder(bool second) : m_second(second) {}

protected:
    std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading&) override
    {
        const QString weightText = m_second ? FrameChars(frame, 2, 7) : FrameChars(frame, 1, 7);
        const QString status = (m_second ? FrameChars(frame, 9, 2) : FrameChars(frame, 14, 2)).toUpper();
        const std::optional<int> w = WeightFromText(weightText);
        if (!w)
            return std::nullopt;
        return WeightReading{*w, !status.contains(QLatin1Char('M'))};
    }

private:
    bool m_second;
};

} // namespace

std::unique_ptr<FrameDecoder> MakeCardinalDecoder(bool secondLayout)
{
    return std::make_unique<CardinalDecoder>(secondLayout);
}

} // namespace zorb
