#pragma once

// A throwaway weighing database built from the real schema (core/sql/merleg.sql) with
// the message and master-window translations, on the embedded engine, and the master data
// of the run over it. Windows opened modally are driven with OnModal.

#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "records/masterdata.h"
#include "core/errorlog.h"
#include "core/language.h"
#include "core/params.h"
#include "core/siteoptions.h"
#include "core/sqlkit.h"
#include "ui/translate.h"
#include "core/upgrade.h"
#include "support/testutil.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rectest {

using testutil::RunSqlSource;

// Runs f once on the first visible modal window of type T other than skip (polled from the
// event loop, so it runs while exec() of that window waits).
inline QList<QPointer<QTimer>>& ModalWatchers()
{
    static QList<QPointer<QTimer>> watchers;
    return watchers;
}

// Stops the watchers that never fired (called after every test).
inline void StopModalWatchers()
{
    for (const QPointer<QTimer>& t : ModalWatchers())
        delete t.data();
    ModalWatchers().clear();
}

template <typename T>
void OnModal(std::function<void(T*)> f, QWidget* skip = nullptr)
{
    auto* timer = new QTimer;
    ModalWatchers() << timer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f, skip] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || w == skip || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        f(w);
    });
    timer->start();
}

class RecordDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang.sql"));
        RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-lang-records.sql"));
        zorb::SetLanguage(language, QStringLiteral("hu"), nullptr, &conn);
        zorb::SetCurrentLanguageStore(&language);
        zorb::SetProgramLogDirectory(tmp->dir());
        options = zorb::ReadSiteOptions(params);
        md = std::make_unique<zorb::MasterData>(conn, options);
    }

    void TearDown() override
    {
        StopModalWatchers();
        md.reset();
        zorb::SetCurrentLanguageStore(nullptr);
    }

    // Re-creates the master data with the site options read again (after options changed).
    void Recreate()
    {
        md.reset();
        options = zorb::ReadSiteOptions(params);
        md = std::make_unique<zorb::MasterData>(conn, options);
    }

    qint64 Exec(const QString& sql, const QVariantList& values = {}) { return testutil::ExecSql(conn, sql, values); }

    // The first row's columns of a query.
    QVariantList Row(const QString& sql, const QVariantList& values = {})
    {
        zorb::fb::Statement st(conn.transaction());
        st.prepare(sql);
        st.bindAll(values);
        st.execute();
        QVariantList row;
        if (st.next())
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.value(i);
        st.close();
        conn.transaction().commit();
        return row;
    }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        const QVariantList r = Row(sql, values);
        return r.isEmpty() ? QVariant() : r.first();
    }

    qint64 Partner(const QString& name, const QVariant& aktiv = 1)
    {
        return Exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES (?, ?) RETURNING PARTNERID"),
                    {name, aktiv});
    }
    qint64 Mnem(const QString& shortName, const QString& longName, const QVariant& aktiv = 1)
    {
        return Exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, AKTIV) VALUES (?, ?, 'B', ?) "
                                   "RETURNING MNEMID"),
                    {shortName, longName, aktiv});
    }
    void Country(const QString& table, const QString& code, const QString& name)
    {
        Exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (KOD, NEV, AKTIV) VALUES (?, ?, 1)"), {code, name});
    }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    zorb::SqlConnection conn;
    zorb::LanguageStore language;
    zorb::ParamStore params;
    zorb::SiteOptions options;
    std::unique_ptr<zorb::MasterData> md;
};

} // namespace rectest
