/*
 * Builds the dialog of extra search conditions: two date-time edits, an upper-cased delivery note
 * edit, and one row for each extra field, which is either a combo box or a line edit. A code-list
 * field gets a caption button that fills its edit through the pick callback. The dialog keeps its
 * own copy of the fields and a list of their controls in the same order, and fields() reads the
 * values back by that index. FilterMoreEdit places the dialog at the owner window's bottom right,
 * runs it modally, and writes the values back only on OK.
 */
#include "ticketpages/filtermore.h"

#include "core/errorlog.h"
#include "ui/dialogkit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zorb {

TfFilterMore::TfFilterMore(const QDateTime& from, const QDateTime& to, const QString& deliveryNote,
                           bool showDeliveryNote, QWidget* owner, const QList<FilterMoreField>& fields,
                           PickCodeFn pickCode)
    : QDialog(owner), m_fields(fields), m_pickCode(std::move(pickCode))
{
    setObjectName(QStringLiteral("ffilter"));
    setWindowTitle(QStringLiteral("További keresési feltételek"));
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto label = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(caption);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lTol = label("lTol", QStringLiteral("Kezdő:"));
    lIg = label("lIg", QStringLiteral("Záró:"));
    lSzallIdc = label("lSzallIdc", QStringLiteral("Szállev:"));
    dtTol = new QDateTimeEdit;
    dtTol->setObjectName(QStringLiteral("dtTol"));
    dtIg = new QDateTimeEdit;
    dtIg->setObjectName(QStringLiteral("dtIg"));
    for (QDateTimeEdit* e : {dtTol, dtIg}) {
        e->setDisplayFormat(QStringLiteral("yyyy.MM.dd. HH:mm"));
        e->setCalendarPopup(true);
        e->setMinimumHeight(32);
    }
    dtTol->setDateTime(from);
    // A "to" time of 00:00 means the whole day.
    QDateTime end = to;
    // Only hour and minute are checked, so 00:00:30 counts as well; setTime then gives 23:59:00 of
    // the same day, which takes in the whole last day.
    if (end.time().hour() == 0 && end.time().minute() == 0)
        end.setTime(QTime(23, 59));
    dtIg->setDateTime(end);
    eSzallIdc = new QLineEdit(deliveryNote);
    eSzallIdc->setObjectName(QStringLiteral("eSzallIdc"));
    eSzallIdc->setMaxLength(20);
    eSzallIdc->setMinimumHeight(32);
    // textEdited fires only for the user's typing, not for setText, so this slot does not trigger
    // itself; the cursor is put back because setText moves it to the end.
    connect(eSzallIdc, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int pos = eSzallIdc->cursorPosition();
        eSzallIdc->setText(text.toUpper());
        eSzallIdc->setCursorPosition(pos);
    });
    grid->addWidget(lTol, 0, 0);
    grid->addWidget(dtTol, 0, 1);
    grid->addWidget(lIg, 1, 0);
    grid->addWidget(dtIg, 1, 1);
    grid->addWidget(lSzallIdc, 2, 0);
    grid->addWidget(eSzallIdc, 2, 1);
    lSzallIdc->setVisible(showDeliveryNote);
    eSzallIdc->setVisible(showDeliveryNote);
    // The definable fields of the list's hidden panel, one under the other.
    int row = 3;
    for (const FilterMoreField& f : m_fields) {
        // The field's own caption: no name, so the window's translation leaves it alone. A
        // code-list field's caption is a flat button that picks a code into the edit.
        QWidget* caption = nullptr;
        QPushButton* codeButton = nullptr;
        if (f.codeList) {
            codeButton = new QPushButton(f.caption + QLatin1Char(':'));
            codeButton->setFlat(true);
            caption = codeButton;
        } else {
            caption = new QLabel(f.caption + QLatin1Char(':'));
        }
        QWidget* control = nullptr;
        if (f.choice) {
            auto* c = new QComboBox;
            c->addItem(QString());
            c->addItems(f.choices);
            c->setMaxVisibleItems(12);
            // Item 0 is the blank entry; findText gives -1 for a value that is not among the
            // choices, and qMax then picks the blank item.
            c->setCurrentIndex(qMax(0, c->findText(f.value)));
            control = c;
        } else {
            auto* e = new QLineEdit(f.value);
            if (f.maxLength > 0)
                e->setMaxLength(f.maxLength);
            control = e;
        }
        control->setObjectName(f.name);
        control->setMinimumHeight(32);
        if (codeButton) {
            // The index is taken before the control is appended below, so it is this field's
            // position in both m_fields and m_fieldControls.
            const int index = int(m_fieldControls.size());
            auto* edit = static_cast<QLineEdit*>(control);
            connect(codeButton, &QPushButton::clicked, this, Logged(this, [this, index, edit, codeButton] {
                if (!m_pickCode)
                    return;
                FilterMoreField& field = m_fields[index];
                const QString name = field.name.mid(3); // the control's name without "emj"
                // The callback gets the shortened field name and the button's caption, colon
                // included, as the title; a pick sets the edit's text to the code's name and
                // stores its key, and no pick leaves both as they were.
                if (const auto picked = m_pickCode(this, name, codeButton->text())) {
                    edit->setText(picked->second);
                    field.codeKey = picked->first;
                }
            }));
            // Typing searches by the text: the picked key is forgotten.
            connect(edit, &QLineEdit::textEdited, this, [this, index] { m_fields[index].codeKey = 0; });
        }
        grid->addWidget(caption, row, 0);
        grid->addWidget(control, row, 1);
        m_fieldControls << control;
        ++row;
    }
    root->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    btnok = new QPushButton(QStringLiteral("OK"));
    btnok->setObjectName(QStringLiteral("btnok"));
    btnvissza = new QPushButton(QStringLiteral("Vissza"));
    btnvissza->setObjectName(QStringLiteral("btnvissza"));
    for (QPushButton* b : {btnok, btnvissza}) {
        b->setMinimumSize(110, 40);
        buttons->addWidget(b);
    }
    // As the default button, OK also answers Enter pressed in any of the edits.
    btnok->setDefault(true);
    root->addLayout(buttons);
    connect(btnok, &QPushButton::clicked, this, Logged(this, [this] { accept(); }));
    connect(btnvissza, &QPushButton::clicked, this, Logged(this, [this] { reject(); }));
    FinishDialog(this, QStringLiteral("ffilter"));
}

