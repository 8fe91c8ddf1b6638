/*
 * Builds the environment ticket operations run in from a data module, and wraps a language store
 * as a translation function; option falls back to def when no parameter store is set.
 */
#include "tickets/ticketenv.h"

#include "core/datamodule.h"
#include "core/language.h"
#include "core/params.h"

namespace zorb {

QString TicketEnv::option(const QString& key, const QString& def) const
{
    return params ? params->readText(key, def) : def;
}

TranslateFn StoreTranslator(const LanguageStore& store)
{
    const LanguageStore* s = &store;
    return [s](const QString& key, const QString& def) { return s->Translate(key, def); };
}

TicketEnv MakeTicketEnv(DataModule& dm, const LanguageStore* language, const QList<Tmezodef>& fields)
{
    TicketEnv env;
    env.db = &dm.weighingDb();
    env.options = dm.siteOptions();
    env.params = dm.params();
    // Without a language store, translate stays empty, so tr returns the key or the default it is
    // given.
    if (language)
        env.translate = StoreTranslator(*language);
    env.stationPrefix = dm.stationPrefix();
    env.fields = fields;
    return env;
}

} // namespace zorb
