#include "scale/framedecoder.h"

#include "common/text.h"

namespace zorb {

namespace {

// RINSTRUM and RINSTRUM2: "status:weight G" - the weight is field 2 at ':', stable when
// that field ends in 'G' (gross, settled); 'M' (motion) or a space is not stable.
class RinstrumDecoder : public FrameDecoder
{
public:
    std::optional<WeightReading> decode(const QString& frame, const WeightReading&) override
    {
        const QString field = GetField(2, QLatin1Char(':'), frame);
        if (field.isEmpty())
            return WeightReading{0, false};
        const std::optional<int> w = WeightFromText(field);
        if (!w)
            return std::nullopt;
        return WeightReading{*w, field.endsWith(QLatin1Char('G'))};
    }
};

} // namespace

std::unique_ptr<FrameDecoder> MakeRinstrumDecoder()
{
    return std::make_unique<RinstrumDecoder>();
}

} // namespace zorb
