#pragma once

// More search conditions of the ticket list ("További keresési feltételek"): the period to
// the minute and the delivery note number. It opens at the bottom right corner of the main
// window; OK hands the values back, "Vissza" changes nothing.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

// A definable field's filter control of the list's hidden panel, copied into the window:
// its name (the control's), caption, the choices of a drop-down (none: an edit), the most
// characters of an edit and the value.
struct FilterMoreField
{
    QString name;
    QString caption;
    QStringList choices;
    bool choice = false;
    int maxLength = 0;
    QString value;
};

class TfFilterMore : public QDialog
{
    Q_OBJECT

public:
    // showDeliveryNote: the delivery note field is offered (option prt.szallev not blank).
    TfFilterMore(const QDateTime& from, const QDateTime& to, const QString& deliveryNote,
                 bool showDeliveryNote, QWidget* owner = nullptr, const QList<FilterMoreField>& fields = {});

    QDateTime from() const;
    QDateTime to() const;
    QString deliveryNote() const;
    // The fields with the values as the window holds them.
    QList<FilterMoreField> fields() const;

    QLabel* lTol = nullptr;
    QLabel* lIg = nullptr;
    QLabel* lSzallIdc = nullptr;
    QDateTimeEdit* dtTol = nullptr;
    QDateTimeEdit* dtIg = nullptr;
    QLineEdit* eSzallIdc = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

private:
    QList<FilterMoreField> m_fields;
    QList<QWidget*> m_fieldControls;
};

// Opens TfFilterMore; on OK the values are written back and true is returned.
bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote);
// The same with the copies of the hidden panel's field controls, whose values come back too.
bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote, QList<FilterMoreField>& fields);

} // namespace zorb
