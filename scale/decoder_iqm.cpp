#include "scale/framedecoder.h"

namespace zorb {

namespace {

// IQM: an answer only shows the indicator is alive; the weight and stability stay.
class IqmDecoder : public FrameDecoder
{
protected:
    std::optional<WeightReading> decodeLayout(const QString&, const WeightReading& current) override
    {
        return current;
    }
};

} // namespace

std::unique_ptr<FrameDecoder> MakeIqmDecoder()
{
    return std::make_unique<IqmDecoder>();
}

} // namespace zorb
