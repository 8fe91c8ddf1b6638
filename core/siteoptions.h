#pragma once

// The site options as typed values: read once from the parameter store right after the
// parameters are loaded (ReadSiteOptions), kept by the data module for the whole run and
// handed out as const SiteOptions&. Each member names its option key and starts at the value
// its readers use when the key is missing; a value that cannot be read as the member's type
// falls back the same way. Options that are read by key at run time (the "par" function of
// the ticket values, the options grid) stay in the parameter store.
//
// Writing back: options are stored one key at a time with WriteParam (params.h) and the run
// keeps the values it started with. A writer of this structure belongs beside
// ReadSiteOptions; it must give every member its key's text so that ReadSiteOptions reads
// the same value back. Crop drying needs care there: "on" and the default method come from
// one key, and a value such as "x" (on, method 0) has no second spelling.

#include <QString>
#include <QStringList>

namespace zorb {

class ParamStore;

// Crop drying (prg.termenyszaritas, elsz area).
struct CropDryingOptions
{
    // prg.termenyszaritas (default "1") sorts after "0" as text: drying on.
    bool on = true;
    // prg.termenyszaritas as a whole number (default 0): 1, 2 or 3 as they are, any other
    // value 0. The method a ticket gets when its movement kind dries.
    int defaultMethod = 0;
    // elsz.elorosta read as a decimal number (default 0) when prg.termenyszaritas, trimmed,
    // is exactly "3" (drying with pre-screening); otherwise 0.
    double preScreeningPercent = 0;
    // elsz.tarolasiveszteseg (default "0"), trimmed, is "1": the storage loss is shown.
    bool storageLoss = false;

    bool operator==(const CropDryingOptions&) const = default;
};

// The ticket list (attekint area).
struct ListOptions
{
    // attekint.frissit (default "0"): minutes without activity before the list refreshes
    // itself, as milliseconds (IdleIntervalMs); 0 = off.
    int idleRefreshMs = 0;
    // attekint.szezon (default empty): the season start of the list's first period, as
    // typed ("month.day", "year.month.day" or a number of months back).
    QString seasonStart;
    // attekint.gongyolites (default "0"), trimmed, is "1": the season cumulation is shown.
    bool seasonCumulation = false;

    bool operator==(const ListOptions&) const = default;
};

// Timings of the scale link and the weighing cycle (meres area), in milliseconds; each
// option is read as a whole number.
struct LinkTimings
{
    int stableWaitMs = 1000; // meres.atlagvar: how long a measurement waits for a stable frame
    int repollDelayMs = 200; // meres.merlegelesujmeres: pause before the next poll after an
                             // unstable frame while measuring
    int packetGapMs = 100;   // meres.csomagido: a longer pause between chunks ends a packet

    bool operator==(const LinkTimings&) const = default;
};

// The sample number of a ticket (prt.mintaszam, default empty: "format|letters").
struct SampleNumberOptions
{
    bool column = false; // the option is set: the ticket list shows the sample-number column
    QString format;      // its first "|"-separated field, applied to the ticket id
    QString letters;     // its second: the movement type letters that get a sample number

    bool operator==(const SampleNumberOptions&) const = default;
};

// Outside programs (export area).
struct OutsideProgramOptions
{
    // export.kulsoprogram.idozit (default "0", only its digits and minus signs count):
    // minutes between timed runs of the export program; 0 or less: none.
    int timerMinutes = 0;
    // export.ikp-parancs (default empty): command line of the home page's command button;
    // empty hides the button.
    QString buttonCommand;
    // export.ikp-gombnev (default empty): that button's caption.
    QString buttonCaption;

    bool operator==(const OutsideProgramOptions&) const = default;
};

struct SiteOptions
{
    // prg.meret (default "0"): the reference screen height (ReferenceScreenHeight).
    int referenceScreenHeight = 768;
    CropDryingOptions cropDrying;
    // prg.ekaer (default "0") sorts after "0" as text: the EKAER functions are on.
    bool ekaer = false;
    ListOptions list;
    LinkTimings measuring;
    SampleNumberOptions sampleNumber;
    OutsideProgramOptions outsideProgram;
    // mezo.partner (default empty): TPARTNER columns hidden in every partner view, upper
    // case; the option is a comma-separated list, blanks ignored.
    QStringList hiddenPartnerColumns;
    // prt.szallev (default empty) is not blank: delivery notes are printed.
    bool deliveryNotes = false;
    // meres.meresihatar (default 100000): the scale's capacity in kg; a weight typed in by
    // hand may not exceed it. A value below 1 keeps the default.
    int scaleCapacityKg = 100000;

    bool operator==(const SiteOptions&) const = default;
};

// The site options from the options of params (the empty-named section).
SiteOptions ReadSiteOptions(const ParamStore& params);

// Reference screen height from prg.meret: "1" = 600, "p" and a positive number = that
// number, anything else 768.
int ReferenceScreenHeight(const QString& meret);

} // namespace zorb
