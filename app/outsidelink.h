#pragma once

// The outside programs the main window hands work to: the backup tool on the backup
// button, the EKAER program on its button, the command button with its result window, the
// closing command, and the export program on its timer and its button.

namespace zorb {

class DataModule;
class DataStartup;
class Tfmerlegmain;

void AttachOutsidePrograms(Tfmerlegmain& window, DataModule& dm, DataStartup& startup);

} // namespace zorb
