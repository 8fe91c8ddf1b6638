// The one routine that finishes a dialog: type size, translation, scale, F1 help, fixed size.

#include "core/language.h"
#include "ui/dialogkit.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zorb;

namespace {

TEST(DialogKit, FinishDialogSizesTranslatesScalesAndGivesHelp)
{
    LanguageStore store;
    store.setCode(QStringLiteral("EN"));
    store.set(QStringLiteral("fproba.lnev"), QStringLiteral("Name:"));
    SetCurrentLanguageStore(&store);
    SetScreenScale(768, 768); // no scaling: the sizes stay as given

    QDialog dlg;
    dlg.setObjectName(QStringLiteral("fproba"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(QStringLiteral("Név:"), &dlg);
    label->setObjectName(QStringLiteral("lnev"));
    layout->addWidget(label);
    FinishDialog(&dlg, QStringLiteral("fproba"), 11);
    EXPECT_EQ(dlg.font().pointSizeF(), 11.0);
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
    EXPECT_TRUE(dlg.property("scaled").toBool());
    const QShortcut* help = dlg.findChild<QShortcut*>(QStringLiteral("qt_helpkey"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->key(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(layout->sizeConstraint(), QLayout::SetFixedSize);

    // Without a key nothing is translated; without a size the type stays as it was.
    QDialog plain;
    const qreal size = plain.font().pointSizeF();
    auto* other = new QLabel(QStringLiteral("Név:"), &plain);
    other->setObjectName(QStringLiteral("lnev"));
    FinishDialog(&plain, QString());
    EXPECT_EQ(other->text(), QStringLiteral("Név:"));
    EXPECT_EQ(plain.font().pointSizeF(), size);
    EXPECT_NE(plain.findChild<QShortcut*>(QStringLiteral("qt_helpkey")), nullptr);
    SetCurrentLanguageStore(nullptr);
}

} // namespace
