#pragma once

// The options page's own tabs on the main window: made before the user tab, the options
// grid opened while the page is shown, the personal settings stored when it is left, the
// definable fields filled when their tab is chosen.

namespace zorb {

class DataModule;
class Tfmerlegmain;

void AttachOptionsPages(Tfmerlegmain& window, DataModule& dm);

} // namespace zorb
