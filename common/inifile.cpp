/*
 * Holds an ini file as its raw lines in code page 1250 and answers each read by scanning them, so
 * comments, blank lines and untouched lines survive a write. find gives a section's header, the
 * line after its last non-blank line and the first matching key; reads and writes build on it.
 * Each write saves the whole file when a path is set and only changes memory otherwise. Sections
 * and keys match without letter case, and only the first section of a name is used.
 */
#include "common/inifile.h"

#include "common/codepage.h"

#include <QFile>

namespace zorb {

namespace {
bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// Section name of a header line, or a null string when the line is no header.
QString headerName(const QString& trimmed)
{
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return QString();
}

// Blank lines, comments and lines starting with "[" hold no key. Key and value are trimmed around
// the first "=", and "=x" is rejected for its empty key.
bool splitKeyValue(const QString& line, QString& key, QString& value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return !key.isEmpty();
}
} // namespace

IniFile::IniFile(const QString& path)
{
    load(path);
}

bool IniFile::load(const QString& path)
{
    m_path = path;
    m_lines.clear();
    // An unreadable file leaves the lines empty but keeps the path, so a later write creates the
    // file.
    m_exists = ReadTextFile1250(path, m_lines);
    return m_exists;
}

void IniFile::setText(const QString& text)
{
    // Replaces the lines and keeps any path already set.
    m_lines = SplitLines(text);
}

QString IniFile::text() const
{
    // Every line ends with CR LF; an empty file gives empty text.
    return m_lines.join(QStringLiteral("\r\n")) + (m_lines.isEmpty() ? QString() : QStringLiteral("\r\n"));
}

IniFile::Found IniFile::find(const QString& section, const QString& key) const
{
    Found f;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines.at(i).trimmed();
        const QString h = headerName(t);
        if (!h.isNull()) {
            if (inSection)
                break; // a section ends at the next header; a repeated section is not merged
            if (h.compare(section, Qt::CaseInsensitive) == 0) {
                inSection = true;
                f.sectionLine = i;
                f.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!t.isEmpty())
            f.sectionEnd = i + 1;
        QString k, v;
        // A null key skips the key search, as hasSection does.
        if (f.keyLine < 0 && !key.isNull() && splitKeyValue(m_lines.at(i), k, v)
            && k.compare(key, Qt::CaseInsensitive) == 0)
            f.keyLine = i;
    }
    return f;
}

bool IniFile::hasSection(const QString& section) const
{
    return find(section, QString()).sectionLine >= 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return find(section, key).keyLine >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Found f = find(section, key);
    if (f.keyLine < 0)
        return def;
    QString k, v;
    splitKeyValue(m_lines.at(f.keyLine), k, v);
    return v;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString s = readString(section, key, QString());
    bool ok = false;
    int v = s.toInt(&ok);
    // "$1F" reads as hexadecimal 31; empty or other text gives def.
    if (!ok && s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toInt(&ok, 16);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const QString s = readString(section, key, QString());
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text goes through readInteger: "2" is true, "0" false, and "yes" gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    QStringList keys;
    for (const QString& kv : sectionValues(section))
        keys << kv.left(kv.indexOf(QLatin1Char('=')));
    return keys;
}

QStringList IniFile::sectionValues(const QString& section) const
{
    QStringList out;
    const Found f = find(section, QString());
    if (f.sectionLine < 0)
        return out;
    // Unlike readString, every key line up to the next header is listed, duplicates included.
    for (qsizetype i = f.sectionLine + 1; i < m_lines.size(); ++i) {
        const QString t = m_lines.at(i).trimmed();
        if (!headerName(t).isNull())
            break;
        QString k, v;
        if (splitKeyValue(m_lines.at(i), k, v))
            out << k + QLatin1Char('=') + v;
    }
    return out;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& l : m_lines) {
        const QString h = headerName(l.trimmed());
        if (!h.isNull())
            out << h;
    }
    return out;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const Found f = find(section, key);
    const QString line = key + QLatin1Char('=') + value;
    if (f.keyLine >= 0) {
        // Keep the key's own spelling in the file.
        const QString old = m_lines.at(f.keyLine);
        // Keeps the text before the old "=" with its spaces trimmed, so the key keeps its spelling
        // and the old value is replaced.
        m_lines[f.keyLine] = old.left(old.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
    } else if (f.sectionLine >= 0) {
        m_lines.insert(f.sectionEnd, line);
    } else {
        // A new section gets a blank line before it unless the lines are empty or already end with
        // a blank one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    }
    return commit();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    const Found f = find(section, key);
    // A missing key counts as deleted, and nothing is written.
    if (f.keyLine < 0)
        return true;
    m_lines.removeAt(f.keyLine);
    return commit();
}

bool IniFile::commit()
{
    // Without a path the change stays in memory and the write still reports success, while save
    // reports false.
    if (m_path.isEmpty())
        return true;
    return save();
}

bool IniFile::save() const
{
    if (m_path.isEmpty())
        return false;
    return WriteTextFile1250(m_path, m_lines);
}

} // namespace zorb
