#pragma once

// The weighing dialog of a measurement: the prompt, the live weight and the running
// average, with the buttons to give up (1, Escape) or take the average (2). A stable frame
// closes it by program. With the scale link given, the live weight is also shown large with
// its stable mark. The dialog is the window "fmeres": translated, scaled and with its help
// key like every window.

#include "scale/measure.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace zorb {

class TCustomMessage;
class TWeightDisplay;
class Tserial;

class TMeasureDialog : public MeasureView
{
public:
    explicit TMeasureDialog(QWidget* parent = nullptr);
    ~TMeasureDialog() override;

    void setParent(QWidget* parent) { m_parent = parent; }
    // The link whose live weight the dialog shows (nullptr: only the texts).
    void setLink(Tserial* link) { m_link = link; }
    // The live weight of the dialog while it is open, else nullptr.
    TWeightDisplay* weightDisplay() const;
    // The dialog while a measurement has it open, else nullptr.
    TCustomMessage* dialog() const;

    void Open(const MeasureTexts& texts, const QString& prompt) override;
    int Run() override;
    void ShowValues(int weight, int average) override;
    void CloseByProgram() override;
    void Close() override;

private:
    QPointer<QWidget> m_parent;
    QPointer<TCustomMessage> m_dialog;
    QPointer<TWeightDisplay> m_weight;
    Tserial* m_link = nullptr;
    QString m_values; // the placeholders "suly|atlag" as last shown
};

} // namespace zorb
