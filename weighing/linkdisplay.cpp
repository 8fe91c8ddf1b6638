/*
 * Binds a weight display to a scale link: the link's simulated flag, validity, stability,
 * measuring flag and weight are copied now and on every displayChanged.
 */
#include "weighing/linkdisplay.h"

#include "scale/tserial.h"
#include "widgets/weightdisplay.h"

namespace zorb {

QMetaObject::Connection ShowLinkOn(TWeightDisplay& display, Tserial& link)
{
    auto show = [&display, &link] {
        display.setSimulated(link.indicatorType() == IndicatorType::Simulated);
        display.showState(link.valid(), link.stable(), link.measuring(), link.weight());
    };
    show();
    return QObject::connect(&link, &Tserial::displayChanged, &display, show);
}

} // namespace zorb
