#pragma once

#include <QString>

namespace zorb {

enum class VersionForm { Short, Long };

// The program's version as text: each part left-padded with "0" to two digits and joined
// by "."; the short form has two parts (01.11), the long form three (01.11.00).
QString VersionText(VersionForm form);
QString VersionText(VersionForm form, int major, int minor, int release);

} // namespace zorb
