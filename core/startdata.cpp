#include "core/startdata.h"

#include "common/cmdline.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "common/text.h"
#include "common/textformat.h"
#include "core/builtinmsg.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/upgrade.h"
#include "core/users.h"
#include "platform/fbdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace zorb {

namespace {

const QString kPrg = QStringLiteral("prg");

} // namespace

bool CheckConfiguration(const CommandLineOptions& options, const QString& programDir,
                        IniFile& config, QString* configDir, QString* lang)
{
    QString dir = options.has(QStringLiteral("P")) ? options.value(QStringLiteral("P"))
                                                    : programDir;
    dir = WithoutTrailingSeparator(dir);
    if (dir.isEmpty())
        dir = programDir;
    const QString ini = JoinPath(dir, QStringLiteral("zorbp.ini"));
    if (!QFileInfo(ini).isFile()) {
        ShowOpenError(QFileInfo(ini).absoluteFilePath(), QStringLiteral("hu"));
        return false;
    }
    config.load(ini);
    if (configDir)
        *configDir = dir;
    if (lang)
        *lang = config.readString(kPrg, QStringLiteral("lang"), QStringLiteral("hu"));
    return true;
}

DataStartup::DataStartup(DataModule& dm) : m_dm(dm) {}

DataStartup::~DataStartup() = default;

QString DataStartup::configuredLanguage() const
{
    if (!m_lang.isEmpty())
        return m_lang;
    return m_dm.config().readString(kPrg, QStringLiteral("lang"), QStringLiteral("hu"))
        .left(2)
        .toLower();
}

QString DataStartup::startupText(const QString& key) const
{
    if (!m_dataFile)
        return QString();
    QString text = m_dataFile->ReadString(configuredLanguage(), key);
    if (text.isEmpty())
        text = m_dataFile->ReadString(QStringLiteral("hu"), key);
    return text;
}

QString DataStartup::checkLanguage(const QString& code)
{
    const QStringList available = AvailableLanguages(&m_dm.programDb(), &m_dm.weighingDb());
    if (available.contains(code))
        return code;
    QString text = startupText(QStringLiteral("errlang"));
    if (text.isEmpty())
        text = BuiltInMessage(QStringLiteral("lang"), code);
    ShowStartupMessage(BuiltInMessage(QStringLiteral("e"), code),
                       FormatTexts(text, {code, available.join(QStringLiteral(", "))}), StartupIcon::Error);
    log(QStringLiteral("unknown language: ") + code);
    return QStringLiteral("hu");
}

void DataStartup::log(const QString& text) const
{
    m_dm.log(text);
}

