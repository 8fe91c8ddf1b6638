#pragma once

// The three barrier controls beside the weight label: "mérési pozícióban" (green) while a
// vehicle stands in the measuring position, "nincs mérési pozícióban" (maroon) while not,
// and the may-leave button, offered only in position. Any window that owns the link (the
// main window, the ticket editor) makes one and attaches it to the barrier.

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace zorb {

class TBarrier;

class TBarrierControls : public QWidget
{
    Q_OBJECT
public:
    explicit TBarrierControls(QWidget* parent = nullptr);

    // Becomes the barrier's display; both labels and the button are hidden until the next
    // line change.
    void attach(TBarrier& barrier);
    // Shows the state of the barrier as it is now and takes the display back (the window
    // became active again).
    void refresh();
    // Labels as for inPosition: the button is shown in position, and hidden and released
    // otherwise.
    void showPosition(bool inPosition);
    // Another window of the program is active.
    void hideLabels();
    // Captions in the current language.
    void retranslate();

    QLabel* lpozicio = nullptr;
    QLabel* lpozicioNincs = nullptr;
    QToolButton* btnTavozhat = nullptr;

private:
    void btnTavozhatClick();

    QPointer<TBarrier> m_barrier;
};

} // namespace zorb
