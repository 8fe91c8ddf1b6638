#pragma once

// More search conditions of the ticket list ("További keresési feltételek"): the period to
// the minute and the delivery note number. It opens at the bottom right corner of the main
// window; OK hands the values back, "Vissza" changes nothing.

#include <QDateTime>
#include <QDialog>
#include <QString>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

class TfFilterMore : public QDialog
{
    Q_OBJECT

public:
    // showDeliveryNote: the delivery note field is offered (option prt.szallev not blank).
    TfFilterMore(const QDateTime& from, const QDateTime& to, const QString& deliveryNote,
                 bool showDeliveryNote, QWidget* owner = nullptr);

    QDateTime from() const;
    QDateTime to() const;
    QString deliveryNote() const;

    QLabel* lTol = nullptr;
    QLabel* lIg = nullptr;
    QLabel* lSzallIdc = nullptr;
    QDateTimeEdit* dtTol = nullptr;
    QDateTimeEdit* dtIg = nullptr;
    QLineEdit* eSzallIdc = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;
};

// Opens TfFilterMore; on OK the values are written back and true is returned.
bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote);

} // namespace zorb
