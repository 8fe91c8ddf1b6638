#pragma once

// The TCP weight server of the main window (section "net" of zorbp.ini): started at the
// window's server step when net/on is "1", answering with the link's weight and the drying
// calculation of the weighing database, showing "SM|" messages in the status bar (and
// refreshing a running idle list at once). A listen failure is told once in the status bar
// with "sys.tcpopenerror"; the program goes on without the server.

namespace zorb {

class DataModule;
class Tfmerlegmain;
class Tserial;
class TWeightServer;

TWeightServer* AttachWeightServer(Tfmerlegmain& window, Tserial& link, DataModule& dm);

} // namespace zorb
