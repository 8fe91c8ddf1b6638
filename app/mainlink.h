#pragma once

// The scale link on the main window: reads section "merleg" of zorbp.ini when the window is
// created, shows the weight on the ticket-list side of the window, opens the link, runs the
// simulator port of section "merlsim", keeps the weight in sight while the window is, and
// closes the ports when the window goes.

#include <QString>

namespace zorb {

class IniFile;
class Tfmerlegmain;
class Tserial;
class TWeightDisplay;
class TScaleSimulator;

// Registers the scale-link steps on window (before its Create()). link, simulator and config
// outlive the window. Returns the weight display the window will show (owned by the window).
TWeightDisplay* AttachScaleLink(Tfmerlegmain& window, Tserial& link, TScaleSimulator& simulator, const IniFile& config);

} // namespace zorb
