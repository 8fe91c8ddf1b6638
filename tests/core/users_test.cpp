// Users of the program database: what the user editor may save, on a real database with the
// user table of the schema, and the one check of a password against its confirmation.

#include "core/sqlkit.h"
#include "core/users.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"

#include <gtest/gtest.h>

using namespace zorb;

namespace {

class UsersTest : public ::testing::Test
{
protected:
    // Each test starts from a new embedded database holding the user table of the schema, with
    // three active users who all have the password PW; ADMIN is the only user administrator.
    void SetUp() override
    {
        db.create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb.sql"), QStringLiteral("TUSER"));
        admin = Add(QStringLiteral("ADMIN"), true, true);
        jani = Add(QStringLiteral("JANI"), false, true);
        // The accented name lets the duplicate check be tried on letter case outside ASCII
        // ("árpád" against "ÁRPÁD").
        arpad = Add(QStringLiteral("ÁRPÁD"), false, true);
    }

    // Id 0 asks SaveUser for a new user; the id it returns is kept for the tests.
    qint64 Add(const QString& name, bool userAdmin, bool active)
    {
        return SaveUser(conn, 0, User(name, userAdmin, active), QStringLiteral("PW"));
    }

    // Only the name and the two flags vary between tests; the full name is the same for every
    // user.
    static UserData User(const QString& name, bool userAdmin, bool active = true)
    {
        UserData u;
        u.name = name;
        u.fullName = QStringLiteral("Teszt Elek");
        u.userAdmin = userAdmin;
        u.active = active;
        return u;
    }

    qint64 Count()
    {
        // The always-true condition is there only to give LookupValue its one named parameter, so
        // this counts every row of TUSER.
        return LookupValue(conn, QStringLiteral("SELECT COUNT(*) AS N FROM TUSER WHERE 1 = :one"),
                           QStringLiteral("one"), 1, QStringLiteral("N"))
            .toLongLong();
    }

