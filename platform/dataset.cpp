/*
 * Presents the rows of an SQL query as a Qt table model, keeping them as tagged, compactly encoded
 * values in blocks of m_block rows and decoding single rows on demand into a small cache. open()
 * picks one of two ways of reading. A plain query is read forward in batches through fetchMore and
 * appended. A windowed query is counted first, and its blocks are then fetched on demand by OFFSET
 * from a forward or a reversed cursor; in keyed mode that cursor reads only the keys, and the rows
 * are then fetched by an IN list. Field definitions set by name persist across opens and are
 * merged with the statement's columns at each open. The current row, locate and bookmarks sit on
 * top; close() commits the transaction that open() keeps.
 */
#include "platform/dataset.h"

#include <QFont>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <QDataStream>
#include <QIODevice>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zorb {

namespace {

// Accepts a letter or underscore followed by letters, digits, underscores or dollars: "JEGY_1"
// passes, "1JEGY" and "A B" fail. setTableName relies on it, because the name is pasted into the
// SELECT text as it stands.
bool IsIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

// Only integer and floating types count as numbers, so Bool, strings and dates do not; the result
// chooses both the number formatting and right alignment in data().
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

// Puts a space before each group of three digits, counted from the right: "1234567" gives "1 234
// 567", while "123" stays as it is because no space goes before the first digit.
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

// Only two things are read from the format: the count of '0' after the first '.' as the decimals,
// and whether a ',' comes before that dot. For example, 1234.5 with "#,##0.00" gives 2 decimals
// and grouping, so "1234.50" becomes "1 234.50". With an empty format, doubles get 15 significant
// digits.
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
    // An integer with a format that has decimals is also printed as a double, so 7 with "0.00"
    // gives "7.00".
    QString text = isDouble || decimals > 0 ? QString::number(value.toDouble(), 'f', decimals)
                                            : QString::number(value.toLongLong());
    if (!group)
        return text;
    // The sign is set aside so that grouping counts only the digits: "-1234" becomes "-1 234".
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

// Row values in a few bytes each: a tag, then the value (integers as zig-zag varints, texts
// as UTF-8 with their length, date-times as day and millisecond numbers).
enum : quint8 {
    // TagOther stays last and is the fallback for every type without its own tag; DecodeValue's
    // default case reads it.
    TagNull,
    TagLong,
    TagInt,
    TagDouble,
    TagText,
    TagDateTime,
    TagDate,
    TagTime,
    TagFalse,
    TagTrue,
    TagBytes,
    TagOther
};

// Seven bits per byte, lowest first, with the high bit meaning that more bytes follow: 300 is
// written as 0xAC 0x02, and any value below 128 takes one byte.
void PutVarint(QByteArray& out, quint64 n)
{
    while (n >= 0x80) {
        out.append(char(quint8(n) | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

// Reads back what PutVarint wrote and moves p past it; the bytes always come from EncodeValue
// within the same block.
quint64 GetVarint(const char*& p)
{
    quint64 n = 0;
    int shift = 0;
    for (;;) {
        const quint8 b = quint8(*p++);
        n |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return n;
        shift += 7;
    }
}

// Maps signed values to unsigned ones so that small negatives stay short: 0→0, -1→1, 1→2, -2→3.
// The arithmetic shift v >> 63 gives all ones for a negative v.
quint64 ZigZag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

// The inverse of ZigZag: 3 gives 1 ^ -1 = -2, and 4 gives 2.
qint64 UnZigZag(quint64 n)
{
    return qint64(n >> 1) ^ -qint64(n & 1);
}

// Writes one tag byte and then the payload. Invalid and null values take the single TagNull byte,
// and decoding gives back an invalid QVariant for them.
void EncodeValue(QByteArray& out, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        out.append(char(TagNull));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        out.append(char(TagLong));
        PutVarint(out, ZigZag(v.toLongLong()));
        return;
    case QMetaType::Int:
        out.append(char(TagInt));
        PutVarint(out, ZigZag(v.toInt()));
        return;
    // The raw bytes of the double in host order; they are read back by memcpy within the same
    // process, so the layout always matches.
    case QMetaType::Double: {
        out.append(char(TagDouble));
        const double d = v.toDouble();
        out.append(reinterpret_cast<const char*>(&d), sizeof d);
        return;
    }
    // The length prefix counts UTF-8 bytes, not characters, so "é" is stored with a length of 2.
    case QMetaType::QString: {
        const QByteArray u = v.toString().toUtf8();
        out.append(char(TagText));
        PutVarint(out, quint64(u.size()));
        out.append(u);
        return;
    }
    // Only valid local date-times get the compact day-and-milliseconds form, because decoding
    // rebuilds them as QDateTime(d, t). Other specs and invalid values fall through to
    // QDataStream, which keeps them whole.
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.timeSpec() == Qt::LocalTime && dt.isValid()) {
            out.append(char(TagDateTime));
            PutVarint(out, ZigZag(dt.date().toJulianDay()));
            PutVarint(out, quint64(dt.time().msecsSinceStartOfDay()));
            return;
        }
        break;
    }
    case QMetaType::QDate:
        if (v.toDate().isValid()) {
            out.append(char(TagDate));
            PutVarint(out, ZigZag(v.toDate().toJulianDay()));
            return;
        }
        break;
    case QMetaType::QTime:
        if (v.toTime().isValid()) {
            out.append(char(TagTime));
            PutVarint(out, quint64(v.toTime().msecsSinceStartOfDay()));
            return;
        }
        break;
    // The value is carried in the tag itself, with no payload.
    case QMetaType::Bool:
        out.append(char(v.toBool() ? TagTrue : TagFalse));
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        out.append(char(TagBytes));
        PutVarint(out, quint64(b.size()));
        out.append(b);
        return;
    }
    default:
        break;
    }
    // The fallback for types without a tag and for invalid dates and times: a QDataStream image
    // with a length prefix, so that DecodeValue can skip it.
    QByteArray b;
    {
        QDataStream s(&b, QIODevice::WriteOnly);
        s << v;
    }
    out.append(char(TagOther));
    PutVarint(out, quint64(b.size()));
    out.append(b);
}

// Reads exactly one value and advances p past it. A row has no field count of its own, so
// decoded() calls this once per field, in field order.
QVariant DecodeValue(const char*& p)
{
    const quint8 tag = quint8(*p++);
    switch (tag) {
    case TagNull:
        return {};
    case TagLong:
        return QVariant(qlonglong(UnZigZag(GetVarint(p))));
    case TagInt:
        return QVariant(int(UnZigZag(GetVarint(p))));
    case TagDouble: {
        double d;
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return QVariant(d);
    }
    case TagText: {
        const qsizetype n = qsizetype(GetVarint(p));
        const QString s = QString::fromUtf8(p, n);
        p += n;
        return QVariant(s);
    }
    case TagDateTime: {
        const QDate d = QDate::fromJulianDay(UnZigZag(GetVarint(p)));
        // Milliseconds in a day reach at most 86,399,999, which fits in an int.
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(GetVarint(p)));
        return QVariant(QDateTime(d, t));
    }
    case TagDate:
        return QVariant(QDate::fromJulianDay(UnZigZag(GetVarint(p))));
    case TagTime:
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(GetVarint(p))));
    case TagFalse:
        return QVariant(false);
    case TagTrue:
        return QVariant(true);
    case TagBytes: {
        const qsizetype n = qsizetype(GetVarint(p));
        const QByteArray b(p, n);
        p += n;
        return QVariant(b);
    }
    // TagOther: the length-prefixed QDataStream image written by EncodeValue's fallback.
    default: {
        const qsizetype n = qsizetype(GetVarint(p));
        QByteArray b(p, n);
        p += n;
        QDataStream s(b);
        QVariant v;
        s >> v;
        return v;
    }
    }
}

