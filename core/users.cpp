/*
 * Reads and writes the TUSER rows of the program database and holds the one logged-in user record
 * of the run. Every query goes through ForEachRow, which collects rows into local lists or values;
 * the login and the password change both go through FindLogin. SaveUser calls CheckUser before it
 * writes anything, so a refused user throws UserRefused and no statement runs. The login switch
 * lives in the data file, not in the database.
 */
#include "core/users.h"

#include "core/datafile.h"
#include "core/password.h"
#include "core/sqlkit.h"

namespace zorb {

namespace {

// A null column counts as false, and any non-zero integer counts as true, so 2 gives true.
bool Flag(const QVariant& v)
{
    return !v.isNull() && v.toLongLong() != 0;
}

} // namespace

TUserRec& CurrentUser()
{
    // The function-local static is built on the first call. It is one record for the whole
    // process, and every caller reads and changes the same instance.
    static TUserRec user;
    return user;
}

bool ReadLoginSwitch(TDataFile& dat)
{
    // Only exactly 1 switches the login on. A missing entry reads as the default 0, and any other
    // value, such as 2, counts as off.
    return dat.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0) == 1;
}

void WriteLoginSwitch(TDataFile& dat, bool on)
{
    dat.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), on ? 1 : 0);
}

bool LoginCanBeRequired(SqlConnection& programDb)
{
    bool found = false;
    // Once one active administrator row holds a value that IsPasswordHash accepts, the ||
    // short-circuits, so later rows are read but no longer checked.
    ForEachRow(programDb,
               {QStringLiteral("SELECT USERPW FROM TUSER WHERE AKTIV <> 0 AND FADMIN <> 0"), {}},
               [&](const fb::Statement& st) { found = found || IsPasswordHash(st.value(0).toString()); });
    return found;
}

LoginSwitchRefusal LoginSwitchRefusalText()
{
    return {QStringLiteral("m.login.nincsadmin"),
            QStringLiteral("A felhasználó-azonosítás csak akkor kapcsolható be, ha van aktív, jelszóval "
                           "rendelkező felhasználó, aki a felhasználókat adminisztrálhatja; nélküle a "
                           "következő indításkor senki sem léphetne be.|Előbb vegyen fel ilyen felhasználót!")};
}

std::optional<LoginRow> FindLogin(SqlConnection& programDb, const QString& name,
                                  const QString& password)
{
    std::optional<LoginRow> found;
    struct Candidate
    {
        LoginRow row;
        QString stored;
    };
    // Several active rows may carry the same name. All of them are collected in USERID order, and
    // the first whose hash matches wins, so when two rows match, the lower USERID is returned.
    QList<Candidate> candidates;
    ForEachRow(programDb,
               {QStringLiteral("SELECT USERID, USERTELJES, USERPW, FADMIN, FOPCIO FROM TUSER "
                               "WHERE USERNEV = ? AND AKTIV <> 0 ORDER BY USERID"),
                {name}},
               [&](const fb::Statement& st) {
                   Candidate c;
                   c.row.userId = st.value(0).toLongLong();
                   c.row.fullName = st.value(1).toString();
                   c.stored = st.value(2).toString();
                   c.row.userAdmin = Flag(st.value(3));
                   c.row.optionsAdmin = Flag(st.value(4));
                   candidates.append(c);
               });
    // The slow hash is checked after the statement is closed.
    for (const Candidate& c : candidates) {
        if (CheckPassword(password, c.stored)) {
            found = c.row;
            break;
        }
    }
    return found;
}

QList<UserListRow> LoadUserList(SqlConnection& programDb)
{
    QList<UserListRow> rows;
    ForEachRow(programDb,
               {QStringLiteral("SELECT USERID, USERNEV, AKTIV FROM TUSER "
                               "WHERE COALESCE(HIDDEN, 0) = 0 ORDER BY USERNEV"),
                {}},
               [&](const fb::Statement& st) {
                   rows.append({st.value(0).toLongLong(), st.value(1).toString(), Flag(st.value(2))});
               });
    return rows;
}

std::optional<UserData> LoadUser(SqlConnection& programDb, qint64 userId)
{
    std::optional<UserData> user;
    ForEachRow(programDb,
               {QStringLiteral("SELECT USERNEV, USERTELJES, FADMIN, FOPCIO, AKTIV FROM TUSER "
                               "WHERE USERID = ?"),
                {userId}},
               [&](const fb::Statement& st) {
                   UserData u;
                   u.name = st.value(0).toString();
                   u.fullName = st.value(1).toString();
                   u.userAdmin = Flag(st.value(2));
                   u.optionsAdmin = Flag(st.value(3));
                   u.active = Flag(st.value(4));
                   // Each row read overwrites user, so the last row wins. When there is no row,
                   // the optional stays empty.
                   user = u;
               });
    return user;
}