    fbtest::TempDatabase db{fbtest::Target::Embedded};
    SqlConnection conn;
    // Filled by SetUp; the tests use them to edit existing users instead of adding new ones.
    qint64 admin = 0, jani = 0, arpad = 0;
};

// The cases show that names are trimmed and compared without regard to letter case, and that a
// user keeping his own name is not his own duplicate.
TEST_F(UsersTest, NamesMustBeGivenAndFreeInAnyLetterCase)
{
    struct Case
    {
        const char* what;
        bool editsJani; // false: a new user
        const char* name;
        UserRefusal expected;
    };
    const Case cases[] = {
        {"new without a name", false, "", UserRefusal::EmptyName},
        {"new with spaces only", false, "   ", UserRefusal::EmptyName},
        {"new, taken in other letter case", false, "admin", UserRefusal::DuplicateName},
        {"new, taken with spaces around", false, " Jani ", UserRefusal::DuplicateName},
        {"new, taken with accented letters", false, "árpád", UserRefusal::DuplicateName},
        {"new, free", false, "BELA", UserRefusal::None},
        {"renamed to a taken name", true, "Admin", UserRefusal::DuplicateName},
        {"keeping the own name", true, "jani", UserRefusal::None},
        {"emptied name", true, "", UserRefusal::EmptyName},
    };
    for (const Case& c : cases) {
        // With id 0 the name is checked against every user; with JANI's id, his own row does not
        // count.
        const qint64 id = c.editsJani ? jani : 0;
        EXPECT_EQ(CheckUser(conn, id, User(QString::fromUtf8(c.name), false)), c.expected) << c.what;
    }
}

// In the set-up, ADMIN is the only active user administrator, so any edit that loses him the right
// or the active flag is refused.
TEST_F(UsersTest, TheLastActiveUserAdministratorKeepsTheRight)
{
    struct Case
    {
        const char* what;
        bool userAdmin;
        bool active;
        UserRefusal expected;
    };
    const Case cases[] = {
        {"takes the right from himself", false, true, UserRefusal::LastUserAdmin},
        {"is made inactive", true, false, UserRefusal::LastUserAdmin},
        {"both", false, false, UserRefusal::LastUserAdmin},
        {"keeps both", true, true, UserRefusal::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckUser(conn, admin, User(QStringLiteral("ADMIN"), c.userAdmin, c.active)), c.expected) << c.what;
    // Others may lose what they never had.
    EXPECT_EQ(CheckUser(conn, jani, User(QStringLiteral("JANI"), false, false)), UserRefusal::None);

    // An inactive administrator cannot log in, so he does not count; an active one does.
    const qint64 bela = Add(QStringLiteral("BELA"), true, false);
    // BELA has the right but is inactive, so ADMIN is still the last one.
    EXPECT_EQ(CheckUser(conn, admin, User(QStringLiteral("ADMIN"), false)), UserRefusal::LastUserAdmin);
    // Once BELA is active there are two active administrators, and ADMIN may give up the right.
    SaveUser(conn, bela, User(QStringLiteral("BELA"), true, true), std::nullopt);
    EXPECT_EQ(CheckUser(conn, admin, User(QStringLiteral("ADMIN"), false)), UserRefusal::None);
    SaveUser(conn, admin, User(QStringLiteral("ADMIN"), false), std::nullopt);
    // Now BELA is the last one.
    EXPECT_EQ(CheckUser(conn, bela, User(QStringLiteral("BELA"), true, false)), UserRefusal::LastUserAdmin);
}

// A refused save throws UserRefused carrying the same refusal as CheckUser, and leaves the table
// unchanged.
TEST_F(UsersTest, SaveUserRefusesWhatTheCheckRefuses)
{
    const qint64 before = Count();
    try {
        SaveUser(conn, 0, User(QStringLiteral("jani"), false), QStringLiteral("X"));
        ADD_FAILURE() << "a second JANI was saved";
    } catch (const UserRefused& e) {
        EXPECT_EQ(e.refusal(), UserRefusal::DuplicateName);
    }
    EXPECT_THROW(SaveUser(conn, admin, User(QStringLiteral("ADMIN"), false), std::nullopt), UserRefused);
    // Same count: the refused new user was not inserted; the stored flag below shows the refused
    // edit of ADMIN was not written either.
    EXPECT_EQ(Count(), before);
    const std::optional<UserData> stored = LoadUser(conn, admin);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->userAdmin);
}

// The login may go on only while someone can log in and switch it off again.
TEST_F(UsersTest, LoginCanBeRequiredOnlyWithAnActiveUserAdministratorWithAPassword)
{
    EXPECT_TRUE(LoginCanBeRequired(conn)); // ADMIN: active, user administrator, password
    struct Case
    {
        const char* what;
        const char* change; // on ADMIN
        bool expected;
    };
    const Case cases[] = {
        {"without a password", "UPDATE TUSER SET USERPW = NULL WHERE USERNEV = 'ADMIN'", false},
        {"with an empty password column", "UPDATE TUSER SET USERPW = '' WHERE USERNEV = 'ADMIN'", false},
        {"with a value that is no password hash", "UPDATE TUSER SET USERPW = 'PW' WHERE USERNEV = 'ADMIN'", false},
        {"inactive", "UPDATE TUSER SET AKTIV = 0 WHERE USERNEV = 'ADMIN'", false},
        {"without the right", "UPDATE TUSER SET FADMIN = 0 WHERE USERNEV = 'ADMIN'", false},
    };
    // ADMIN's stored password value is kept so that each case can put it back.
    const QString stored =
        SingleValue(conn, {QStringLiteral("SELECT USERPW FROM TUSER WHERE USERID = ?"), {admin}}).toString();
    for (const Case& c : cases) {
        // Each change is committed before LoginCanBeRequired reads the table.
        Execute(conn, {QString::fromUtf8(c.change), {}}, {.commit = true});
        EXPECT_EQ(LoginCanBeRequired(conn), c.expected) << c.what;
        // Back to the administrator of the set-up.
        Execute(conn, {QStringLiteral("UPDATE TUSER SET USERPW = ?, AKTIV = 1, FADMIN = 1 WHERE USERID = ?"),
                       {stored, admin}},
                {.commit = true});
        // Checks that the restore worked, so every case starts from the set-up state.
        EXPECT_TRUE(LoginCanBeRequired(conn)) << c.what;
    }
    // Another user who has all three will do.
    Execute(conn, {QStringLiteral("UPDATE TUSER SET AKTIV = 0 WHERE USERID = ?"), {admin}}, {.commit = true});
    EXPECT_FALSE(LoginCanBeRequired(conn));
    // With ADMIN inactive, JANI becomes the one user who is active, a user administrator and has a
    // password.
    SaveUser(conn, jani, User(QStringLiteral("JANI"), true), QStringLiteral("UJ"));
    EXPECT_TRUE(LoginCanBeRequired(conn));
}

// An empty password gives Empty whatever the confirmation; otherwise the two must match exactly,
// letter case included ("TITOK" against "TITOk" differs).
TEST(PasswordPair, OneRuleForTheEditorAndThePasswordChange)
{
    const std::tuple<const char*, const char*, PasswordPair> cases[] = {
        {"", "", PasswordPair::Empty},
        {"", "X", PasswordPair::Empty},
        {"TITOK", "", PasswordPair::Differ},
        {"TITOK", "TITOk", PasswordPair::Differ},
        {"TITOK", "TITOK", PasswordPair::Agree},
    };
    for (const auto& [password, confirmation, expected] : cases)
        EXPECT_EQ(ComparePasswords(QString::fromUtf8(password), QString::fromUtf8(confirmation)), expected)
            << password << " / " << confirmation;
}

} // namespace
