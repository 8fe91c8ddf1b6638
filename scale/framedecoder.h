#pragma once

// Frame decoders: one per indicator type, each in its own file. A frame is the text before
// the terminator, without it.
//
// The weight is read leniently, as the indicators write it: signs, spaces, units and
// decimal points vanish ("+ 1.234 kg" is 1234). Line noise must not pass for a weight,
// though, so for every type a text is no frame (it counts as not received) when
//   - it holds a control character other than the framing ones at its start or end (SOH,
//     STX, ETX, EOT, CR, LF: start and end of text, a line end the terminator left), or
//   - a letter or any other sign stands between two digits of its weight field: only
//     spaces and a decimal point or comma may part the digits ("1a2b3c" is no 123), or
//   - the weight field holds no whole number (a run of dashes, the no-signal answer).

#include "scale/linkconfig.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace zorb {

struct WeightReading
{
    int weight = 0;
    bool stable = false;
};

class FrameDecoder
{
public:
    virtual ~FrameDecoder() = default;
    // The weight and stability of a frame. current is the reading so far (a decoder that
    // takes nothing from the frame returns it). nullopt: the text is no frame (above) and
    // counts as not received.
    std::optional<WeightReading> decode(const QString& frame, const WeightReading& current);

protected:
    // The type's layout, for a text without stray control characters.
    virtual std::optional<WeightReading> decodeLayout(const QString& frame, const WeightReading& current) = 0;
};

// False when text holds a control character other than TAB, or other than SOH, STX, ETX,
// EOT, CR or LF at its start or end.
bool HasOnlyFramingControls(const QString& text);

// The decoder for the configured type; nullptr for Simulated and NINCS (no frames).
std::unique_ptr<FrameDecoder> MakeFrameDecoder(const LinkConfig& config);

// The weight text read as IntFromDigits does (only '-' and digits are kept; nothing or a
// lone '-' is 0), except that it gives nullopt when the kept characters form no whole
// number or when anything but spaces, '.' and ',' stands between two digits.
std::optional<int> WeightFromText(QStringView text);

// Characters from 1-based position start, at most length of them (only those that exist).
QString FrameChars(const QString& frame, int start, int length);

// Field n (from 1) of the frame split at sep; empty when the frame has fewer fields.
// Quotes mean nothing in a frame: they cannot join digits across a separator.
QStringView FrameField(QStringView frame, QChar sep, int n);

std::unique_ptr<FrameDecoder> MakeRinstrumDecoder();
std::unique_ptr<FrameDecoder> MakeEmxDecoder();
std::unique_ptr<FrameDecoder> MakeD400Decoder();
std::unique_ptr<FrameDecoder> MakeEv2001Decoder();
std::unique_ptr<FrameDecoder> MakeIqmDecoder();
std::unique_ptr<FrameDecoder> MakeCardinalDecoder(bool secondLayout);
std::unique_ptr<FrameDecoder> MakeMaskDecoder(int start, int length);

} // namespace zorb
