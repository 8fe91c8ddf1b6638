#include "platform/dataset.h"

#include <QFont>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace zorb {

namespace {

bool IsIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString GroupDigits(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

QString FormatNumber(const QVariant& value, const QString& format)
{
    const bool isDouble = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
    if (format.isEmpty()) {
        if (isDouble)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    const int dot = int(format.indexOf(QLatin1Char('.')));
    const int decimals = dot < 0 ? 0 : int(format.mid(dot + 1).count(QLatin1Char('0')));
    const bool group = format.left(dot < 0 ? format.size() : dot).contains(QLatin1Char(','));
    QString text = isDouble || decimals > 0 ? QString::number(value.toDouble(), 'f', decimals)
                                            : QString::number(value.toLongLong());
    if (!group)
        return text;
    QString sign;
    if (text.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        text.remove(0, 1);
    }
    const int p = int(text.indexOf(QLatin1Char('.')));
    const QString whole = p < 0 ? text : text.left(p);
    const QString frac = p < 0 ? QString() : text.mid(p);
    return sign + GroupDigits(whole) + frac;
}

QString PlainText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

QString FormatDisplayValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? dt.toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : format)
                            : QString();
    }
    case QMetaType::QDate:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case QMetaType::QTime:
        return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
    default:
        break;
    }
    if (IsNumber(value))
        return FormatNumber(value, format);
    return value.toString();
}

TDataset::TDataset(fb::Database& db, QObject* parent) : QAbstractTableModel(parent), m_db(db)
{ }

TDataset::~TDataset()
{
    close();
}

void TDataset::setTableName(const QString& table)
{
    if (!IsIdentifier(table))
        throw fb::FbError(QStringLiteral("Not a table name: ") + table);
    m_table = table;
    m_sql.clear();
}

void TDataset::setSql(const QString& sql)
{
    m_sql = sql;
    m_table.clear();
}

QString TDataset::sql() const
{
    return m_table.isEmpty() ? m_sql : QStringLiteral("SELECT * FROM ") + m_table;
}

void TDataset::setParam(const QString& name, const QVariant& value)
{
    for (int i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_paramValues[i] = value;
            return;
        }
    m_paramNames << name;
    m_paramValues << value;
}

QVariant TDataset::param(const QString& name) const
{
    for (int i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return m_paramValues.at(i);
    return {};
}

// --- fields ----------------------------------------------------------------------------------

DataField& TDataset::fieldDef(const QString& name)
{
    const QString key = upperName(name);
    auto it = m_defs.find(key);
    if (it == m_defs.end()) {
        DataField f;
        f.name = name;
        it = m_defs.insert(key, f);
    }
    return *it;
}

void TDataset::addCalculatedField(const QString& name, const QString& title, int displayWidth)
{
    DataField& f = fieldDef(name);
    f.name = name;
    f.title = title;
    f.displayWidth = displayWidth;
    f.calculated = true;
    if (!m_calcNames.contains(name, Qt::CaseInsensitive))
        m_calcNames << name;
}

void TDataset::setFieldTitle(const QString& name, const QString& title)
{
    fieldDef(name).title = title;
}

void TDataset::setFieldVisible(const QString& name, bool visible)
{
    fieldDef(name).visible = visible;
}

void TDataset::setFieldWidth(const QString& name, int width)
{
    fieldDef(name).displayWidth = width;
}

void TDataset::setFieldFormat(const QString& name, const QString& format)
{
    fieldDef(name).displayFormat = format;
}

void TDataset::setVisibleFields(const QStringList& names)
{
    m_order = names;
    for (auto it = m_defs.begin(); it != m_defs.end(); ++it)
        it->visible = names.contains(it->name, Qt::CaseInsensitive);
    for (const QString& n : names)
        fieldDef(n).visible = true;
    m_exclusive = true;
}

void TDataset::refreshFields()
{
    beginResetModel();
    for (DataField& f : m_fields) {
        const DataField& d = fieldDef(f.name);
        const QString name = f.name;
        const bool calc = f.calculated;
        const int width = f.displayWidth;
        f = d;
        f.name = name;
        f.calculated = calc;
        if (f.displayWidth <= 0)
            f.displayWidth = width;
        if (f.title.isEmpty())
            f.title = name;
    }
    for (DataField& f : m_fields)
        if (m_exclusive && !m_order.contains(f.name, Qt::CaseInsensitive))
            f.visible = false;
    buildColumns();
    endResetModel();
}

int TDataset::fieldIndex(const QString& name) const
{
    return m_fieldIndex.value(upperName(name), -1);
}

QStringList TDataset::storedFieldNames() const
{
    QStringList names;
    for (const DataField& f : m_fields)
        if (!f.calculated)
            names << f.name;
    return names;
}

int TDataset::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

int TDataset::columnOfField(const QString& name) const
{
    const int f = fieldIndex(name);
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == f)
            return int(c);
    return -1;
}

