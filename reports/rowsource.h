#pragma once

// The rows a report's data band runs over. A data view of a report project is bound to a
// RowSource: the ticket list, a query or a table built in memory all feed a report through
// this one forward-only interface, so the engine knows nothing of where rows come from.

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace zorb::reports {

class RowSource
{
public:
    virtual ~RowSource() = default;
    // Field names as reports refer to them (compared without regard to letter case).
    virtual QStringList fieldNames() const = 0;
    // Goes to the first row; false when there is none.
    virtual bool first() = 0;
    // Goes to the next row; false past the last one.
    virtual bool next() = 0;
    // The current row's value of a field; an unknown field gives an invalid QVariant.
    virtual QVariant value(const QString& field) const = 0;
};

// Rows held in memory: one list of values per row, in the order of the field names.
class TableRowSource : public RowSource
{
public:
    explicit TableRowSource(QStringList fields, QList<QVariantList> rows = {});
    void append(QVariantList row) { m_rows.append(std::move(row)); }
    QStringList fieldNames() const override { return m_fields; }
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    qsizetype m_row = -1;
};

// The rows of a table model (a grid dataset, the ticket list): field i is column i, named
// by the given names or, when none are given, by the model's horizontal header texts. Rows
// a model fetches on demand are fetched as the run reaches them.
class ModelRowSource : public RowSource
{
public:
    explicit ModelRowSource(QAbstractItemModel* model, QStringList fields = {}, int role = Qt::DisplayRole);
    QStringList fieldNames() const override { return m_fields; }
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;

private:
    bool ensureRow(int row);
    QAbstractItemModel* m_model;
    QStringList m_fields;
    int m_role;
    int m_row = -1;
};

} // namespace zorb::reports
