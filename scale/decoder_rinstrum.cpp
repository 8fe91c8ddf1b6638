#include "scale/framedecoder.h"

namespace zorb {

namespace {

// RINSTRUM and RINSTRUM2: "status:weight G" - the weight is field 2 at ':', stable when
// that field ends in 'G' (gross, settled); 'M' (motion) or a space is not stable. A frame
// without a second field reads as 0 kg, not stable.
class RinstrumDecoder : public FrameDecoder
{
protected:
    std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading&) override
    {
        const QStringView field = FrameField(frame, QLatin1Char(':'), 2);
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
