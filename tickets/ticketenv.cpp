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

TicketEnv MakeTicketEnv(DataModule& dm, const LanguageStore* language,
                        const QList<Tmezodef>& fields, double preScreeningPercent)
{
    TicketEnv env;
    env.db = &dm.weighingDb();
    env.params = dm.params();
    if (language)
        env.translate = StoreTranslator(*language);
    env.stationPrefix = dm.stationPrefix();
    env.fields = fields;
    env.preScreeningPercent = preScreeningPercent;
    return env;
}

} // namespace zorb
