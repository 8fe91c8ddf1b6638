#pragma once

// The data start-up of the weighbridge program: zorbp.ini, zorb.dat, the two database
// connections, the upgrades, the parameters with the site options (kept by the data module)
// and the language, and the few values of the run that are no site option.

#include "core/datafile.h"
#include "core/language.h"

#include <QString>

#include <memory>

namespace zorb {

class CommandLineOptions;
class DataModule;
class IniFile;
class SqlConnection;

// Values that the start-up works out for the rest of the run.
struct StartFlags
{
    int scaleNumerator = 768;   // screen height
    int scaleDenominator = 768; // reference height (the site option prg.meret)
    bool databaseError = false; // a connection could not be opened
    bool printLog = false;      // zorbp.ini prg/prtlog
};

enum class StartResult
{
    Continue,  // go on to the main window
    SetupDone, // option SETUP: everything up to the upgrades ran; end normally
    Failed,    // a message was shown; end
};

// Program entry step 2: the configuration directory is option P or the program directory;
// when zorbp.ini is missing there the built-in "db" message (Hungarian) names its path and
// false is returned. Otherwise config is loaded and lang gets prg/lang (default "hu").
bool CheckConfiguration(const CommandLineOptions& options, const QString& programDir,
                        IniFile& config, QString* configDir, QString* lang);

class DataStartup
{
public:
    explicit DataStartup(DataModule& dm);
    ~DataStartup();

    // The start-up steps in order. Upgrade and database errors other than a failed open
    // propagate as exceptions (the caller reports them and ends the program).
    StartResult StartData();

    // Opens conn on name unless the error flag is set; on failure shows the "erropendbs"
    // box of zorb.dat and sets the error flag. Returns whether the connection is open.
    bool ConnectDatabase(SqlConnection& conn, const QString& name);
    // An empty name means zorbp.ini prg/merlegalias (default data directory/merleg.fdb).
    bool ConnectWeighingDatabase(const QString& name);

    // The language code in use, lower case, two characters ("hu"): zorbp.ini prg/lang, or
    // "hu" once StartData has found no translation tables for that one (it then says so,
    // naming the languages there are: zorb.dat "errlang", else the built-in "lang").
    // Texts from zorb.dat before the databases are open fall back to its "hu" section, the
    // built-in messages to Hungarian.
    QString configuredLanguage() const;

    const StartFlags& flags() const { return m_flags; }
    TDataFile* dataFile() { return m_dataFile.get(); }
    LanguageStore& language() { return m_language; }

private:
    void log(const QString& text) const;
    // Text of key in zorb.dat, section of the language, else section "hu"; empty without.
    QString startupText(const QString& key) const;
    // code when its translation tables exist in both databases; otherwise the message and "hu".
    QString checkLanguage(const QString& code);

    DataModule& m_dm;
    StartFlags m_flags;
    QString m_lang; // the language in use, once checked
    std::unique_ptr<TDataFile> m_dataFile;
    LanguageStore m_language;
};

} // namespace zorb
