#pragma once

// Users of the program database (TUSER), the logged-in user of the run and the rights he
// carries. Passwords are kept as salted slow hashes (password.h); a login reads the user's
// row by name and compares the hash in the program.

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zorb {

class SqlConnection;
class TDataFile;

// The logged-in user, one record for the run.
struct TUserRec
{
    QString userName;          // the name typed at login; empty without a login
    QString fullName;          // USERTELJES
    bool loggedIn = false;     // the program may run
    bool loginRequired = false; // zorb.dat dev/li = 1
    bool userAdmin = false;    // FADMIN <> 0
    bool optionsAdmin = false; // FOPCIO <> 0
};

// The record of the run.
TUserRec& CurrentUser();

// zorb.dat section "dev", name "li": 1 means users must log in.
bool ReadLoginSwitch(TDataFile& dat);
void WriteLoginSwitch(TDataFile& dat, bool on);

// Whether the login may be switched on: someone must be able to log in and switch it off
// again, that is an active user with the user-administrator right and a password. Without
// one the next start would lock everybody out.
bool LoginCanBeRequired(SqlConnection& programDb);
// The operator's text of the refusal (translation key and Hungarian text).
struct LoginSwitchRefusal
{
    QString key;
    QString hungarian;
};
LoginSwitchRefusal LoginSwitchRefusalText();

// The row a successful login (or password check) finds.
struct LoginRow
{
    qint64 userId = 0;
    QString fullName;
    bool userAdmin = false;
    bool optionsAdmin = false;
};

// The active user named name (compared as stored, upper case) whose password matches.
std::optional<LoginRow> FindLogin(SqlConnection& programDb, const QString& name,
                                  const QString& password);

// One line of the user list.
struct UserListRow
{
    qint64 userId = 0;
    QString name;
    bool active = false;
};
// TUSER rows with HIDDEN = 0, by USERNEV.
QList<UserListRow> LoadUserList(SqlConnection& programDb);

// A user as the editor shows and saves it.
struct UserData
{
    QString name;
    QString fullName;
    bool userAdmin = false;
    bool optionsAdmin = false;
    bool active = true;
};
// The row of userId; nothing when there is none.
std::optional<UserData> LoadUser(SqlConnection& programDb, qint64 userId);
// Writes the user: userId 0 inserts and returns the new key, any other updates that row.
// The password column is written only when password has a value (then as its hash).
// A user that CheckUser refuses is not written: UserRefused is thrown.
qint64 SaveUser(SqlConnection& programDb, qint64 userId, const UserData& user,
                const std::optional<QString>& password);

// --- what a saved user must satisfy -------------------------------------------------------

enum class UserRefusal
{
    None,
    EmptyName,     // no login name (spaces only count as none)
    DuplicateName, // another user has the same login name, in any letter case
    LastUserAdmin, // the change would leave no active user who may administer users: the
                   // last one loses the right or is made inactive
};

// Checks user as it would be saved over the row userId (0: a new user) against the other
// users of the program database.
UserRefusal CheckUser(SqlConnection& programDb, qint64 userId, const UserData& user);

// The operator's text of a refusal: its translation key and the Hungarian text for a store
// without it. %s in the text of DuplicateName stands for the name.
struct UserRefusalText
{
    QString key;
    QString hungarian;
};
UserRefusalText RefusalText(UserRefusal refusal);

class UserRefused : public std::runtime_error
{
public:
    explicit UserRefused(UserRefusal refusal);
    UserRefusal refusal() const { return m_refusal; }

private:
    UserRefusal m_refusal;
};

// A new password and its confirmation, as the user editor and the password change check
// them: an empty password needs no confirmation; otherwise the two must be the same text.
enum class PasswordPair
{
    Empty,
    Differ,
    Agree,
};
PasswordPair ComparePasswords(const QString& password, const QString& confirmation);

// Password change of userName: false when the old password does not match; otherwise the
// new password's hash is stored (an empty new password is a password too).
bool ChangePassword(SqlConnection& programDb, const QString& userName, const QString& oldPassword,
                    const QString& newPassword);

} // namespace zorb
