// libFuzzer target: arbitrary bytes through the frame splitter and every frame decoder.
// The first byte picks the indicator type and the packet gaps; the rest is cut into chunks.

#include "common/codepage.h"
#include "common/inifile.h"
#include "scale/framedecoder.h"
#include "scale/framesplitter.h"
#include "scale/linkconfig.h"

#include <cstddef>
#include <cstdint>

using namespace zorb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const types[] = {"RINSTRUM", "RINSTRUM2", "EMX", "D400", "EV2001", "IQM", "CARDINAL",
                                        "MASK|#013#010|2|7|XB#013", "MASK|#013|0|-3|", "MASK|||99|"};
    const uint8_t selector = data[0];
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=%1\nauto=%2\n")
                    .arg(QString::fromLatin1(types[selector % 10]), selector & 0x80 ? QStringLiteral("2") : QStringLiteral("1")));
    const LinkConfig c = ReadLinkConfig(ini);
    std::unique_ptr<FrameDecoder> d = MakeFrameDecoder(c);
    FrameSplitter splitter(c.terminator, 512);
    WeightReading current;

    // Chunks end at each 0xFF byte; a 0xFE byte is a packet gap.
    QByteArray chunk;
    for (size_t i = 1; i <= size; ++i) {
        const bool end = i == size || data[i] == 0xFF || data[i] == 0xFE;
        if (!end) {
            chunk += char(data[i]);
            continue;
        }
        const FrameSplitter::Step step = splitter.append(FromCp1250(chunk));
        if (step.frame) {
            if (step.frame->isEmpty() || (!c.terminator.isEmpty() && step.frame->contains(c.terminator)))
                __builtin_trap();
            if (const auto r = d->decode(*step.frame, current))
                current = *r;
        }
        if (splitter.buffer().size() > 512 + chunk.size() + 1)
            __builtin_trap();
        d->decode(FromCp1250(chunk), current);
        chunk.clear();
        if (i < size && data[i] == 0xFE)
            splitter.flush();
    }
    return 0;
}