// Decoded rows kept at most; the cache starts again when full.
constexpr int kCachedRows = 1024;

// The text form used to match keys. Null gives an empty text, and doubles get 15 significant
// digits, so int 5 and qlonglong 5 both give "5".
QString PlainText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

// Null or invalid values show as empty text. Dates and times use the format, or an ISO-like
// default when it is empty. Numbers go through FormatNumber, and everything else goes through
// toString.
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

// m_db is a reference, so the database must outlive the dataset.
TDataset::TDataset(fb::Database& db, QObject* parent) : QAbstractTableModel(parent), m_db(db)
{ }

TDataset::~TDataset()
{
    // close() releases the statements and commits the transaction, if it is open.
    close();
}

// A table name, a free SQL text and a window are alternatives: setting one clears the others, and
// sql() then builds "SELECT * FROM" plus the table.
void TDataset::setTableName(const QString& table)
{
    if (!IsIdentifier(table))
        throw fb::FbError(QStringLiteral("Not a table name: ") + table);
    m_table = table;
    m_sql.clear();
    m_winSelect.clear();
}

// Clearing m_winSelect makes open() read this text as a plain, sequential query.
void TDataset::setSql(const QString& sql)
{
    m_sql = sql;
    m_table.clear();
    m_winSelect.clear();
}

QString TDataset::sql() const
{
    // After setWindow this returns the full window statement, which open() runs as a plain query
    // whenever windowing isn't possible.
    return m_table.isEmpty() ? m_sql : QStringLiteral("SELECT * FROM ") + m_table;
}

void TDataset::setParam(const QString& name, const QVariant& value)
{
    // Names match case-insensitively: the first call appends the name, later calls replace its
    // value, and the first spelling is kept.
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
    // An unknown name gives an invalid QVariant, and bindParams binds it as it is.
    return {};
}

// --- fields ----------------------------------------------------------------------------------

DataField& TDataset::fieldDef(const QString& name)
{
    // Definitions are keyed by upper-cased name, so "Nev" and "NEV" share one. A definition is
    // created on first mention, which lets setters run before open() and makes the settings
    // outlive close().
    const QString key = upperName(name);
    auto it = m_defs.find(key);
    if (it == m_defs.end()) {
        DataField f;
        f.name = name;
        it = m_defs.insert(key, f);
    }
    return *it;
}

