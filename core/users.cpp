#include "core/users.h"

#include "core/datafile.h"
#include "core/password.h"
#include "core/sqlkit.h"

namespace zorb {

namespace {

bool Flag(const QVariant& v)
{
    return !v.isNull() && v.toLongLong() != 0;
}

} // namespace

TUserRec& CurrentUser()
{
    static TUserRec user;
    return user;
}

bool ReadLoginSwitch(TDataFile& dat)
{
    return dat.ReadInteger(QStringLiteral("dev"), QStringLiteral("li"), 0) == 1;
}

void WriteLoginSwitch(TDataFile& dat, bool on)
{
    dat.WriteInteger(QStringLiteral("dev"), QStringLiteral("li"), on ? 1 : 0);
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
                   user = u;
               });
    return user;
}

qint64 SaveUser(SqlConnection& programDb, qint64 userId, const UserData& user,
                const std::optional<QString>& password)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    FieldList fields;
    fields.add(QStringLiteral("USERNEV"), user.name);
    fields.add(QStringLiteral("USERTELJES"), user.fullName);
    if (password)
        fields.add(QStringLiteral("USERPW"), HashPassword(*password));
    fields.add(QStringLiteral("FADMIN"), flag(user.userAdmin));
    fields.add(QStringLiteral("FOPCIO"), flag(user.optionsAdmin));
    fields.add(QStringLiteral("AKTIV"), flag(user.active));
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
    const std::optional<LoginRow> row = FindLogin(programDb, userName, oldPassword);
    if (!row)
        return false;
    RunStatement(programDb,
                 SqlCommand{QStringLiteral("UPDATE TUSER SET USERPW = ? WHERE USERID = ?"),
                            {HashPassword(newPassword), row->userId}});
    return true;
}

} // namespace zorb
