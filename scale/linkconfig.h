#pragma once

// Configuration of the scale link: the indicator type and its frame rules, the port, the
// tick, and the barrier, camera and automatic-weighing lines, read from one ini section
// (section "merleg" of zorbp.ini).

#include "platform/serialport.h"

#include <QString>

namespace zorb {

class IniFile;

// Internal codes in this order.
enum class IndicatorType {
    Simulated = 0, // counting demo weight, no port
    Rinstrum = 1,
    Rinstrum2 = 2,
    Emx = 3,
    D400 = 4,
    Ev2001 = 5,
    Iqm = 6,
    Cardinal = 7,
    Mask = 8,
    Nincs = 9, // no scale at all
};

// The type for a configuration word: upper-cased, then begins with "EMX", equals
// RINSTRUM, RINSTRUM2, D400, EV2001, IQM, CARDINAL, NINCS, begins with "MASK"; any
// other word is Simulated.
IndicatorType IndicatorTypeFromWord(const QString& word);
// The configuration word of a type (MASK without its template fields; Simulated gives
// "SIMULATED").
QString IndicatorTypeWord(IndicatorType type);

struct LinkConfig
{
    QString typeWord = QStringLiteral("RINSTRUM");
    IndicatorType indicatorType = IndicatorType::Rinstrum;
    SerialPortSettings port;
    bool streaming = true;          // key auto begins with '1' or '2'
    bool streamingVariant2 = false; // key auto begins with '2' (second CARDINAL layout)
    int tickMs = 1000;              // key time: poll interval (0 = never; 1..99 give 1000)
    int errCon = 3;                 // polled: ticks without answer; streaming: watchdog seconds
    QString initText;               // key ini, unescaped
    QChar scaleId = QLatin1Char('A');
    QString terminator = QStringLiteral("\r\n");
    QString pollText = QStringLiteral("20050026\r\n");
    int maskStart = 0;
    int maskLength = 0;

    // Barrier (key sorompo and the sorompo* keys).
    bool barrierOn = false;
    int barrierInputBit = 0; // ModemCts, ModemDsr or ModemRlsd when barrierOn
    bool barrierInInvert = false;
    QString barrierOutLine;
    bool barrierOutInvert = false;

    // Camera (img1.* keys).
    bool cameraOn = false;
    bool cameraInvert = false;
    QString cameraLine;
    QString photoSourceDir;
    QString photoTargetDir;
    QString photoMask = QStringLiteral("*.*");
    int photoCount = 1;
    int photoWaitMs = 1000;
    int photoCycleMs = 300;

    // Automatic weighing (automerlegel.* keys).
    int autoThreshold = 3000;
    int autoTolerance = -1; // kg a steady reading may move; below 0: one display division
    int autoStableMs = 2000;
    int autoLampMs = 5000;
    QString autoGoLine = QStringLiteral("DTR");
    bool autoGoInvert = false;
    QString autoMeasureLine = QStringLiteral("RTS");
    bool autoMeasureInvert = false;
};

// Reads every key of the section; missing keys give the defaults above.
LinkConfig ReadLinkConfig(const IniFile& ini, const QString& section = QStringLiteral("merleg"));

// Sets the type and everything that follows from the type word and the scale id:
// terminator, poll text and the MASK template fields.
void ApplyIndicatorType(LinkConfig& config, const QString& typeWord);

} // namespace zorb
