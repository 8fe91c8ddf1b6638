/*
 * Lets the operator pick the start date of the season cumulation and writes it to the weighing
 * database as the "gongyoliteskezdete" state value in yyyy-MM-dd form. The constructor builds the
 * label, the date edit and the OK and Vissza buttons; OK goes through Confirm, which writes first
 * and closes only when the write succeeded. GongyolitesEdit runs the dialog and copies the picked
 * date into the caller's date only when the dialog was accepted.
 */
#include "records/cumulationdialog.h"

#include "records/masterdata.h"
#include "records/recordkit.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "ui/dialogkit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorb {

TfTeremtesEdit::TfTeremtesEdit(SqlConnection& weighingDb, const QDate& start, QWidget* owner)
    : QDialog(owner), m_db(weighingDb)
{
    setObjectName(QStringLiteral("fteremtes"));
    setWindowTitle(QStringLiteral("Dátum beállítása"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 16);
    // An invalid start, such as a default-constructed QDate, falls back to today, so the edit
    // never opens without a date.
    dtTeremtes = new QDateEdit(start.isValid() ? start : QDate::currentDate(), this);
    dtTeremtes->setObjectName(QStringLiteral("dtTeremtes"));
    dtTeremtes->setCalendarPopup(true);
    dtTeremtes->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtTeremtes->setMinimumHeight(36);
    lteremtes = new QLabel(QStringLiteral("A göngyölítés kezdődátuma:"), this);
    lteremtes->setObjectName(QStringLiteral("lteremtes"));
    lteremtes->setBuddy(dtTeremtes);
    top->addWidget(lteremtes);
    top->addWidget(dtTeremtes);
    btnok = NewRecButton(this, "btnok", QStringLiteral("OK"));
    btnvissza = NewRecButton(this, "btnvissza", QStringLiteral("Vissza"));
    btnok->setDefault(true);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(btnok);
    h->addWidget(btnvissza);
    top->addLayout(h);
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { Confirm(); }));
    connect(btnvissza, &QPushButton::clicked, this, &QDialog::reject);
    FinishDialog(this, QStringLiteral("fteremtes"));
    dtTeremtes->setFocus();
}

QDate TfTeremtesEdit::date() const
{
    return dtTeremtes->date();
}

void TfTeremtesEdit::Confirm()
{
    // SaveGuarded returns false when the write fails, so the dialog stays open with the picked
    // date.
    if (SaveGuarded(this, [this] {
            WriteStateValue(m_db, QStringLiteral("gongyoliteskezdete"), date().toString(QStringLiteral("yyyy-MM-dd")));
        }))
        accept();
}

bool GongyolitesEdit(QWidget* owner, SqlConnection& weighingDb, QDate& start)
{
    TfTeremtesEdit dlg(weighingDb, start, owner);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // start changes only on accept; Vissza or closing the window leaves the caller's value as it
    // was.
    start = dlg.date();
    return true;
}

bool GongyolitesEdit(QWidget* owner, QDate& start)
{
    MasterData* md = MasterData::current();
    return md ? GongyolitesEdit(owner, md->db(), start) : false;
}

} // namespace zorb
