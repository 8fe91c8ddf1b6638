#include "scale/framedecoder.h"

namespace zorb {

namespace {

// EMX: "AX/B=15200S" - the weight is field 2 at '=', stable when a capital 'S' stands
// anywhere in it.
class EmxDecoder : public FrameDecoder
{
protected:
    std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading&) override
    {
        const QStringView field = FrameField(frame, QLatin1Char('='), 2);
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
