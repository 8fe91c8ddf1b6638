#pragma once

// The schema and seed SQL of the source tree, run statement by statement on a test database.

#include "platform/fbdatabase.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"
#include "tools/upgradeencoder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace testutil {

// A file of the source tree (path relative to its top) as UTF-8 text; empty when missing.
inline QString SourceFile(const QString& relative)
{
    QFile f(QStringLiteral(ZORB_TEST_FIXTURES "/../") + relative);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Runs the statements of an SQL source file; only those that contain filter when given.
inline void RunSqlSource(zorb::fb::Database& db, const QString& relative, const QString& filter = {})
{
    const QString text = SourceFile(relative);
    ASSERT_FALSE(text.isEmpty()) << relative.toStdString();
    for (const QString& st : zorb::SplitSqlSource(text))
        if (filter.isEmpty() || st.contains(filter))
            db.executeImmediate(st);
}

// Runs sql with the values bound in the connection's transaction and commits; returns the
// first column of a RETURNING row (0 without one).
inline qint64 ExecSql(zorb::SqlConnection& conn, const QString& sql, const QVariantList& values = {})
{
    zorb::fb::Statement st(conn.transaction());
    st.prepare(sql);
    st.bindAll(values);
    st.execute();
    const qint64 id = st.hasRow() ? st.value(0).toLongLong() : 0;
    st.close();
    conn.transaction().commit();
    return id;
}

} // namespace testutil
