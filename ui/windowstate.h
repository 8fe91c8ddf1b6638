#pragma once

// What the operator sees, as text: for support, and for tests that drive the real program
// from outside (the program writes it on request, see common/stopsignal.h). The first line
// names the active window of the program (empty when another program has the focus); then
// one line per shown window and per named control in it, fields separated by tabs:
//   active   <name of the active window>
//   window   <name>  <class>
//   <name>   <class> shown|hidden|covered  <text>
// shown: on the screen; hidden: hidden itself; covered: not hidden itself, but on a page or
// in a parent that is not shown. The text is that of labels, buttons, check boxes and group
// boxes; edit fields are never written (they may hold passwords).

#include <QString>

namespace zorb {

QString DescribeWindows();
// DescribeWindows() into path, replacing the file. UTF-8, unlike the program's other files:
// the marks of the weight display (a dot, a wave) have no place in code page 1250. False
// when it could not be written.
bool WriteWindowDescription(const QString& path);

} // namespace zorb
