#include "scale/framedecoder.h"

namespace zorb {

namespace {

// EV2001: character 2 is the status ('0' = stable), characters 3 to 7 the weight.
class Ev2001Decoder : public FrameDecoder
{
protected:
    std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading&) override
    {
        const std::optional<int> w = WeightFromText(FrameChars(frame, 3, 5));
        if (!w)
            return std::nullopt;
        const bool stable = frame.size() >= 2 && frame.at(1) == QLatin1Char('0');
        return WeightReading{*w, stable};
    }
};

} // namespace

std::unique_ptr<FrameDecoder> MakeEv2001Decoder()
{
    return std::make_unique<Ev2001Decoder>();
}

} // namespace zorb
