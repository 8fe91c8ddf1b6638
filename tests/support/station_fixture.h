#pragma once

// A station for the window tests: a program folder with the installation data of this
// build (zorb.dat, zorb.lgo, zorbhlp.ind, the upgrade scripts), two new databases (on the
// embedded engine, or on a server: "host/port" names it) and the real data start-up
// (StartData: upgrades, parameters, language) run on them.
// The window-wide settings (language store, help index, scaling) point at this station.

#include "common/cmdline.h"
#include "common/dirs.h"
#include "platform/fbdatabase.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "core/startdata.h"
#include "ui/translate.h"
#include "core/upgrade.h"
#include "core/users.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace stationtest {

inline QString BuildData(const QString& name)
{
    return QDir(QStringLiteral(ZORB_BUILD_DIR "/data")).filePath(name);
}

class Station
{
public:
    // ini: extra lines of zorbp.ini (sections and keys after the [prg] basics); server:
    // "host/port" of a database server that opens the station's files (empty: embedded).
    explicit Station(const QString& ini = {}, const QStringList& args = {}, const QString& server = {})
    {
        for (const char* f : {"zorb.dat", "zorb.lgo", "zorbhlp.ind", "zorb.up", "merleg.up"}) {
            const QString name = QString::fromLatin1(f);
            EXPECT_TRUE(QFile::copy(BuildData(name), path(name))) << f;
            QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        CopyTemplateDatabases();
        dm = std::make_unique<zorb::DataModule>(zorb::CommandLineOptions(args), dir.path());
        dm->setConfigDir(dir.path());
        const QString on = server.isEmpty() ? QString() : server + QLatin1Char(':');
        dm->config().setText(QStringLiteral("[prg]\nlang=hu\ntmpdir=%1\nzorbalias=%2\nmerlegalias=%3\n")
                                 .arg(dir.path(), on + path(QStringLiteral("zorb.fdb")),
                                      on + path(QStringLiteral("merleg.fdb")))
                             + ini);
        startup = std::make_unique<zorb::DataStartup>(*dm);
        EXPECT_EQ(startup->StartData(), zorb::StartResult::Continue);
        zorb::SetCurrentLanguageStore(&startup->language());
        zorb::SetHelpIndexPath(path(QStringLiteral("zorbhlp.ind")));
        zorb::SetHelpDirectory(dir.path());
        zorb::SetProgramLogDirectory(dir.path());
        zorb::SetScreenScale(768, 768);
        zorb::CurrentUser() = zorb::TUserRec();
    }

    ~Station()
    {
        zorb::SetCurrentLanguageStore(nullptr);
        zorb::SetHelpIndexPath(QString());
        startup.reset();
        dm.reset();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Building both databases through the upgrade scripts takes long (every statement is
    // committed to disk), so it is done once per build of the scripts: the first station
    // keeps a copy of its upgraded databases and later ones start from that copy (the
    // upgrade run then finds nothing left to do).
    void CopyTemplateDatabases()
    {
        const QDir cache(QStringLiteral(ZORB_BUILD_DIR "/tests/station-template"));
        QDir().mkpath(cache.path());
        QLockFile lock(cache.filePath(QStringLiteral("lock")));
        lock.setStaleLockTime(300000);
        ASSERT_TRUE(lock.lock());
        QByteArray stamp;
        for (const char* f : {"zorb.up", "merleg.up"}) {
            const QFileInfo info(BuildData(QString::fromLatin1(f)));
            stamp += QByteArray(f) + ' ' + QByteArray::number(info.size()) + ' '
                + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n';
        }
        QFile stampFile(cache.filePath(QStringLiteral("stamp")));
        const bool fresh = stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == stamp;
        stampFile.close();
        if (!fresh) {
            QTemporaryDir build;
            for (const char* f : {"zorb.up", "merleg.up"})
                QFile::copy(BuildData(QString::fromLatin1(f)), QDir(build.path()).filePath(QString::fromLatin1(f)));
            {
                zorb::DataModule dm{zorb::CommandLineOptions()};
                for (const char* f : {"zorb.fdb", "merleg.fdb"})
                    zorb::fb::Database().create(QDir(build.path()).filePath(QString::fromLatin1(f)));
                dm.programDb().db().attach(QDir(build.path()).filePath(QStringLiteral("zorb.fdb")));
                dm.weighingDb().db().attach(QDir(build.path()).filePath(QStringLiteral("merleg.fdb")));
                zorb::ApplyUpgrades(build.path(), dm.programDb(), dm.weighingDb());
            }
            for (const char* f : {"zorb.fdb", "merleg.fdb"}) {
                QFile::remove(cache.filePath(QString::fromLatin1(f)));
                ASSERT_TRUE(QFile::copy(QDir(build.path()).filePath(QString::fromLatin1(f)),
                                        cache.filePath(QString::fromLatin1(f))));
            }
            ASSERT_TRUE(stampFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            stampFile.write(stamp);
            stampFile.close();
        }
        for (const char* f : {"zorb.fdb", "merleg.fdb"}) {
            const QString name = QString::fromLatin1(f);
            ASSERT_TRUE(QFile::copy(cache.filePath(name), path(name)));
            QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    zorb::TDataFile& dat() { return *startup->dataFile(); }
    zorb::SqlConnection& programDb() { return dm->programDb(); }
    zorb::SqlConnection& weighingDb() { return dm->weighingDb(); }

    QTemporaryDir dir;
    std::unique_ptr<zorb::DataModule> dm;
    std::unique_ptr<zorb::DataStartup> startup;
};

// Runs action on the next modal window that opens (checked from the event loop), so a
// test can answer dialogs that exec() shows. Returns at once; the action runs later.
inline void OnNextModal(std::function<void(QWidget*)> action, int tries = 200)
{
    QTimer::singleShot(20, [action, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            action(modal);
        else if (tries > 0)
            OnNextModal(action, tries - 1);
    });
}

} // namespace stationtest
