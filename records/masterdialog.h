#pragma once

// What the dialogs that edit one master record have in common (partner, movement kind,
// vehicle, code: one file each, records/*dialog.h): the key, "OK" and "Vissza", the guarded
// save and the entry that runs a dialog on the master data of the run.
//
// Every dialog opens with the key of the record (0 = a new one), is modal, and writes
// nothing until "OK": then it checks the record, writes it through tickets/masterrecords.h
// (an UPDATE of the record or an INSERT ... RETURNING the new key, values bound) and closes.
// When the database refuses the write the operator sees why, the dialog stays open with
// everything typed, and the error goes to the error log. "Vissza" closes without writing.

#include "records/masterdata.h"
#include "tickets/masterrecords.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

class TMasterDialog : public QDialog
{
    Q_OBJECT

public:
    // The record's key: after an insert the new one.
    qint64 key() const { return m_key; }
    bool saved() const { return m_saved; }

    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

    // "OK": when the record may be saved, writes it; closes when that worked. With the
    // required field empty the operator is told so and the dialog stays open on that field.
    void Confirm();

protected:
    TMasterDialog(MasterData& md, qint64 key, QWidget* owner);
    // False when the required edit is empty (spaces count as empty).
    bool canSave() const;
    // The edit that must not be empty for OK (the name, the plate), and what the operator
    // is told when it is: the translation of messageKey, messageDefault without one.
    void setRequired(QLineEdit* edit, const QString& messageKey, const QString& messageDefault)
    {
        m_required = edit;
        m_requiredKey = messageKey;
        m_requiredDefault = messageDefault;
    }
    // Writes the record and sets the key (the new one after an insert); throws on a
    // database error.
    virtual void save() = 0;
    // The buttons row at the bottom (OK, Vissza).
    QWidget* buttonRow();
    // A country code edit with its name label: shows the name of the code typed in code
    // (nothing for a code not in the list), or lets the operator pick one from the list's
    // browser.
    void showCountryName(CountryList list, QLineEdit* code, QLabel* name);
    void pickCountry(CountryList list, QLineEdit* code, QLabel* name);

    MasterData& m_md;
    qint64 m_key = 0;
    bool m_saved = false;

private:
    QLineEdit* m_required = nullptr;
    QString m_requiredKey, m_requiredDefault;
};

// Runs Dialog (a TMasterDialog) modally on MasterData::current() for key (0 = new record).
// outKey gets the saved record's key (the given key when nothing was saved). True when
// saved.
template <typename Dialog>
bool RunMasterDialog(qint64 key, QWidget* owner, qint64& outKey)
{
    outKey = key;
    MasterData* md = MasterData::current();
    if (!md)
        return false;
    Dialog dlg(*md, key, owner);
    dlg.exec();
    if (dlg.saved())
        outKey = dlg.key();
    return dlg.saved();
}

} // namespace zorb
