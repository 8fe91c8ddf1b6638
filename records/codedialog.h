#pragma once

// The dialog of one code of a code list (window key "fkod"): one row of TKOD, read and
// written through tickets/masterrecords.h. The list is the one the code dataset shows (its
// parameter "ptabla").

#include "records/masterdialog.h"
#include "tickets/masterrecords.h"

class QCheckBox;

namespace zorb {

class TFocusEdit;

class TFKod : public TMasterDialog
{
    Q_OBJECT

public:
    TFKod(MasterData& md, qint64 key, QWidget* owner = nullptr);

    TFocusEdit* enev = nullptr;
    TFocusEdit* emegj = nullptr;
    QCheckBox* chkaktiv = nullptr;

    // The record as the controls show it, in the list the code dataset shows.
    CodeRecord record() const;

protected:
    void save() override;
};

// Edits the code key (0 = a new one) on the master data of the run; outKey gets the saved
// record's key (the given key when nothing was saved). True when saved.
bool KodEdit(qint64 key, QWidget* owner, qint64& outKey);

} // namespace zorb
