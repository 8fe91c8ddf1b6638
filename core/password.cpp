/*
 * Produces and checks the stored password form, using Qt's PBKDF2 with SHA-256 and a salt from the
 * system random generator. HashPassword and CheckPassword share derive, so both apply 2^cost
 * iterations and produce the same 24-byte length. parseStored is the single parser behind both
 * IsPasswordHash and CheckPassword.
 */
#include "core/password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace zorb {

namespace {
// 9 and 24 are multiples of 3, so their base64 has no '=' padding and a fixed length.
constexpr int SaltBytes = 9;  // 12 base64 characters
constexpr int HashBytes = 24; // 32 base64 characters

QByteArray derive(const QString& password, const QByteArray& salt, int cost)
{
    // Cost 17 gives 131072 iterations, and the bound of 30 keeps 1 << cost within int.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              1 << cost, HashBytes);
}
} // namespace

QString HashPassword(const QString& password, int cost)
{
    // Out-of-range costs are clamped, not rejected: 0 becomes 1 and 40 becomes 30.
    cost = qBound(1, cost, 30);
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    for (char& c : salt)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // The cost is zero-padded to two digits, so 5 gives "p05" and the first part always has the
    // three characters parseStored demands.
    return QStringLiteral("p%1$%2$%3")
        .arg(cost, 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, cost).toBase64()));
}

namespace {

// The parts of a stored form; false when stored is not one.
bool parseStored(const QString& stored, int* cost, QByteArray* salt, QByteArray* expected)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Any other layout, including an empty string or one with an extra '$', is not a hash.
    if (parts.size() != 3 || parts.at(0).size() != 3 || !parts.at(0).startsWith(QLatin1Char('p')))
        return false;
    bool ok = false;
    *cost = parts.at(0).mid(1).toInt(&ok);
    if (!ok || *cost < 1 || *cost > 30)
        return false;
    *salt = QByteArray::fromBase64(parts.at(1).toLatin1());
    *expected = QByteArray::fromBase64(parts.at(2).toLatin1());
    // The size checks guarantee that expected has HashBytes bytes, matching derive's output for
    // the comparison loop.
    return salt->size() == SaltBytes && expected->size() == HashBytes;
}

} // namespace

bool IsPasswordHash(const QString& stored)
{
    int cost = 0;
    QByteArray salt, expected;
    return parseStored(stored, &cost, &salt, &expected);
}

bool CheckPassword(const QString& password, const QString& stored)
{
    int cost = 0;
    QByteArray salt, expected;
    if (!parseStored(stored, &cost, &salt, &expected))
        return false;
    const QByteArray actual = derive(password, salt, cost);
    unsigned char diff = 0;
    for (int i = 0; i < HashBytes; ++i)
        diff |= static_cast<unsigned char>(actual.at(i) ^ expected.at(i));
    return diff == 0;
}

} // namespace zorb
