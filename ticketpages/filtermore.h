#pragma once

// More search conditions of the ticket list ("További keresési feltételek"): the period to
// the minute and the delivery note number. It opens at the bottom right corner of the main
// window; OK hands the values back, "Vissza" changes nothing.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

// A definable field's filter control of the list's hidden panel, copied into the window:
// its name (the control's), caption, the choices of a drop-down (none: an edit), the most
// characters of an edit and the value. A code-list field's caption is a button that picks a
// code (pickCode) into the edit; codeKey is the picked code's key (0: typed or none).
struct FilterMoreField
{
    QString name;
    QString caption;
    QStringList choices;
    bool choice = false;
    int maxLength = 0;
    QString value;
    bool codeList = false;
    int codeKey = 0;
};

// Picks a code of a code-list field (by field name) in the table browser titled title: the
// code's key and name, or none.
using PickCodeFn = std::function<std::optional<std::pair<int, QString>>(QWidget* owner, const QString& field,
                                                                        const QString& title)>;

class TfFilterMore : public QDialog
{
    Q_OBJECT

public:
    // showDeliveryNote: the delivery note field is offered (option prt.szallev not blank).
    TfFilterMore(const QDateTime& from, const QDateTime& to, const QString& deliveryNote,
                 bool showDeliveryNote, QWidget* owner = nullptr, const QList<FilterMoreField>& fields = {},
                 PickCodeFn pickCode = {});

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
    PickCodeFn m_pickCode;
};

// Opens TfFilterMore; on OK the values are written back and true is returned.
bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote);
// The same with the copies of the hidden panel's field controls, whose values come back too.
bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote, QList<FilterMoreField>& fields, PickCodeFn pickCode = {});

} // namespace zorb
