/*
 * Creates the main window's large buttons: each gets the given caption and object name, at least
 * kBigButtonHeight pixels tall, in a bold 12-point font.
 */
#include "shell/bigbutton.h"

#include <QPushButton>

namespace zorb {

namespace {
constexpr double kButtonPoints = 12.0;
}

QPushButton* BigButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(kBigButtonHeight);
    QFont f = b->font();
    f.setPointSizeF(kButtonPoints);
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace zorb
