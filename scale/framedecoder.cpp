#include "scale/framedecoder.h"

namespace zorb {

std::optional<int> WeightFromText(const QString& text)
{
    QString kept;
    for (QChar c : text)
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept += c;
    if (kept.isEmpty() || kept == QLatin1String("-"))
        return 0;
    bool ok = false;
    const int v = kept.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString FrameChars(const QString& frame, int start, int length)
{
    if (length <= 0)
        return {};
    // A start before the first character counts as the first character.
    const qsizetype from = start < 1 ? 0 : start - 1;
    const qsizetype count = length;
    if (from >= frame.size())
        return {};
    return frame.mid(from, count);
}

std::unique_ptr<FrameDecoder> MakeFrameDecoder(const LinkConfig& c)
{
    switch (c.indicatorType) {
    case IndicatorType::Rinstrum:
    case IndicatorType::Rinstrum2:
        return MakeRinstrumDecoder();
    case IndicatorType::Emx:
        return MakeEmxDecoder();
    case IndicatorType::D400:
        return MakeD400Decoder();
    case IndicatorType::Ev2001:
        return MakeEv2001Decoder();
    case IndicatorType::Iqm:
        return MakeIqmDecoder();
    case IndicatorType::Cardinal:
        return MakeCardinalDecoder(c.streamingVariant2);
    case IndicatorType::Mask:
        return MakeMaskDecoder(c.maskStart, c.maskLength);
    case IndicatorType::Simulated:
    case IndicatorType::Nincs:
        break;
    }
    return nullptr;
}

} // namespace zorb
