#pragma once

// One station as the program runs it: the scale link with its simulator port, the master
// datasets, the measurement with its weighing dialog and camera, and the main window with
// every part hung on it (list, editor, barrier, weight server, printing, settlement,
// outside programs, service menu, options, automatic weighing). zorb's main makes one after
// the data start-up; the tests that drive a whole day of weighing make one the same way.

#include <memory>

namespace zorb {

class DataModule;
class DataStartup;
class MasterData;
class Measurement;
class Tfmerlegmain;
class Tserial;
class TWeighingJournal;

class ZorbStation
{
public:
    // dm and startup outlive the station; the data start-up has run.
    ZorbStation(DataModule& dm, DataStartup& startup);
    ~ZorbStation();
    ZorbStation(const ZorbStation&) = delete;
    ZorbStation& operator=(const ZorbStation&) = delete;

    // Creates the main window (login, link, versions, home page); false: the program ends.
    bool Create();
    // Shows the created window over the whole screen, in front with the keyboard focus.
    void Show();

    Tfmerlegmain& window();
    Tserial& link();
    Measurement& measurement();
    MasterData& masterData();
    // The weighing journal (tickets/weighingjournal.h): replayed once the window is created,
    // and on its own timer while weighings wait in it; its replay() slot is the entry for a
    // signal that the weighing database is reachable again.
    TWeighingJournal& journal();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace zorb
