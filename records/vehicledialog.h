#pragma once

// The vehicle dialog (window key "fgk"): one row of TGK, read and written through
// tickets/masterrecords.h, with its partner and carrier picked from the partner browser and
// its tare measured on the scale.

#include "records/masterdialog.h"
#include "tickets/masterrecords.h"

#include <QDateTime>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace zorb {

class TFocusEdit;

class TFGk : public TMasterDialog
{
    Q_OBJECT

public:
    TFGk(MasterData& md, qint64 key, QWidget* owner = nullptr);

    TFocusEdit* enev = nullptr;
    TFocusEdit* eOrszag = nullptr;
    QPushButton* eOrszagbtn = nullptr;
    QLabel* lOrszagx = nullptr;
    TFocusEdit* epartner = nullptr;
    QPushButton* epartnerbtn = nullptr;
    QPushButton* epartnerdel = nullptr;
    TFocusEdit* efuvar = nullptr;
    QPushButton* efuvarbtn = nullptr;
    QPushButton* efuvardel = nullptr;
    TFocusEdit* etara = nullptr;
    QPushButton* btnMer = nullptr;
    QPushButton* etaradel = nullptr;
    QLabel* ltaraido = nullptr;
    QGroupBox* rgtipus = nullptr;
    QList<QRadioButton*> rgtipusItems; // "Idegen", "Saját"
    TFocusEdit* emegj = nullptr;
    QCheckBox* chkaktiv = nullptr;

    qint64 partnerKey() const { return m_partner; }
    qint64 carrierKey() const { return m_carrier; }
    int tare() const { return m_tare; }
    QDateTime tareTime() const { return m_tareTime; }
    int tipusIndex() const;
    // The record as the dialog holds it.
    VehicleRecord record() const;

    void CountryLeft();
    void PickCountry();
    void PickPartner(bool carrier);
    void ClearPartner(bool carrier);
    void MeasureTare();
    void ClearTare();

protected:
    void save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRecord(const VehicleRecord& r);
    void showTare();
    QButtonGroup* m_tipus = nullptr;
    qint64 m_partner = 0;
    qint64 m_carrier = 0;
    int m_tare = 0;
    QDateTime m_tareTime;
    bool m_tareCleared = false; // "-" removed a stored tare
};

// Edits the vehicle key (0 = a new one) on the master data of the run; outKey gets the
// saved record's key (the given key when nothing was saved). True when saved.
bool GkEdit(qint64 key, QWidget* owner, qint64& outKey);

} // namespace zorb
