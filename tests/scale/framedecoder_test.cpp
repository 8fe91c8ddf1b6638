/*
 * Tests the frame decoders and the frame splitter against the fixture tables, plus the weight-text
 * and character-slice helpers, the splitter's log data and overflow bound, and seeded random
 * input. Each test builds a LinkConfig from an ini text, then creates a decoder with
 * MakeFrameDecoder and a FrameSplitter with the config's terminator. Chunks are appended to the
 * splitter, and every frame it produces is decoded with the last accepted reading passed back in
 * as current.
 */
#include "linkfixtures.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "scale/framedecoder.h"
#include "scale/framesplitter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace zorb;

namespace {

// Builds a config from a minimal [merleg] section that holds only type and auto.
LinkConfig configFor(const QString& type, const QString& autoText)
{
    IniFile ini;
    ini.setText(QStringLiteral("[merleg]\ntype=%1\nauto=%2\n").arg(type, autoText));
    return ReadLinkConfig(ini);
}

} // namespace

// Frames are decoded in order, and each accepted reading becomes current for the next one. r is
// overwritten for every frame, so the checks apply to the result of the last frame only, and a row
// without a weight expects that last frame to be rejected.
TEST(FrameDecoders, FrameLayoutTable)
{
    const QList<linkfixtures::DecodeRow> rows = linkfixtures::decodeRows();
    ASSERT_FALSE(rows.isEmpty());
    for (const linkfixtures::DecodeRow& row : rows) {
        const LinkConfig c = configFor(row.type, row.autoText);
        std::unique_ptr<FrameDecoder> d = MakeFrameDecoder(c);
        ASSERT_TRUE(d) << row.describe().toStdString();
        WeightReading current;
        std::optional<WeightReading> r;
        for (const QString& frame : row.frames) {
            r = d->decode(frame, current);
            if (r)
                current = *r;
        }
        if (!row.weight) {
            EXPECT_FALSE(r.has_value()) << row.describe().toStdString();
            continue;
        }
        ASSERT_TRUE(r.has_value()) << row.describe().toStdString();
        EXPECT_EQ(r->weight, *row.weight) << row.describe().toStdString();
        EXPECT_EQ(r->stable, row.stable) << row.describe().toStdString();
    }
}

