#pragma once

// What the benchmarks share: a weighing database built from the real schema, filled by the
// demo data generator when it is new, and milliseconds of a timer.

#include "core/sqlkit.h"
#include "platform/fbdatabase.h"
#include "tools/demodata.h"
#include "tools/upgradeencoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace bench {

inline double Ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs the weighing database's schema script of the source tree on db. False (and a line on
// standard error) when the script is not found.
inline bool CreateWeighingSchema(zorb::fb::Database& db)
{
    QFile schema(QStringLiteral(ZORB_SOURCE_DIR "/core/sql/merleg.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "schema not found\n");
        return false;
    }
    for (const QString& st : zorb::SplitSqlSource(QString::fromUtf8(schema.readAll())))
        db.executeImmediate(st);
    return true;
}

// Attaches the database at path when it is there; otherwise creates it with the schema and,
// with the demo data settings, fills it and says how long that took. False when the schema is not found.
inline bool OpenBenchDatabase(zorb::SqlConnection& conn, const QString& path, const zorb::DemoDataSpec* fill)
{
    if (QFileInfo::exists(path)) {
        conn.db().attach(path);
        return true;
    }
    conn.db().create(path);
    if (!CreateWeighingSchema(conn.db()))
        return false;
    if (fill) {
        QElapsedTimer t;
        t.start();
        // A million tickets without their history rows: the chain is not what is measured.
        zorb::DemoDataSpec spec = *fill;
        spec.history = false;
        const zorb::DemoDataResult r = zorb::GenerateDemoData(conn, spec);
        std::printf("filled %lld tickets, %d partners, %d vehicles: %.1f s\n", static_cast<long long>(r.tickets),
                    r.partners + r.carriers, r.vehicles, t.elapsed() / 1000.0);
    }
    return true;
}

} // namespace bench