void TDataset::buildFields()
{
    m_fields.clear();
    m_fieldIndex.clear();
    QStringList names;
    for (int i = 0; i < m_st->columnCount(); ++i)
        names << m_st->columnName(i);
    for (const QString& c : m_calcNames)
        names << c;
    for (int i = 0; i < names.size(); ++i) {
        DataField f = fieldDef(names.at(i));
        f.name = names.at(i);
        f.calculated = i >= m_st->columnCount();
        if (f.title.isEmpty())
            f.title = f.name;
        if (m_exclusive && !m_order.contains(f.name, Qt::CaseInsensitive))
            f.visible = false;
        m_fieldIndex.insert(upperName(f.name), int(m_fields.size()));
        m_fields.push_back(f);
    }
}

void TDataset::buildColumns()
{
    m_columns.clear();
    for (const QString& n : m_order) {
        const int i = fieldIndex(n);
        if (i >= 0 && m_fields[size_t(i)].visible &&
            std::find(m_columns.begin(), m_columns.end(), i) == m_columns.end())
            m_columns.push_back(i);
    }
    for (int i = 0; i < int(m_fields.size()); ++i)
        if (m_fields[size_t(i)].visible &&
            std::find(m_columns.begin(), m_columns.end(), i) == m_columns.end())
            m_columns.push_back(i);
}

// --- open, close -----------------------------------------------------------------------------

void TDataset::open()
{
    if (m_open)
        return;
    if (!m_tra)
        m_tra = std::make_unique<fb::Transaction>(m_db);
    beginResetModel();
    m_rows.clear();
    m_current = -1;
    try {
        m_st = std::make_unique<fb::Statement>(*m_tra);
        m_st->prepare(sql());
        const QStringList names = m_st->paramNames();
        for (int i = 0; i < names.size(); ++i)
            if (!names.at(i).isEmpty())
                m_st->bind(i, param(names.at(i)));
        m_st->execute();
        m_cursorOpen = true;
        buildFields();
        buildColumns();
        m_open = true;
    } catch (...) {
        m_st.reset();
        m_cursorOpen = false;
        try {
            m_tra->rollback();
        } catch (...) { }
        endResetModel();
        throw;
    }
    endResetModel();

    fetchMore();
    // Default widths: the longer of the title and the texts of the first rows read.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        DataField& f = m_fields[i];
        if (f.displayWidth > 0)
            continue;
        int w = int(f.title.size());
        for (const Row& r : m_rows)
            w = std::max(w, int(FormatDisplayValue(r.at(int(i)), f.displayFormat).size()));
        f.displayWidth = std::clamp(w, 4, 40);
        fieldDef(f.name).displayWidth = f.displayWidth;
    }
    if (!m_rows.empty())
        setCurrentRow(0);
    emit opened();
}

void TDataset::close()
{
    if (!m_open && !m_st)
        return;
    try {
        if (m_st)
            m_st->close();
    } catch (...) { }
    m_st.reset();
    try {
        if (m_tra)
            m_tra->commit();
    } catch (...) {
        try {
            m_tra->rollback();
        } catch (...) { }
    }
    const bool wasOpen = m_open;
    beginResetModel();
    m_rows.clear();
    m_open = false;
    m_cursorOpen = false;
    m_current = -1;
    endResetModel();
    if (wasOpen) {
        emit currentRowChanged(-1);
        emit closed();
    }
}

void TDataset::reopen()
{
    const TBookmark bm = bookmark();
    close();
    open();
    gotoBookmark(bm);
}

void TDataset::reopenAt(const QVariant& key)
{
    close();
    open();
    if (!m_keyField.isEmpty())
        locate(m_keyField, key);
}

// --- rows ------------------------------------------------------------------------------------

