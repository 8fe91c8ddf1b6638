/*
 * Creates the widgets of the record dialogs with their object names, minimum sizes and shared
 * settings. It also sets or clears the choice of a radio group and runs a save so that its failure
 * shows a translated error box instead of escaping.
 */
#include "records/recordkit.h"

#include "platform/fbdatabase.h"
#include "core/errorlog.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"
#include "widgets/focusedit.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

namespace zorb {

namespace {

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int minWidth, int minHeight)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(minWidth, minHeight);
    // Auto-default is off, so a focused button does not become the dialog's default button for
    // Enter.
    b->setAutoDefault(false);
    return b;
}

} // namespace

QPushButton* NewRecButton(QWidget* parent, const char* name, const QString& text)
{
    // Full buttons are at least 120×44 pixels; NewRecSmallButton below gives 44×36.
    return NewButton(parent, name, text, 120, 44);
}

QPushButton* NewRecSmallButton(QWidget* parent, const char* name, const QString& text)
{
    return NewButton(parent, name, text, 44, 36);
}

TFocusEdit* NewRecEdit(QWidget* parent, const char* name, int maxLength, bool upperCase)
{
    auto* e = new TFocusEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 or less keeps the edit's own default limit.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setUpperCase(upperCase);
    e->setMinimumHeight(32);
    return e;
}

QLabel* NewRecLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QCheckBox* NewRecCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumHeight(30);
    return c;
}

QRadioButton* NewRecRadio(QGroupBox* box, QButtonGroup* group, QBoxLayout* layout, const char* name, int id)
{
    auto* r = new QRadioButton(box);
    r->setObjectName(QString::fromLatin1(name));
    r->setMinimumHeight(28);
    // The id is what SetRadioChoice passes to button(), so ids should run 0, 1, 2… in the order
    // the buttons are added.
    group->addButton(r, id);
    layout->addWidget(r);
    return r;
}

void SetRadioChoice(QButtonGroup* group, int index)
{
    // An index out of range, such as -1, clears every button instead of choosing one.
    if (index >= 0 && index < int(group->buttons().size())) {
        group->button(index)->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is turned
    // off while clearing and on again afterwards.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

bool SaveGuarded(QWidget* window, const std::function<void()>& save)
{
    QString text;
    // Only FbError and std::exception are caught, logged and shown; any other exception passes on
    // to the caller.
    try {
        save();
        return true;
    } catch (const fb::FbError& e) {
        LogException(window, e);
        text = e.text();
    } catch (const std::exception& e) {
        LogException(window, e);
        text = QString::fromLocal8Bit(e.what());
    }
    QString msg = Translate(QStringLiteral("rec.dberror"), QStringLiteral("A mentés nem sikerült:|%s"));
    // Any "|" in the error text becomes "/", so the only "|" left in msg is the template's own.
    msg.replace(QStringLiteral("%s"), text.replace(QLatin1Char('|'), QLatin1Char('/')));
    TCustomMessage box(Translate(QStringLiteral("rec.dberror.caption"), QStringLiteral("Hiba")), msg,
                       QStringLiteral("OK"), 1, 1, window);
    box.setObjectName(QStringLiteral("recdberror"));
    box.exec();
    return false;
}

} // namespace zorb
