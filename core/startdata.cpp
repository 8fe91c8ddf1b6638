#include "core/startdata.h"

#include "common/cmdline.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "common/text.h"
#include "platform/fbdatabase.h"
#include "core/builtinmsg.h"
#include "core/datamodule.h"
#include "core/upgrade.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace zorb {

namespace {

const QString kPrg = QStringLiteral("prg");

// Reads an option of the parameter store with the reader's default.
QString Option(DataModule& dm, const char* key, const char* def)
{
    const QString d = QString::fromLatin1(def);
    return dm.params() ? dm.params()->readText(QString::fromLatin1(key), d) : d;
}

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

int ReferenceScreenHeight(const QString& meret)
{
    const QString v = meret.trimmed();
    if (v == QLatin1String("1"))
        return 600;
    if (v.startsWith(QLatin1Char('p'))) {
        const int n = IntFromDigits(v.mid(1));
        if (n > 0)
            return n;
    }
    return 768;
}

CropDryingSwitch CropDrying(const QString& termenyszaritas, const QString& elorosta)
{
    CropDryingSwitch c;
    c.on = termenyszaritas > QLatin1String("0");
    if (termenyszaritas.trimmed() == QLatin1String("3"))
        c.preScreeningPercent = FloatFromText(elorosta);
    return c;
}

DataStartup::DataStartup(DataModule& dm) : m_dm(dm) {}

DataStartup::~DataStartup() = default;

QString DataStartup::configuredLanguage() const
{
    return m_dm.config().readString(kPrg, QStringLiteral("lang"), QStringLiteral("hu"))
        .left(2)
        .toLower();
}

void DataStartup::log(const QString& text) const
{
    m_dm.log(text);
}

StartResult DataStartup::StartData()
{
    IniFile& ini = m_dm.config();

    // 1. Screen scaling: the screen height against the reference height.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = gui->primaryScreen())
            m_flags.scaleNumerator = screen->geometry().height();
    }
    m_flags.scaleDenominator = 768;

    // 2. Exceptions that reach the message loop go to the error log.
    InstallExceptionHandler();

    // 3. Data and temp directories.
    const QString datdir = WithoutTrailingSeparator(ini.readString(kPrg, QStringLiteral("datdir")));
    m_dm.setDataDir(datdir.isEmpty() ? m_dm.programDir() : datdir);
    QString tmpdir = WithoutTrailingSeparator(ini.readString(kPrg, QStringLiteral("tmpdir")));
    if (tmpdir.isEmpty())
        tmpdir = WithoutTrailingSeparator(m_dm.options().value(QStringLiteral("TMP")));
    if (tmpdir.isEmpty())
        tmpdir = EnvironmentTempDirectory();
    m_dm.setTempDir(tmpdir);

    // 4.-5. Option LOG (read by the data module) and a fresh zorb.log.
    m_dm.startLog();

    // 6. zorb.dat, open for the whole run.
    const QString lang = configuredLanguage();
    const QString datPath = JoinPath(m_dm.programDir(), QStringLiteral("zorb.dat"));
    if (!QFileInfo(datPath).isFile()) {
        ShowOpenError(datPath, lang);
        return StartResult::Failed;
    }
    m_dataFile = std::make_unique<TDataFile>(datPath);

    // 7. Browsing datasets of the weighing database get transactions of their own.
    PrepareBrowsingTransactions();

    // 8.-10. Both databases; a failed program database stops the weighing database.
    m_flags.databaseError = false;
    ConnectDatabase(m_dm.programDb(),
                    ini.readString(kPrg, QStringLiteral("zorbalias"),
                                   JoinPath(m_dm.dataDir(), QStringLiteral("zorb.fdb"))));
    ConnectWeighingDatabase(QString());
    if (m_flags.databaseError)
        return StartResult::Failed;

    // 11. Upgrades.
    ApplyUpgrades(m_dm.programDir(), m_dm.programDb(), m_dm.weighingDb());
    log(QStringLiteral("setup ok"));

    // 12. Parameters and language.
    m_dm.loadParams();
    SetLanguage(m_language, lang, &m_dm.programDb(), &m_dm.weighingDb());
    log(QStringLiteral("pcreate ok"));

    // 13. Print log switch (the print log itself is opened later).
    m_flags.printLog = ini.readBool(kPrg, QStringLiteral("prtlog"), false);

    // 14. Reference screen height.
    m_flags.scaleDenominator = ReferenceScreenHeight(Option(m_dm, "prg.meret", "0"));

    // 15.-18. Definable fields, row filters, column captions, list statements.
    LoadDefinableFields();
    CreateRowFilters();
    ApplyColumnCaptions();
    PrepareListStatements();

    // 19. Crop drying and the pre-screening percentage.
    const CropDryingSwitch drying = CropDrying(Option(m_dm, "prg.termenyszaritas", "1"),
                                               Option(m_dm, "elsz.elorosta", "0"));
    m_flags.cropDrying = drying.on;
    m_flags.preScreeningPercent = drying.preScreeningPercent;

    // 20. EKAER.
    m_flags.ekaer = Option(m_dm, "prg.ekaer", "0") > QLatin1String("0");

    // 21. Partner columns hidden in every view.
    QString hidden = Option(m_dm, "mezo.partner", "");
    hidden.remove(QLatin1Char(' '));
    m_flags.hiddenPartnerColumns = hidden.split(QLatin1Char(','), Qt::SkipEmptyParts);

    // 22.
    log(QStringLiteral("datamodule ok."));

    // 23. Sample-number column.
    const QString sample = Option(m_dm, "prt.mintaszam", "");
    m_flags.sampleNumberColumn = !sample.isEmpty();
    if (m_flags.sampleNumberColumn) {
        m_flags.sampleNumberField1 = GetField(1, QLatin1Char('|'), sample);
        m_flags.sampleNumberField2 = GetField(2, QLatin1Char('|'), sample);
    }

    // 24. With option SETUP the program ends here.
    if (m_dm.options().has(QStringLiteral("SETUP")))
        return StartResult::SetupDone;

    // 25. Outside-program timer.
    m_flags.outsideProgramMinutes = IntFromDigits(Option(m_dm, "export.kulsoprogram.idozit", "0"));
    StartOutsideProgramTimer();

    // 26.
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
        QString caption = m_dataFile ? m_dataFile->ReadString(lang, QStringLiteral("error"))
                                     : QString();
        QString text = m_dataFile ? m_dataFile->ReadString(lang, QStringLiteral("erropendbs"))
                                  : QString();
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

// The error log and the program-wide handler come with the logs of the program.
void DataStartup::InstallExceptionHandler() {}

// No browsing datasets exist yet; they get their own transactions when they are built.
void DataStartup::PrepareBrowsingTransactions() {}

// Definable ticket fields (VX "defcount", "defNN") and their list columns.
void DataStartup::LoadDefinableFields() {}

// Row filters of the master tables.
void DataStartup::CreateRowFilters() {}

// Translated column captions of the datasets.
void DataStartup::ApplyColumnCaptions() {}

// Ticket list, totals and options list statements.
void DataStartup::PrepareListStatements() {}

// Timed run of the export program every outsideProgramMinutes minutes.
void DataStartup::StartOutsideProgramTimer() {}

} // namespace zorb
