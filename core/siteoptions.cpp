/*
 * Turns the text options of the parameter store into the typed SiteOptions. ReadSiteOptions fills
 * each group through a small reader, and each reader asks for its keys with the defaults the
 * header gives. The helpers here turn the texts into switches and numbers. Nothing is cached or
 * written back: each call reads the store afresh.
 */
#include "core/siteoptions.h"

#include "common/text.h"
#include "core/idlerefresh.h"
#include "core/params.h"

namespace zorb {

namespace {

// A switch whose text sorts after "0" (so "1", "2", "x" are on; "0", "", " 1" are off).
bool SortsAfterZero(const QString& value)
{
    // The comparison is by UTF-16 code units and case-sensitive, so "00" and "0x" also count as
    // on, because they start with "0" and are longer.
    return QString::compare(value, QStringLiteral("0")) > 0;
}

bool IsOne(const QString& value)
{
    // Only surrounding blanks are ignored: " 1 " is on, while "01" and "1.0" are off.
    return value.trimmed() == QLatin1String("1");
}

CropDryingOptions ReadCropDrying(const ParamStore& params)
{
    CropDryingOptions c;
    const QString rule = params.readText(QStringLiteral("prg.termenyszaritas"), QStringLiteral("1"));
    c.on = SortsAfterZero(rule);
    // The same key is read a second time as a number. "2" gives drying on with method 2, and "5"
    // gives drying on with method 0.
    const int method = params.readInteger(QStringLiteral("prg.termenyszaritas"), 0);
    c.defaultMethod = method >= 1 && method <= 3 ? method : 0;
    // Only the exact value "3" reads the pre-screening percent; "2" leaves it at 0 even though
    // drying is on.
    if (rule.trimmed() == QLatin1String("3"))
        c.preScreeningPercent = FloatFromText(params.readText(QStringLiteral("elsz.elorosta"), QStringLiteral("0")));
    c.storageLoss = IsOne(params.readText(QStringLiteral("elsz.tarolasiveszteseg"), QStringLiteral("0")));
    return c;
}

ListOptions ReadList(const ParamStore& params)
{
    ListOptions l;
    l.idleRefreshMs = IdleIntervalMs(params.readText(QStringLiteral("attekint.frissit"), QStringLiteral("0")));
    l.seasonStart = params.readText(QStringLiteral("attekint.szezon"));
    l.seasonCumulation = IsOne(params.readText(QStringLiteral("attekint.gongyolites"), QStringLiteral("0")));
    return l;
}

LinkTimings ReadTimings(const ParamStore& params)
{
    LinkTimings t;
    // Each timing passes the struct's own default as the fallback, so a missing key keeps 1000,
    // 200 or 100.
    t.stableWaitMs = params.readInteger(QStringLiteral("meres.atlagvar"), t.stableWaitMs);
    t.repollDelayMs = params.readInteger(QStringLiteral("meres.merlegelesujmeres"), t.repollDelayMs);
    t.packetGapMs = params.readInteger(QStringLiteral("meres.csomagido"), t.packetGapMs);
    return t;
}

SampleNumberOptions ReadSampleNumber(const ParamStore& params)
{
    SampleNumberOptions s;
    const QString setting = params.readText(QStringLiteral("prt.mintaszam"));
    // The text is not trimmed, so a setting of just blanks still turns the column on.
    s.column = !setting.isEmpty();
    if (s.column) {
        s.format = GetField(1, QLatin1Char('|'), setting);
        s.letters = GetField(2, QLatin1Char('|'), setting);
    }
    return s;
}

OutsideProgramOptions ReadOutsidePrograms(const ParamStore& params)
{
    OutsideProgramOptions o;
    o.timerMinutes = IntFromDigits(params.readText(QStringLiteral("export.kulsoprogram.idozit"), QStringLiteral("0")));
    o.buttonCommand = params.readText(QStringLiteral("export.ikp-parancs"));
    o.buttonCaption = params.readText(QStringLiteral("export.ikp-gombnev"));
    return o;
}

QStringList ReadHiddenPartnerColumns(const ParamStore& params)
{
    // Blanks are removed before the split, and empty parts are dropped: "nev, varos,,irsz" gives
    // NEV, VAROS, IRSZ.
    QString list = params.readText(QStringLiteral("mezo.partner"));
    list.remove(QLatin1Char(' '));
    QStringList out;
    for (const QString& c : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << c.toUpper();
    return out;
}

} // namespace

SiteOptions ReadSiteOptions(const ParamStore& params)
{
    SiteOptions o;
    o.referenceScreenHeight = ReferenceScreenHeight(params.readText(QStringLiteral("prg.meret"), QStringLiteral("0")));
    o.cropDrying = ReadCropDrying(params);
    o.ekaer = SortsAfterZero(params.readText(QStringLiteral("prg.ekaer"), QStringLiteral("0")));
    o.list = ReadList(params);
    o.measuring = ReadTimings(params);
    o.sampleNumber = ReadSampleNumber(params);
    o.outsideProgram = ReadOutsidePrograms(params);
    o.hiddenPartnerColumns = ReadHiddenPartnerColumns(params);
    // The text is trimmed, so a value of only blanks leaves delivery notes off.
    o.deliveryNotes = !params.readText(QStringLiteral("prt.szallev")).trimmed().isEmpty();
    // The current default is passed as the fallback, and then a result of 0 or less is thrown
    // away: "0" or "-5" keeps 100000.
    const int capacity = params.readInteger(QStringLiteral("meres.meresihatar"), o.scaleCapacityKg);
    if (capacity > 0)
        o.scaleCapacityKg = capacity;
    return o;
}

// "p900" gives 900 and "p0" gives 768. "2" and "P900" also give 768, because the test for "p" is
// case-sensitive.
int ReferenceScreenHeight(const QString& meret)
{
    const QString v = meret.trimmed();
    if (v == QLatin1String("1"))
        return 600;
    if (v.startsWith(QLatin1Char('p'))) {
        const int n = IntFromDigits(v.mid(1));
        if (n > 0)
            return n;
    }
    return 768;
}

} // namespace zorb
