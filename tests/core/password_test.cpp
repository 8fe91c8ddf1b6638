/*
 * Tests password hashing and the single-instance guard. HashPassword and CheckPassword are checked
 * for salting, letter case, empty passwords and stored texts not in hashed form. SingleInstance is
 * checked for refusing a second copy of the same executable until the first object is destroyed.
 */
#include "core/password.h"
#include "core/singleinstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zorb;

TEST(Password, StoredFormFitsTheColumnAndChecks)
{
    // Cost 8 is passed explicitly; the length check for DefaultPasswordCost follows below.
    const QString stored = HashPassword(QStringLiteral("TITOK"), 8);
    EXPECT_LE(stored.size(), 50);
    EXPECT_FALSE(stored.contains(QStringLiteral("TITOK")));
    EXPECT_TRUE(CheckPassword(QStringLiteral("TITOK"), stored));
    // The check is case-sensitive: the lower-case form of the same password fails.
    EXPECT_FALSE(CheckPassword(QStringLiteral("titok"), stored));
    EXPECT_FALSE(CheckPassword(QString(), stored));
    // A fresh salt each time: the same password gives a different stored text.
    EXPECT_NE(HashPassword(QStringLiteral("TITOK"), 8), stored);
    // The default cost fits as well.
    EXPECT_LE(HashPassword(QStringLiteral("ŐRSÉG"), DefaultPasswordCost).size(), 50);
}

TEST(Password, EmptyPasswordIsAPasswordToo)
{
    const QString stored = HashPassword(QString(), 8);
    EXPECT_TRUE(CheckPassword(QString(), stored));
    EXPECT_FALSE(CheckPassword(QStringLiteral("X"), stored));
}

TEST(Password, ValuesNotInHashedFormNeverMatch)
{
    // Each text is used both as the password and as the stored value; none of them is a valid
    // hash, so none matches, not even "".
    for (const char* s : {"", "TITOK", "p08$abc$def", "p99$AAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "x08$$"})
        EXPECT_FALSE(CheckPassword(QString::fromLatin1(s), QString::fromLatin1(s))) << s;
}

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("zorb"));
    // Held in a unique_ptr so the test can end its life in the middle of the test.
    auto first = std::make_unique<SingleInstance>(exe, dir.path());
    ASSERT_TRUE(first->tryAcquire());
    SingleInstance second(exe, dir.path());
    EXPECT_FALSE(second.tryAcquire());
    // Another program (another executable) is not affected.
    SingleInstance other(dir.filePath(QStringLiteral("zorb2")), dir.path());
    EXPECT_TRUE(other.tryAcquire());
    // Destroying the first holder releases the claim, so a new object for the same executable can
    // take it.
    first.reset();
    SingleInstance third(exe, dir.path());
    EXPECT_TRUE(third.tryAcquire());
}
