#pragma once

// The partner dialog (window key "fpartner"): one row of TPARTNER, read and written through
// tickets/masterrecords.h.

#include "records/masterdialog.h"
#include "tickets/masterrecords.h"

class QCheckBox;
class QLabel;

namespace zorb {

class TFocusEdit;

class TFPartner : public TMasterDialog
{
    Q_OBJECT

public:
    TFPartner(MasterData& md, qint64 key, QWidget* owner = nullptr);

    TFocusEdit* enev = nullptr;
    TFocusEdit* eadoszam = nullptr;
    QLabel* lAdoszamError = nullptr;
    TFocusEdit* eOrszag = nullptr;
    QPushButton* eOrszagbtn = nullptr;
    QLabel* lOrszagx = nullptr;
    TFocusEdit* eIrszam = nullptr;
    TFocusEdit* eVaros = nullptr;
    TFocusEdit* eUtca = nullptr;
    TFocusEdit* eTel = nullptr;
    TFocusEdit* eEmail = nullptr;
    TFocusEdit* emegj = nullptr;
    QCheckBox* chkaktiv = nullptr;

    // The record as the controls show it.
    PartnerRecord record() const;

    void CheckTaxNumber();
    void CountryLeft();
    void PickCountry();

protected:
    void save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRecord(const PartnerRecord& r);
};

// Edits the partner key (0 = a new one) on the master data of the run; outKey gets the
// saved record's key (the given key when nothing was saved). True when saved.
bool PartnerEdit(qint64 key, QWidget* owner, qint64& outKey);

} // namespace zorb
