#pragma once

// Throwaway Firebird databases for the tests: a file in a temporary folder, opened on the
// embedded engine or through the test server named by ZORB_TEST_FB_SERVER ("host/port").

#include "common/inifile.h"
#include "platform/fbdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fbtest {

enum class Target { Embedded, Server };

inline const char* TargetName(Target t)
{
    return t == Target::Embedded ? "Embedded" : "Server";
}

inline QString ServerAddress()
{
    return qEnvironmentVariable("ZORB_TEST_FB_SERVER");
}

// A database file in its own temporary folder (readable by a server running under its
// own account).
class TempDatabase
{
public:
    explicit TempDatabase(Target target, const QString& file = QStringLiteral("test.fdb"))
        : m_target(target)
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther);
        m_path = QDir(m_dir.path()).filePath(file);
        m_name = target == Target::Server ? ServerAddress() + QLatin1Char(':') + m_path : m_path;
        m_account = zorb::fb::ServerAccount(zorb::IniFile());
    }

    // Connection name: the file path, or server:path.
    QString name() const { return m_name; }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    zorb::fb::DbAccount account() const { return m_account; }

    // Creates the database and leaves db attached.
    void create(zorb::fb::Database& db) const { db.create(m_name, m_account); }
    void attach(zorb::fb::Database& db) const { db.attach(m_name, m_account); }

private:
    Target m_target;
    QTemporaryDir m_dir;
    QString m_path;
    QString m_name;
    zorb::fb::DbAccount m_account;
};

// Skips a server test when no test server is configured.
#define FBTEST_SKIP_WITHOUT_SERVER(target)                                                 \
    do {                                                                                    \
        if ((target) == fbtest::Target::Server && fbtest::ServerAddress().isEmpty())        \
            GTEST_SKIP() << "ZORB_TEST_FB_SERVER is not set";                              \
    } while (0)

} // namespace fbtest
