#include "scale/framedecoder.h"

#include <QByteArrayView>
#include <QVarLengthArray>

namespace zorb {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Framing characters a frame may begin or end with.
bool isFraming(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x01 && u <= 0x04) || u == u'\r' || u == u'\n';
}

} // namespace

bool HasOnlyFramingControls(const QString& text)
{
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    while (begin < end && isFraming(*begin))
        ++begin;
    while (end > begin && isFraming(end[-1]))
        --end;
    for (const QChar* p = begin; p < end; ++p) {
        const char16_t u = p->unicode();
        // C0 but TAB, DEL and C1 (bytes that code page 1250 leaves undefined come in as C1).
        // A TAB is spacing, as some indicators lay out their frames; between the weight's
        // digits it still breaks the weight.
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return true;
}

std::optional<WeightReading> FrameDecoder::decode(const QString& frame, const WeightReading& current)
{
    if (!HasOnlyFramingControls(frame))
        return std::nullopt;
    return decodeLayout(frame, current);
}

std::optional<int> WeightFromText(QStringView text)
{
    // The kept characters; a weight field is short.
    QVarLengthArray<char, 32> kept;
    bool digitSeen = false;
    bool gapAfterDigit = false; // a character other than a digit after the last digit
    for (QChar c : text) {
        if (isDigit(c)) {
            if (gapAfterDigit)
                return std::nullopt; // something stood between two digits
            digitSeen = true;
        } else if (digitSeen && !gapAfterDigit && c != QLatin1Char(' ') && c != QLatin1Char('.')
                   && c != QLatin1Char(',')) {
            gapAfterDigit = true;
        }
        if (isDigit(c) || c == QLatin1Char('-'))
            kept.append(char(c.unicode()));
    }
    if (kept.isEmpty() || (kept.size() == 1 && kept[0] == '-'))
        return 0;
    bool ok = false;
    const int v = QByteArrayView(kept.constData(), kept.size()).toInt(&ok);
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

QStringView FrameField(QStringView frame, QChar sep, int n)
{
    qsizetype from = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype at = frame.indexOf(sep, from);
        if (at < 0)
            return {};
        from = at + 1;
    }
    const qsizetype end = frame.indexOf(sep, from);
    return frame.mid(from, end < 0 ? frame.size() - from : end - from);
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
