#pragma once

// An edit box that changes colour with the focus, so the operator sees at a glance where
// typing goes: the focus colour while it has the focus, the normal colour otherwise.

#include <QColor>
#include <QLineEdit>

namespace zorb {

class TFocusEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TFocusEdit(QWidget* parent = nullptr);

    QColor focusColor() const { return m_focus; }
    QColor normalColor() const { return m_normal; }
    void setFocusColor(const QColor& c);
    void setNormalColor(const QColor& c);

    // The background colour now shown.
    QColor currentColor() const;

    // Letters typed or pasted are turned into upper case.
    void setUpperCase(bool on) { m_upper = on; }
    bool upperCase() const { return m_upper; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyColor(bool focused);

    QColor m_focus = QColor(255, 255, 180);
    QColor m_normal = QColor(Qt::white);
    bool m_upper = false;
};

} // namespace zorb
