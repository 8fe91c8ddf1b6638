#pragma once

// The one routine that finishes a dialog once its controls are built: every dialog of the
// program calls it last in its constructor.

#include <QString>

class QDialog;

namespace zorb {

// In this order: the dialog's type size becomes pointSize (when above 0); the dialog is
// translated under key (when not empty, TranslateWindow), scaled to the screen (ScaleForm),
// given F1 help (InstallHelpKey) and, when it has a layout, a fixed size that fits its
// content.
void FinishDialog(QDialog* dialog, const QString& key, qreal pointSize = 0);

} // namespace zorb
