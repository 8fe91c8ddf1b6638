// libFuzzer target: arbitrary bytes through the frame splitter and every frame decoder.
// The first byte picks the indicator type and the packet gaps; the rest is cut into chunks.
//
// Besides not crashing, it checks that line noise never becomes a reading: whatever a
// decoder accepts has no control character but TAB and framing ones (SOH, STX, ETX, EOT,
// CR, LF) at its ends, and the digits of a weight it reads stand together in the text, parted by
// nothing but spaces, decimal points and commas. These checks are written here on their
// own, not with the decoders' code. With ZORB_FUZZ_STATS set it reports at the end how
// many texts were decoded and how many readings carried a weight.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//   ninja -C build-fuzz fuzz_framesplitter
//   ZORB_FUZZ_STATS=1 build-fuzz/tests/scale/fuzz/fuzz_framesplitter -runs=10000000 \
//       -dict=tests/scale/fuzz/frames.dict

#include "common/codepage.h"
#include "common/inifile.h"
#include "scale/framedecoder.h"
#include "scale/framesplitter.h"
#include "scale/linkconfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zorb;

namespace {

struct Stats
{
    unsigned long long texts = 0;    // texts handed to a decoder
    unsigned long long accepted = 0; // texts a decoder took as a frame
    unsigned long long weights = 0;  // of those, readings with a non-zero weight read from the text
    ~Stats()
    {
        if (std::getenv("ZORB_FUZZ_STATS"))
            std::fprintf(stderr, "frames: %llu texts decoded, %llu taken as frames, %llu with a weight of their own\n",
                         texts, accepted, weights);
    }
} stats;

bool framing(char16_t u)
{
    return u == 0x01 || u == 0x02 || u == 0x03 || u == 0x04 || u == u'\r' || u == u'\n';
}

// No control character (C0 but TAB, DEL, C1) but framing ones at the very start and end.
bool onlyFramingControls(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && framing(text.at(begin).unicode()))
        ++begin;
    while (end > begin && framing(text.at(end - 1).unicode()))
        --end;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = text.at(i).unicode();
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return true;
}

// The decimal digits of weight stand together in text once spaces, '.' and ',' are gone.
bool digitsStandTogether(const QString& text, int weight)
{
    QString squeezed;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char(','))
            squeezed += c;
    const qint64 magnitude = weight < 0 ? -qint64(weight) : qint64(weight);
    return squeezed.contains(QString::number(magnitude));
}

// ownWeight: the type reads a weight from its frames (all but IQM).
void decodeChecked(FrameDecoder& d, bool ownWeight, const QString& text, WeightReading& current)
{
    ++stats.texts;
    const std::optional<WeightReading> r = d.decode(text, current);
    if (!r)
        return;
    ++stats.accepted;
    if (!onlyFramingControls(text))
        __builtin_trap(); // a control character inside passed for a frame
    if (ownWeight && r->weight != 0) {
        ++stats.weights;
        if (!digitsStandTogether(text, r->weight))
            __builtin_trap(); // digits gathered from across letters or signs
    }
    current = *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const types[] = {"RINSTRUM", "RINSTRUM2", "EMX", "D400", "EV2001", "IQM", "CARDINAL",
                                        "MASK|#013#010|2|7|XB#013", "MASK|#013|0|-3|", "MASK|||99|"};
    const uint8_t selector = data[0];
    // The configurations are read once: reading an ini text for every input would cost
    // more than the frames.
    static const QList<LinkConfig> configs = [] {
        QList<LinkConfig> list;
        for (const char* autoText : {"1", "2"})
            for (const char* type : types) {
                IniFile ini;
                ini.setText(QStringLiteral("[merleg]\ntype=%1\nauto=%2\n")
                                .arg(QString::fromLatin1(type), QString::fromLatin1(autoText)));
                list << ReadLinkConfig(ini);
            }
        return list;
    }();
    const LinkConfig& c = configs.at((selector & 0x80 ? 10 : 0) + selector % 10);
    std::unique_ptr<FrameDecoder> d = MakeFrameDecoder(c);
    FrameSplitter splitter(c.terminator, 512);
    const bool ownWeight = c.indicatorType != IndicatorType::Iqm;
    WeightReading current;

    // Chunks end at each 0xFF byte; a 0xFE byte is a packet gap.
    QByteArray chunk;
    for (size_t i = 1; i <= size; ++i) {
        const bool end = i == size || data[i] == 0xFF || data[i] == 0xFE;
        if (!end) {
            chunk += char(data[i]);
            continue;
        }
        const FrameSplitter::Step step = splitter.append(FromCp1250(chunk), (selector & 0x40) != 0);
        if (step.frame) {
            if (step.frame->isEmpty() || (!c.terminator.isEmpty() && step.frame->contains(c.terminator)))
                __builtin_trap();
            decodeChecked(*d, ownWeight, *step.frame, current);
        }
        if (splitter.buffer().size() > 512 + chunk.size() + 1)
            __builtin_trap();
        decodeChecked(*d, ownWeight, FromCp1250(chunk), current);
        chunk.clear();
        if (i < size && data[i] == 0xFE)
            splitter.flush();
    }
    return 0;
}
