#pragma once

// Stored form of user passwords: a salted PBKDF2-SHA256 hash that fits the 50-character
// password column. Layout: "p" + two-digit cost + "$" + salt (12 base64 characters) + "$"
// + hash (32 base64 characters); the cost is the base-2 logarithm of the iteration count.

#include <QString>

namespace zorb {

constexpr int DefaultPasswordCost = 17;

// Hash of the password as typed, with a fresh random salt.
QString HashPassword(const QString& password, int cost = DefaultPasswordCost);
// True when password matches the stored form (compared in constant time). A stored value
// that is not in the hashed form never matches.
bool CheckPassword(const QString& password, const QString& stored);
// True when stored is in the hashed form, so that some password matches it (an empty or
// foreign value never does).
bool IsPasswordHash(const QString& stored);

} // namespace zorb
