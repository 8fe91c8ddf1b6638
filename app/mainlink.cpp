#include "app/mainlink.h"

#include "common/inifile.h"
#include "scale/simulator.h"
#include "scale/tserial.h"
#include "weighing/linkdisplay.h"
#include "widgets/weightdisplay.h"
#include "shell/mainwindow.h"
#include "ui/translate.h"

#include <QMessageBox>

namespace zorb {

TWeightDisplay* AttachScaleLink(Tfmerlegmain& window, Tserial& link, TScaleSimulator& simulator, const IniFile& config)
{
    auto* weight = new TWeightDisplay;
    // The weight and its state stay in sight whenever the window is: while an editor or a
    // dialog is open over it (they follow the same link) and with a dead indicator ("Nincs
    // jel"). Without a scale the place stays empty, so the buttons below never move.
    QSizePolicy keepPlace = weight->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    weight->setSizePolicy(keepPlace);
    auto translateTexts = [weight] {
        TWeightDisplay::Texts t;
        t.stable = Translate(QStringLiteral("suly.stabil"), QStringLiteral("STABIL"));
        t.motion = Translate(QStringLiteral("suly.mozog"), QStringLiteral("mozgásban"));
        t.noSignal = Translate(QStringLiteral("suly.nincsjel"), QStringLiteral("Nincs jel"));
        t.simulated = Translate(QStringLiteral("suly.szimulalt"), QStringLiteral("SZIMULÁLT"));
        weight->setTexts(t);
    };
    translateTexts();
    window.addRightWidget(QStringLiteral("mview"), weight);
    window.addHook(MainHook::LanguageChanged, [translateTexts](Tfmerlegmain&) { translateTexts(); });

    link.setTranslate([](const QString& key, const QString& def) { return Translate(key, def); });
    // A busy or missing port is told to the operator; the program goes on without the scale.
    link.setMessageHandler([&window](const QString& text) {
        QMessageBox::warning(&window, Translate(QStringLiteral("merleges"), QStringLiteral("Mérleg")), text);
    });
    window.addHook(MainHook::ScaleLink, [&link, &config, weight](Tfmerlegmain&) {
        link.ReadConfig(config, QStringLiteral("merleg"));
        if (link.indicatorType() == IndicatorType::Nincs) {
            weight->hide();
            return;
        }
        ShowLinkOn(*weight, link);
        link.OpenLink();
        link.RefreshDisplay();
    });
    window.addHook(MainHook::SimulatorAndServer, [&link, &simulator, &config](Tfmerlegmain&) {
        simulator.AttachLink(link);
        simulator.Setup(config);
    });
    window.addHook(MainHook::Destroying, [&link, &simulator, weight](Tfmerlegmain&) {
        QObject::disconnect(&link, nullptr, weight, nullptr);
        link.CloseLink();
        simulator.Close();
    });
    return weight;
}

} // namespace zorb