// A calculated field is appended after the stored columns at each open, and readRow fills it
// through m_calc; the same name added twice appears once.
void TDataset::addCalculatedField(const QString& name, const QString& title, int displayWidth)
{
    DataField& f = fieldDef(name);
    f.name = name;
    f.title = title;
    f.displayWidth = displayWidth;
    f.calculated = true;
    // Names compare case-insensitively here, so "Sum" and "SUM" are one calculated field.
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

// Every known definition outside the list is hidden, and every listed name is shown, being created
// if needed. The list also gives the first column order in buildColumns, and buildFields and
// refreshFields then hide any field that isn't in it.
void TDataset::setVisibleFields(const QStringList& names)
{
    m_order = names;
    for (auto it = m_defs.begin(); it != m_defs.end(); ++it)
        it->visible = names.contains(it->name, Qt::CaseInsensitive);
    for (const QString& n : names)
        fieldDef(n).visible = true;
    m_exclusive = true;
}

// Reapplies the current definitions to the open fields. The statement's name and calculated flag
// are kept, the width found at open is kept when the definition has none, and an empty title
// becomes the name. The model reset makes views reread the headers and columns.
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
    // Case-insensitive; an unknown name gives -1.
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

// Maps a view column to an index in m_fields, or gives -1 when the column is out of range.
int TDataset::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

int TDataset::columnOfField(const QString& name) const
{
    // An unknown name gives f = -1, which m_columns never holds, so the result is -1; a hidden
    // field also gives -1.
    const int f = fieldIndex(name);
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == f)
            return int(c);
    return -1;
}

// Lays out the fields of a row: the statement's columns by position, then the calculated names.
// m_stored marks the boundary that readRow uses.
void TDataset::buildFields(const fb::Statement& st)
{
    m_fields.clear();
    m_fieldIndex.clear();
    QStringList names;
    for (int i = 0; i < st.columnCount(); ++i)
        names << st.columnName(i);
    for (const QString& c : m_calcNames)
        names << c;
    for (int i = 0; i < names.size(); ++i) {
        // A copy of the definition is taken, so the title default and the hiding done here are not
        // written back into m_defs.
        DataField f = fieldDef(names.at(i));
        f.name = names.at(i);
        f.calculated = i >= st.columnCount();
        if (f.title.isEmpty())
            f.title = f.name;
        if (m_exclusive && !m_order.contains(f.name, Qt::CaseInsensitive))
            f.visible = false;
        m_fieldIndex.insert(upperName(f.name), int(m_fields.size()));
        m_fields.push_back(f);
    }
    m_stored = st.columnCount();
}

// Fields named in m_order come first, in that order, followed by the other visible fields in
// statement order; duplicates are skipped. With A, B and C all visible and an order of [B], the
// columns are B, A, C.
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

void TDataset::setWindow(const QString& select, const QString& condition, const QList<SortTerm>& order,
                         const QString& countFrom)
{
    // m_winSelect must hold no WHERE or ORDER BY, because they are appended. countFrom is pasted
    // right after "SELECT COUNT(*)" and "SELECT <key>", so it must start with a space and a FROM
    // clause, such as " FROM T". m_sql is set so that a non-windowed open runs the same query.
    m_table.clear();
    m_winSelect = select;
    m_winCondition = condition;
    m_winCountFrom = countFrom;
    m_winOrder = order;
    m_sql = windowStatement(false, {});
}

