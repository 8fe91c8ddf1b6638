// Built-in messages and the language store.

#include "support/fbtestdb.h"
#include "core/builtinmsg.h"
#include "core/language.h"
#include "core/sqlkit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zorb;

namespace {

// Keys compare exactly and language codes ignore case; any other code, even an empty one, falls
// back to the Hungarian text, and an unknown key gives an empty string.
TEST(BuiltInMessages, ByKeyAndLanguage)
{
    const struct
    {
        const char* key;
        const char* code;
        QString text;
    } cases[] = {
        {"db", "hu", QStringLiteral("Az adatbázis nem nyitható meg!|%s")},
        {"e", "HU", QStringLiteral("Hiba")},
        {"egy", "hu", QStringLiteral("A program egyszerre csak egy példányban futhat a gépen!")},
        {"db", "en", QStringLiteral("I could not open the database!|%s")},
        {"e", "En", QStringLiteral("Error")},
        {"egy", "en", QStringLiteral("This program can only run one instance on the machine!")},
        {"db", "ro", QStringLiteral("Baza de date nu poate fi deschis!|%s")},
        {"e", "ro", QStringLiteral("Eroare")},
        {"egy", "ro", QStringLiteral("Acest program poate rula doar un singur exemplu pe computer!")},
        {"e", "de", QStringLiteral("Hiba")}, // other codes get the Hungarian text
        {"egy", "", QStringLiteral("A program egyszerre csak egy példányban futhat a gépen!")},
        {"E", "hu", QString()}, // keys compare exactly
        {"x", "hu", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuiltInMessage(QString::fromLatin1(c.key), QString::fromLatin1(c.code)), c.text)
            << c.key << " " << c.code;
}

TEST(BuiltInMessages, TheUnknownLanguageMessageInEachLanguage)
{
    for (const char* code : {"hu", "en", "ro"}) {
        EXPECT_TRUE(HasBuiltInMessages(QString::fromLatin1(code)));
        const QString text = BuiltInMessage(QStringLiteral("lang"), QString::fromLatin1(code));
        // The lang message carries two %s placeholders in every built-in language.
        EXPECT_EQ(text.count(QStringLiteral("%s")), 2) << code;
    }
    EXPECT_FALSE(HasBuiltInMessages(QStringLiteral("de")));
    // de has no built-in set, so it gets the Hungarian lang message.
    EXPECT_EQ(BuiltInMessage(QStringLiteral("lang"), QStringLiteral("de")),
              BuiltInMessage(QStringLiteral("lang"), QStringLiteral("hu")));
}

TEST(LanguageStore, KeysWithoutCaseAndDefaults)
{
    LanguageStore store;
    store.set(QStringLiteral("M.Logine"), QStringLiteral("Hibás %d"));
    // Store keys ignore case.
    EXPECT_EQ(store.Translate(QStringLiteral("m.logine")), QStringLiteral("Hibás %d"));
    EXPECT_EQ(store.Translate(QStringLiteral("M.LOGINE"), QStringLiteral("x")), QStringLiteral("Hibás %d"));
    // A missing key with no default returns the key itself; with a default, even an empty one, the
    // default is returned.
    EXPECT_EQ(store.Translate(QStringLiteral("nincs.ilyen")), QStringLiteral("nincs.ilyen"));
    EXPECT_EQ(store.Translate(QStringLiteral("nincs.ilyen"), QStringLiteral("Cím")), QStringLiteral("Cím"));
    EXPECT_EQ(store.Translate(QStringLiteral("nincs.ilyen"), QString()), QString());
    // english turns into the code EN, while h; is refused with std::invalid_argument.
    EXPECT_EQ(LanguageCode(QStringLiteral("english")), QStringLiteral("EN"));
    EXPECT_THROW(LanguageCode(QStringLiteral("h;")), std::invalid_argument);
}

class Languages : public ::testing::Test
{
protected:
    // Each test gets two fresh embedded databases with a TLANGHU table; the program one holds two
    // rows, and the weighing one a single row whose key differs from the program's mindketto only
    // in case.
    void SetUp() override
    {
        for (auto* d : {&program, &weighing}) {
            d->tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
            d->tmp->create(d->conn.db());
            d->conn.db().executeImmediate(QStringLiteral(
                "CREATE TABLE TLANGHU (KOD VARCHAR(80) NOT NULL PRIMARY KEY, NEV VARCHAR(255))"));
        }
        RunStatement(program.conn, SqlCommand{QStringLiteral("INSERT INTO TLANGHU VALUES (?, ?)"),
                                              {QStringLiteral("csak.program"), QStringLiteral("ő program")}},
                     {}, true);
        RunStatement(program.conn, SqlCommand{QStringLiteral("INSERT INTO TLANGHU VALUES (?, ?)"),
                                              {QStringLiteral("mindketto"), QStringLiteral("program")}},
                     {}, true);
        RunStatement(weighing.conn, SqlCommand{QStringLiteral("INSERT INTO TLANGHU VALUES (?, ?)"),
                                               {QStringLiteral("MINDKETTO"), QStringLiteral("mérleg")}},
                     {}, true);
    }

    struct Db
    {
        std::unique_ptr<fbtest::TempDatabase> tmp;
        // conn is declared after tmp, so it is destroyed first, while its database still exists.
        SqlConnection conn;
    };
    Db program, weighing;
};

TEST_F(Languages, WeighingDatabaseWinsAndMissingTablesFail)
{
    LanguageStore store;
    store.set(QStringLiteral("regi"), QStringLiteral("old"));
    // SetLanguage drops the store's earlier entries, keeps the code in upper case and loads both
    // databases, the weighing row replacing the program row with the same key regardless of case.
    SetLanguage(store, QStringLiteral("hu"), &program.conn, &weighing.conn);
    EXPECT_EQ(store.code(), QStringLiteral("HU"));
    EXPECT_FALSE(store.contains(QStringLiteral("regi")));
    EXPECT_EQ(store.Translate(QStringLiteral("csak.program")), QStringLiteral("ő program"));
    EXPECT_EQ(store.Translate(QStringLiteral("mindketto")), QStringLiteral("mérleg"));

    // A closed connection is left out.
    weighing.conn.close();
    SetLanguage(store, QStringLiteral("HU"), &program.conn, &weighing.conn);
    // Without the weighing database, the program row is the only one left.
    EXPECT_EQ(store.Translate(QStringLiteral("mindketto")), QStringLiteral("program"));

    // No table for de exists, so the database error comes out of SetLanguage.
    EXPECT_THROW(SetLanguage(store, QStringLiteral("de"), &program.conn, nullptr), fb::FbError);
}

} // namespace
