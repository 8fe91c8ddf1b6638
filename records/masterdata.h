#pragma once

// The master datasets of the weighing database, each with its row filter and translated
// column captions, and what the master data editors need around them: the connection, the
// site options, the language code of the run, the definable ticket fields and the measurement
// of a vehicle's tare. Created once after the data start-up; it must be destroyed before
// the weighing database is closed.

#include "platform/dataset.h"
#include "core/siteoptions.h"
#include "core/tablafilter.h"
#include "tickets/deffields.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace zorb {

class Measurement;
class SqlConnection;

class MasterData : public QObject
{
    Q_OBJECT

public:
    // weighingDb and options (the site options of the run) outlive this.
    MasterData(SqlConnection& weighingDb, const SiteOptions& options, QObject* parent = nullptr);
    ~MasterData() override;

    // The master data of the run (the last one created and not yet destroyed), or nullptr.
    static MasterData* current();

    SqlConnection& db() { return m_db; }
    const SiteOptions& options() const { return m_options; }

    // Language code of the run, upper case ("HU"); default: the language store's.
    QString languageCode() const;
    void setLanguageCode(const QString& code) { m_language = code.left(2).toUpper(); }

    // Definable ticket fields (movement kind dialog).
    const QList<Tmezodef>& fields() const { return m_fields; }
    void setFields(const QList<Tmezodef>& fields) { m_fields = fields; }

    // The tare measurement: prompt, photos wanted -> kg (0 or less: none).
    using MeasureFn = std::function<int(const QString& prompt, bool withPhotos)>;
    void setMeasure(MeasureFn fn) { m_measure = std::move(fn); }
    // Measures through the scale link's measurement (not owned; must outlive this). While
    // a photo collection is still running no measurement is made and status gets the
    // "meres.folyamatban" text.
    void useMeasurement(Measurement* measurement,
                        std::function<void(const QString&)> status = {});
    // 0 without a measurement.
    int Measure(const QString& prompt, bool withPhotos);

    // The datasets by name: "tblpartner", "tblcikk", "tblmnem", "tblgk", "qrykod",
    // "tblorszag", "tblGkOrszag", "qryEkaer" (nullptr for another name).
    TDataset* dataset(const QString& name) const;
    TDataset& tblpartner() const { return *dataset(QStringLiteral("tblpartner")); }
    TDataset& tblcikk() const { return *dataset(QStringLiteral("tblcikk")); }
    TDataset& tblmnem() const { return *dataset(QStringLiteral("tblmnem")); }
    TDataset& tblgk() const { return *dataset(QStringLiteral("tblgk")); }
    TDataset& qrykod() const { return *dataset(QStringLiteral("qrykod")); }
    TDataset& tblorszag() const { return *dataset(QStringLiteral("tblorszag")); }
    TDataset& tblGkOrszag() const { return *dataset(QStringLiteral("tblGkOrszag")); }
    TDataset& qryEkaer() const { return *dataset(QStringLiteral("qryEkaer")); }
    // The row filter of a dataset of this module (nullptr for another dataset).
    Ttablafilter* filter(const TDataset& ds) const;

    // Column captions from the translations: "<prefix>.<lower-case column>", a key without
    // text keeps the built-in title; the movement kinds' "megj" takes the long name's title,
    // the partners' "cim" "tblpartner.cim". Runs again on every language change.
    void ApplyColumnCaptions();

private:
    struct Entry
    {
        std::unique_ptr<TDataset> ds;
        std::unique_ptr<Ttablafilter> filter;
        QString prefix;
        QStringList columns;                 // columns that take a caption
        std::map<QString, QString> builtIn;  // column -> built-in title
    };
    Entry& add(const QString& name, const QString& prefix, const QString& filterFields,
               const QString& keyField, const QStringList& columns);
    void setup();

    SqlConnection& m_db;
    const SiteOptions& m_options;
    QString m_language;
    QList<Tmezodef> m_fields;
    MeasureFn m_measure;
    std::map<QString, Entry> m_entries; // by lower-case name
};

} // namespace zorb
