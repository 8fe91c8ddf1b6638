#pragma once

// The camera of the scale link behind the measurement: snapshots are collected at each
// measurement that asks for photos, "meres.noimg" is told in a message box, and a photo
// folder that cannot be made goes to the error log.

namespace zorb {

class Measurement;
class TCamera;
class Tfmerlegmain;
class Tserial;

// The camera (owned by the window) is the measurement's from now on.
TCamera* AttachCamera(Tfmerlegmain& window, Tserial& link, Measurement& measurement);

} // namespace zorb
