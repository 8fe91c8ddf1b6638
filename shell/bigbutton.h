#pragma once

// The big buttons of the main window and its tabs: bold captions, tall enough to hit from
// the weighbridge desk (design size for a screen 768 pixels high; ScaleForm grows them).

#include <QString>

class QPushButton;
class QWidget;

namespace zorb {

inline constexpr int kBigButtonHeight = 52;

QPushButton* BigButton(QWidget* parent, const char* name, const QString& text);

} // namespace zorb
