/*
 * Settles how a database name reaches Firebird: the account for a server connection, whether a
 * name is a local file or a server, and a server host turned into its IPv4 address. The functions
 * share no state; ServerAccount reads the environment on every call.
 */
#include "platform/fbnames.h"

#include "common/inifile.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QProcessEnvironment>

namespace zorb::fb {

DbAccount ServerAccount(const IniFile& config)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    DbAccount a;
    a.user = env.value(QStringLiteral("ISC_USER"));
    a.password = env.value(QStringLiteral("ISC_PASSWORD"));
    const QString user = config.readString(QStringLiteral("prg"), QStringLiteral("dbuser"));
    const QString password = config.readString(QStringLiteral("prg"), QStringLiteral("dbpassword"));
    if (!user.isEmpty())
        a.user = user;
    if (!password.isEmpty())
        a.password = password;
    return a;
}

bool IsLocalDatabaseName(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    // Only a letter at index 1 is taken as a drive ("C:\data\x.fdb"), so a one-letter host name
    // before the colon also counts as local.
    return colon == 1 && name[0].isLetter();
}

QString ResolveServerName(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // A colon at 0 or 1 means an empty prefix or a drive letter: there is nothing to look up.
    if (colon <= 1)
        return name;
    const QString prefix = name.left(colon);
    if (prefix[0].isDigit())
        return name;
    // "host/port" keeps its port; only the host is looked up.
    const qsizetype slash = prefix.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? prefix : prefix.left(slash);
    if (host.isEmpty())
        return name;
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return name;
    QString address;
    // Later IPv4 entries overwrite earlier ones, so the last one wins; IPv6 addresses are passed
    // over.
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            address = a.toString();
    }
    if (address.isEmpty())
        return name;
    // Cutting at host.size() rather than at the colon keeps a "/port" part together with the
    // ":path".
    return address + name.mid(host.size());
}

} // namespace zorb::fb
