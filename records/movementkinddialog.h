#pragma once

// The movement kind dialog (window key "fmnem"): one row of TMNEM, read and written through
// tickets/masterrecords.h, with one check box per definable ticket field.

#include "records/masterdialog.h"
#include "tickets/masterrecords.h"

#include <QList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace zorb {

class TFocusEdit;

class Tfmnem : public TMasterDialog
{
    Q_OBJECT

public:
    Tfmnem(MasterData& md, qint64 key, QWidget* owner = nullptr);

    TFocusEdit* emnrovidnev = nullptr;
    TFocusEdit* emnhosszunev = nullptr;
    QGroupBox* rgtipus = nullptr;
    QList<QRadioButton*> rgtipusItems; // incoming, outgoing, foreign
    QCheckBox* chkszarit = nullptr;
    QCheckBox* chkdb = nullptr;
    QCheckBox* chklevonas = nullptr;
    QGroupBox* rglevonas = nullptr;
    QList<QRadioButton*> rglevonasItems; // container, shrinkage
    QLabel* lmnSzallminta = nullptr;
    TFocusEdit* emnSzallminta = nullptr;
    QList<QCheckBox*> defBoxes; // one per definable field, named "chkmnem" + its name
    QCheckBox* chkmnemaktiv = nullptr;

    int tipusIndex() const;     // -1: no choice
    int levonasIndex() const;   // -1: no choice
    void setTipusIndex(int i);
    void setLevonasIndex(int i);
    // "Levonás" clicked or left: the radio group follows the tick, unticking clears it.
    void DeductionChanged();
    // The DEF text of the boxes: "name=1|" or "name=0|" per definable field.
    QString defText() const;
    // The record as the controls show it (no type chosen: X; no deduction chosen: none).
    MovementKindRecord record() const;

protected:
    void save() override;

private:
    void showRecord(const MovementKindRecord& r);
    QButtonGroup* m_tipus = nullptr;
    QButtonGroup* m_levonas = nullptr;
};

// Edits the movement kind key (0 = a new one) on the master data of the run; outKey gets
// the saved record's key (the given key when nothing was saved). True when saved.
bool MnemEdit(qint64 key, QWidget* owner, qint64& outKey);

} // namespace zorb