int TDataset::readRows(int wanted)
{
    if (!m_open || !m_cursorOpen || !m_st)
        return 0;
    std::vector<Row> got;
    const int stored = m_st->columnCount();
    const int total = int(m_fields.size());
    while (int(got.size()) < wanted) {
        if (!m_st->next()) {
            m_cursorOpen = false;
            try {
                m_tra->commit();
            } catch (...) { }
            break;
        }
        Row r;
        r.reserve(total);
        for (int i = 0; i < stored; ++i)
            r << m_st->value(i);
        for (int i = stored; i < total; ++i)
            r << QVariant();
        if (m_calc)
            m_calc(*this, r);
        if (m_filtered && m_filter && !m_filter(*this, r))
            continue;
        got.push_back(std::move(r));
    }
    if (got.empty())
        return 0;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(got.size()) - 1);
    for (Row& r : got)
        m_rows.push_back(std::move(r));
    endInsertRows();
    return int(got.size());
}

void TDataset::fetchAll()
{
    while (m_open && m_cursorOpen)
        readRows(m_batch);
}

QVariant TDataset::value(int rowIndex, const QString& field) const
{
    return value(rowIndex, fieldIndex(field));
}

QVariant TDataset::value(int rowIndex, int fieldIdx) const
{
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()) || fieldIdx < 0 || fieldIdx >= int(m_fields.size()))
        return {};
    return m_rows[size_t(rowIndex)].at(fieldIdx);
}

QString TDataset::displayText(int rowIndex, int fieldIdx) const
{
    if (fieldIdx < 0 || fieldIdx >= int(m_fields.size()))
        return {};
    return FormatDisplayValue(value(rowIndex, fieldIdx), m_fields[size_t(fieldIdx)].displayFormat);
}

// --- cursor ----------------------------------------------------------------------------------

void TDataset::setCurrentRow(int rowIndex)
{
    if (m_rows.empty())
        rowIndex = -1;
    else
        rowIndex = std::clamp(rowIndex, 0, int(m_rows.size()) - 1);
    if (rowIndex == m_current)
        return;
    m_current = rowIndex;
    emit currentRowChanged(m_current);
}

QVariant TDataset::value(const QString& field) const
{
    return value(m_current, field);
}

QVariant TDataset::keyValue() const
{
    return m_keyField.isEmpty() ? QVariant() : value(m_keyField);
}

bool TDataset::sameKey(const QVariant& a, const QVariant& b) const
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return PlainText(a).compare(PlainText(b), Qt::CaseInsensitive) == 0;
}

bool TDataset::locate(const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (f < 0 || !m_open)
        return false;
    int from = 0;
    for (;;) {
        for (int i = from; i < int(m_rows.size()); ++i)
            if (sameKey(m_rows[size_t(i)].at(f), value)) {
                setCurrentRow(i);
                return true;
            }
        from = int(m_rows.size());
        if (atEnd())
            return false;
        readRows(m_batch);
    }
}

TBookmark TDataset::bookmark() const
{
    TBookmark b;
    b.row = m_current;
    if (m_current >= 0 && !m_keyField.isEmpty())
        b.key = keyValue();
    return b;
}

bool TDataset::gotoBookmark(const TBookmark& bookmark)
{
    if (!bookmark.isValid() || !m_open)
        return false;
    if (!m_keyField.isEmpty() && bookmark.key.isValid())
        return locate(m_keyField, bookmark.key);
    while (bookmark.row >= int(m_rows.size()) && !atEnd())
        readRows(m_batch);
    if (bookmark.row >= int(m_rows.size()))
        return false;
    setCurrentRow(bookmark.row);
    return true;
}

// --- model -----------------------------------------------------------------------------------

int TDataset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDataset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataset::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), f);
    case Qt::EditRole:
        return value(index.row(), f);
    case Qt::TextAlignmentRole: {
        const QVariant v = value(index.row(), f);
        if (IsNumber(v))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

void TDataset::setBoldField(const QString& name)
{
    m_boldField = name;
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QVariant TDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::FontRole) {
        const int f = fieldOfColumn(section);
        if (f < 0 || m_boldField.isEmpty() ||
            m_fields[size_t(f)].name.compare(m_boldField, Qt::CaseInsensitive) != 0)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int f = fieldOfColumn(section);
    return f < 0 ? QVariant() : QVariant(m_fields[size_t(f)].title);
}

bool TDataset::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && m_cursorOpen;
}

void TDataset::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // A row filter may throw rows away: keep reading until a batch is kept or the end.
    readRows(m_batch);
}

} // namespace zorb
