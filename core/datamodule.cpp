/*
 * Sets up the data module of the run and routes its log, parameter and shutdown calls to the two
 * connections. The constructor points the config and data directories at the program directory,
 * takes the temp directory from the environment, puts both connections under one connection watch
 * and makes itself current(). Teardown runs in a fixed order: the watch is dropped, then both
 * connections are closed, then the parameter store is freed. Logging goes to zorb.log in the temp
 * directory and depends on option LOG.
 */
#include "core/datamodule.h"

#include "common/dirs.h"
#include "core/applog.h"

namespace zorb {

namespace {
// Set by every constructor and cleared only by the destructor of the module it points to, so
// destroying an older module leaves a newer one current.
DataModule* g_current = nullptr;
}

DataModule::DataModule(const CommandLineOptions& options, const QString& programDir)
    : m_options(options), m_programDir(programDir.isEmpty() ? ProgramDirectory() : programDir)
{
    m_configDir = m_programDir;
    m_dataDir = m_programDir;
    m_tempDir = EnvironmentTempDirectory();
    m_watch = std::make_unique<ConnectionWatch>();
    m_watch->watch(m_programDb, QStringLiteral("dbzorb"));
    m_watch->watch(m_weighingDb, QStringLiteral("dbmerleg"));
    g_current = this;
}

DataModule::~DataModule()
{
    // The watch goes first, so it is gone before the connections it watches are closed.
    m_watch.reset();
    closeAll();
    m_params.reset();
    if (g_current == this)
        g_current = nullptr;
}

DataModule* DataModule::current()
{
    return g_current;
}

QString DataModule::logPath() const
{
    return JoinPath(m_tempDir, QStringLiteral("zorb.log"));
}

bool DataModule::logEnabled() const
{
    return m_options.has(QStringLiteral("LOG"));
}

void DataModule::startLog()
{
    CreateLog(logPath());
    // Without option LOG, both connections get an empty statement log path.
    const QString statementLog = logEnabled() ? logPath() : QString();
    m_programDb.setStatementLog(statementLog);
    m_weighingDb.setStatementLog(statementLog);
}

void DataModule::log(const QString& text) const
{
    WriteLogIf(logPath(), text, logEnabled());
}

void DataModule::loadParams()
{
    m_params = LoadParams(m_programDb, m_weighingDb, m_config, m_tempDir, &m_stationPrefix);
    // Read once from the store just loaded; writeParam() never reads them again.
    m_siteOptions = ReadSiteOptions(*m_params);
}

void DataModule::writeParam(const QString& key, const QString& value, const QString& defaultValue)
{
    WriteParam(m_programDb, m_params.get(), key, value, defaultValue);
}

fb::DbAccount DataModule::serverAccount() const
{
    return fb::ServerAccount(m_config);
}

void DataModule::closeAll()
{
    m_programDb.close();
    m_weighingDb.close();
}

} // namespace zorb
