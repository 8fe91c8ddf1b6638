#include "records/recordkit.h"

#include "platform/fbdatabase.h"
#include "core/errorlog.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "core/sqlkit.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"
#include "widgets/focusedit.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <exception>

namespace zorb {

QPushButton* NewRecButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(120, 44);
    b->setAutoDefault(false);
    return b;
}

TFocusEdit* NewRecEdit(QWidget* parent, const char* name, int maxLength, bool upperCase)
{
    auto* e = new TFocusEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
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

void FinishRecordDialog(QDialog* dialog, const QString& key)
{
    if (!key.isEmpty())
        TranslateWindow(dialog, key);
    ScaleForm(dialog);
    InstallHelpKey(dialog);
    if (dialog->layout())
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

bool SaveGuarded(QWidget* window, const std::function<void()>& save)
{
    QString text;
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
    msg.replace(QStringLiteral("%s"), text.replace(QLatin1Char('|'), QLatin1Char('/')));
    TCustomMessage box(Translate(QStringLiteral("rec.dberror.caption"), QStringLiteral("Hiba")), msg,
                       QStringLiteral("OK"), 1, 1, window);
    box.setObjectName(QStringLiteral("recdberror"));
    box.exec();
    return false;
}

QString CountryName(SqlConnection& db, const QString& table, const QString& code)
{
    if (code.trimmed().isEmpty() || !IsSqlIdentifier(table))
        return {};
    fb::Statement st(db.transaction());
    st.prepare(QStringLiteral("SELECT NEV FROM ") + table + QStringLiteral(" WHERE KOD = ?"));
    st.bind(0, code);
    st.execute();
    const QString name = st.next() ? st.value(0).toString() : QString();
    st.close();
    db.transaction().commitRetaining();
    return name;
}

} // namespace zorb
