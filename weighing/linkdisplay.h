#pragma once

// Keeps a weight display in step with the scale link: every redraw of the link (a frame, a
// tick, a measurement starting or ending) shows the link's weight, valid, stable and
// measuring state, and whether the weight is the simulated indicator's.

#include <QMetaObject>

namespace zorb {

class Tserial;
class TWeightDisplay;

// Shows the link's state at once and after every displayChanged; the connection ends with
// either object (or when disconnected).
QMetaObject::Connection ShowLinkOn(TWeightDisplay& display, Tserial& link);

} // namespace zorb
