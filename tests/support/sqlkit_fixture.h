#pragma once

// A throwaway database with the small tables the toolkit works on (VX, TFILE, TPAR and a
// user table whose key comes from a generator), on the embedded engine or the test server.

#include "support/fbtestdb.h"
#include "core/sqlkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace sqlkittest {

inline void CreateToolkitTables(zorb::fb::Database& db)
{
    const char* ddl[] = {
        "CREATE TABLE VX (KOD VARCHAR(80) NOT NULL PRIMARY KEY, ERTEK VARCHAR(4000))",
        "CREATE TABLE TFILE (KOD VARCHAR(80) NOT NULL PRIMARY KEY, ERTEK BLOB SUB_TYPE 0)",
        "CREATE TABLE TPAR (KOD VARCHAR(50) NOT NULL PRIMARY KEY, ERTEK VARCHAR(100), DEF VARCHAR(100))",
        "CREATE TABLE TUSER (USERID INTEGER NOT NULL PRIMARY KEY, USERNEV VARCHAR(50) NOT NULL, "
        "USERTELJES VARCHAR(80), AKTIV SMALLINT, HIDDEN SMALLINT DEFAULT 0, MEGJ BLOB SUB_TYPE TEXT)",
        "CREATE GENERATOR GEN_TUSER",
        "CREATE TRIGGER TUSER_BI FOR TUSER BEFORE INSERT AS BEGIN "
        "IF (NEW.USERID IS NULL) THEN NEW.USERID = GEN_ID(GEN_TUSER, 1); END",
    };
    for (const char* s : ddl)
        db.executeImmediate(QString::fromUtf8(s));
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