qint64 SaveUser(SqlConnection& programDb, qint64 userId, const UserData& user,
                const std::optional<QString>& password)
{
    // The check comes before HashPassword, so a refused save never pays for the slow hash.
    if (const UserRefusal refusal = CheckUser(programDb, userId, user); refusal != UserRefusal::None)
        throw UserRefused(refusal);
    // The flag columns are written as the text "1" or "0".
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    FieldList fields;
    fields.add(QStringLiteral("USERNEV"), user.name);
    fields.add(QStringLiteral("USERTELJES"), user.fullName);
    // An empty optional leaves USERPW out of the field list: an update keeps the stored hash and
    // an insert does not set it. An empty string is hashed like any other password.
    if (password)
        fields.add(QStringLiteral("USERPW"), HashPassword(*password));
    fields.add(QStringLiteral("FADMIN"), flag(user.userAdmin));
    fields.add(QStringLiteral("FOPCIO"), flag(user.optionsAdmin));
    fields.add(QStringLiteral("AKTIV"), flag(user.active));
    // Any non-zero id updates that row. Zero inserts, and RETURNING USERID hands back the new key.
    if (userId != 0) {
        RunStatement(programDb,
                     BuildStatement(SqlKind::Update, QStringLiteral("TUSER"), fields,
                                    QStringLiteral("WHERE USERID = ?"), {userId}),
                     QString(), true);
        return userId;
    }
    return RunStatement(programDb,
                        BuildStatement(SqlKind::Insert, QStringLiteral("TUSER"), fields,
                                       QStringLiteral("RETURNING USERID")),
                        QStringLiteral("USERID"), true);
}

bool ChangePassword(SqlConnection& programDb, const QString& userName, const QString& oldPassword,
                    const QString& newPassword)
{
    // The old password is verified through FindLogin, so only an active user can change it. The
    // update then targets the found USERID, not the name.
    const std::optional<LoginRow> row = FindLogin(programDb, userName, oldPassword);
    if (!row)
        return false;
    RunStatement(programDb,
                 SqlCommand{QStringLiteral("UPDATE TUSER SET USERPW = ? WHERE USERID = ?"),
                            {HashPassword(newPassword), row->userId}});
    return true;
}

// --- what a saved user must satisfy ---------------------------------------------------------

UserRefusal CheckUser(SqlConnection& programDb, qint64 userId, const UserData& user)
{
    // Only the check uses the trimmed name. SaveUser stores user.name exactly as given.
    const QString name = user.name.trimmed();
    if (name.isEmpty())
        return UserRefusal::EmptyName;
    struct Row
    {
        qint64 userId = 0;
        QString name;
        bool activeAdmin = false;
    };
    QList<Row> rows;
    // All rows are read, hidden and inactive ones included, so their names also block a duplicate.
    ForEachRow(programDb, {QStringLiteral("SELECT USERID, USERNEV, FADMIN, AKTIV FROM TUSER"), {}},
               [&](const fb::Statement& st) {
                   rows.append({st.value(0).toLongLong(), st.value(1).toString(),
                                Flag(st.value(2)) && Flag(st.value(3))});
               });
    bool wasActiveAdmin = false;
    bool otherActiveAdmin = false;
    for (const Row& r : rows) {
        // The row being edited is left out of the name comparison, so a user may keep his own name
        // or change only its letter case. His former admin state is remembered here.
        if (r.userId == userId) {
            wasActiveAdmin = r.activeAdmin;
            continue;
        }
        // Names that differ only in letter case or in spaces at the ends are one name to
        // the operator (the login field turns every letter into upper case).
        if (r.name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return UserRefusal::DuplicateName;
        otherActiveAdmin = otherActiveAdmin || r.activeAdmin;
    }
    // Example: A is the only active user with FADMIN set and clears his own right. Then
    // wasActiveAdmin is true, the new data is not an active admin and no other row is, so the save
    // is refused. For a new user (userId 0), wasActiveAdmin stays false unless a row has USERID 0.
    if (wasActiveAdmin && !(user.userAdmin && user.active) && !otherActiveAdmin)
        return UserRefusal::LastUserAdmin;
    return UserRefusal::None;
}

UserRefusalText RefusalText(UserRefusal refusal)
{
    switch (refusal) {
    case UserRefusal::EmptyName:
        return {QStringLiteral("m.user.nevures"), QStringLiteral("Adja meg a felhasználó nevét!")};
    case UserRefusal::DuplicateName:
        return {QStringLiteral("m.user.nevfoglalt"),
                QStringLiteral("Már van %s nevű felhasználó (a kis- és nagybetű nem számít)!")};
    case UserRefusal::LastUserAdmin:
        return {QStringLiteral("m.user.utolsoadmin"),
                QStringLiteral("Ő az egyetlen aktív felhasználó, aki a felhasználókat adminisztrálhatja: "
                               "ezt a jogát nem veszítheti el, és nem lehet inaktív.")};
    case UserRefusal::None:
        break;
    }
    // None yields an empty key and an empty text.
    return {};
}

UserRefused::UserRefused(UserRefusal refusal)
    : std::runtime_error(RefusalText(refusal).key.toStdString()), m_refusal(refusal)
{
}

PasswordPair ComparePasswords(const QString& password, const QString& confirmation)
{
    // An empty password gives Empty whatever the confirmation holds.
    if (password.isEmpty())
        return PasswordPair::Empty;
    return password == confirmation ? PasswordPair::Agree : PasswordPair::Differ;
}

} // namespace zorb
