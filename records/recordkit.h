#pragma once

// Small pieces shared by the master data windows: controls of the common size, radio
// choices and the guarded save of a dialog. (A dialog is finished with FinishDialog,
// ui/dialogkit.h; the master records themselves are read and written by
// tickets/masterrecords.h.)

#include <QString>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zorb {

class TFocusEdit;

// A push button large enough for gloved hands.
QPushButton* NewRecButton(QWidget* parent, const char* name, const QString& text);
// A small button beside an edit box ("+" picks, "-" clears).
QPushButton* NewRecSmallButton(QWidget* parent, const char* name, const QString& text);
// An edit box limited to maxLength characters (0 = no limit), optionally upper case.
TFocusEdit* NewRecEdit(QWidget* parent, const char* name, int maxLength, bool upperCase = false);
// A label for buddy (may be null), right-aligned.
QLabel* NewRecLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr);
QCheckBox* NewRecCheck(QWidget* parent, const char* name, const QString& text);
// A radio item of box, added to group with id and to layout.
QRadioButton* NewRecRadio(QGroupBox* box, QButtonGroup* group, QBoxLayout* layout, const char* name, int id);

// Checks the item with id index of an exclusive group; an index out of range clears the
// choice (which an exclusive group does not let go of by itself).
void SetRadioChoice(QButtonGroup* group, int index);

// Runs save. A failure is written to the error log and shown to the operator ("rec.dberror"
// with the server's text); the window stays as it is. Returns whether save finished.
bool SaveGuarded(QWidget* window, const std::function<void()>& save);

} // namespace zorb
