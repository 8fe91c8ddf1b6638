/*
 * Turns one ini section into a LinkConfig. ReadLinkConfig reads the port, the stream and poll keys
 * and the scale id first. It then calls ApplyIndicatorType, which builds the EMX poll text from
 * scaleId and so has to come after it. Last come the barrier, camera and automatic-weighing keys.
 * IndicatorTypeFromWord and IndicatorTypeWord map between configuration words and IndicatorType,
 * and the helpers in the anonymous namespace read flags, case-folded texts, folders and second
 * counts.
 */
#include "scale/linkconfig.h"

#include "common/inifile.h"
#include "common/text.h"


namespace zorb {

// Matching is on the upper-cased word, so "emx" is Emx. The prefix tests for EMX and MASK let
// those words carry more text, such as MASK's template fields. Every other word, the empty one
// included, falls through to Simulated.
IndicatorType IndicatorTypeFromWord(const QString& word)
{
    const QString w = word.toUpper();
    if (w.startsWith(QLatin1String("EMX")))
        return IndicatorType::Emx;
    if (w == QLatin1String("RINSTRUM"))
        return IndicatorType::Rinstrum;
    if (w == QLatin1String("RINSTRUM2"))
        return IndicatorType::Rinstrum2;
    if (w == QLatin1String("D400"))
        return IndicatorType::D400;
    if (w == QLatin1String("EV2001"))
        return IndicatorType::Ev2001;
    if (w == QLatin1String("IQM"))
        return IndicatorType::Iqm;
    if (w == QLatin1String("CARDINAL"))
        return IndicatorType::Cardinal;
    if (w == QLatin1String("NINCS"))
        return IndicatorType::Nincs;
    if (w.startsWith(QLatin1String("MASK")))
        return IndicatorType::Mask;
    return IndicatorType::Simulated;
}

QString IndicatorTypeWord(IndicatorType type)
{
    switch (type) {
    case IndicatorType::Simulated: return QStringLiteral("SIMULATED");
    case IndicatorType::Rinstrum: return QStringLiteral("RINSTRUM");
    case IndicatorType::Rinstrum2: return QStringLiteral("RINSTRUM2");
    case IndicatorType::Emx: return QStringLiteral("EMX");
    case IndicatorType::D400: return QStringLiteral("D400");
    case IndicatorType::Ev2001: return QStringLiteral("EV2001");
    case IndicatorType::Iqm: return QStringLiteral("IQM");
    case IndicatorType::Cardinal: return QStringLiteral("CARDINAL");
    case IndicatorType::Mask: return QStringLiteral("MASK");
    case IndicatorType::Nincs: return QStringLiteral("NINCS");
    }
    // Reached only for a value outside the named enumerators; it gives an empty string.
    return {};
}

namespace {

// Only '-' and digits survive, so spaces or stray signs in a template field vanish: " 12 " reads
// as 12.
int maskNumber(const QString& field)
{
    QString kept;
    for (QChar c : field)
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept += c;
    return IntFromDigits(kept);
}

// Decimal seconds as whole milliseconds.
int secondsToMs(const QString& text)
{
    // The text is scaled and then rounded half to even: "2" gives 2000 and "1.2345" gives 1234.5,
    // which rounds to 1234.
    return static_cast<int>(RoundHalfEven(FloatFromText(text) * 1000.0));
}

// Only the exact text "1" is true; "01", " 1" and "yes" are false.
bool flag(const IniFile& ini, const QString& section, const char* key, const char* def)
{
    return ini.readString(section, QLatin1String(key), QLatin1String(def)) == QLatin1String("1");
}

QString upper(const IniFile& ini, const QString& section, const char* key, const char* def = "")
{
    return ini.readString(section, QLatin1String(key), QLatin1String(def)).toUpper();
}

QString lower(const IniFile& ini, const QString& section, const char* key, const char* def = "")
{
    return ini.readString(section, QLatin1String(key), QLatin1String(def)).toLower();
}

// A folder name: lower-cased like the other keys, except a path of a file system whose
// names are case-sensitive (it begins with '/'), where a lower-cased name is another folder.
QString folder(const IniFile& ini, const QString& section, const char* key)
{
    const QString text = ini.readString(section, QLatin1String(key));
#ifndef Q_OS_WIN
    if (text.trimmed().startsWith(QLatin1Char('/')))
        return text;
#endif
    return text.toLower();
}

} // namespace

// The terminator goes back to CR LF and the mask fields to 0 before the switch, so a type that is
// not MASK keeps no values left by an earlier MASK word. scaleId must already be set, because the
// EMX poll is built from it.
void ApplyIndicatorType(LinkConfig& c, const QString& typeWord)
{
    c.typeWord = typeWord;
    c.indicatorType = IndicatorTypeFromWord(typeWord);
    c.terminator = QStringLiteral("\r\n");
    c.maskStart = 0;
    c.maskLength = 0;
    switch (c.indicatorType) {
    case IndicatorType::Simulated:
    case IndicatorType::Nincs:
        c.pollText.clear();
        break;
    case IndicatorType::Rinstrum:
        c.pollText = QStringLiteral("20050026\r\n");
        break;
    case IndicatorType::Rinstrum2:
        c.pollText = QStringLiteral("20050026:\r\n");
        break;
    case IndicatorType::Emx:
        // A null scaleId (empty merlegid) adds nothing, giving "X/B?" plus CR LF; 'A' gives
        // "XA/B?" plus CR LF.
        c.pollText = QStringLiteral("X") + (c.scaleId.isNull() ? QString() : QString(c.scaleId))
                     + QStringLiteral("/B?\r\n");
        break;
    case IndicatorType::D400:
    case IndicatorType::Ev2001:
        c.pollText = QStringLiteral("XB\r");
        break;
    case IndicatorType::Iqm:
        c.pollText = QStringLiteral("\x01XA\x02" "B?\x04");
        break;
    case IndicatorType::Cardinal:
        c.pollText = QString(QChar(5));
        break;
    case IndicatorType::Mask: {
        // The template fields are split at '|' from the upper-cased word, so the unescaped
        // terminator and poll text come out in upper case too. Field 2 is the terminator, 3 the
        // start, 4 the length and 5 the poll text.
        const QString w = typeWord.toUpper();
        c.terminator = UnescapeCodes(GetField(2, QLatin1Char('|'), w));
        c.maskStart = maskNumber(GetField(3, QLatin1Char('|'), w));
        c.maskLength = maskNumber(GetField(4, QLatin1Char('|'), w));
        c.pollText = UnescapeCodes(GetField(5, QLatin1Char('|'), w));
        break;
    }
    }
}

LinkConfig ReadLinkConfig(const IniFile& ini, const QString& section)
{
    LinkConfig c;
    c.port = ReadPortSettings(ini, section);

    const QString autoText = ini.readString(section, QStringLiteral("auto"), QStringLiteral("1"));
    // "1…" and "2…" stream, and only "2…" picks the second variant. Any other text, "0" or empty
    // included, means polling.
    c.streaming = autoText.startsWith(QLatin1Char('1')) || autoText.startsWith(QLatin1Char('2'));
    c.streamingVariant2 = autoText.startsWith(QLatin1Char('2'));

    c.tickMs = ini.readInteger(section, QStringLiteral("time"), 1000);
    // Values 1 to 99 become 1000 ms, negatives become 0 (never poll), and 100 and above stay: 50
    // gives 1000, -5 gives 0.
    if (c.tickMs >= 1 && c.tickMs <= 99)
        c.tickMs = 1000;
    if (c.tickMs < 0)
        c.tickMs = 0;
    c.errCon = ini.readInteger(section, QStringLiteral("errcon"), 3);
    c.initText = UnescapeCodes(ini.readString(section, QStringLiteral("ini")));

    // An empty merlegid keeps no scale id: the EMX poll then carries none.
    const QString id = upper(ini, section, "merlegid", "A");
    // Only the first character of merlegid counts, after upper-casing: "bx" gives 'B'.
    c.scaleId = id.isEmpty() ? QChar() : id.at(0);

    // Must follow the scaleId line, since the EMX poll text takes the id.
    ApplyIndicatorType(c, ini.readString(section, QStringLiteral("type"), QStringLiteral("RINSTRUM")));

    const QString in = upper(ini, section, "sorompoin");
    int bit = 0;
    if (in == QLatin1String("CTS"))
        bit = ModemCts;
    else if (in == QLatin1String("DSR"))
        bit = ModemDsr;
    else if (in == QLatin1String("RLSD") || in == QLatin1String("DCD"))
        bit = ModemRlsd;
    // The barrier is on only when sorompo is "1" (the default) and sorompoin names CTS, DSR, RLSD
    // or DCD; an unknown or empty name leaves bit 0 and the barrier off.
    c.barrierOn = upper(ini, section, "sorompo", "1") == QLatin1String("1") && bit != 0;
    c.barrierInputBit = bit;
    c.barrierInInvert = flag(ini, section, "sorompoinchg", "0");
    c.barrierOutLine = upper(ini, section, "sorompoout");
    c.barrierOutInvert = flag(ini, section, "sorompooutchg", "0");

    c.cameraOn = flag(ini, section, "img1", "0");
    c.cameraInvert = flag(ini, section, "img1.chg", "0");
    c.cameraLine = upper(ini, section, "img1.jel");
    // On systems other than Windows, a path beginning with '/' keeps its case; every other folder
    // text is lower-cased.
    c.photoSourceDir = folder(ini, section, "img1.src");
    c.photoTargetDir = folder(ini, section, "img1.tar");
    c.photoMask = lower(ini, section, "img1.mask", "*.*");
    c.photoCount = ini.readInteger(section, QStringLiteral("img1.kepszam"), 1);
    c.photoWaitMs = ini.readInteger(section, QStringLiteral("img1.vartido"), 1000);
    c.photoCycleMs = ini.readInteger(section, QStringLiteral("img1.ciklus"), 300);

    c.autoThreshold = ini.readInteger(section, QStringLiteral("automerlegel.kuszob"), 3000);
    c.autoTolerance = ini.readInteger(section, QStringLiteral("automerlegel.tures"), -1);
    c.autoStableMs = secondsToMs(ini.readString(section, QStringLiteral("automerlegel.meresido"), QStringLiteral("2")));
    c.autoLampMs = secondsToMs(ini.readString(section, QStringLiteral("automerlegel.mereslampaido"), QStringLiteral("5")));
    c.autoGoLine = upper(ini, section, "automerlegel.mehet", "DTR");
    c.autoGoInvert = flag(ini, section, "automerlegel.mehetchg", "0");
    c.autoMeasureLine = upper(ini, section, "automerlegel.meres", "RTS");
    c.autoMeasureInvert = flag(ini, section, "automerlegel.mereschg", "0");
    return c;
}

} // namespace zorb
