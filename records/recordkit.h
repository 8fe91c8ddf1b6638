#pragma once

// Small pieces shared by the master data windows: controls of the common size, the guarded
// save of a dialog and the look-up of a country's name.

#include <QString>

#include <functional>

class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace zorb {

class SqlConnection;
class TFocusEdit;

// A push button large enough for gloved hands.
QPushButton* NewRecButton(QWidget* parent, const char* name, const QString& text);
// An edit box limited to maxLength characters (0 = no limit), optionally upper case.
TFocusEdit* NewRecEdit(QWidget* parent, const char* name, int maxLength, bool upperCase = false);
// A label for buddy (may be null), right-aligned.
QLabel* NewRecLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr);
QCheckBox* NewRecCheck(QWidget* parent, const char* name, const QString& text);

// Translates (key not empty), scales and sizes a dialog to its content, with F1 help.
void FinishRecordDialog(QDialog* dialog, const QString& key);

// Runs save. A failure is written to the error log and shown to the operator ("rec.dberror"
// with the server's text); the window stays as it is. Returns whether save finished.
bool SaveGuarded(QWidget* window, const std::function<void()>& save);

// NEV of the row of table (TORSZAG or TGKORSZAG) whose KOD is code; empty when there is
// none (or code is empty).
QString CountryName(SqlConnection& db, const QString& table, const QString& code);

} // namespace zorb
