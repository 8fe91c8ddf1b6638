/*
 * Builds a weight server owned by the window and feeds it from the serial link. The server answers
 * drying requests with ComputeDrying on the weighing database and puts its messages in the status
 * bar. It is started only at the SimulatorAndServer step, when the "net" section has it on, and it
 * is stopped at Destroying.
 */
#include "app/netlink.h"

#include "core/datamodule.h"
#include "scale/weightserver.h"
#include "shell/mainwindow.h"
#include "tickets/drying.h"
#include "ui/translate.h"

namespace zorb {

TWeightServer* AttachWeightServer(Tfmerlegmain& window, Tserial& link, DataModule& dm)
{
    auto* server = new TWeightServer(&window);
    server->readFrom(link);
    server->setDrying([&dm](int netto, int cikkid, int szaritalg, double szemet, double viz) {
        DryingResult r;
        // tiszta is preset to netto before ComputeDrying runs, and the answer takes its four
        // values from r as they stand afterwards.
        r.tiszta = netto;
        ComputeDrying(dm.weighingDb(), netto, cikkid, szaritalg, szemet, viz, 0, r);
        return DryingAnswer{r.elorosta, r.rosta, r.vizelvonas, r.tiszta};
    });
    server->setMessage([&window](const QString& text) {
        window.setStatusText(text); // the status bar shows plain text
        // While the tetlenseg timer is running, its handler is called at once rather than waiting
        // for the next tick.
        if (window.tetlenseg().isRunning())
            window.tetlenseg().TetlensegTimer();
    });
    window.addHook(MainHook::SimulatorAndServer, [server, &dm](Tfmerlegmain& w) {
        const WeightServerConfig config = ReadWeightServerConfig(dm.config(), QStringLiteral("net"));
        if (!config.on)
            return;
        if (!server->Start(config)) {
            qWarning("TCP server: %s", qUtf8Printable(server->errorText()));
            w.setStatusText(
                Translate(QStringLiteral("sys.tcpopenerror"),
                          QStringLiteral("A távvezérlő szerver nem indítható el (a port foglalt)!")));
        }
    });
    window.addHook(MainHook::Destroying, [server](Tfmerlegmain&) { server->Stop(); });
    return server;
}

} // namespace zorb
