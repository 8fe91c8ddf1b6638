#pragma once

// The data start-up of the weighbridge program: zorbp.ini, zorb.dat, the two database
// connections, the upgrades, the parameters and the language, and the switches read once
// for the whole run.

#include "core/datafile.h"
#include "core/language.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zorb {

class CommandLineOptions;
class DataModule;
class IniFile;
class SqlConnection;

// Switches and values that the start-up works out for the rest of the run.
struct StartFlags
{
    int scaleNumerator = 768;   // screen height
    int scaleDenominator = 768; // reference height (prg.meret)
    bool databaseError = false; // a connection could not be opened
    bool printLog = false;      // zorbp.ini prg/prtlog
    bool cropDrying = false;    // prg.termenyszaritas
    double preScreeningPercent = 0; // elsz.elorosta when crop drying is "3"
    bool ekaer = false;         // prg.ekaer
    QStringList hiddenPartnerColumns; // mezo.partner
    bool sampleNumberColumn = false;  // prt.mintaszam not empty
    QString sampleNumberField1;       // its first and second "|"-separated fields
    QString sampleNumberField2;
    int outsideProgramMinutes = 0;    // export.kulsoprogram.idozit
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

// Reference screen height from prg.meret: "1" = 600, "p" and a positive number = that
// number, anything else 768.
int ReferenceScreenHeight(const QString& meret);

// Crop drying from prg.termenyszaritas: on when the value sorts after "0" as text; the
// pre-screening percentage (elsz.elorosta, read as a decimal number) only for exactly "3".
struct CropDryingSwitch
{
    bool on = false;
    double preScreeningPercent = 0;
};
CropDryingSwitch CropDrying(const QString& termenyszaritas, const QString& elorosta);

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

    // Configured language code, lower case, two characters ("hu").
    QString configuredLanguage() const;

    const StartFlags& flags() const { return m_flags; }
    TDataFile* dataFile() { return m_dataFile.get(); }
    LanguageStore& language() { return m_language; }

private:
    // Steps that later work fills in.
    void InstallExceptionHandler();
    void PrepareBrowsingTransactions();
    void LoadDefinableFields();
    void CreateRowFilters();
    void ApplyColumnCaptions();
    void PrepareListStatements();
    void StartOutsideProgramTimer();

    void log(const QString& text) const;

    DataModule& m_dm;
    StartFlags m_flags;
    std::unique_ptr<TDataFile> m_dataFile;
    LanguageStore m_language;
};

} // namespace zorb