// Each part is wrapped in parentheses, so an OR inside one cannot escape the AND. A condition "A=1
// OR B=2" with extra "K=5" gives " WHERE (A=1 OR B=2) AND (K=5)"; a blank condition adds nothing.
QString TDataset::whereText(const QString& extra) const
{
    QStringList where;
    if (!m_winCondition.trimmed().isEmpty())
        where << QLatin1Char('(') + m_winCondition + QLatin1Char(')');
    if (!extra.isEmpty())
        where << QLatin1Char('(') + extra + QLatin1Char(')');
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

QString TDataset::orderText(bool reversed) const
{
    // NULL before every value both ways, so the reversed order is the exact mirror.
    QStringList terms;
    // Flipping ascending by reversed: the term NEV, ascending, is "NEV ASC NULLS FIRST" forward
    // and "NEV DESC NULLS LAST" reversed.
    for (const SortTerm& t : m_winOrder)
        terms << t.expression +
                (t.ascending != reversed ? QStringLiteral(" ASC NULLS FIRST") : QStringLiteral(" DESC NULLS LAST"));
    return terms.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString TDataset::windowStatement(bool reversed, const QString& extra) const
{
    return m_winSelect + whereText(extra) + orderText(reversed);
}

// Used only in keyed mode, where countFrom is set. Column 0 of the result is the key, which
// loadBlockRows collects.
QString TDataset::keyStatement(bool reversed) const
{
    // Only the keys are sorted: the server sorts narrow records however wide the rows are.
    return QStringLiteral("SELECT ") + m_winOrder.last().expression + m_winCountFrom + whereText({}) +
        orderText(reversed);
}

// Builds m_block placeholders, DS_K0 to DS_K(m_block-1). rowsOfKeys binds null to the unused ones,
// and IN never matches a null, so they add no rows.
QString TDataset::byKeysStatement() const
{
    QStringList keys;
    for (int i = 0; i < m_block; ++i)
        keys << QStringLiteral(":DS_K%1").arg(i);
    return m_winSelect + QStringLiteral(" WHERE ") + m_winOrder.last().expression + QStringLiteral(" IN (") +
        keys.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TDataset::countStatement(const QString& extra) const
{
    // With countFrom, the rows are counted straight from it. Otherwise the window select is
    // wrapped as a derived table.
    if (!m_winCountFrom.isEmpty())
        return QStringLiteral("SELECT COUNT(*)") + m_winCountFrom + whereText(extra);
    return QStringLiteral("SELECT COUNT(*) FROM (") + m_winSelect + whereText(extra) + QStringLiteral(") DS_ROWS");
}

// The result is an OR of terms. For the order (A asc, K asc) and a row with A=5 and K=7, it is
// "((A IS NULL OR A < :DS_V0)) OR ((A = :DS_V0) AND (K IS NULL OR K < :DS_V1))". Counting the rows
// that match gives the row's 0-based position.
QString TDataset::beforeCondition(const Row& r, QVariantMap& binds) const
{
    // Rows before r in the order: equal on the first terms and before it on the next one.
    QStringList any;
    QStringList equal;
    for (int i = 0; i < m_winOrder.size(); ++i) {
        const SortTerm& t = m_winOrder.at(i);
        const QString name = QStringLiteral("DS_V%1").arg(i);
        const QVariant v = r.value(fieldIndex(t.field));
        const bool null = !v.isValid() || v.isNull();
        const QString e = t.expression;
        QString less;
        // In ascending order nulls come first, so nothing comes before a null value on this term.
        // In descending order nulls come last, so every non-null value comes before a null, and
        // only larger values come before a non-null one.
        if (t.ascending)
            less = null ? QString() : QStringLiteral("(%1 IS NULL OR %1 < :%2)").arg(e, name);
        else
            less = null ? QStringLiteral("(%1 IS NOT NULL)").arg(e) : QStringLiteral("(%1 > :%2)").arg(e, name);
        if (!less.isEmpty())
            any << QStringList(equal + QStringList{less}).join(QStringLiteral(" AND "));
        equal << (null ? QStringLiteral("(%1 IS NULL)").arg(e) : QStringLiteral("(%1 = :%2)").arg(e, name));
        if (!null)
            binds.insert(name, v);
    }
    // With no order terms nothing comes before any row, and "1=0" counts zero.
    return any.isEmpty() ? QStringLiteral("1=0") : QLatin1Char('(') + any.join(QStringLiteral(") OR (")) + QLatin1Char(')');
}

void TDataset::bindParams(fb::Statement& st, const QVariantMap& extra) const
{
    // Each named placeholder is looked up first in extra by its upper-cased name, then among the
    // setParam values; unnamed placeholders are skipped. The keys of extra must therefore be
    // upper-case, as the DS_ names are.
    const QStringList names = st.paramNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& n = names.at(i);
        if (n.isEmpty())
            continue;
        const auto it = extra.constFind(n.toUpper());
        st.bind(i, it != extra.constEnd() ? it.value() : param(n));
    }
}

void TDataset::open()
{
    // Calling open() on an open dataset does nothing; close() must come first.
    if (m_open)
        return;
    // The transaction is created once and kept across close and open.
    if (!m_tra) {
        m_tra = std::make_unique<fb::Transaction>(m_db);
        // The database came back after its server went away: an open dataset reads its
        // rows again on the new attachment, the cursor on the same row.
        m_tra->setReattachHandler([this] {
            if (!m_open)
                return;
            try {
                reopen();
            } catch (const std::exception& e) {
                qWarning("dataset: reading again after the database came back: %s", e.what());
            }
        });
    }
    beginResetModel();
    m_blocks.clear();
    m_cache.clear();
    m_rowCount = 0;
    m_rowsRead = 0;
    m_current = -1;
    m_frontPos = m_backPos = 0;
    // A window needs a window select, a key field and an order that ends on the key, so that every
    // row has one fixed position. It also needs no active row filter, because the server's count
    // could not see which rows the filter drops.
    const bool window = !m_winSelect.isEmpty() && !m_keyField.isEmpty() && !m_winOrder.isEmpty() &&
        m_winOrder.last().field.compare(m_keyField, Qt::CaseInsensitive) == 0 && !(m_filtered && m_filter);
    // A block's keys go into one IN list.
    m_block = window && !m_winCountFrom.isEmpty() ? std::min(m_batch, 1000) : m_batch;
    // A count hint saves one COUNT query; it is used once and reset to -1, so the next open counts
    // again.
    const qint64 hint = m_countHint;
    m_countHint = -1;
    try {
        if (window) {
            qint64 count = hint;
            if (count < 0) {
                fb::Statement c(*m_tra);
                c.prepare(countStatement({}));
                bindParams(c, {});
                c.execute();
                count = c.next() ? c.value(0).toLongLong() : 0;
                c.close();
            }
            // The count is clamped into the int range, and the blocks start unloaded: 2500 rows
            // with a block of 1000 give 3 blocks.
            m_rowCount = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
            m_blocks.resize(size_t((m_rowCount + m_block - 1) / m_block));
        }
        // In keyed mode the main cursor returns only keys, and m_byKeys fetches the full rows of
        // one block.
        m_keyed = window && !m_winCountFrom.isEmpty();
        if (m_keyed) {
            m_byKeys = std::make_unique<fb::Statement>(*m_tra);
            m_byKeys->prepare(byKeysStatement());
        }
        m_st = std::make_unique<fb::Statement>(*m_tra);
        m_st->prepare(!window ? sql() : m_keyed ? keyStatement(false) : windowStatement(false, {}));
        bindParams(*m_st, {});
        m_st->execute();
        m_cursorOpen = true;
        m_windowed = window;
        // The fields come from m_byKeys in keyed mode, because m_st has only the key column.
        buildFields(m_keyed ? *m_byKeys : *m_st);
        buildColumns();
        m_open = true;
    } catch (...) {
        m_st.reset();
        m_byKeys.reset();
        m_cursorOpen = false;
        m_windowed = false;
        m_keyed = false;
        m_rowCount = 0;
        m_blocks.clear();
        try {
            m_tra->rollback();
        } catch (...) { }
        endResetModel();
        throw;
    }
    endResetModel();

    if (m_windowed) {
        // (a view may have asked for the first rows already while the model was reset)
        if (m_rowCount > 0 && !m_blocks.front().loaded)
            loadBlock(0);
    } else {
        // Sequential mode reads its first batch now; views pull further batches through
        // canFetchMore and fetchMore.
        fetchMore();
    }
    // Default widths: the longer of the title and the texts of the first rows read.
    const int sample = std::min(m_rowCount, m_block);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        DataField& f = m_fields[i];
        if (f.displayWidth > 0)
            continue;
        // For example, a title of 3 characters and a longest sample text of 12 give a width of 12;
        // the result is clamped to 4..40.
        int w = int(f.title.size());
        for (int r = 0; r < sample; ++r)
            w = std::max(w, int(FormatDisplayValue(value(r, int(i)), f.displayFormat).size()));
        f.displayWidth = std::clamp(w, 4, 40);
        // The width is written back into the definition, so later opens skip the sampling for this
        // field.
        fieldDef(f.name).displayWidth = f.displayWidth;
    }
    // The first row becomes current when there are any rows; otherwise m_current stays -1.
    if (m_rowCount > 0)
        setCurrentRow(0);
    emit opened();
}

void TDataset::close()
{
    // Does nothing when neither open nor holding a statement, so the destructor can always call
    // it.
    if (!m_open && !m_st)
        return;
    try {
        if (m_st)
            m_st->close();
        if (m_back)
            m_back->close();
        if (m_byKeys)
            m_byKeys->close();
    } catch (...) { }
    m_st.reset();
    m_back.reset();
    m_byKeys.reset();
    try {
        // A failed commit is followed by a rollback. Errors here are swallowed, so close() never
        // throws.
        if (m_tra)
            m_tra->commit();
    } catch (...) {
        try {
            m_tra->rollback();
        } catch (...) { }
    }
    const bool wasOpen = m_open;
    beginResetModel();
    m_blocks.clear();
    m_cache.clear();
    m_rowCount = 0;
    m_open = false;
    m_cursorOpen = false;
    m_windowed = false;
    m_keyed = false;
    m_current = -1;
    endResetModel();
    // The signals are sent only when the dataset was open, so that closing twice stays silent.
    if (wasOpen) {
        emit currentRowChanged(-1);
        emit closed();
    }
}

void TDataset::reopen()
{
    // The bookmark is taken before close() clears the current row.
    const TBookmark bm = bookmark();
    close();
    open();
    gotoBookmark(bm);
}

void TDataset::reopenAt(const QVariant& key)
{
    close();
    open();
    // Without a key field the cursor stays on the first row that open() chose.
    if (!m_keyField.isEmpty())
        locate(m_keyField, key);
}

// --- rows ------------------------------------------------------------------------------------

TDataset::Row TDataset::readRow(fb::Statement& st)
{
    // Stored columns are taken by position, and calculated slots start null before m_calc fills
    // them. m_rowsRead counts every row read, including rows that the filter drops and rows
    // fetched by key.
    const int total = int(m_fields.size());
    Row r;
    r.reserve(total);
    for (int i = 0; i < m_stored; ++i)
        r << st.value(i);
    for (int i = m_stored; i < total; ++i)
        r << QVariant();
    if (m_calc)
        m_calc(*this, r);
    ++m_rowsRead;
    return r;
}

void TDataset::appendRow(const Row& r)
{
    // Sequential layout: row k goes to block k / m_block. With a block of 1000, row 1000 opens
    // block 1 at offset 0, and that block is marked loaded at once.
    const size_t b = size_t(m_rowCount / m_block);
    if (b >= m_blocks.size()) {
        m_blocks.emplace_back();
        m_blocks.back().loaded = true;
    }
    Block& blk = m_blocks[b];
    // Each offset is the byte position of a row's first value within the block.
    blk.offsets.push_back(quint32(blk.data.size()));
    for (const QVariant& v : r)
        EncodeValue(blk.data, v);
    ++m_rowCount;
}

int TDataset::readRows(int wanted)
{
    // Returns 0 in windowed mode and once the cursor has ended.
    if (!m_open || m_windowed || !m_cursorOpen || !m_st)
        return 0;
    std::vector<Row> got;
    // Rows rejected by the filter are not counted, so reading goes on until wanted rows are kept
    // or the cursor ends.
    while (int(got.size()) < wanted) {
        if (!m_st->next()) {
            m_cursorOpen = false;
            try {
                // The end of the rows commits the transaction and closes the cursor; the held rows
                // stay readable from the blocks.
                m_tra->commit();
            } catch (...) { }
            break;
        }
        Row r = readRow(*m_st);
        if (m_filtered && m_filter && !m_filter(*this, r))
            continue;
        got.push_back(std::move(r));
    }
    if (got.empty())
        return 0;
    const int first = m_rowCount;
    beginInsertRows(QModelIndex(), first, first + int(got.size()) - 1);
    for (const Row& r : got)
        appendRow(r);
    endInsertRows();
    return int(got.size());
}

void TDataset::loadBlock(int block) const
{
    // decoded() is const but must load on demand, so the loading itself goes through a non-const
    // call.
    const_cast<TDataset*>(this)->loadBlockRows(block);
}

void TDataset::loadBlockRows(int block)
{
    // The block's rows are first up to end, exclusive; the last block may be short.
    const int first = block * m_block;
    const int end = std::min(m_rowCount, first + m_block);
    const int n = end - first;
    std::vector<Row> rows;
    rows.reserve(size_t(n));
    try {
        QVariantList keys;
        // Collects up to n items, either keys (column 0) or full rows, and sets more to false at
        // the cursor's end.
        auto take = [&](fb::Statement& st, bool& more) {
            while (more && int(rows.size() + keys.size()) < n) {
                if (!st.next()) {
                    more = false;
                    break;
                }
                if (m_keyed)
                    keys << st.value(0);
                else
                    rows.push_back(readRow(st));
            }
        };
        const QString skip = QStringLiteral(" OFFSET :DS_SKIP ROWS");
        bool forward = true;
        // Each branch picks a cursor. The forward cursor is reused when it stands at first, and
        // the backward one when it stands at end - 1; otherwise a new cursor starts from the
        // nearer end. With 10000 rows and a block of 1000, block 8 (8000–8999) has 1000 rows after
        // it, so a reversed cursor skips 1000 and reads rows 8999 down to 8000.
        if (m_st && m_cursorOpen && m_frontPos == first) {
            // the next rows of the forward cursor
        } else if (m_back && m_backPos == end - 1) {
            forward = false; // the rows before the backward cursor's last ones
        } else if (first <= m_rowCount - end) {
            m_st.reset();
            m_st = std::make_unique<fb::Statement>(*m_tra);
            m_st->prepare((m_keyed ? keyStatement(false) : windowStatement(false, {})) + skip);
            bindParams(*m_st, {{QStringLiteral("DS_SKIP"), first}});
            m_st->execute();
            m_cursorOpen = true;
            m_frontPos = first;
        } else {
            forward = false;
            m_back.reset();
            m_back = std::make_unique<fb::Statement>(*m_tra);
            m_back->prepare((m_keyed ? keyStatement(true) : windowStatement(true, {})) + skip);
            bindParams(*m_back, {{QStringLiteral("DS_SKIP"), m_rowCount - end}});
            m_back->execute();
            m_backPos = end - 1;
        }
        if (forward) {
            // m_cursorOpen serves as the flag, so the end of the rows marks the forward cursor
            // closed.
            take(*m_st, m_cursorOpen);
            m_frontPos += int(rows.size() + keys.size());
        } else {
            bool more = true;
            take(*m_back, more);
            // After rows 8999 down to 8000 are read, m_backPos is 7999, which is end - 1 of block
            // 7, so reading the block below continues on the same cursor.
            m_backPos -= int(rows.size() + keys.size());
            if (!more)
                m_back.reset();
            // The backward cursor reads the rows in reverse, and turning them around restores the
            // forward order.
            std::reverse(rows.begin(), rows.end());
            std::reverse(keys.begin(), keys.end());
        }
        if (m_keyed)
            rows = rowsOfKeys(keys);
    } catch (const std::exception& e) {
        // After an error both cursors are dropped, and the block is still stored with empty rows
        // and marked loaded.
        qWarning("dataset: reading rows %d-%d: %s", first, end - 1, e.what());
        m_st.reset();
        m_back.reset();
        m_cursorOpen = false;
        rows.clear();
    }
    // The list shrank since it was counted: the missing rows stay empty.
    while (int(rows.size()) < n)
        rows.push_back(Row(int(m_fields.size())));
    // Only now is the block replaced, and decoded rows cached from the old content are dropped
    // from m_cache.
    Block& blk = m_blocks[size_t(block)];
    blk.data.clear();
    blk.offsets.clear();
    blk.offsets.reserve(size_t(n));
    for (const Row& r : rows) {
        blk.offsets.push_back(quint32(blk.data.size()));
        for (const QVariant& v : r)
            EncodeValue(blk.data, v);
    }
    blk.data.squeeze();
    blk.loaded = true;
    blk.lastUse = ++m_useClock;
    for (int r = first; r < end; ++r)
        m_cache.remove(r);
    dropFarBlocks(block);
}

std::vector<TDataset::Row> TDataset::rowsOfKeys(const QVariantList& keys)
{
    // Every placeholder gets a value, with null for the slots past the last key, because the
    // prepared statement always has m_block of them.
    QVariantMap binds;
    for (int i = 0; i < m_block; ++i)
        binds.insert(QStringLiteral("DS_K%1").arg(i), i < keys.size() ? keys.at(i) : QVariant());
    bindParams(*m_byKeys, binds);
    m_byKeys->execute();
    QHash<QString, Row> byKey;
    const int keyField = fieldIndex(m_keyField);
    while (m_byKeys->next()) {
        Row r = readRow(*m_byKeys);
        // Rows are matched back by the upper-cased text of the key, the same rule that sameKey
        // uses.
        byKey.insert(PlainText(r.value(keyField)).toUpper(), std::move(r));
    }
    m_byKeys->close();
    std::vector<Row> rows;
    rows.reserve(size_t(keys.size()));
    // In the order of the keys; a row gone since (deleted) stays empty.
    for (const QVariant& k : keys)
        rows.push_back(byKey.value(PlainText(k).toUpper(), Row(int(m_fields.size()))));
    return rows;
}

void TDataset::dropFarBlocks(int keep)
{
    // The block of the current row is never evicted, nor is the block that was just loaded.
    const int currentBlock = m_current >= 0 ? m_current / m_block : -1;
    // Least recently used blocks are evicted one at a time while more than m_maxBlocks are loaded.
    for (;;) {
        int loaded = 0;
        int oldest = -1;
        for (int b = 0; b < int(m_blocks.size()); ++b) {
            const Block& blk = m_blocks[size_t(b)];
            if (!blk.loaded)
                continue;
            ++loaded;
            if (b != keep && b != currentBlock && (oldest < 0 || blk.lastUse < m_blocks[size_t(oldest)].lastUse))
                oldest = b;
        }
        // Stops when few enough blocks are loaded, or when every loaded block is one of the two
        // protected ones.
        if (loaded <= m_maxBlocks || oldest < 0)
            return;
        Block& blk = m_blocks[size_t(oldest)];
        blk.data = QByteArray();
        blk.offsets = std::vector<quint32>();
        blk.loaded = false;
        const int first = oldest * m_block;
        for (int r = first; r < first + m_block; ++r)
            m_cache.remove(r);
    }
}

int TDataset::loadedBlocks() const
{
    return int(std::count_if(m_blocks.begin(), m_blocks.end(), [](const Block& b) { return b.loaded; }));
}

int TDataset::heldRows() const
{
    // Counts the rows encoded in all blocks; an unloaded block holds no offsets and adds 0.
    int n = 0;
    for (const Block& b : m_blocks)
        n += int(b.offsets.size());
    return n;
}

// The returned pointer points into m_cache, and the next call may clear the cache, so callers copy
// what they need at once.
const TDataset::Row* TDataset::decoded(int rowIndex) const
{
    if (rowIndex < 0 || rowIndex >= m_rowCount || m_block <= 0)
        return nullptr;
    const auto it = m_cache.constFind(rowIndex);
    if (it != m_cache.constEnd())
        return &it.value();
    const size_t b = size_t(rowIndex / m_block);
    if (b >= m_blocks.size())
        return nullptr;
    // Only windowed blocks are ever unloaded, so only they reach this load.
    if (!m_blocks[b].loaded)
        loadBlock(int(b));
    Block& blk = m_blocks[b];
    blk.lastUse = ++m_useClock;
    const size_t i = size_t(rowIndex % m_block);
    // A row that the block doesn't hold gives nullptr.
    if (i >= blk.offsets.size())
        return nullptr;
    const char* p = blk.data.constData() + blk.offsets[i];
    Row r;
    const int n = int(m_fields.size());
    r.reserve(n);
    // Decodes exactly one value per field, because the encoding itself records no count.
    for (int f = 0; f < n; ++f)
        r << DecodeValue(p);
    // At kCachedRows the whole cache is emptied rather than trimmed.
    if (m_cache.size() >= kCachedRows)
        m_cache.clear();
    return &m_cache.insert(rowIndex, r).value();
}

TDataset::Row TDataset::row(int index) const
{
    const Row* r = decoded(index);
    return r ? *r : Row();
}

void TDataset::fetchAll()
{
    // Reads every remaining batch; in windowed mode it returns at once, since the count already
    // covers all rows.
    while (m_open && !m_windowed && m_cursorOpen)
        readRows(m_batch);
}

QVariant TDataset::value(int rowIndex, const QString& field) const
{
    return value(rowIndex, fieldIndex(field));
}

QVariant TDataset::value(int rowIndex, int fieldIdx) const
{
    // A field out of range, or a row that cannot be decoded, gives an invalid QVariant.
    if (fieldIdx < 0 || fieldIdx >= int(m_fields.size()))
        return {};
    const Row* r = decoded(rowIndex);
    return r ? r->value(fieldIdx) : QVariant();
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
    // The row is clamped into range: -5 gives 0, a row past the end gives the last row, and an
    // empty dataset gives -1. The signal is sent only on a real change.
    if (m_rowCount == 0)
        rowIndex = -1;
    else
        rowIndex = std::clamp(rowIndex, 0, m_rowCount - 1);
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
    // A null matches only another null, and an invalid QVariant counts as null here.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Compared as text, case-insensitively, so int 5 matches "5" and "abc" matches "ABC".
    return PlainText(a).compare(PlainText(b), Qt::CaseInsensitive) == 0;
}

// Looks only at loaded blocks, so it never reads from the server, and gives the first match in row
// order.
int TDataset::findLoaded(int field, const QVariant& value) const
{
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (!m_blocks[b].loaded)
            continue;
        const int first = int(b) * m_block;
        const int n = int(m_blocks[b].offsets.size());
        for (int i = first; i < first + n; ++i)
            if (sameKey(this->value(i, field), value))
                return i;
    }
    return -1;
}

