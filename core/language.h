#pragma once

// The language store: translated texts by key (keys compared without letter case), filled
// from the tables "TLANG" + code of the program database and then of the weighing database,
// so that a key in both gets the weighing database's text.

#include <QHash>
#include <QString>
#include <QStringList>

namespace zorb {

class SqlConnection;

class LanguageStore
{
public:
    // Current code in upper case ("HU", "EN", "RO").
    QString code() const { return m_code; }
    void setCode(const QString& code) { m_code = code; }

    void clear() { m_texts.clear(); }
    void set(const QString& key, const QString& text) { m_texts.insert(key.toLower(), text); }
    bool contains(const QString& key) const { return m_texts.contains(key.toLower()); }
    int count() const { return int(m_texts.size()); }

    // The text, or the key itself when the store has no such key.
    QString Translate(const QString& key) const;
    // The text, or def when the store has no such key.
    QString Translate(const QString& key, const QString& def) const;

private:
    QString m_code;
    QHash<QString, QString> m_texts;
};

// The first two characters of code, upper-cased. Throws std::invalid_argument when they
// are not two letters (the code names a table).
QString LanguageCode(const QString& code);

// The language codes (lower case, sorted) whose table "TLANG" + code exists in every
// connected database of the two; empty when neither is connected.
QStringList AvailableLanguages(SqlConnection* programDb, SqlConnection* weighingDb);

// Sets the code and refills the store: the rows of TLANG<code> of each connected database
// (first column key, second column text), program database first. A table missing from a
// connected database is a database error (fb::FbError).
void SetLanguage(LanguageStore& store, const QString& code, SqlConnection* programDb,
                 SqlConnection* weighingDb);

} // namespace zorb