// For example, "+ 1.234 kg" gives 1234 (the point is dropped and the digits joined). Empty text, a
// lone "-" or letters give 0. "--", "1-2" or eleven digits give no value, and " -0042" gives -42.
TEST(FrameDecoders, WeightTextAndCopies)
{
    const std::pair<const char*, std::optional<int>> weights[] = {
        {"+ 1.234 kg", 1234}, {"", 0}, {"-", 0}, {"abc", 0}, {"--", std::nullopt},
        {"-----", std::nullopt}, {"1-2", std::nullopt}, {"99999999999", std::nullopt}, {" -0042", -42},
    };
    for (const auto& [text, expected] : weights)
        EXPECT_EQ(WeightFromText(QString::fromLatin1(text)), expected) << text;

    // The start is 1-based: (2,3) on "abcdef" gives "bcd". A count past the end is clipped, and a
    // start past the end or a zero count gives an empty string.
    EXPECT_EQ(FrameChars(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(FrameChars(QStringLiteral("abcdef"), 5, 9), QStringLiteral("ef"));
    EXPECT_EQ(FrameChars(QStringLiteral("abcdef"), 9, 2), QString());
    EXPECT_EQ(FrameChars(QStringLiteral("abcdef"), 0, 2), QStringLiteral("ab"));
    EXPECT_EQ(FrameChars(QStringLiteral("abcdef"), 2, 0), QString());
}

// The splitter and the decoders together, chunk by chunk, as the link feeds them.
TEST(FrameSplitting, ChunkTable)
{
    const QList<linkfixtures::ChunkRow> rows = linkfixtures::chunkRows();
    ASSERT_FALSE(rows.isEmpty());
    for (const linkfixtures::ChunkRow& row : rows) {
        const LinkConfig c = configFor(row.type, row.autoText);
        std::unique_ptr<FrameDecoder> d = MakeFrameDecoder(c);
        FrameSplitter splitter(c.terminator);
        WeightReading current;
        QStringList decodes;
        for (const linkfixtures::Chunk& chunk : row.chunks) {
            // A gap chunk models a pause between packets: it calls flush instead of appending
            // text.
            if (chunk.gap) {
                splitter.flush();
                continue;
            }
            const FrameSplitter::Step step = splitter.append(chunk.text);
            if (!step.frame)
                continue;
            // A frame never carries the terminator that cut it.
            EXPECT_FALSE(step.frame->contains(c.terminator)) << row.name.toStdString();
            if (const std::optional<WeightReading> r = d->decode(*step.frame, current)) {
                current = *r;
                decodes << linkfixtures::decodeText(r->weight, r->stable);
            }
        }
        EXPECT_EQ(decodes.join(QLatin1Char(' ')), row.decodes.join(QLatin1Char(' '))) << row.name.toStdString();
    }
}

TEST(FrameSplitting, LogPositionAndOverflow)
{
    // 16 is the buffer limit used by the overflow part below.
    FrameSplitter s(QStringLiteral("\r\n"), 16);
    FrameSplitter::Step a = s.append(QStringLiteral("AX/B=1"));
    // No terminator in the buffer yet gives a position of 0.
    EXPECT_EQ(a.terminatorPos, 0);
    EXPECT_EQ(a.buffer, QStringLiteral("AX/B=1"));
    a = s.append(QStringLiteral("5S\r\nAX"));
    // "AX/B=15S" is 8 characters, so the "\r" is the 9th: the position counts from 1. The packet
    // keeps the terminator, the frame drops it, and the "AX" after it stays buffered.
    EXPECT_EQ(a.terminatorPos, 9);
    EXPECT_EQ(a.buffer, QStringLiteral("AX/B=15S\r\nAX"));
    EXPECT_EQ(a.packet, QStringLiteral("AX/B=15S\r\n"));
    EXPECT_EQ(*a.frame, QStringLiteral("AX/B=15S"));
    EXPECT_EQ(s.buffer(), QStringLiteral("AX"));

    // A stream without terminators stays bounded; the tail after the drop is no frame.
    a = s.append(QString(40, QLatin1Char('7')));
    EXPECT_FALSE(a.frame);
    EXPECT_TRUE(s.buffer().isEmpty());
    a = s.append(QStringLiteral("777\r\nAX/B=9S\r\n"));
    ASSERT_TRUE(a.frame);
    EXPECT_EQ(*a.frame, QStringLiteral("AX/B=9S"));
}

// Arbitrary bytes never crash the splitter or a decoder, and the splitter's promises hold.
TEST(FrameSplitting, RandomInputIsHarmless)
{
    // A fixed seed makes any failure reproducible.
    QRandomGenerator rng(20261215);
    const char* types[] = {"RINSTRUM", "RINSTRUM2", "EMX", "D400", "EV2001", "IQM", "CARDINAL",
                           "MASK|#013#010|2|7|XB#013", "MASK|#013|0|-3|", "MASK|||99|", "MASK|AB|-5|4|"};
    // Most bytes come from this frame-like alphabet; one in eight is any byte. sizeof minus one
    // leaves out the terminating NUL.
    const char alphabet[] = "0123456789-+ .:=SsGMm\r\n\x02\x05\xC8\t";
    for (const char* type : types) {
        for (const char* autoText : {"1", "2", "0"}) {
            const LinkConfig c = configFor(QString::fromLatin1(type), QString::fromLatin1(autoText));
            std::unique_ptr<FrameDecoder> d = MakeFrameDecoder(c);
            ASSERT_TRUE(d);
            FrameSplitter s(c.terminator, 256);
            WeightReading current;
            for (int i = 0; i < 2000; ++i) {
                QString chunk;
                const int n = rng.bounded(0, 40);
                for (int k = 0; k < n; ++k) {
                    const bool anyByte = rng.bounded(0, 8) == 0;
                    const unsigned char b = anyByte ? static_cast<unsigned char>(rng.bounded(0, 256))
                                                    : static_cast<unsigned char>(alphabet[rng.bounded(0, int(sizeof alphabet) - 1)]);
                    // Each byte is mapped through the CP1250 table, as the link reads it.
                    chunk += Cp1250CharFromByte(b);
                }
                // About one chunk in twenty is preceded by a flush, as a packet gap.
                if (rng.bounded(0, 20) == 0)
                    s.flush();
                const FrameSplitter::Step step = s.append(chunk);
                // The buffer may exceed the 256 limit by at most one chunk, which is under 40
                // characters.
                ASSERT_LE(s.buffer().size(), 256 + 40);
                if (step.frame) {
                    ASSERT_FALSE(step.frame->isEmpty());
                    // Types with an empty terminator have nothing to search for inside a frame.
                    if (!c.terminator.isEmpty()) {
                        ASSERT_FALSE(step.frame->contains(c.terminator));
                    }
                    if (const std::optional<WeightReading> r = d->decode(*step.frame, current))
                        current = *r;
                }
                // Decoders also take raw chunks that were never cut.
                d->decode(chunk, current);
            }
        }
    }
}
