/*
 * Turns version numbers into dotted text; the one-argument form feeds in the build's own version
 * macros.
 */
#include "common/version.h"

namespace zorb {

QString VersionText(VersionForm form, int major, int minor, int release)
{
    // Pads without cutting: 7 gives "07", while 123 stays "123".
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString s = two(major) + QLatin1Char('.') + two(minor);
    if (form == VersionForm::Long)
        s += QLatin1Char('.') + two(release);
    return s;
}

QString VersionText(VersionForm form)
{
    return VersionText(form, ZORB_VERSION_MAJOR, ZORB_VERSION_MINOR, ZORB_VERSION_PATCH);
}

} // namespace zorb
