/*
 * A line edit that sets its Base palette colour on each focus change and, when upper case is on,
 * turns the user's edits into upper case.
 */
#include "widgets/focusedit.h"

namespace zorb {

TFocusEdit::TFocusEdit(QWidget* parent) : QLineEdit(parent)
{
    setAutoFillBackground(true);
    // Starts with the normal colour, because the widget has no focus yet.
    applyColor(false);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes only from user edits, so the setText below does not trigger it again.
        // The cursor position is saved because setText moves the cursor to the end.
        if (m_upper && text != text.toUpper()) {
            const int pos = cursorPosition();
            setText(text.toUpper());
            setCursorPosition(pos);
        }
    });
}

void TFocusEdit::setFocusColor(const QColor& c)
{
    m_focus = c;
    applyColor(hasFocus());
}

void TFocusEdit::setNormalColor(const QColor& c)
{
    m_normal = c;
    applyColor(hasFocus());
}

QColor TFocusEdit::currentColor() const
{
    return palette().color(QPalette::Base);
}

void TFocusEdit::focusInEvent(QFocusEvent* event)
{
    applyColor(true);
    QLineEdit::focusInEvent(event);
}

void TFocusEdit::focusOutEvent(QFocusEvent* event)
{
    applyColor(false);
    QLineEdit::focusOutEvent(event);
}

void TFocusEdit::applyColor(bool focused)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, focused ? m_focus : m_normal);
    setPalette(p);
}

} // namespace zorb
