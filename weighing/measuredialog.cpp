#include "weighing/measuredialog.h"

#include "widgets/custommessage.h"

#include <QWidget>

namespace zorb {

TMeasureDialog::TMeasureDialog(QWidget* parent) : m_parent(parent) {}

TMeasureDialog::~TMeasureDialog()
{
    Close();
}

void TMeasureDialog::Open(const MeasureTexts& texts, const QString& prompt)
{
    Close();
    m_dialog = new TCustomMessage(texts.caption, prompt + QLatin1Char(' ') + texts.average1 + texts.average2,
                                  texts.buttons, 1, 0, m_parent);
    m_dialog->setObjectName(QStringLiteral("cm"));
    m_dialog->setBeforeShow([](TCustomMessage& cm) { cm.Replace(QStringLiteral("suly|atlag"), QStringLiteral("0|0")); });
}

TCustomMessage* TMeasureDialog::dialog() const
{
    return m_dialog.data();
}

int TMeasureDialog::Run()
{
    return m_dialog ? m_dialog->exec() : 1;
}

void TMeasureDialog::ShowValues(int weight, int average)
{
    if (m_dialog)
        m_dialog->Replace(QStringLiteral("suly|atlag"), Measurement::PlaceholderValues(weight, average));
}

void TMeasureDialog::CloseByProgram()
{
    if (m_dialog)
        m_dialog->CloseByProgram(0);
}

void TMeasureDialog::Close()
{
    delete m_dialog.data();
}

} // namespace zorb
