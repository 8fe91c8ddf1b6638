#pragma once

// The login window, the user editor and the password change dialog.

#include "core/users.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zorb {

class SqlConnection;
class TDataFile;
class TFocusEdit;

// Login window (window key "flogin"): name and password; "OK" tries them against the
// program database. A failure shows "m.logine" with the attempt count and the window stays;
// a success fills the user record and closes the window.
class TFlogin : public QDialog
{
    Q_OBJECT

public:
    TFlogin(SqlConnection& programDb, TUserRec& user, QWidget* owner = nullptr);

    int attempts() const { return m_attempts; }

    TFocusEdit* eusernev = nullptr;
    TFocusEdit* euserpw = nullptr;
    QLabel* lble = nullptr;
    QPushButton* btnok = nullptr;

private:
    void tryLogin();

    SqlConnection& m_db;
    TUserRec& m_user;
    int m_attempts = 0;
};

// The login of the run: with the login switch off every right is granted without a
// window; with it on the login window is shown. Returns whether a user is logged in.
bool Login(QWidget* owner, SqlConnection& programDb, TDataFile& dat, TUserRec& user);

// User editor (window key "fuser"). userId 0 = a new user. "OK" checks the user as it
// would be saved (CheckUser): a refusal is shown in the red message label and the editor
// stays open.
class TFuser : public QDialog
{
    Q_OBJECT

public:
    TFuser(SqlConnection& programDb, qint64 userId, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    // The user as the fields show it.
    UserData user() const;
    // Writes the user when the dialog was confirmed; returns its key (0 when not).
    qint64 save();

    TFocusEdit* eusernev = nullptr;
    TFocusEdit* eteljes = nullptr;
    TFocusEdit* euserpw = nullptr;
    TFocusEdit* euserpwm = nullptr;
    QLabel* luserpwm = nullptr;
    QLabel* lblpwe = nullptr;
    QCheckBox* chkuadmin = nullptr;
    QCheckBox* chkuopcio = nullptr;
    QCheckBox* chkuaktiv = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

private:
    void confirm();

    SqlConnection& m_db;
    qint64 m_userId = 0;
    bool m_confirmed = false;
};

// Opens the user editor modally and saves a confirmed user; the key of the saved row, or
// nothing when the editor was left with "Vissza".
std::optional<qint64> EditUser(QWidget* parent, SqlConnection& programDb, qint64 userId);

// Password change (window key "fchpw") of the logged-in user.
class TFChPW : public QDialog
{
    Q_OBJECT

public:
    TFChPW(SqlConnection& programDb, const QString& userName, QWidget* owner = nullptr);

    QLabel* lblcim = nullptr;
    TFocusEdit* eold = nullptr;
    TFocusEdit* euserpw = nullptr;
    TFocusEdit* euserpwm = nullptr;
    QLabel* lble = nullptr;
    QPushButton* btnok = nullptr;

private:
    void change();

    SqlConnection& m_db;
    QString m_userName;
};

} // namespace zorb