// Works in two steps: it fetches the sort values of the key's row, then counts the rows before it.
// If that count is 4200, the row is at index 4200, and reading that index may load its block. The
// key found there is checked before the row becomes current.
bool TDataset::locateKeyOnServer(const QVariant& key)
{
    const SortTerm& keyTerm = m_winOrder.last();
    Row r(int(m_fields.size()));
    {
        fb::Statement st(*m_tra);
        st.prepare(windowStatement(false, keyTerm.expression + QStringLiteral(" = :DS_KEY")));
        bindParams(st, {{QStringLiteral("DS_KEY"), key}});
        st.execute();
        if (!st.next())
            return false;
        // Only the sort fields are filled in, because beforeCondition reads nothing else.
        for (const SortTerm& t : m_winOrder) {
            const int f = fieldIndex(t.field);
            const int c = st.columnIndex(t.field);
            if (f >= 0 && c >= 0)
                r[f] = st.value(c);
        }
        st.close();
    }
    QVariantMap binds;
    const QString before = beforeCondition(r, binds);
    fb::Statement c(*m_tra);
    c.prepare(countStatement(before));
    bindParams(c, binds);
    c.execute();
    // A count query with no result gives -1, which fails the check below.
    const qint64 at = c.next() ? c.value(0).toLongLong() : -1;
    c.close();
    const int f = fieldIndex(m_keyField);
    if (at >= 0 && at < m_rowCount && sameKey(value(int(at), f), key)) {
        setCurrentRow(int(at));
        return true;
    }
    // Rows came or went since the count: look around the rows held.
    const int found = findLoaded(f, key);
    if (found < 0)
        return false;
    setCurrentRow(found);
    return true;
}