StartResult DataStartup::StartData()
{
    IniFile& ini = m_dm.config();

    // Screen scaling: the screen height against the reference height.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = gui->primaryScreen())
            m_flags.scaleNumerator = screen->geometry().height();
    }
    m_flags.scaleDenominator = 768;

    // Data and temp directories.
    const QString datdir = WithoutTrailingSeparator(ini.readString(kPrg, QStringLiteral("datdir")));
    m_dm.setDataDir(datdir.isEmpty() ? m_dm.programDir() : datdir);
    QString tmpdir = WithoutTrailingSeparator(ini.readString(kPrg, QStringLiteral("tmpdir")));
    if (tmpdir.isEmpty())
        tmpdir = WithoutTrailingSeparator(m_dm.options().value(QStringLiteral("TMP")));
    if (tmpdir.isEmpty())
        tmpdir = EnvironmentTempDirectory();
    m_dm.setTempDir(tmpdir);

    // Option LOG (read by the data module) and a fresh zorb.log.
    m_dm.startLog();

    // Seconds between two attempts to reach a database server that went away.
    bool retryOk = false;
    const double retry = ini.readString(kPrg, QStringLiteral("dbretry")).trimmed().replace(u',', u'.').toDouble(&retryOk);
    m_dm.connectionWatch().setRetryInterval(retryOk && retry > 0 ? int(retry * 1000)
                                                                 : ConnectionWatch::kDefaultRetryMs);

    // zorb.dat, open for the whole run.
    const QString lang = configuredLanguage();
    const QString datPath = JoinPath(m_dm.programDir(), QStringLiteral("zorb.dat"));
    if (!QFileInfo(datPath).isFile()) {
        ShowOpenError(datPath, lang);
        return StartResult::Failed;
    }
    m_dataFile = std::make_unique<TDataFile>(datPath);

    // Option NOLOGIN, the service technician's way back into a station nobody can log in
    // to: the login at start goes off in zorb.dat, which takes write access to the program
    // folder (a failed write ends the start-up like any), and the error log keeps a note.
    if (m_dm.options().has(QStringLiteral("NOLOGIN"))) {
        WriteLoginSwitch(*m_dataFile, false);
        LogErrorNote(QStringLiteral("option NOLOGIN: the login at start is switched off in %1 (dev/li = 0)")
                         .arg(QDir::toNativeSeparators(datPath)));
        log(QStringLiteral("nologin"));
    }

    // Both databases; a failed program database stops the weighing database.
    m_flags.databaseError = false;
    ConnectDatabase(m_dm.programDb(),
                    ini.readString(kPrg, QStringLiteral("zorbalias"),
                                   JoinPath(m_dm.dataDir(), QStringLiteral("zorb.fdb"))));
    ConnectWeighingDatabase(QString());
    if (m_flags.databaseError)
        return StartResult::Failed;

    // Upgrades.
    ApplyUpgrades(m_dm.programDir(), m_dm.programDb(), m_dm.weighingDb());
    log(QStringLiteral("setup ok"));

    // Parameters with the site options, and the language: one whose translation tables are
    // missing is named with the ones there are, and Hungarian is used instead.
    m_dm.loadParams();
    m_lang = checkLanguage(lang);
    SetLanguage(m_language, m_lang, &m_dm.programDb(), &m_dm.weighingDb());
    log(QStringLiteral("pcreate ok"));

    // Print log switch (the print log itself is opened later) and the reference height.
    m_flags.printLog = ini.readBool(kPrg, QStringLiteral("prtlog"), false);
    m_flags.scaleDenominator = m_dm.siteOptions().referenceScreenHeight;
    log(QStringLiteral("datamodule ok."));

    // With option SETUP the program ends here.
    if (m_dm.options().has(QStringLiteral("SETUP")))
        return StartResult::SetupDone;
    return StartResult::Continue;
}

bool DataStartup::ConnectDatabase(SqlConnection& conn, const QString& name)
{
    if (m_flags.databaseError)
        return false;
    conn.close();
    const QString resolved = fb::ResolveServerName(name);
    log(QStringLiteral("try:") + resolved);
    QString outcome = QStringLiteral("ok.");
    try {
        conn.db().attach(resolved, fb::IsLocalDatabaseName(resolved) ? fb::DbAccount{}
                                                                    : m_dm.serverAccount());
    } catch (const fb::FbError& e) {
        outcome = e.text();
        const QString lang = configuredLanguage();
        QString caption = startupText(QStringLiteral("error"));
        QString text = startupText(QStringLiteral("erropendbs"));
        if (caption.isEmpty())
            caption = BuiltInMessage(QStringLiteral("e"), lang);
        if (text.isEmpty())
            text = BuiltInMessage(QStringLiteral("db"), lang);
        text.replace(QStringLiteral("%s"), e.text());
        ShowStartupMessage(caption, text, StartupIcon::Error);
    }
    log(resolved + QLatin1Char(' ') + outcome);
    if (!conn.db().isOpen())
        m_flags.databaseError = true;
    return conn.db().isOpen();
}

bool DataStartup::ConnectWeighingDatabase(const QString& name)
{
    QString n = name;
    if (n.isEmpty())
        n = m_dm.config().readString(kPrg, QStringLiteral("merlegalias"),
                                     JoinPath(m_dm.dataDir(), QStringLiteral("merleg.fdb")));
    return ConnectDatabase(m_dm.weighingDb(), n);
}

} // namespace zorb
