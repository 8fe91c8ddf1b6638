/*
 * Feeds report runs from two row stores behind the RowSource interface: a table of value lists
 * held in memory and a Qt item model. Both keep a current-row cursor that first() sets to 0 and
 * next() advances. value() looks a field up by name, regardless of letter case, in the current row
 * and gives an invalid QVariant before the first row or past the last.
 */
#include "reports/rowsource.h"

namespace zorb::reports {

namespace {

// Linear search that ignores letter case; the first matching name wins, and -1 means there is no
// such field.
qsizetype FieldIndex(const QStringList& fields, const QString& field)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

TableRowSource::TableRowSource(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields))
    , m_rows(std::move(rows))
{
}

bool TableRowSource::first()
{
    m_row = 0;
    return m_row < m_rows.size();
}

bool TableRowSource::next()
{
    // Once past the end the cursor stays at size(), so further next() calls keep returning false.
    if (m_row < m_rows.size())
        ++m_row;
    return m_row < m_rows.size();
}

QVariant TableRowSource::value(const QString& field) const
{
    if (m_row < 0 || m_row >= m_rows.size())
        return {};
    const qsizetype i = FieldIndex(m_fields, field);
    const QVariantList& row = m_rows.at(m_row);
    return i >= 0 && i < row.size() ? row.at(i) : QVariant();
}

ModelRowSource::ModelRowSource(QAbstractItemModel* model, QStringList fields, int role)
    : m_model(model)
    , m_fields(std::move(fields))
    , m_role(role)
{
    if (m_fields.isEmpty() && m_model) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_fields << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
}

bool ModelRowSource::ensureRow(int row)
{
    if (!m_model)
        return false;
    // Rows that a lazily filling model has not yet loaded are fetched in batches until the row
    // exists or the model has nothing more to give.
    while (row >= m_model->rowCount() && m_model->canFetchMore({}))
        m_model->fetchMore({});
    return row < m_model->rowCount();
}

bool ModelRowSource::first()
{
    m_row = 0;
    return ensureRow(m_row);
}

bool ModelRowSource::next()
{
    ++m_row;
    return ensureRow(m_row);
}

QVariant ModelRowSource::value(const QString& field) const
{
    const qsizetype c = FieldIndex(m_fields, field);
    if (!m_model || c < 0 || m_row < 0 || m_row >= m_model->rowCount())
        return {};
    return m_model->data(m_model->index(m_row, int(c)), m_role);
}

} // namespace zorb::reports
