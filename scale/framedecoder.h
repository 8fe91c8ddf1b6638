#pragma once

// Frame decoders: one per indicator type, each in its own file. A frame is the text before
// the terminator, without it.

#include "scale/linkconfig.h"

#include <QString>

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
    // takes nothing from the frame returns it). nullopt: the weight field holds no whole
    // number (a run of dashes, for instance), and the frame counts as not received.
    virtual std::optional<WeightReading> decode(const QString& frame, const WeightReading& current) = 0;
};

// The decoder for the configured type; nullptr for Simulated and NINCS (no frames).
std::unique_ptr<FrameDecoder> MakeFrameDecoder(const LinkConfig& config);

// The weight text read as IntFromDigits does (only '-' and digits are kept; nothing or a
// lone '-' is 0), except that kept characters which form no whole number give nullopt.
std::optional<int> WeightFromText(const QString& text);

// Characters from 1-based position start, at most length of them (only those that exist).
QString FrameChars(const QString& frame, int start, int length);

std::unique_ptr<FrameDecoder> MakeRinstrumDecoder();
std::unique_ptr<FrameDecoder> MakeEmxDecoder();
std::unique_ptr<FrameDecoder> MakeD400Decoder();
std::unique_ptr<FrameDecoder> MakeEv2001Decoder();
std::unique_ptr<FrameDecoder> MakeIqmDecoder();
std::unique_ptr<FrameDecoder> MakeCardinalDecoder(bool secondLayout);
std::unique_ptr<FrameDecoder> MakeMaskDecoder(int start, int length);

} // namespace zorb
