#pragma once

// The dialogs that edit one master record each: partner, movement kind, vehicle and code,
// and the start date of the season cumulation.
//
// Every dialog opens with the key of the record (0 = a new one), is modal, and writes
// nothing until "OK": then it checks the record, writes it (an UPDATE of the record or an
// INSERT ... RETURNING the new key, values bound) and closes. When the database refuses
// the write the operator sees why, the dialog stays open with everything typed, and the
// error goes to the error log. "Vissza" closes without writing.

#include "core/sqlkit.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace zorb {

class MasterData;
class TFocusEdit;

class TMasterDialog : public QDialog
{
    Q_OBJECT

public:
    // The record's key: after an insert the new one.
    qint64 key() const { return m_key; }
    bool saved() const { return m_saved; }

    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

    // "OK": when the record may be saved, writes it; closes when that worked.
    void Confirm();

protected:
    TMasterDialog(MasterData& md, qint64 key, QWidget* owner);
    // False: OK is ignored (an empty name, for example).
    virtual bool canSave() const { return true; }
    // Writes the record; throws on a database error.
    virtual void save() = 0;
    // UPDATE table ... WHERE keyColumn = key, or for key 0 INSERT ... RETURNING keyColumn
    // (the returned key becomes the dialog's). commit false: commit with retaining.
    void WriteRecord(const QString& table, const QString& keyColumn, const FieldList& fields,
                     bool commit = true);
    // The row of keyColumn = key from a query with one "?"; false when missing.
    bool ReadRecord(const QString& sql, QHash<QString, QVariant>& row);
    // The buttons row at the bottom (OK, Vissza).
    QWidget* buttonRow();

    MasterData& m_md;
    qint64 m_key = 0;
    bool m_saved = false;
};

// Partner (window key "fpartner").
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

    void CheckTaxNumber();
    void CountryLeft();
    void PickCountry();

protected:
    bool canSave() const override;
    void save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Movement kind (window key "fmnem").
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

protected:
    void save() override;

private:
    QButtonGroup* m_tipus = nullptr;
    QButtonGroup* m_levonas = nullptr;
};

// Vehicle (window key "fgk").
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

    void CountryLeft();
    void PickCountry();
    void PickPartner(bool carrier);
    void ClearPartner(bool carrier);
    void MeasureTare();
    void ClearTare();

protected:
    bool canSave() const override;
    void save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTare();
    QButtonGroup* m_tipus = nullptr;
    qint64 m_partner = 0;
    qint64 m_carrier = 0;
    int m_tare = 0;
    QDateTime m_tareTime;
    bool m_tareCleared = false; // "-" removed a stored tare
};

// Code of a code list (window key "fkod"); the list is the one the code dataset shows.
class TFKod : public TMasterDialog
{
    Q_OBJECT

public:
    TFKod(MasterData& md, qint64 key, QWidget* owner = nullptr);

    TFocusEdit* enev = nullptr;
    TFocusEdit* emegj = nullptr;
    QCheckBox* chkaktiv = nullptr;

protected:
    bool canSave() const override;
    void save() override;
};

// Start date of the season cumulation (window key "fteremtes").
class TfTeremtesEdit : public QDialog
{
    Q_OBJECT

public:
    TfTeremtesEdit(SqlConnection& weighingDb, const QDate& start, QWidget* owner = nullptr);

    QDate date() const;
    void Confirm();

    QLabel* lteremtes = nullptr;
    QDateEdit* dtTeremtes = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

private:
    SqlConnection& m_db;
};

// The dialogs' entries (on MasterData::current()): key 0 = new record; outKey gets the
// saved record's key (the given key when nothing was saved). True when saved.
bool PartnerEdit(qint64 key, QWidget* owner, qint64& outKey);
bool MnemEdit(qint64 key, QWidget* owner, qint64& outKey);
bool GkEdit(qint64 key, QWidget* owner, qint64& outKey);
bool KodEdit(qint64 key, QWidget* owner, qint64& outKey);

// Shows the cumulation start dialog with start; on OK start becomes the picked date, which
// is stored in VX "gongyoliteskezdete" as "yyyy-mm-dd". True when OK was pressed.
bool GongyolitesEdit(QWidget* owner, QDate& start);
bool GongyolitesEdit(QWidget* owner, SqlConnection& weighingDb, QDate& start);

} // namespace zorb
