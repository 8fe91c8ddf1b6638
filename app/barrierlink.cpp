/*
 * Adds a barrier to the main window: a TBarrier parented to the window and a hidden
 * TBarrierControls on the right side of the "mview" page. Hooks decide at ScaleLink whether the
 * controls are shown and attached. Activation refreshes them, deactivation hides their labels, a
 * language change retranslates them, and destruction clears the barrier's display.
 */
#include "app/barrierlink.h"

#include "scale/barrier.h"
#include "scale/tserial.h"
#include "shell/mainwindow.h"
#include "weighing/barrierview.h"

namespace zorb {

TBarrier* AttachBarrier(Tfmerlegmain& window, Tserial& link)
{
    auto* barrier = new TBarrier(link, &window);
    auto* controls = new TBarrierControls;
    controls->hide();
    window.addRightWidget(QStringLiteral("mview"), controls);
    // After the link's own step: the configuration is read and the link open.
    window.addHook(MainHook::ScaleLink, [barrier, controls](Tfmerlegmain&) {
        // Stays hidden and unattached when the configuration has no barrier.
        controls->setVisible(barrier->enabled());
        if (barrier->enabled())
            controls->attach(*barrier);
    });
    window.addHook(MainHook::Activated, [barrier, controls](Tfmerlegmain&) {
        if (barrier->enabled())
            controls->refresh();
    });
    window.addHook(MainHook::Deactivated, [controls](Tfmerlegmain&) { controls->hideLabels(); });
    window.addHook(MainHook::LanguageChanged, [controls](Tfmerlegmain&) { controls->retranslate(); });
    // The display is cleared while the window is being destroyed.
    window.addHook(MainHook::Destroying, [barrier](Tfmerlegmain&) { barrier->clearDisplay(); });
    return barrier;
}

} // namespace zorb
