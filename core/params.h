#pragma once

// The parameter store: sections of case-insensitive key/value pairs, filled once at start.
// The section with the empty name holds the options (TPAR: KOD -> ERTEK); section "file"
// holds "merlegmegj" (the remark choices, "|"-separated).

#include <QHash>
#include <QString>

#include <memory>

namespace zorb {

class IniFile;
class SqlConnection;

class ParamStore
{
public:
    // Name of the preload file in the temp directory.
    static QString PreloadFileName() { return QStringLiteral("zorb-par.log"); }

    ParamStore() = default;
    // Loads tempDir/zorb-par.log when it exists (ini form; "[]" is the empty section). On
    // systems with file owners the file must belong to this user and be writable by no one
    // else, otherwise it is ignored (the temp directory may be shared).
    explicit ParamStore(const QString& tempDir);

    // Loads ini text into the store (later keys override earlier ones).
    void loadIniText(const QString& text);

    // Options (the empty-named section).
    QString readText(const QString& key, const QString& def = {}) const;
    // The value as a whole number; def when missing or not a whole number.
    int readInteger(const QString& key, int def) const;
    // Any section.
    QString read(const QString& section, const QString& key, const QString& def = {}) const;
    bool contains(const QString& section, const QString& key) const;

    void set(const QString& section, const QString& key, const QString& value);
    void setOption(const QString& key, const QString& value) { set(QString(), key, value); }

private:
    // lower-case section -> lower-case key -> value
    QHash<QString, QHash<QString, QString>> m_sections;
};

// Fills a new store: tempDir/zorb-par.log first, then section "file" key "merlegmegj" from
// TFILE "merlegmegj.txt" of the weighing database (CR -> "|", LF dropped), then every TPAR
// row of the program database. stationPrefix (optional) receives zorbp.ini prg/pre.
std::unique_ptr<ParamStore> LoadParams(SqlConnection& programDb, SqlConnection& weighingDb,
                                       const IniFile& config, const QString& tempDir,
                                       QString* stationPrefix = nullptr);

// Upserts the TPAR row (KOD, ERTEK, DEF) on the program database and commits; then sets the
// option in store when store is given.
void WriteParam(SqlConnection& programDb, ParamStore* store, const QString& key,
                const QString& value, const QString& defaultValue);

} // namespace zorb