bool TDataset::locate(const QString& field, const QVariant& value)
{
    // Returns false for an unknown field or a closed dataset.
    const int f = fieldIndex(field);
    if (f < 0 || !m_open)
        return false;
    // In windowed mode the key field is searched among the held rows first, then on the server.
    // Any other field is scanned through every row, which loads and evicts blocks as it goes.
    if (m_windowed) {
        if (field.compare(m_keyField, Qt::CaseInsensitive) == 0) {
            const int held = findLoaded(f, value);
            if (held >= 0) {
                setCurrentRow(held);
                return true;
            }
            try {
                return locateKeyOnServer(value);
            } catch (const std::exception& e) {
                qWarning("dataset: locating a key: %s", e.what());
                return false;
            }
        }
        // Any other field: through the rows in order, a window at a time.
        for (int i = 0; i < m_rowCount; ++i)
            if (sameKey(this->value(i, f), value)) {
                setCurrentRow(i);
                return true;
            }
        return false;
    }
    int from = 0;
    for (;;) {
        for (int i = from; i < m_rowCount; ++i)
            if (sameKey(this->value(i, f), value)) {
                setCurrentRow(i);
                return true;
            }
        // Rows already scanned are not scanned again after the next batch is appended.
        from = m_rowCount;
        if (atEnd())
            return false;
        // In sequential mode further batches are read until the value turns up or the cursor ends.
        readRows(m_batch);
    }
}

