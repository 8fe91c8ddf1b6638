#pragma once

// Database names and server accounts: whether a name is a local file (embedded engine) or
// "host:path" on a server, the host resolved to its address, and the account of this
// machine for a server.

#include <QString>

namespace zorb {
class IniFile;
}

namespace zorb::fb {

// User name and password for a database server. Never logged, never shown.
struct DbAccount
{
    QString user;
    QString password;
};

// The server account of this machine: the environment's ISC_USER / ISC_PASSWORD (the
// Firebird convention), each overridden by zorbp.ini section "prg" keys "dbuser" /
// "dbpassword" when those are present and not empty.
DbAccount ServerAccount(const IniFile& config);

// True when name is a local file (no "host:" in front; a drive letter "C:" counts as local).
bool IsLocalDatabaseName(const QString& name);

// Replaces the host name before the first ":" by its IPv4 address in dotted form (the last
// IPv4 address the resolver gives). A one-character prefix (drive letter), a prefix that
// starts with a digit, a name without ":" and a host that cannot be resolved are left as
// they are. A "/port" after the host name is kept ("dbhost/3050:x" -> "10.0.0.5/3050:x").
QString ResolveServerName(const QString& name);

} // namespace zorb::fb
