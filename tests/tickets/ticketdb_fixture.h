/*
 * Gives each database test a fresh database of its parameter's target, with the schema and
 * language scripts already run and a TicketEnv wired to its connection and translator. SetUp must
 * keep its order: the scripts fill the database before SetLanguage reads the Hungarian texts, and
 * StoreTranslator is built from that loaded store. Exec, Value and the row helpers then insert or
 * read on conn with bound values.
 */
#pragma once

// A throwaway weighing database built from the real schema (core/sql/merleg.sql) with
// the Hungarian translations of core/sql/zorb-lang.sql, on the embedded engine or the
// test server. Rows are inserted with bound values.

#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "core/language.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "tickets/ticket.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace tickettest {

using testutil::RunSqlSource;

class TicketDbTest : public ::testing::TestWithParam<fbtest::Target>
{
protected:
    void SetUp() override
    {
        // Skips the test when its target needs a server that is not available, before any database
        // is created.
        FBTEST_SKIP_WITHOUT_SERVER(GetParam());
        tmp = std::make_unique<fbtest::TempDatabase>(GetParam());
        tmp->create(conn.db());
        RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang.sql"), QStringLiteral("TLANGHU"));
        zorb::SetLanguage(language, QStringLiteral("hu"), nullptr, &conn);
        env.db = &conn;
        env.translate = zorb::StoreTranslator(language);
    }

    // Runs sql with the values bound; returns the RETURNING column (0 without one).
    qint64 Exec(const QString& sql, const QVariantList& values = {}) { return testutil::ExecSql(conn, sql, values); }

    // Returns the first column of the first row, or an invalid QVariant when there is no row, then
    // closes the statement and commits.
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        zorb::fb::Statement st(conn.transaction());
        st.prepare(sql);
        st.bindAll(values);
        st.execute();
        const QVariant v = st.next() ? st.value(0) : QVariant();
        st.close();
        conn.transaction().commit();
        return v;
    }

    // Inserts an active article and returns its id; TARVESZT is always 0.5, and an empty unit
    // string is bound as given.
    int Article(const QString& name, const QVariant& viz, const QVariant& factor, const QString& unit = {})
    {
        return int(Exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, TARVESZT, MEGYS, AKTIV) "
                                       "VALUES (?, ?, ?, ?, ?, 1) RETURNING CIKKID"),
                        {name, viz, factor, 0.5, unit}));
    }
    int Partner(const QString& name)
    {
        return int(Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES (?, 1) RETURNING PARTNERID"),
                        {name}));
    }
    // Inserts an active movement kind with SZARIT on; the long name is the short name plus '
    // hosszú'.
    int Movement(const QString& shortName, const QString& type, const QString& pattern = {})
    {
        return int(Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, AKTIV, SZALLMINTA) "
                                       "VALUES (?, ?, ?, 1, 1, ?) RETURNING MNEMID"),
                        {shortName, shortName + QStringLiteral(" hosszú"), type, pattern}));
    }

    // Declared before conn, so conn is destroyed first, since members are destroyed in reverse
    // order of declaration.
    std::unique_ptr<fbtest::TempDatabase> tmp;
    zorb::SqlConnection conn;
    zorb::LanguageStore language;
    zorb::TicketEnv env;
};

// Names each parameterised instance after its target.
inline std::string TargetParamName(const ::testing::TestParamInfo<fbtest::Target>& info)
{
    return fbtest::TargetName(info.param);
}

} // namespace tickettest