TBookmark TDataset::bookmark() const
{
    TBookmark b;
    // The row number is always kept; the key is kept only when there is a current row and a key
    // field.
    b.row = m_current;
    if (m_current >= 0 && !m_keyField.isEmpty())
        b.key = keyValue();
    return b;
}

bool TDataset::gotoBookmark(const TBookmark& bookmark)
{
    if (!bookmark.isValid() || !m_open)
        return false;
    // The key is preferred, because the row number may point to another row once rows have come or
    // gone.
    if (!m_keyField.isEmpty() && bookmark.key.isValid())
        return locate(m_keyField, bookmark.key);
    // Without a key, batches are read until the row number is reached or the rows end.
    while (bookmark.row >= m_rowCount && !atEnd())
        readRows(m_batch);
    if (bookmark.row >= m_rowCount)
        return false;
    setCurrentRow(bookmark.row);
    return true;
}

// --- model -----------------------------------------------------------------------------------

int TDataset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TDataset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Display gives formatted text, Edit gives the raw value, and numbers align right. Asking for a
// cell of an unloaded block loads that block.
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
    // The header is signalled so that views query FontRole again.
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QVariant TDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::FontRole) {
        const int f = fieldOfColumn(section);
        // Only the column of the field named by setBoldField gets a bold font; the name compares
        // case-insensitively.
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
    // Only a sequential dataset with an open cursor can grow, so views pull batches as they
    // scroll. A windowed dataset reports its full count at open.
    return !parent.isValid() && m_open && !m_windowed && m_cursorOpen;
}

void TDataset::fetchMore(const QModelIndex& parent)
{
    // A table has no child rows, so requests for a valid parent are ignored.
    if (parent.isValid())
        return;
    // A row filter may throw rows away: keep reading until a batch is kept or the end.
    readRows(m_batch);
}

} // namespace zorb
