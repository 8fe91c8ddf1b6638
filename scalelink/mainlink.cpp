/*
 * Connects the serial scale link to the main window. AttachScaleLink builds the large weight
 * label, routes the link's texts and messages through Translate and a warning box, and registers
 * window hooks: one configures and opens the link, one sets up the simulator on it, two show or
 * hide the label on activation, and one closes link and simulator when the window is destroyed.
 * The hooks capture window, link, simulator and config by reference, so these must outlive the
 * window.
 */
#include "scalelink/mainlink.h"

#include "common/inifile.h"
#include "scalelink/simulator.h"
#include "scalelink/tserial.h"
#include "startup/mainwindow.h"
#include "startup/params.h"
#include "startup/translate.h"

#include <QFont>
#include <QLabel>
#include <QMessageBox>

namespace zorb {

LinkTimings LinkTimingsFromParams(const ParamStore& params)
{
    // Each parameter falls back to the LinkTimings default when it is absent.
    LinkTimings t;
    t.stableWaitMs = params.readInteger(QStringLiteral("meres.atlagvar"), t.stableWaitMs);
    t.repollDelayMs = params.readInteger(QStringLiteral("meres.merlegelesujmeres"), t.repollDelayMs);
    t.packetGapMs = params.readInteger(QStringLiteral("meres.csomagido"), t.packetGapMs);
    return t;
}

QLabel* AttachScaleLink(Tfmerlegmain& window, Tserial& link, TScaleSimulator& simulator, const IniFile& config)
{
    auto* weight = new QLabel(QStringLiteral("- - -"));
    weight->setObjectName(QStringLiteral("lsuly"));
    weight->setAlignment(Qt::AlignCenter);
    QFont f = weight->font();
    // Twice the default height of this font, so two lines of it fit: 10 pt text becomes 22 pt.
    f.setPointSizeF(f.pointSizeF() * 2.2);
    weight->setFont(f);
    weight->setMinimumHeight(weight->fontMetrics().height() * 2);
    window.addRightWidget(QStringLiteral("mview"), weight);

    link.setTranslate([](const QString& key, const QString& def) { return Translate(key, def); });
    // A busy or missing port is told to the operator; the program goes on without the scale.
    link.setMessageHandler([&window](const QString& text) {
        QMessageBox::warning(&window, Translate(QStringLiteral("merleges"), QStringLiteral("Mérleg")), text);
    });
    window.addHook(MainHook::ScaleLink, [&link, &config, weight](Tfmerlegmain&) {
        // The section is read again each time the hook runs, so the indicator type decides anew
        // whether the label is shown.
        link.ReadConfig(config, QStringLiteral("merleg"));
        // Without an indicator the port is never opened and the label stays hidden, also on later
        // activation.
        if (link.indicatorType() == IndicatorType::Nincs) {
            weight->hide();
            return;
        }
        link.AttachWeightLabel(weight);
        link.OpenLink();
        link.RefreshDisplay();
    });
    window.addHook(MainHook::SimulatorAndServer, [&link, &simulator, &config](Tfmerlegmain&) {
        simulator.AttachLink(link);
        simulator.Setup(config);
    });
    window.addHook(MainHook::Activated, [&link, weight](Tfmerlegmain&) {
        if (link.indicatorType() != IndicatorType::Nincs)
            weight->show();
    });
    window.addHook(MainHook::Deactivated, [weight](Tfmerlegmain&) { weight->hide(); });
    window.addHook(MainHook::Destroying, [&link, &simulator](Tfmerlegmain&) {
        // The label is detached before the link closes, so the link no longer holds the label
        // while shutting down.
        link.AttachWeightLabel(nullptr);
        link.CloseLink();
        simulator.Close();
    });
    return weight;
}

} // namespace zorb
