#include "tools/installer.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "platform/fbdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zorb {

namespace {

// Copies src over dst (replacing it), keeping the executable bits.
bool CopyReplacing(const QString& src, const QString& dst, QString* error)
{
    if (QFileInfo::exists(dst) && !QFile::remove(dst)) {
        *error = QStringLiteral("Cannot replace %1").arg(QDir::toNativeSeparators(dst));
        return false;
    }
    if (!QFile::copy(src, dst)) {
        *error = QStringLiteral("Cannot copy %1 to %2")
                     .arg(QDir::toNativeSeparators(src), QDir::toNativeSeparators(dst));
        return false;
    }
    QFile::setPermissions(dst, QFile::permissions(src));
    return true;
}

} // namespace

QString ExecutableName(const QString& base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

QString DefaultInstallDataDir(const QString& installerDir)
{
    const QString beside = JoinPath(installerDir, QStringLiteral("data"));
    if (QFileInfo::exists(JoinPath(beside, QStringLiteral("zorb.dat"))))
        return beside;
    return QDir::cleanPath(JoinPath(installerDir, QStringLiteral("../data")));
}

QStringList DefaultStationIni()
{
    return {
        QStringLiteral("; zorbp.ini: settings of this weighbridge station."),
        QStringLiteral("; Lines starting with ; are comments. Paths without a folder are taken"),
        QStringLiteral("; relative to the program directory."),
        QString(),
        QStringLiteral("[prg]"),
        QStringLiteral("; language of the texts: hu, en or ro"),
        QStringLiteral("lang=hu"),
        QStringLiteral("; data directory (default: the program directory) and temp directory"),
        QStringLiteral(";datdir="),
        QStringLiteral(";tmpdir="),
        QStringLiteral("; program database and weighing database: a local file (default: zorb.fdb"),
        QStringLiteral("; and merleg.fdb in the data directory) or server:path on a Firebird server"),
        QStringLiteral(";zorbalias=dbserver:/data/zorb.fdb"),
        QStringLiteral(";merlegalias=dbserver:/data/merleg.fdb"),
        QStringLiteral("; account for a database server; better given in the environment as"),
        QStringLiteral("; ISC_USER and ISC_PASSWORD than written here"),
        QStringLiteral(";dbuser="),
        QStringLiteral("; print log: 1 on, 0 off"),
        QStringLiteral("prtlog=0"),
        QStringLiteral("; station prefix of new ticket numbers (up to 3 characters)"),
        QStringLiteral("pre="),
        QString(),
        QStringLiteral("[db]"),
        QStringLiteral("; further weighing databases offered at the home page, one per line:"),
        QStringLiteral("; name=database name"),
        QStringLiteral(";Company B=dbserver:/data/merleg-b.fdb"),
        QString(),
        QStringLiteral("[merleg]"),
        QStringLiteral("; indicator type: RINSTRUM, RINSTRUM2, EMX..., D400, EV2001, IQM, CARDINAL,"),
        QStringLiteral("; MASK..., NINCS (no scale); any other word is the simulated indicator"),
        QStringLiteral("type=SIMULATED"),
        QStringLiteral("; serial port and its settings (speed,parity,data bits,stop bits)"),
        QStringLiteral("com=COM1"),
        QStringLiteral("par=9600,N,8,1"),
        QStringLiteral("; 1: the indicator sends by itself, otherwise it is polled every time ms"),
        QStringLiteral("auto=1"),
        QStringLiteral("time=1000"),
        QStringLiteral("errcon=3"),
        QStringLiteral("merlegid=A"),
        QStringLiteral("; barrier: input line CTS, DSR or RLSD, output line DTR or RTS"),
        QStringLiteral("sorompo=0"),
        QStringLiteral(";sorompoin=CTS"),
        QStringLiteral(";sorompoout=DTR"),
        QStringLiteral("; camera snapshots: 1 on"),
        QStringLiteral("img1=0"),
        QStringLiteral("; automatic weighing threshold in kg (0: no automatic mode)"),
        QStringLiteral("automerlegel.kuszob=0"),
        QString(),
        QStringLiteral("[merlsim]"),
        QStringLiteral("; 1: answer as an indicator on a second serial port"),
        QStringLiteral("merlsim=0"),
        QStringLiteral(";com=COM2"),
        QString(),
        QStringLiteral("[net]"),
        QStringLiteral("; 1: serve the weight over TCP on port"),
        QStringLiteral("on=0"),
        QStringLiteral("port=7807"),
    };
}

InstallResult Install(const QString& target, const InstallSources& sources)
{
    InstallResult r;
    const QString dir = QDir(target).absolutePath();
    const QString zorbDb = JoinPath(dir, QStringLiteral("zorb.fdb"));
    const QString merlegDb = JoinPath(dir, QStringLiteral("merleg.fdb"));

    for (const QString& db : {zorbDb, merlegDb}) {
        if (QFileInfo::exists(db)) {
            r.error = QStringLiteral("%1 already exists; an existing database is never "
                                     "overwritten.")
                          .arg(QDir::toNativeSeparators(db));
            return r;
        }
    }

    struct Item
    {
        QString from;
        QString name;
        bool required;
    };
    const QList<Item> items = {
        {sources.programDir, ExecutableName(QStringLiteral("zorb")), true},
        {sources.programDir, ExecutableName(QStringLiteral("keld")), true},
        {sources.dataDir, QStringLiteral("zorb.dat"), true},
        {sources.dataDir, QStringLiteral("zorb.lgo"), false},
        {sources.dataDir, QStringLiteral("zorbhlp.ind"), false},
        {sources.dataDir, QStringLiteral("zorb.up"), true},
        {sources.dataDir, QStringLiteral("merleg.up"), true},
    };
    for (const Item& item : items) {
        if (item.required && !QFileInfo::exists(JoinPath(item.from, item.name))) {
            r.error = QStringLiteral("Missing %1").arg(
                QDir::toNativeSeparators(JoinPath(item.from, item.name)));
            return r;
        }
    }

    if (!QDir().mkpath(dir)) {
        r.error = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(dir));
        return r;
    }

    for (const Item& item : items) {
        const QString src = JoinPath(item.from, item.name);
        if (!QFileInfo::exists(src))
            continue;
        if (!CopyReplacing(src, JoinPath(dir, item.name), &r.error))
            return r;
        r.done.append(QStringLiteral("copied %1").arg(item.name));
    }

    // The help pages and manuals (hlp/), when the data folder has them.
    const QDir help(JoinPath(sources.dataDir, QStringLiteral("hlp")));
    if (help.exists()) {
        QDirIterator it(help.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString dst = JoinPath(JoinPath(dir, QStringLiteral("hlp")), help.relativeFilePath(src));
            if (!QDir().mkpath(QFileInfo(dst).absolutePath()) || !CopyReplacing(src, dst, &r.error))
                return r;
        }
        r.done.append(QStringLiteral("copied hlp"));
    }

    const QString ini = JoinPath(dir, QStringLiteral("zorbp.ini"));
    if (QFileInfo::exists(ini)) {
        r.done.append(QStringLiteral("kept the existing zorbp.ini"));
    } else {
        if (!WriteTextFile1250(ini, DefaultStationIni())) {
            r.error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(ini));
            return r;
        }
        r.done.append(QStringLiteral("wrote zorbp.ini"));
    }

    for (const QString& db : {zorbDb, merlegDb}) {
        try {
            fb::Database database;
            database.create(db);
            database.close();
        } catch (const fb::FbError& e) {
            r.error = QStringLiteral("Cannot create %1: %2")
                          .arg(QDir::toNativeSeparators(db), e.text());
            return r;
        }
        r.done.append(QStringLiteral("created %1").arg(QFileInfo(db).fileName()));
    }
    r.ok = true;
    return r;
}

} // namespace zorb
