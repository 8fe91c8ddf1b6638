/*
 * Implements the base of the master record dialogs. The constructor creates OK and Vissza,
 * connecting OK to a logged Confirm and Vissza to reject, and buttonRow lays both out flush right.
 * Confirm checks canSave against the required edit and, when that edit is empty, shows the
 * translated message and refocuses it; otherwise it runs the subclass save through SaveGuarded and
 * marks the dialog saved before accepting. The country helpers fill a code edit and its name label
 * either from a lookup or from the country browser.
 */
#include "records/masterdialog.h"

#include "records/recordkit.h"
#include "records/tblview.h"
#include "core/errorlog.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zorb {

TMasterDialog::TMasterDialog(MasterData& md, qint64 key, QWidget* owner)
    : QDialog(owner), m_md(md), m_key(key)
{
    setModal(true);
    btnok = NewRecButton(this, "btnok", QStringLiteral("OK"));
    btnvissza = NewRecButton(this, "btnvissza", QStringLiteral("Vissza"));
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { Confirm(); }));
    connect(btnvissza, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TMasterDialog::buttonRow()
{
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 0);
    h->addStretch(1);
    h->addWidget(btnok);
    h->addWidget(btnvissza);
    return w;
}

bool TMasterDialog::canSave() const
{
    // With no required edit set, any record may be saved; an edit holding only spaces counts as
    // empty after trimming.
    return !m_required || !m_required->text().trimmed().isEmpty();
}

void TMasterDialog::showCountryName(CountryList list, QLineEdit* code, QLabel* name)
{
    name->setText(CountryName(m_md.db(), list, code->text()));
}

void TMasterDialog::pickCountry(CountryList list, QLineEdit* code, QLabel* name)
{
    const bool address = list == CountryList::Address;
    TDataset& ds = address ? m_md.tblorszag() : m_md.tblGkOrszag();
    // Both country datasets are registered in MasterData, so the filter pointer is not null. The
    // edits change only when the browser reports a pick, and they take the current row's KOD and
    // NEV.
    if (ShowTblView(this, TblViewStyle::Modal, QStringLiteral("Országok"), QString(),
                    address ? QStringLiteral("orszag.edit") : QStringLiteral("gkorszag.edit"),
                    QStringLiteral("KOD"), *m_md.filter(ds), ds)) {
        code->setText(ds.value(QStringLiteral("KOD")).toString());
        name->setText(ds.value(QStringLiteral("NEV")).toString());
    }
}

void TMasterDialog::Confirm()
{
    if (!canSave()) {
        TCustomMessage box(windowTitle(), Translate(m_requiredKey, m_requiredDefault), QStringLiteral("OK"), 1, 1, this);
        box.setObjectName(QStringLiteral("recrequired"));
        box.exec();
        m_required->setFocus();
        return;
    }
    // save throws on a database error; SaveGuarded then returns false, m_saved stays false and the
    // typed values remain.
    if (!SaveGuarded(this, [this] { save(); }))
        return;
    m_saved = true;
    accept();
}

} // namespace zorb
