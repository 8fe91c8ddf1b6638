#pragma once

// The group deduction window (TFCsopLevon, translation key "fcsoplevon"): the moisture and
// impurity percentages to set on every listed ticket. Each group's overwrite box and value
// are usable only while the group's box is checked.

#include "tickets/groupdeduction.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

class TFCsopLevon : public QDialog
{
    Q_OBJECT
public:
    explicit TFCsopLevon(QWidget* parent = nullptr);

    // What the controls hold.
    GroupDeduction choice() const;

    QLabel* lleiras = nullptr;
    QCheckBox *chkszemeton = nullptr, *chkszemetnulla = nullptr, *chkvizon = nullptr, *chkviznulla = nullptr;
    QLabel *lszemet = nullptr, *lviz = nullptr;
    QLineEdit *eszemet = nullptr, *eviz = nullptr;
    QPushButton *btnok = nullptr, *btnvissza = nullptr;

private:
    void updateEnabled();
};

} // namespace zorb
