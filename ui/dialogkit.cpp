/*
 * Finishes a dialog in a fixed order: the chosen font is set before ScaleForm, so the chosen size
 * is itself scaled, and the layout's fixed-size constraint comes after scaling.
 */
#include "ui/dialogkit.h"

#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QDialog>
#include <QLayout>

namespace zorb {

void FinishDialog(QDialog* dialog, const QString& key, qreal pointSize)
{
    if (pointSize > 0) {
        QFont f = dialog->font();
        f.setPointSizeF(pointSize);
        dialog->setFont(f);
    }
    if (!key.isEmpty())
        TranslateWindow(dialog, key);
    ScaleForm(dialog);
    InstallHelpKey(dialog);
    if (dialog->layout())
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace zorb
