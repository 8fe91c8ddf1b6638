/*
 * Fills a key-to-text store from the TLANG<code> tables of up to two database connections and
 * answers lookups from it, ignoring letter case. LanguageCode reduces any code to the two
 * upper-case ASCII letters used in the table name. AvailableLanguages lists the codes whose table
 * exists in every open connection. SetLanguage sets the code, empties the store and loads the
 * program database before the weighing database, so a key found in both keeps the later text.
 */
#include "core/language.h"

#include "core/sqlkit.h"

#include <QSet>

#include <optional>
#include <stdexcept>

namespace zorb {

QString LanguageStore::Translate(const QString& key) const
{
    // The key is lower-cased because set stores keys lower-cased.
    return m_texts.value(key.toLower(), key);
}

QString LanguageStore::Translate(const QString& key, const QString& def) const
{
    return m_texts.value(key.toLower(), def);
}

QString LanguageCode(const QString& code)
{
    // Only the first two characters count, so "hun" gives "HU". A one-character or empty code
    // fails the size test, and the ASCII check keeps letters such as "É" out of the table name.
    const QString c = code.left(2).toUpper();
    if (c.size() != 2 || !c.at(0).isLetter() || !c.at(1).isLetter() || c.at(0).unicode() > 127
        || c.at(1).unicode() > 127)
        throw std::invalid_argument("Language code must be two letters: "
                                    + code.toStdString());
    return c;
}

namespace {

void LoadLanguageTable(SqlConnection& conn, const QString& table, LanguageStore& store)
{
    // Column 0 is the key and column 1 the text, whatever the columns are called. Because set
    // overwrites an existing key, a table loaded later wins.
    ForEachRow(conn, {QStringLiteral("SELECT * FROM ") + table, {}}, [&](const fb::Statement& st) {
        store.set(st.value(0).toString(), st.value(1).toString());
    });
}

} // namespace

QStringList AvailableLanguages(SqlConnection* programDb, SqlConnection* weighingDb)
{
    // An empty optional means no open connection has been seen yet. This keeps "nothing connected"
    // apart from "no table in common".
    std::optional<QSet<QString>> common;
    for (SqlConnection* conn : {programDb, weighingDb}) {
        if (!conn || !conn->db().isOpen())
            continue;
        QSet<QString> here;
        ForEachRow(*conn,
                   {QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                   "WHERE RDB$RELATION_NAME STARTING WITH 'TLANG' "
                                   "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                    {}},
                   [&](const fb::Statement& row) {
                       const QString name = row.value(0).toString();
                       // Only "TLANG" plus exactly two characters qualifies, so names such as
                       // TLANGHUN are skipped.
                       if (name.size() != 7)
                           return;
                       try {
                           // A suffix that is not two ASCII letters throws and is dropped
                           // silently. Codes are kept in lower case.
                           here.insert(LanguageCode(name.mid(5)).toLower());
                       } catch (const std::invalid_argument&) { }
                   });
        // The first open connection seeds the set and each later one intersects with it, so a
        // language needs its table in every open database.
        common = common ? common->intersect(here) : here;
    }
    QStringList out = common ? QStringList(common->begin(), common->end()) : QStringList();
    out.sort();
    return out;
}

void SetLanguage(LanguageStore& store, const QString& code, SqlConnection* programDb,
                 SqlConnection* weighingDb)
{
    // LanguageCode runs before setCode and clear, so an invalid code throws with the store
    // untouched.
    store.setCode(LanguageCode(code));
    store.clear();
    const QString table = QStringLiteral("TLANG") + store.code();
    for (SqlConnection* conn : {programDb, weighingDb}) {
        if (conn && conn->db().isOpen())
            LoadLanguageTable(*conn, table, store);
    }
}

} // namespace zorb
