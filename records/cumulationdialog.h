#pragma once

// The dialog that sets the start date of the season cumulation (window key "fteremtes"),
// stored in VX "gongyoliteskezdete" of the weighing database.

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace zorb {

class SqlConnection;

class TfTeremtesEdit : public QDialog
{
    Q_OBJECT

public:
    TfTeremtesEdit(SqlConnection& weighingDb, const QDate& start, QWidget* owner = nullptr);

    QDate date() const;
    // "OK": stores the date; closes when that worked.
    void Confirm();

    QLabel* lteremtes = nullptr;
    QDateEdit* dtTeremtes = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

private:
    SqlConnection& m_db;
};

// Shows the cumulation start dialog with start; on OK start becomes the picked date, which
// is stored in VX "gongyoliteskezdete" as "yyyy-mm-dd". True when OK was pressed. Without a
// connection: on the master data of the run (false without one).
bool GongyolitesEdit(QWidget* owner, QDate& start);
bool GongyolitesEdit(QWidget* owner, SqlConnection& weighingDb, QDate& start);

} // namespace zorb
