#pragma once

// The frame tables of the scale link tests (tests/scale/decodes.tsv, chunks.tsv).

#include "common/codepage.h"
#include "common/text.h"
#include "scale/tserial.h"
#include "support/testutil.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace linkfixtures {

struct DecodeRow
{
    QString type;
    QString autoText;
    QStringList frames;
    std::optional<int> weight; // nullopt: the frame counts as not received
    bool stable = false;
    QString describe() const { return type + QLatin1Char(' ') + frames.join(QLatin1String("||")); }
};

// A chunk, or a pause longer than the packet gap (gap = true).
struct Chunk
{
    bool gap = false;
    QString text;
};

struct ChunkRow
{
    QString name;
    QString type;
    QString autoText;
    QList<Chunk> chunks;
    QStringList decodes; // "15200S", "15300U"; empty: nothing decoded
};

inline QList<QStringList> readTable(const QString& name)
{
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(testutil::readBytes(testutil::fixturePath(QStringLiteral("scale/") + name)));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

inline QList<DecodeRow> decodeRows()
{
    QList<DecodeRow> out;
    for (const QStringList& f : readTable(QStringLiteral("decodes.tsv"))) {
        if (f.size() < 5)
            continue;
        DecodeRow r;
        r.type = f.at(0);
        r.autoText = f.at(1);
        for (const QString& frame : f.at(2).split(QStringLiteral("||")))
            r.frames << zorb::UnescapeCodes(frame);
        if (f.at(3) != QLatin1String("-"))
            r.weight = f.at(3).toInt();
        r.stable = f.at(4) == QLatin1String("1");
        out << r;
    }
    return out;
}

inline QList<ChunkRow> chunkRows()
{
    QList<ChunkRow> out;
    for (const QStringList& f : readTable(QStringLiteral("chunks.tsv"))) {
        if (f.size() < 5)
            continue;
        ChunkRow r;
        r.name = f.at(0);
        r.type = f.at(1);
        r.autoText = f.at(2);
        for (const QString& token : f.at(3).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            r.chunks << (token == QLatin1String("~") ? Chunk{true, {}} : Chunk{false, zorb::UnescapeCodes(token)});
        if (f.at(4).trimmed() != QLatin1String("none"))
            r.decodes = f.at(4).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        out << r;
    }
    return out;
}

// The lines of the link's serial log so far, from its file (buffered lines are written first).
inline QStringList logLines(zorb::Tserial& link)
{
    link.logger().flush();
    return zorb::SplitLines(zorb::FromCp1250(testutil::readBytes(link.logFilePath())));
}

inline QString decodeText(int weight, bool stable)
{
    return QString::number(weight) + QLatin1Char(stable ? 'S' : 'U');
}

} // namespace linkfixtures
