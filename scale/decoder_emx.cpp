#include "scale/framedecoder.h"

#include "common/text.h"

namespace zorb {

namespace {

// EMX: "AX/B=15200S" - the weight is field 2 at '=', stable when a capital 'S' stands
// anywhere in it.
class EmxDecoder : public FrameDecoder
{
public:
    std::optional<WeightReading> decode(const QString& frame, const WeightReading&) override
    {
        const QString field = GetField(2, QLatin1Char('='), frame);
        const std::optional<int> w = WeightFromText(field);
        if (!w)
            return std::nullopt;
        return WeightReading{*w, field.contains(QLatin1Char('S'), Qt::CaseSensitive)};
    }
};

} // namespace

std::unique_ptr<FrameDecoder> MakeEmxDecoder()
{
    return std::make_unique<EmxDecoder>();
}

} // namespace zorb
