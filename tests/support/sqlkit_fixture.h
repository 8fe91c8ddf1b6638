#pragma once

// A throwaway database with the tables the toolkit works on (VX, TFILE, TPAR and the user
// table whose key comes from a generator), built from the real schema, on the embedded
// engine or the test server.

#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "core/sqlkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace sqlkittest {

// The tables the toolkit works on, from the real schema: the program database's script
// (VX, TPAR, TUSER with its key generator, the translation tables) and the weighing
// database's file table TFILE and movement kinds TMNEM (a text blob).
inline void CreateToolkitTables(zorb::fb::Database& db)
{
    testutil::RunSqlSource(db, QStringLiteral("core/sql/zorb.sql"));
    testutil::RunSqlSource(db, QStringLiteral("core/sql/merleg.sql"), QStringLiteral("TFILE"));
    testutil::RunSqlSource(db, QStringLiteral("core/sql/merleg.sql"), QStringLiteral("TMNEM"));
}

class ToolkitTest : public ::testing::TestWithParam<fbtest::Target>
{
protected:
    void SetUp() override
    {
        FBTEST_SKIP_WITHOUT_SERVER(GetParam());
        tmp = std::make_unique<fbtest::TempDatabase>(GetParam());
        tmp->create(conn.db());
        CreateToolkitTables(conn.db());
    }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    zorb::SqlConnection conn;
};

inline std::string TargetParamName(const ::testing::TestParamInfo<fbtest::Target>& info)
{
    return fbtest::TargetName(info.param);
}

} // namespace sqlkittest
