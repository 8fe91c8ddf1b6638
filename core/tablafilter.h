#pragma once

// The row filter of a master dataset: what the operator typed in a browser's search box
// and whether only active rows are wanted.

#include "platform/dataset.h"

#include <QString>
#include <QStringList>

namespace zorb {

class Ttablafilter
{
public:
    Ttablafilter() = default;
    // Fields from a comma-separated list: spaces removed, upper-cased, split at commas.
    explicit Ttablafilter(const QString& fieldList);

    QString filterText;    // what the operator typed; empty accepts every row
    bool activeOnly = true; // only rows whose AKTIV is not 0
    QStringList fieldNames; // the columns searched, upper case
    QString baseQuery;      // a query dataset's text up to the first "WHERE "
    QString tableName;      // a query dataset's table: the first word after "FROM "

    // Empty text, active only.
    void Reset();
    // Takes the base query text and table name from a query's text.
    void SetQuery(const QString& sql);

    // The text matches: empty text matches; otherwise, upper-cased, a leading "%" asks for
    // the rest anywhere in a field, else a field must begin with it; one matching field is
    // enough, no field none.
    bool TextMatches(const TDataset& ds, const TDataset::Row& row) const;
    // TextMatches and, with activeOnly, AKTIV not 0 (a NULL counts as 0).
    bool Accept(const TDataset& ds, const TDataset::Row& row) const;

    // Installs Accept as the dataset's row filter (the filter must outlive the dataset's use).
    void AttachTo(TDataset& ds);
};

// The table a query reads: the first word after "FROM " (line breaks count as spaces).
QString QueryTableName(const QString& sql);
// The text of a query up to its first "WHERE " (all of it without one).
QString QueryBaseText(const QString& sql);

} // namespace zorb
