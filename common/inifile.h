#pragma once

// Ini files in code page 1250: "[section]" headers and "key=value" lines. Sections and
// keys compare without letter case; lines starting with ";" or "#" are comments.
// Writing a key changes that one line (or adds it) and keeps every other line as it was.

#include <QString>
#include <QStringList>

namespace zorb {

class IniFile
{
public:
    IniFile() = default;
    // Reads the file; a missing file gives an empty ini that save() creates.
    explicit IniFile(const QString& path);

    bool load(const QString& path);
    // Replaces the content with text in ini form (no file behind it unless setPath is called).
    void setText(const QString& text);
    QString text() const;

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    bool exists() const { return m_exists; }

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    // The value of the key; def only when the key is missing (an empty value is returned as is).
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // The value as a whole number; def when missing or not a whole number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // readInteger(...) != 0; "true"/"false" are also understood.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Keys of a section in file order, and "key=value" lines of a section.
    QStringList sectionKeys(const QString& section) const;
    QStringList sectionValues(const QString& section) const;
    QStringList sections() const;

    // Changes the key in place, or adds it at the end of its section (adding the section
    // at the end of the file when missing). With a file behind it the file is rewritten at
    // once (atomically); returns false when that fails.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    // Removes a key; returns false when a file write fails.
    bool deleteKey(const QString& section, const QString& key);

    bool save() const;

private:
    struct Found
    {
        qsizetype sectionLine = -1; // header line of the section, -1 when missing
        qsizetype keyLine = -1;     // line of the key, -1 when missing
        qsizetype sectionEnd = -1;  // one past the last non-blank line of the section
    };
    Found find(const QString& section, const QString& key) const;
    bool commit();

    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
};

} // namespace zorb