QDateTime TfFilterMore::from() const
{
    return dtTol->dateTime();
}

QDateTime TfFilterMore::to() const
{
    return dtIg->dateTime();
}

QString TfFilterMore::deliveryNote() const
{
    // isVisibleTo is measured against the dialog itself, so the answer still holds after exec has
    // hidden the dialog; a hidden edit gives an empty string whatever it holds.
    return eSzallIdc->isVisibleTo(this) ? eSzallIdc->text().trimmed() : QString();
}

QList<FilterMoreField> TfFilterMore::fields() const
{
    // The copy also carries each field's codeKey as a pick or typing left it.
    QList<FilterMoreField> out = m_fields;
    for (int i = 0; i < out.size() && i < m_fieldControls.size(); ++i) {
        QWidget* c = m_fieldControls.at(i);
        // The control's type is checked at run time: a combo box gives its current text, empty for
        // the blank item, and any other control is read as a line edit.
        out[i].value = qobject_cast<QComboBox*>(c) ? static_cast<QComboBox*>(c)->currentText()
                                                   : static_cast<QLineEdit*>(c)->text();
    }
    return out;
}

bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote)
{
    // The longer overload takes the field list by reference, so an empty local is passed and
    // whatever is written back to it is dropped.
    QList<FilterMoreField> none;
    return FilterMoreEdit(owner, from, to, deliveryNote, showDeliveryNote, none);
}

bool FilterMoreEdit(QWidget* owner, QDateTime& from, QDateTime& to, QString& deliveryNote,
                    bool showDeliveryNote, QList<FilterMoreField>& fields, PickCodeFn pickCode)
{
    TfFilterMore dlg(from, to, deliveryNote, showDeliveryNote, owner, fields, std::move(pickCode));
    // At the bottom right corner of the main window.
    if (QWidget* main = owner ? owner->window() : nullptr) {
        const QRect r = main->frameGeometry();
        // The dialog's right and bottom edges are lined up with those of the owner window's frame.
        dlg.move(r.right() - dlg.width(), r.bottom() - dlg.height());
    }
    // Vissza, Escape and closing the window all return false and leave every output argument
    // unchanged.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    from = dlg.from();
    to = dlg.to();
    deliveryNote = dlg.deliveryNote();
    fields = dlg.fields();
    return true;
}

} // namespace zorb
