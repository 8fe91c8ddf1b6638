/*
 * Builds the parameter store in a fixed order: an optional preload file in ini form from the temp
 * directory, then the weighing database's remark text, then the TPAR rows. A later write
 * overwrites an earlier value for the same key. Sections and keys are lower-cased on every set,
 * read and contains, so lookups ignore letter case. WriteParam upserts one TPAR row and then
 * mirrors the value into the store's empty-named options section.
 */
#include "core/params.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/inifile.h"
#include "common/text.h"
#include "core/sqlkit.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zorb {

namespace {

// The preload file sits in the temp directory, which other local users may share: it is
// taken only when it belongs to this user and nobody else may change it.
bool IsTrustedPreloadFile(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
#ifdef Q_OS_UNIX
    // On Unix the file must be owned by the effective user and must not be writable by group or
    // others. On other systems, any regular file passes.
    if (fi.ownerId() != uint(::geteuid()))
        return false;
    if (fi.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return false;
#endif
    return true;
}

} // namespace

ParamStore::ParamStore(const QString& tempDir)
{
    // An empty tempDir leaves the store empty, as the default constructor does.
    if (tempDir.isEmpty())
        return;
    const QString path = JoinPath(tempDir, PreloadFileName());
    QStringList lines;
    // The lines are rejoined so that loadIniText can split and trim them itself.
    if (IsTrustedPreloadFile(path) && ReadTextFile1250(path, lines))
        loadIniText(lines.join(QLatin1Char('\n')));
}

void ParamStore::loadIniText(const QString& text)
{
    QString section;
    for (const QString& raw : SplitLines(text)) {
        const QString line = raw.trimmed();
        // Lines starting with ';' are comments.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[]" gives the empty name, which is the options section. Keys that come before any
            // header also go there.
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // This skips lines with no '=' and lines starting with '=', which would have an empty key.
        // The value runs from the first '=', so "a=b=c" stores "b=c".
        if (eq <= 0)
            continue;
        set(section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

QString ParamStore::readText(const QString& key, const QString& def) const
{
    return read(QString(), key, def);
}

int ParamStore::readInteger(const QString& key, int def) const
{
    if (!contains(QString(), key))
        return def;
    bool ok = false;
    // Surrounding spaces are allowed: " 12 " gives 12, while "12a" gives def.
    const int v = readText(key).trimmed().toInt(&ok);
    return ok ? v : def;
}

QString ParamStore::read(const QString& section, const QString& key, const QString& def) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return def;
    const auto k = s->constFind(key.toLower());
    return k == s->constEnd() ? def : *k;
}

bool ParamStore::contains(const QString& section, const QString& key) const
{
    const auto s = m_sections.constFind(section.toLower());
    return s != m_sections.constEnd() && s->contains(key.toLower());
}

void ParamStore::set(const QString& section, const QString& key, const QString& value)
{
    // operator[] creates the section on its first use.
    m_sections[section.toLower()][key.toLower()] = value;
}

std::unique_ptr<ParamStore> LoadParams(SqlConnection& programDb, SqlConnection& weighingDb,
                                       const IniFile& config, const QString& tempDir,
                                       QString* stationPrefix)
{
    // This is filled from the ini file before any database is read, whatever the databases hold.
    if (stationPrefix)
        *stationPrefix = config.readString(QStringLiteral("prg"), QStringLiteral("pre"));
    auto store = std::make_unique<ParamStore>(tempDir);
    const QString remarks = GetTableValue(weighingDb, QStringLiteral("TFILE"),
                                          QStringLiteral("merlegmegj.txt"), false);
    store->set(QStringLiteral("file"), QStringLiteral("merlegmegj"),
               LineBreaksToText(remarks, QStringLiteral("|")));
    LoadTable(programDb, QStringLiteral("TPAR"), *store);
    return store;
}

void WriteParam(SqlConnection& programDb, ParamStore* store, const QString& key,
                const QString& value, const QString& defaultValue)
{
    RunStatement(programDb,
                 SqlCommand{QStringLiteral("UPDATE OR INSERT INTO TPAR (KOD, ERTEK, DEF) VALUES (?, ?, ?)"),
                            {key, value, defaultValue}},
                 QString(), true);
    // The store changes only after the statement returns, so a statement that throws leaves it as
    // it was.
    if (store)
        store->setOption(key, value);
}

} // namespace zorb
