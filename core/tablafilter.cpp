/*
 * Filters dataset rows by typed text over chosen fields and by AKTIV, and takes a table name and
 * the text before WHERE from query SQL. AttachTo installs Accept, which runs TextMatches before
 * the AKTIV test; SetQuery fills baseQuery and tableName through the two free functions.
 */
#include "core/tablafilter.h"

#include <QRegularExpression>

namespace zorb {

namespace {

// Tabs and line breaks become spaces so that "FROM\n" or "WHERE\t" still match the searches for
// "FROM " and "WHERE ".
QString OneLine(const QString& sql)
{
    QString s = sql;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

} // namespace

Ttablafilter::Ttablafilter(const QString& fieldList)
{
    QString list = fieldList;
    list.remove(QLatin1Char(' '));
    list = list.toUpper();
    // Without this check an empty list would split into one empty field name.
    if (!list.isEmpty())
        fieldNames = list.split(QLatin1Char(','));
}

void Ttablafilter::Reset()
{
    filterText.clear();
    activeOnly = true;
}

void Ttablafilter::SetQuery(const QString& sql)
{
    baseQuery = QueryBaseText(sql);
    tableName = QueryTableName(sql);
}

bool Ttablafilter::TextMatches(const TDataset& ds, const TDataset::Row& row) const
{
    if (filterText.isEmpty())
        return true;
    QString text = filterText.toUpper();
    // "%ab" looks for "AB" anywhere in a field; "ab" needs a field starting with "AB".
    const bool anywhere = text.startsWith(QLatin1Char('%'));
    if (anywhere)
        text.remove(0, 1);
    for (const QString& name : fieldNames) {
        const int f = ds.fieldIndex(name);
        if (f < 0 || f >= row.size())
            continue;
        const QString value = FormatDisplayValue(row.at(f), QString()).toUpper();
        if (anywhere ? value.contains(text) : value.startsWith(text))
            return true;
    }
    return false;
}

bool Ttablafilter::Accept(const TDataset& ds, const TDataset::Row& row) const
{
    if (!TextMatches(ds, row))
        return false;
    if (activeOnly) {
        const int f = ds.fieldIndex(QStringLiteral("AKTIV"));
        // A NULL AKTIV gives 0 here, so such rows are rejected too.
        if (f >= 0 && f < row.size() && row.at(f).toLongLong() == 0)
            return false;
    }
    return true;
}

void Ttablafilter::AttachTo(TDataset& ds)
{
    ds.setRowFilter([this](const TDataset& d, const TDataset::Row& r) { return Accept(d, r); });
}

QString QueryTableName(const QString& sql)
{
    const QString s = OneLine(sql);
    const int p = int(s.indexOf(QStringLiteral("FROM "), 0, Qt::CaseInsensitive));
    if (p < 0)
        return {};
    // Skips the five characters of "FROM ": "SELECT * FROM\nTKOD K" gives "TKOD".
    const QString rest = s.mid(p + 5).trimmed();
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*"));
    return word.match(rest).captured(0);
}

QString QueryBaseText(const QString& sql)
{
    const QString s = OneLine(sql);
    const int p = int(s.indexOf(QStringLiteral("WHERE "), 0, Qt::CaseInsensitive));
    // The cut keeps the space that stood before WHERE.
    return p < 0 ? s : s.left(p);
}

} // namespace zorb
