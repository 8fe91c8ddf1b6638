#pragma once

// The weighing dialog of a measurement: the prompt, the live weight and the running
// average, with the buttons to give up (1, Escape) or take the average (2). A stable frame
// closes it by program.

#include "scale/measure.h"

#include <QPointer>

class QWidget;

namespace zorb {

class TCustomMessage;

class TMeasureDialog : public MeasureView
{
public:
    explicit TMeasureDialog(QWidget* parent = nullptr);
    ~TMeasureDialog() override;

    void setParent(QWidget* parent) { m_parent = parent; }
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
};

} // namespace zorb
