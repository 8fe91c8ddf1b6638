/*
 * Builds and owns the master datasets of the weighing connection. setup calls add once per
 * dataset, creating an Entry (the TDataset, the Ttablafilter attached to it, a caption prefix and
 * the columns that take a caption), and then sets each dataset's table or SQL, visible fields,
 * widths and calculated fields. Built-in titles are applied first and translated captions after
 * them in ApplyColumnCaptions, which is registered to run again on language changes. The
 * constructed object is returned by current() until it is destroyed, and it holds the tare
 * measurement as a function so editors can ask for a weight without knowing the scale link.
 */
#include "records/masterdata.h"

#include "scale/measure.h"
#include "core/sqlkit.h"
#include "ui/translate.h"

namespace zorb {

namespace {

// The last MasterData constructed; only that same object's destructor clears it, so destroying an
// older instance leaves a newer one current.
MasterData* g_current = nullptr;

// True only when the dataset has an AKTIV column and this row holds 0 there; without the column
// every row counts as active.
bool Inactive(const TDataset& ds, const TDataset::Row& r)
{
    const int f = ds.fieldIndex(QStringLiteral("AKTIV"));
    return f >= 0 && r.at(f).toLongLong() == 0;
}

// Gives empty text when the column is absent, so the calculated fields still work on a dataset
// that lacks the column.
QString Text(const TDataset& ds, const TDataset::Row& r, const char* name)
{
    const int f = ds.fieldIndex(QLatin1String(name));
    return f < 0 ? QString() : r.at(f).toString();
}

QStringList Split(const char* list)
{
    // Nothing is trimmed: "A, B" would give " B", so the lists in this file are written without
    // spaces.
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

// LEFT JOINs keep an EKAER row whose partner, site or item key has no match, with a null name in
// that column. The constant AKTIV of 1 makes every row count as active. Only rows with a non-empty
// EKAER, a MERLEG of 0 or null, and STAT 'B' or 'V' are listed.
const char* const kEkaerSql =
    "SELECT e.*, s.PARTNERNEV AS ELADONEV, v.PARTNERNEV AS VEVONEV, f.PARTNERNEV AS FUVAROZONEV, "
    "tf.TELEPNEV AS FELRAKONEV, tl.TELEPNEV AS LERAKONEV, c.CIKKNEV, 1 AS AKTIV "
    "FROM TEKAER e "
    "LEFT JOIN TPARTNER s ON s.PARTNERID = e.ELADO "
    "LEFT JOIN TPARTNER v ON v.PARTNERID = e.VEVO "
    "LEFT JOIN TPARTNER f ON f.PARTNERID = e.FUVAROZO "
    "LEFT JOIN TTELEP tf ON tf.TELEPID = e.FELRAKO "
    "LEFT JOIN TTELEP tl ON tl.TELEPID = e.LERAKO "
    "LEFT JOIN TCIKK c ON c.CIKKID = e.CIKK "
    "WHERE e.EKAER > '' AND (e.MERLEG = 0 OR e.MERLEG IS NULL) AND e.STAT IN ('B', 'V')";

} // namespace

MasterData::MasterData(SqlConnection& weighingDb, const SiteOptions& options, QObject* parent)
    : QObject(parent), m_db(weighingDb), m_options(options)
{
    // setup must come before the caption registration, because ApplyColumnCaptions dereferences
    // tblmnem() and tblpartner(), which exist only after setup.
    setup();
    g_current = this;
    RegisterColumnCaptions(this, [this] { ApplyColumnCaptions(); });
}

MasterData::~MasterData()
{
    // Each dataset is closed before its unique_ptr frees it; this has to happen while the weighing
    // connection is still open.
    for (auto& [name, e] : m_entries)
        e.ds->close();
    if (g_current == this)
        g_current = nullptr;
}

MasterData* MasterData::current()
{
    return g_current;
}

QString MasterData::languageCode() const
{
    // An empty m_language defers to the language store on every call; setLanguageCode stores two
    // upper-case letters.
    return m_language.isEmpty() ? CurrentLanguageCode() : m_language;
}

void MasterData::useMeasurement(Measurement* measurement, std::function<void(const QString&)> status)
{
    // A null measurement removes the measure function, so Measure returns 0 from then on.
    if (!measurement) {
        m_measure = nullptr;
        return;
    }
    // Captures the raw measurement pointer and a copy of status. While the camera is still
    // collecting, it returns 0 and reports the translated status text instead of measuring.
    m_measure = [measurement, status](const QString& prompt, bool withPhotos) {
        if (measurement->camera().Collecting()) {
            if (status)
                status(Translate(QStringLiteral("meres.folyamatban")));
            return 0;
        }
        return measurement->Measure(prompt, withPhotos);
    };
}

int MasterData::Measure(const QString& prompt, bool withPhotos)
{
    return m_measure ? m_measure(prompt, withPhotos) : 0;
}

TDataset* MasterData::dataset(const QString& name) const
{
    // The name is lower-cased, so "tblGkOrszag" and "tblgkorszag" find the same entry. The typed
    // accessors dereference the result, so they need a registered name.
    auto it = m_entries.find(name.toLower());
    return it == m_entries.end() ? nullptr : it->second.ds.get();
}

Ttablafilter* MasterData::filter(const TDataset& ds) const
{
    // Searches by the dataset's address, so only a dataset created by add is found.
    for (const auto& [name, e] : m_entries)
        if (e.ds.get() == &ds)
            return e.filter.get();
    return nullptr;
}

MasterData::Entry& MasterData::add(const QString& name, const QString& prefix, const QString& filterFields,
                                   const QString& keyField, const QStringList& columns)
{
    // operator[] creates the entry, or reuses an existing one; adding a name twice replaces its
    // dataset and filter and destroys the old ones.
    Entry& e = m_entries[name.toLower()];
    e.ds = std::make_unique<TDataset>(m_db.db());
    e.ds->setObjectName(name);
    e.ds->setKeyField(keyField);
    e.filter = std::make_unique<Ttablafilter>(filterFields);
    e.filter->AttachTo(*e.ds);
    e.prefix = prefix;
    e.columns = columns;
    return e;
}

void MasterData::setup()
{
    {
        Entry& e = add(QStringLiteral("tblpartner"), QStringLiteral("tpartner"), QStringLiteral("PARTNERNEV"),
                       QStringLiteral("PARTNERID"),
                       Split("PARTNERID,PARTNERNEV,ADOSZAM,CIM_ORSZAG,CIM_IRSZAM,CIM_VAROS,CIM_UTCA,TEL,EMAIL,MEGJ,AKTIV"));
        e.ds->setTableName(QStringLiteral("TPARTNER"));
        e.builtIn[QStringLiteral("PARTNERNEV")] = QStringLiteral("Név");
        e.ds->addCalculatedField(QStringLiteral("cim"), QStringLiteral("Cím"), 40);
        // Builds "cim" from town and street, with "* " in front for inactive rows and a comma only
        // when both parts are present. Example: AKTIV 0, town "Town", street "Main St 1" gives "*
        // Town, Main St 1"; a town alone gives "Town".
        e.ds->setCalcFields([](const TDataset& ds, TDataset::Row& r) {
            const QString town = Text(ds, r, "CIM_VAROS");
            const QString street = Text(ds, r, "CIM_UTCA");
            QString cim = Inactive(ds, r) ? QStringLiteral("* ") : QString();
            cim += town;
            if (!town.isEmpty() && !street.isEmpty())
                cim += QStringLiteral(", ");
            cim += street;
            r[ds.fieldIndex(QStringLiteral("cim"))] = cim;
        });
        e.ds->setVisibleFields(Split("PARTNERNEV,ADOSZAM,cim,CIM_IRSZAM"));
        e.ds->setFieldWidth(QStringLiteral("PARTNERNEV"), 30);
        // The site options hide further partner columns after the visible list is set.
        for (const QString& c : m_options.hiddenPartnerColumns)
            e.ds->setFieldVisible(c, false);
    }
    {
        Entry& e = add(QStringLiteral("tblcikk"), QStringLiteral("tcikk"), QStringLiteral("CIKKNEV"),
                       QStringLiteral("CIKKID"), Split("CIKKID,CIKKNEV,MEGJ,VIZ,VIZFAKTOR,TARVESZT,MEGYS,VTSZ,AKTIV"));
        e.ds->setTableName(QStringLiteral("TCIKK"));
        e.builtIn[QStringLiteral("CIKKNEV")] = QStringLiteral("Név");
        e.builtIn[QStringLiteral("VIZ")] = QStringLiteral("Víz%");
        e.builtIn[QStringLiteral("MEGYS")] = QStringLiteral("Második egység");
        e.builtIn[QStringLiteral("MEGJ")] = QStringLiteral("Megjegyzés");
        QStringList visible = Split("CIKKNEV,VIZ,VIZFAKTOR,TARVESZT,VTSZ,MEGYS,MEGJ");
        // TARVESZT stays visible only when the site's crop drying options turn storage loss on.
        if (!m_options.cropDrying.storageLoss)
            visible.removeAll(QStringLiteral("TARVESZT"));
        e.ds->setVisibleFields(visible);
        e.ds->setFieldWidth(QStringLiteral("CIKKNEV"), 30);
    }
    {
        Entry& e = add(QStringLiteral("tblmnem"), QStringLiteral("tmnem"), QStringLiteral("ROVIDNEV,HOSSZUNEV"),
                       QStringLiteral("MNEMID"),
                       Split("MNEMID,ROVIDNEV,HOSSZUNEV,TIPUS,SZARIT,DB,KONTENER,KALO,AKTIV,DEF,SZALLMINTA"));
        e.ds->setTableName(QStringLiteral("TMNEM"));
        e.builtIn[QStringLiteral("ROVIDNEV")] = QStringLiteral("Röviden");
        // "megj" starts with the title "HOSSZUNEV"; ApplyColumnCaptions later gives it the
        // translated HOSSZUNEV title.
        e.ds->addCalculatedField(QStringLiteral("megj"), QStringLiteral("HOSSZUNEV"), 30);
        e.ds->setCalcFields([](const TDataset& ds, TDataset::Row& r) {
            r[ds.fieldIndex(QStringLiteral("megj"))] =
                (Inactive(ds, r) ? QStringLiteral("* ") : QString()) + Text(ds, r, "HOSSZUNEV");
        });
        e.ds->setVisibleFields(Split("ROVIDNEV,megj,SZALLMINTA"));
    }
    {
        Entry& e = add(QStringLiteral("tblgk"), QStringLiteral("tgk"), QStringLiteral("FRSZ"), QStringLiteral("GKID"),
                       Split("GKID,FRSZ,ORSZAG,FUVAR,PARTNER,DTARA,DTARAIDO,JELLEG,MEGJ,AKTIV"));
        e.ds->setTableName(QStringLiteral("TGK"));
        e.ds->setVisibleFields(Split("FRSZ,ORSZAG,DTARA,DTARAIDO,JELLEG,MEGJ,AKTIV"));
        e.ds->setFieldWidth(QStringLiteral("FRSZ"), 12);
        e.ds->setFieldWidth(QStringLiteral("DTARAIDO"), 19);
        e.ds->setFieldWidth(QStringLiteral("MEGJ"), 30);
    }
    {
        Entry& e = add(QStringLiteral("qrykod"), QStringLiteral("tkod"), QStringLiteral("NEV"), QStringLiteral("KODID"),
                       Split("KODID,TABLA,NEV,MEGJ,AKTIV"));
        // The code list is filtered by the :ptabla parameter, which TFKod::save reads back to fill
        // TABLA; the filter is given the same SQL.
        e.ds->setSql(QStringLiteral("select * from tkod where tabla=:ptabla"));
        e.filter->SetQuery(e.ds->sql());
        e.ds->setVisibleFields(Split("NEV,MEGJ,AKTIV"));
        e.ds->setFieldWidth(QStringLiteral("NEV"), 30);
        e.ds->setFieldWidth(QStringLiteral("MEGJ"), 30);
    }
    // The two country lists differ only in name, caption prefix and table; both are keyed by KOD.
    for (const char* name : {"tblorszag", "tblGkOrszag"}) {
        const bool gk = QLatin1String(name) == QLatin1String("tblGkOrszag");
        Entry& e = add(QLatin1String(name), gk ? QStringLiteral("tgkorszag") : QStringLiteral("torszag"),
                       QStringLiteral("NEV"), QStringLiteral("KOD"), Split("KOD,NEV,AKTIV"));
        e.ds->setTableName(gk ? QStringLiteral("TGKORSZAG") : QStringLiteral("TORSZAG"));
        e.ds->setVisibleFields(Split("KOD,NEV,AKTIV"));
        e.ds->setFieldWidth(QStringLiteral("KOD"), 5);
        e.ds->setFieldWidth(QStringLiteral("NEV"), 30);
    }
    {
        Entry& e = add(QStringLiteral("qryEkaer"), QStringLiteral("tekaer"), QStringLiteral("EKAER"),
                       QStringLiteral("EKAERID"),
                       Split("EKAERID,EKAER,STAT,FRSZ,ELADONEV,VEVONEV,FUVAROZONEV,FELRAKONEV,LERAKONEV,CIKKNEV,"
                             "SULY,FELIDO,LEIDO,MEGJ"));
        e.ds->setSql(QString::fromLatin1(kEkaerSql));
        e.filter->SetQuery(e.ds->sql());
        e.ds->setVisibleFields(Split("EKAER,FRSZ,ELADONEV,VEVONEV,CIKKNEV,FELIDO"));
    }
    // Built-in titles go on first, so they show even for a translation key that has no text.
    for (auto& [name, e] : m_entries)
        for (auto& [col, title] : e.builtIn)
            e.ds->setFieldTitle(col, title);
    ApplyColumnCaptions();
}

void MasterData::ApplyColumnCaptions()
{
    // Example: prefix "tcikk", column "VIZ" and built-in "Víz%" give ColumnCaption("tcikk", "VIZ",
    // "Víz%"); a column without a built-in title defaults to its own name.
    for (auto& [name, e] : m_entries) {
        for (const QString& col : e.columns) {
            auto b = e.builtIn.find(col);
            const QString def = b == e.builtIn.end() ? col : b->second;
            e.ds->setFieldTitle(col, ColumnCaption(e.prefix, col, def));
        }
    }
    TDataset& mnem = tblmnem();
    // This must follow the loop, so it copies the freshly translated HOSSZUNEV title.
    mnem.setFieldTitle(QStringLiteral("megj"), mnem.fieldDef(QStringLiteral("HOSSZUNEV")).title);
    tblpartner().setFieldTitle(QStringLiteral("cim"), Translate(QStringLiteral("tblpartner.cim"), QStringLiteral("Cím")));
    // Closed datasets are skipped; only open ones refresh their field titles.
    for (auto& [name, e] : m_entries)
        if (e.ds->isOpen())
            e.ds->refreshFields();
}

} // namespace zorb
