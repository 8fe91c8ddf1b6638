#pragma once

// The data module: the two database connections (program database "dbzorb" and weighing
// database "dbmerleg") with their shared statements and the watch that brings them back
// when the server goes away, the parameter store and the site options read from it, the
// command-line options, the directories and zorbp.ini for the whole run.

#include "common/cmdline.h"
#include "common/inifile.h"
#include "core/connectionwatch.h"
#include "core/params.h"
#include "core/siteoptions.h"
#include "core/sqlkit.h"

#include <QString>

#include <memory>

namespace zorb {

class DataModule
{
public:
    // Notes the options and the program directory; both connections start closed.
    explicit DataModule(const CommandLineOptions& options,
                        const QString& programDir = QString());
    // Closes both connections (pending work rolled back) and frees the stores.
    ~DataModule();
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    // The data module of the run (the last one created and not yet destroyed), or nullptr.
    static DataModule* current();

    const CommandLineOptions& options() const { return m_options; }

    SqlConnection& programDb() { return m_programDb; }   // dbzorb
    SqlConnection& weighingDb() { return m_weighingDb; } // dbmerleg
    // Watches both connections: offline when the server went away, restored() when they
    // are back (core/connectionwatch.h). Its retry interval is zorbp.ini prg/dbretry.
    ConnectionWatch& connectionWatch() { return *m_watch; }

    // zorbp.ini, read once at start.
    IniFile& config() { return m_config; }
    const IniFile& config() const { return m_config; }

    QString programDir() const { return m_programDir; }
    QString configDir() const { return m_configDir; }
    QString dataDir() const { return m_dataDir; }
    QString tempDir() const { return m_tempDir; }
    void setProgramDir(const QString& dir) { m_programDir = dir; }
    void setConfigDir(const QString& dir) { m_configDir = dir; }
    void setDataDir(const QString& dir) { m_dataDir = dir; }
    void setTempDir(const QString& dir) { m_tempDir = dir; }

    // tempDir/zorb.log
    QString logPath() const;
    // Option LOG present.
    bool logEnabled() const;
    // Creates zorb.log afresh ("START") and, with option LOG, turns on the statement log of
    // both connections. Throws LogError.
    void startLog();
    // WriteLogIf(zorb.log, text, option LOG).
    void log(const QString& text) const;

    // The parameter store; nullptr before loadParams().
    ParamStore* params() { return m_params.get(); }
    // LoadParams on both connections with zorbp.ini and the temp directory, then the site
    // options read from the new store.
    void loadParams();
    // WriteParam on the program database and the store. The site options stay as they were
    // read: the run keeps the options it started with.
    void writeParam(const QString& key, const QString& value, const QString& defaultValue);
    // The site options of the run; every option at its default before loadParams().
    const SiteOptions& siteOptions() const { return m_siteOptions; }

    // Station prefix of new tickets (zorbp.ini prg/pre), read by loadParams().
    QString stationPrefix() const { return m_stationPrefix; }

    // The server account of this machine (ServerAccount(config())).
    fb::DbAccount serverAccount() const;

    // Closes both connections. Never throws.
    void closeAll();

private:
    CommandLineOptions m_options;
    IniFile m_config;
    QString m_programDir, m_configDir, m_dataDir, m_tempDir;
    SqlConnection m_programDb;
    SqlConnection m_weighingDb;
    std::unique_ptr<ConnectionWatch> m_watch; // after the connections: goes before them
    std::unique_ptr<ParamStore> m_params;
    SiteOptions m_siteOptions;
    QString m_stationPrefix;
};

} // namespace zorb
