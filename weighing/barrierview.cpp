/*
 * Shows whether a vehicle stands in the measuring position and lets the operator allow it to
 * leave. attach gives the barrier a callback to showPosition and hides everything. From then on
 * the barrier drives the two labels and the button. refresh takes the callback back and redraws
 * from the barrier's current state. The barrier is held in a QPointer, so refresh and clicks do
 * nothing once it is destroyed. refresh also does nothing before attach or while the barrier is
 * disabled.
 */
#include "weighing/barrierview.h"

#include "core/errorlog.h"
#include "scale/barrier.h"
#include "ui/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace zorb {

namespace {

// The button's picture: a green arrow pointing the way out.
QIcon leaveIcon()
{
    // Drawn at 40 by 40 and shown at the 32 by 32 icon size set on the button.
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 90, 0), 2));
    p.setBrush(QColor(40, 170, 40));
    // The shaft runs from x 4 to 22 between y 14 and 26. The head widens to y 4 and 36 and tips at
    // x 37, the middle of the square's height.
    const QPointF arrow[] = {{4, 14}, {22, 14}, {22, 4}, {37, 20}, {22, 36}, {22, 26}, {4, 26}};
    p.drawPolygon(arrow, 7);
    return QIcon(pm);
}

QLabel* positionLabel(const char* name, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    QFont f = l->font();
    // The caption is 15 % smaller than the widget's default, e.g. 10 pt becomes 8.5 pt.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    f.setBold(true);
    l->setFont(f);
    // Plain text, so a translated caption is never taken as markup.
    l->setTextFormat(Qt::PlainText);
    // Hidden until the barrier reports a position.
    l->hide();
    return l;
}

} // namespace

TBarrierControls::TBarrierControls(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnpozicio"));
    lpozicio = positionLabel("lpozicio", QColor(0, 128, 0), this);
    lpozicioNincs = positionLabel("lpozicioNincs", QColor(128, 0, 0), this);
    btnTavozhat = new QToolButton(this);
    btnTavozhat->setObjectName(QStringLiteral("btnTavozhat"));
    // Checkable, so the button stays down while the may-leave output is set.
    btnTavozhat->setCheckable(true);
    btnTavozhat->setIcon(leaveIcon());
    btnTavozhat->setIconSize(QSize(32, 32));
    btnTavozhat->hide();
    connect(btnTavozhat, &QToolButton::clicked, this, Logged(this, [this] { btnTavozhatClick(); }));

    // Labels and button keep their room while hidden: the buttons below never move when a
    // vehicle comes or goes.
    for (QWidget* w : std::initializer_list<QWidget*>{lpozicio, lpozicioNincs, btnTavozhat}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }

    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->addWidget(lpozicio);
    labels->addWidget(lpozicioNincs);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(labels, 1);
    row->addWidget(btnTavozhat);
    // Called last, once all three widgets exist.
    retranslate();
}

void TBarrierControls::retranslate()
{
    lpozicio->setText(Translate(QStringLiteral("fmain.lpozicio"), QStringLiteral("mérési pozícióban")));
    lpozicioNincs->setText(
        Translate(QStringLiteral("fmain.lpozicioNincs"), QStringLiteral("nincs mérési pozícióban")));
    btnTavozhat->setToolTip(
        Translate(QStringLiteral("fmain.btnTavozhat.hint"), QStringLiteral("A gépjármű távozhat")));
}

void TBarrierControls::attach(TBarrier& barrier)
{
    m_barrier = &barrier;
    lpozicio->hide();
    lpozicioNincs->hide();
    btnTavozhat->setChecked(false);
    btnTavozhat->hide();
    // From here the barrier calls showPosition with its in-position state on each change.
    barrier.setDisplay(this, [this](bool in) { showPosition(in); });
}

void TBarrierControls::refresh()
{
    // Without a barrier, or with it disabled, the widgets keep whatever they last showed.
    if (!m_barrier || !m_barrier->enabled())
        return;
    // Taking the display again matters when another window attached itself to the same barrier
    // meanwhile.
    m_barrier->setDisplay(this, [this](bool in) { showPosition(in); });
    showPosition(m_barrier->inPosition());
    // Down only when the vehicle is in position and may-leave is set.
    btnTavozhat->setChecked(m_barrier->inPosition() && m_barrier->mayLeave());
}

void TBarrierControls::showPosition(bool inPosition)
{
    lpozicio->setVisible(inPosition);
    lpozicioNincs->setVisible(!inPosition);
    // Released before hiding, so the next vehicle always starts with the button up.
    if (!inPosition)
        btnTavozhat->setChecked(false);
    btnTavozhat->setVisible(inPosition);
}

void TBarrierControls::hideLabels()
{
    // The button is left as it is.
    lpozicio->hide();
    lpozicioNincs->hide();
}

void TBarrierControls::btnTavozhatClick()
{
    // Pressed again while down: it stays down and the output is set again; only the
    // vehicle leaving releases it.
    btnTavozhat->setChecked(true);
    // Does nothing once the barrier is destroyed, because the QPointer is then null.
    if (m_barrier)
        m_barrier->SetMayLeave(true);
}

} // namespace zorb
