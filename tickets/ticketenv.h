#pragma once

// What the ticket operations need around them: the weighing database, the site options,
// the translations, the station prefix and the definable fields (all read once at start).

#include "core/siteoptions.h"
#include "tickets/deffields.h"

#include <QList>
#include <QString>

#include <functional>

namespace zorb {

class DataModule;
class LanguageStore;
class ParamStore;
class SqlConnection;

// Translate(key, default): the translated text, or default when the store has no such key.
using TranslateFn = std::function<QString(const QString& key, const QString& def)>;

struct TicketEnv
{
    SqlConnection* db = nullptr;        // weighing database
    SiteOptions options;                // site options of the run
    const ParamStore* params = nullptr; // every option by key (the "par" function)
    TranslateFn translate;              // translations; none: every key shows itself
    QString stationPrefix;              // zorbp.ini prg/pre
    QList<Tmezodef> fields;             // definable ticket fields

    // The translation of key, or the key itself when there is none.
    QString tr(const QString& key) const { return tr(key, key); }
    QString tr(const QString& key, const QString& def) const
    {
        return translate ? translate(key, def) : def;
    }
    // An option by key as text (def without a parameter store).
    QString option(const QString& key, const QString& def = {}) const;
};

// Translate through a language store (the store must outlive the function).
TranslateFn StoreTranslator(const LanguageStore& store);

// The environment of the running program: the data module's weighing database, site options,
// parameter store and station prefix, the language store and the definable fields read at
// start (LoadMezodefs).
TicketEnv MakeTicketEnv(DataModule& dm, const LanguageStore* language, const QList<Tmezodef>& fields);

} // namespace zorb
