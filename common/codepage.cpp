/*
 * Converts between code page 1250 bytes and QString through a 256-entry table built once from the
 * windows-1250 decoder. Bytes the decoder cannot turn into one character map to the QChar of the
 * same code, so every byte reads back as exactly one character. ToCp1250 uses an encoder and falls
 * back to that table, so those characters go back out as their own byte. The file helpers read
 * through FromCp1250 and SplitLines and write CR LF lines through ToCp1250 and QSaveFile.
 */
#include "common/codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace zorb {

namespace {
const std::array<QChar, 256>& byteTable()
{
    // The table is a function-local static, built on first use. When windows-1250 is unavailable
    // every byte maps to the character of the same code.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        QStringDecoder dec("windows-1250");
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const QString s = dec.isValid() ? dec.decode(QByteArrayView(&c, 1)) : QString();
            t[b] = (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter) ? s.at(0) : QChar(b);
        }
        return t;
    }();
    return table;
}
} // namespace

QChar Cp1250CharFromByte(unsigned char byte)
{
    return byteTable()[byte];
}

QString FromCp1250(const QByteArray& bytes)
{
    const auto& t = byteTable();
    // One character per byte, so the output is exactly as long as the input.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (char c : bytes)
        *p++ = t[static_cast<unsigned char>(c)];
    return out;
}

QByteArray ToCp1250(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 128) {
            ascii = false;
            break;
        }
    // Text below 128 has the same bytes in Latin-1 and code page 1250.
    if (ascii)
        return text.toLatin1();
    QStringEncoder enc("windows-1250", QStringConverter::Flag::Stateless);
    QByteArray out;
    out.reserve(text.size());
    // Characters the code page lacks become "?", as the system conversion does; undefined
    // bytes that came in as control characters go back out unchanged.
    for (QChar c : text) {
        if (c.unicode() < 128) {
            out += static_cast<char>(c.unicode());
            continue;
        }
        QByteArray b = enc.encode(QStringView(&c, 1));
        if (enc.hasError() || b.size() != 1) {
            // The encoder state is reset so the next character is encoded afresh. A character
            // below 256 that the table maps to itself is one of the undefined bytes and goes back
            // out as that byte.
            enc.resetState();
            if (c.unicode() < 256 && byteTable()[c.unicode()] == c)
                out += static_cast<char>(c.unicode());
            else
                out += '?';
        } else {
            out += b;
        }
    }
    return out;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << cur;
            cur.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            cur += c;
        }
    }
    // Text after the last line break is kept as a last line; "a\r\n" gives ["a"], while
    // "a\r\n\r\n" gives ["a", ""].
    if (!cur.isEmpty())
        lines << cur;
    return lines;
}

bool ReadTextFile1250(const QString& path, QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    lines = SplitLines(FromCp1250(f.readAll()));
    return true;
}

bool WriteTextFile1250(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += ToCp1250(l);
        bytes += "\r\n";
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write returns before commit, so QSaveFile discards its temporary and the old file
    // stays.
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

} // namespace zorb
