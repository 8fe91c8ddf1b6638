/*
 * Builds, runs and tears down the measurement dialog through the MeasureView calls. Open makes a
 * fresh TCustomMessage and Run executes it. ShowValues and CloseByProgram act on it while it is
 * open, and Close deletes it. The latest values are kept in m_values, so each showing starts from
 * them. The live weight is bound only when setLink gave a link before Open.
 */
#include "weighing/measuredialog.h"

#include "scale/tserial.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"
#include "weighing/linkdisplay.h"
#include "widgets/custommessage.h"
#include "widgets/weightdisplay.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace zorb {

namespace {

const QString kForm = QStringLiteral("fmeres");

} // namespace

TMeasureDialog::TMeasureDialog(QWidget* parent) : m_parent(parent) {}

TMeasureDialog::~TMeasureDialog()
{
    Close();
}

void TMeasureDialog::Open(const MeasureTexts& texts, const QString& prompt)
{
    // Any earlier dialog is deleted first, so each object has at most one open.
    Close();
    m_dialog = new TCustomMessage(texts.caption, prompt + QLatin1Char(' ') + texts.average1 + texts.average2,
                                  texts.buttons, 1, 0, m_parent);
    m_dialog->setObjectName(kForm);
    // Both placeholders read 0 until ShowValues gives numbers. The before-show hook reapplies the
    // latest values each time the dialog is shown.
    m_values = QStringLiteral("0|0");
    m_dialog->setBeforeShow([this](TCustomMessage& cm) { cm.Replace(QStringLiteral("suly|atlag"), m_values); });

    // The live weight, large, above the texts.
    m_weight = new TWeightDisplay(m_dialog);
    TWeightDisplay::Texts marks;
    marks.stable = Translate(QStringLiteral("suly.stabil"), QStringLiteral("STABIL"));
    marks.motion = Translate(QStringLiteral("suly.mozog"), QStringLiteral("mozgásban"));
    marks.noSignal = Translate(QStringLiteral("suly.nincsjel"), QStringLiteral("Nincs jel"));
    if (auto* box = qobject_cast<QBoxLayout*>(m_dialog->layout()))
        box->insertWidget(0, m_weight);
    // Without a link, the large weight stays hidden and is never updated.
    m_weight->setVisible(m_link != nullptr);

    TranslateWindow(m_dialog, kForm);
    // The measurement's own texts (caption, prompt, buttons) stand as they were given.
    m_dialog->setWindowTitle(texts.caption);
    const QStringList buttons = texts.buttons.split(QLatin1Char('|'));
    // Buttons are numbered from 1 and captions from 0, so with "A|B" button 1 reads A and button 2
    // reads B.
    for (int i = 1; i <= m_dialog->buttonCount(); ++i)
        m_dialog->button(i)->setText(buttons.value(i - 1));
    m_dialog->Replace(QStringLiteral("suly|atlag"), m_values);
    m_weight->setTexts(marks);
    if (m_link)
        ShowLinkOn(*m_weight, *m_link);
    ScaleForm(m_dialog);
    InstallHelpKey(m_dialog);
}

TCustomMessage* TMeasureDialog::dialog() const
{
    return m_dialog.data();
}

TWeightDisplay* TMeasureDialog::weightDisplay() const
{
    return m_weight.data();
}

int TMeasureDialog::Run()
{
    // Without an open dialog the answer is 1, the same as giving up.
    return m_dialog ? m_dialog->exec() : 1;
}

void TMeasureDialog::ShowValues(int weight, int average)
{
    m_values = Measurement::PlaceholderValues(weight, average);
    if (m_dialog)
        m_dialog->Replace(QStringLiteral("suly|atlag"), m_values);
}

void TMeasureDialog::CloseByProgram()
{
    // If exec has not started yet, the custom message remembers result 0 and its next exec returns
    // it at once, so an early stable frame is not lost.
    if (m_dialog)
        m_dialog->CloseByProgram(0);
}

void TMeasureDialog::Close()
{
    // Deleting the dialog also deletes its child weight display. Both QPointers then read null and
    // deleting null does nothing, so Close may be called any number of times.
    delete m_dialog.data();
}

} // namespace zorb
