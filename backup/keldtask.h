#pragma once

// The backup tool's one task: a backup of the project directories into a zip archive, or
// a restore from one. Everything the user sees or answers goes through KeldUi, so the
// task runs the same under the window and headless.

#include "backup/keldrules.h"
#include "common/cmdline.h"
#include "common/inifile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace zorb {

class KeldUi
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~KeldUi() = default;

    virtual void setStatus(const QString& text) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressRange(int maximum) = 0;
    virtual void setProgress(int value) = 0;

    // Folder dialog; empty when cancelled.
    virtual QString chooseFolder(const QString& title, const QString& startDir) = 0;
    // Archive file dialog with a filter such as "Archívumok (zorb*.zip zorb*.ZIP)";
    // empty when cancelled.
    virtual QString chooseArchive(const QString& filter, const QString& startDir) = 0;
    // Question with the buttons yes, no and cancel.
    virtual Answer ask(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    // Error box with the caption "Stop".
    virtual void stop(const QString& text) = 0;
};

// What the command line and the configuration file say, read once at start.
struct KeldSettings
{
    QString configPath;
    bool restore = false;
    QString mode;         // MODE in upper case
    bool silent = false;
    bool silend = false;
    QString backupDir;
    QString masks;        // BACKUP
    QString project;
    QString projectName;
    QStringList projectDirs;
    int rotalt = 7;
    int rotacio = -1;
    QString keldName;
};

class KeldTask
{
public:
    // defaultConfigPath: used when there is no CFG option (the program's path with ".ini").
    KeldTask(KeldUi& ui, const CommandLineOptions& options, const QString& defaultConfigPath);

    // Reads the configuration. False (after the "Stop" box) when the tool must end.
    bool start();
    const KeldSettings& settings() const { return m_s; }

    // The task of the first activation: backup or restore, the final box, and after a
    // successful backup the target written to "lastbackupdir". True on success.
    bool run();

    // The parts of run(), usable alone. Both first clean up what killed runs left.
    // backup() never takes keld's backup folder or temporary files into the archive.
    bool backup();
    // restore() writes only inside the project folders (links followed), refuses archives
    // that do not fit on the disk or expand absurdly and files that other programs hold,
    // and replaces all files or none.
    bool restore();

    // Path of the archive the last backup wrote, and the reason of the last failure
    // ("file: reason" where a file is to blame).
    QString archivePath() const { return m_archive; }
    QString lastError() const { return m_error; }

    // The clock that dates archives and comments (the system clock by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Filter of the restore file dialog for a project.
    static QString ArchiveFilter(const QString& project);

private:
    QString optionOrKey(const QString& name, const QString& def) const;
    bool switchValue(const QString& name) const;
    bool fail(const QString& file, const QString& reason);

    KeldUi& m_ui;
    CommandLineOptions m_options;
    QString m_defaultConfig;
    IniFile m_ini;
    KeldSettings m_s;
    QString m_usedDir;
    QString m_archive;
    QString m_error;
    QString m_failedFile; // a failed backup: the file and the reason, shown in the warning
    QString m_failReason;
    std::function<QDateTime()> m_clock;
};

} // namespace zorb
