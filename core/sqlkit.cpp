/*
 * Runs statements on a SqlConnection's fb transaction and builds the commands they run. Each
 * single-statement runner goes through RunScoped, which either reuses the connection's shared
 * statement, after closing it and rolling back the open transaction, or creates a statement of its
 * own; it then starts the transaction, runs, hands the statement to a callback and commits.
 * ExecuteTogether runs a list inside one transaction. The builders check table and column names
 * with IsSqlIdentifier and pass values as ? parameters. The key/value helpers read and write
 * KOD/ERTEK tables such as VX and TFILE.
 */
#include "core/sqlkit.h"

#include "common/codepage.h"
#include "common/inifile.h"
#include "core/applog.h"
#include "core/params.h"

#include <QRegularExpression>

#include <memory>
#include <stdexcept>

namespace zorb {

namespace {

void RequireIdentifier(const QString& name, const char* what)
{
    // The names are pasted into SQL text as they are, so anything IsSqlIdentifier rejects throws
    // std::invalid_argument naming the kind of name and the name itself.
    if (!IsSqlIdentifier(name))
        throw std::invalid_argument(QStringLiteral("Not a valid %1 name: %2")
                                        .arg(QString::fromLatin1(what), name)
                                        .toStdString());
}

// Rolls back without throwing (used on the way out of a failure).
void RollbackQuietly(fb::Transaction& tr)
{
    // The rollback error is swallowed so that the error that caused the failure is the one
    // rethrown.
    try {
        tr.rollback();
    } catch (const fb::FbError&) {
    }
}

// The one scope every statement runs in (see "running statements" in the header): log,
// prepare, bind, execute, let use read the result, close, commit (with retaining); on an
// error close, roll back and rethrow.
void RunScoped(SqlConnection& conn, const SqlCommand& command, SqlRun run,
               const std::function<void(fb::Statement&)>& use)
{
    fb::Transaction& tr = conn.transaction();
    std::unique_ptr<fb::Statement> own;
    fb::Statement* st = nullptr;
    // With ownStatement, a new statement runs on the same transaction and leaves the shared one
    // untouched; otherwise the shared statement is closed and any uncommitted work on the
    // transaction is discarded first.
    if (run.ownStatement) {
        own = std::make_unique<fb::Statement>(tr);
        st = own.get();
    } else {
        st = &conn.statement();
        st->close();
        tr.rollback();
    }
    tr.start();
    try {
        conn.logStatement(command.sql);
        st->prepare(command.sql);
        // A command with no values and no ? markers skips binding; otherwise bindAll gets the
        // values, which may be an empty list.
        if (!command.params.isEmpty() || st->paramCount() > 0)
            st->bindAll(command.params);
        st->execute();
        if (use)
            use(*st);
        st->close();
        // commit ends the transaction, while commitRetaining commits the work and keeps the
        // transaction open.
        if (run.commit)
            tr.commit();
        else
            tr.commitRetaining();
    } catch (...) {
        // The statement is closed before the rollback, and the original exception then propagates
        // unchanged.
        st->close();
        RollbackQuietly(tr);
        throw;
    }
}

// Moves to the first row: the RETURNING row of a change is current at once, a query's first
// row is fetched.
bool FirstRowOf(fb::Statement& st)
{
    return st.hasRow() || st.next();
}

} // namespace

// --- SqlCondition ------------------------------------------------------------------------

SqlCondition SqlCondition::joined(const SqlCondition& other, const QString& op) const
{
    // An empty side gives back the other side unchanged. "A=?" [1] joined by "AND" with "B=?" [2]
    // gives "(A=?) AND (B=?)" with [1, 2], so the parameters follow the order of the text.
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    SqlCondition c;
    c.text = QLatin1Char('(') + text + QStringLiteral(") ") + op + QStringLiteral(" (") + other.text
        + QLatin1Char(')');
    c.params = params + other.params;
    return c;
}

// --- SqlConnection -----------------------------------------------------------------------

SqlConnection::SqlConnection() : m_statement(std::make_unique<fb::Statement>(m_db.transaction()))
{
}

SqlConnection::~SqlConnection()
{
    // The shared statement was built on m_db's transaction, so it is destroyed before the database
    // is closed.
    m_statement.reset();
    m_db.close();
}

void SqlConnection::logStatement(const QString& sql) const
{
    // An empty log path turns logging off; each statement is written after a CRLF.
    if (!m_logPath.isEmpty())
        WriteLog(m_logPath, QStringLiteral("\r\n") + sql);
}

void SqlConnection::close()
{
    m_db.close();
}

// --- FieldList ---------------------------------------------------------------------------

void FieldList::add(const QString& column, const QVariant& value)
{
    m_columns << column;
    // A null value is stored as an empty string, so the column gets '' instead of NULL;
    // addNullable keeps the null.
    m_values << (value.isNull() ? QVariant(QString(QLatin1String(""))) : value);
}

void FieldList::addNullable(const QString& column, const QVariant& value)
{
    m_columns << column;
    m_values << value;
}

void FieldList::clear()
{
    m_columns.clear();
    m_values.clear();
}

QVariant FieldList::value(const QString& column) const
{
    // Column names match case-insensitively and the first match wins; an unknown column gives an
    // invalid QVariant.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return m_values[i];
    }
    return {};
}

// --- conversions -------------------------------------------------------------------------

QString VariantToText(const QVariant& value)
{
    if (value.isNull())
        return QString(QLatin1String(""));
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        // Byte arrays are taken as cp1250 text.
        return FromCp1250(value.toByteArray());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // Up to 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return value.toString();
    }
}

QString QuoteSql(const QString& text)
{
    QString t = text;
    // Each single quote is doubled: it's becomes 'it''s'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString QuoteSql(qint64 value)
{
    // The number is quoted as text: 42 gives '42'.
    return QuoteSql(QString::number(value));
}

QString QuoteSqlVariant(const QVariant& value)
{
    return QuoteSql(VariantToText(value));
}

QString FloatSqlText(const QString& number)
{
    QString out;
    out.reserve(number.size());
    for (const QChar c : number) {
        // Every kind of space, including non-breaking thousands spaces, is dropped, and a decimal
        // comma becomes a point: "1 234,5" gives "1234.5".
        if (c.isSpace() || c.category() == QChar::Separator_Space)
            continue;
        out += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    return out;
}

QString FloatSqlText(double number)
{
    return QString::number(number, 'g', 15);
}

bool IsSqlIdentifier(const QString& name)
{
    // Accepts a plain name (letters, digits, _ and $, not starting with a digit) or a
    // double-quoted name, optionally followed by one dot-qualified part, as in T.COL or "a"."b".
    // An empty string fails.
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:[A-Za-z_][A-Za-z0-9_$]*|"[^"]+")(?:\.(?:[A-Za-z_][A-Za-z0-9_$]*|"[^"]+"))?$)"));
    return re.match(name).hasMatch();
}

// --- running statements ------------------------------------------------------------------

SqlRow::SqlRow(const fb::Statement& statement)
{
    // Names and values are copied here, so the row stays readable after the statement is closed.
    for (int i = 0; i < statement.columnCount(); ++i) {
        m_names << statement.columnName(i);
        m_values << statement.value(i);
    }
}

int SqlRow::indexOf(const QString& column) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant SqlRow::value(const QString& column) const
{
    // For an unknown column, indexOf gives -1, and QList::value then returns an invalid QVariant.
    return m_values.value(indexOf(column));
}

QVariantMap SqlRow::toMap() const
{
    QVariantMap map;
    for (int i = 0; i < m_names.size(); ++i)
        map.insert(m_names[i], m_values[i]);
    return map;
}

void ForEachRow(SqlConnection& conn, const SqlCommand& command,
                const std::function<void(const fb::Statement& row)>& fn, SqlRun run)
{
    RunScoped(conn, command, run, [&](fb::Statement& st) {
        // The RETURNING row is passed first, and then each further row that next fetches.
        if (st.hasRow()) // the RETURNING row of a change
            fn(st);
        while (st.next())
            fn(st);
    });
}

std::optional<SqlRow> FirstRow(SqlConnection& conn, const SqlCommand& command, SqlRun run)
{
    std::optional<SqlRow> row;
    RunScoped(conn, command, run, [&](fb::Statement& st) {
        // Only the first row is kept; when there is none the result stays nullopt.
        if (FirstRowOf(st))
            row.emplace(st);
    });
    return row;
}

QVariant SingleValue(SqlConnection& conn, const SqlCommand& command, SqlRun run)
{
    QVariant value;
    RunScoped(conn, command, run, [&](fb::Statement& st) {
        // The result is a null QVariant when there is no row or no column.
        if (FirstRowOf(st) && st.columnCount() > 0)
            value = st.value(0);
    });
    return value;
}

qint64 Execute(SqlConnection& conn, const SqlCommand& command, SqlRun run)
{
    qint64 affected = -1;
    // The count is read inside the scope, before the statement is closed.
    RunScoped(conn, command, run, [&](fb::Statement& st) { affected = st.affectedRows(); });
    return affected;
}

QVariant ExecuteReturning(SqlConnection& conn, const SqlCommand& command, const QString& column,
                          SqlRun run)
{
    QVariant value;
    RunScoped(conn, command, run, [&](fb::Statement& st) {
        // The column is looked up by name first; an unknown column and a missing row both give an
        // invalid QVariant.
        const int col = st.columnIndex(column);
        if (col >= 0 && FirstRowOf(st))
            value = st.value(col);
    });
    return value;
}

// Always uses the shared statement and discards uncommitted work first. The commands then run in
// one transaction with a full commit at the end, so any failure rolls back every command of the
// list.
void ExecuteTogether(SqlConnection& conn, const QList<SqlCommand>& commands)
{
    fb::Transaction& tr = conn.transaction();
    fb::Statement& st = conn.statement();
    st.close();
    tr.rollback();
    tr.start();
    try {
        for (const SqlCommand& command : commands) {
            conn.logStatement(command.sql);
            st.prepare(command.sql);
            if (!command.params.isEmpty() || st.paramCount() > 0)
                st.bindAll(command.params);
            st.execute();
            // Each statement is closed before the next one is prepared on the same object.
            st.close();
        }
        tr.commit();
    } catch (...) {
        st.close();
        RollbackQuietly(tr);
        throw;
    }
}

SqlCommand NamedCommand(const QString& sql, const QVariantHash& values)
{
    QStringList names;
    // The named markers are rewritten to ? markers, and names receives them so that values can be
    // laid out in the same order.
    SqlCommand cmd{fb::RewriteNamedParams(sql, &names), {}};
    for (const QString& name : names) {
        QVariant v;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Names match case-insensitively. A name with no value gets a null QVariant; a value
            // with no matching name throws below.
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        }
        cmd.params << v;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!names.contains(it.key(), Qt::CaseInsensitive))
            throw fb::FbError(QStringLiteral("No parameter named %1.").arg(it.key()));
    }
    return cmd;
}

qint64 RunStatement(SqlConnection& conn, const SqlCommand& command, const QString& resultColumn,
                    bool commit)
{
    // 0 without a result column, -1 when the result has no such column, 0 when there is no row,
    // and otherwise the first row's value as an integer.
    qint64 result = 0;
    RunScoped(conn, command, {.commit = commit}, [&](fb::Statement& st) {
        if (resultColumn.isEmpty())
            return;
        const int col = st.columnIndex(resultColumn);
        if (col < 0)
            result = -1;
        else if (FirstRowOf(st))
            result = st.value(col).toLongLong();
    });
    return result;
}

qint64 RunStatement(SqlConnection& conn, const QString& sql, const QString& resultColumn, bool commit)
{
    return RunStatement(conn, SqlCommand{sql, {}}, resultColumn, commit);
}

QVariant LookupValue(SqlConnection& conn, const QString& sql, const QString& paramName,
                     const QVariant& paramValue, const QString& resultColumn)
{
    // 1 is returned when the query gives no row.
    QVariant result(1);
    RunScoped(conn, NamedCommand(sql, {{paramName, paramValue}}), {}, [&](fb::Statement& st) {
        if (FirstRowOf(st))
            result = st.value(resultColumn);
    });
    return result;
}

SqlCommand BuildStatement(SqlKind kind, const QString& table, const FieldList& fields,
                          const QString& suffix, const QVariantList& suffixParams)
{
    // All names are checked before any text is built. Insert into T with NEV and VAROS gives
    // "INSERT INTO T (NEV,VAROS) VALUES (?,?)"; update gives "UPDATE T SET NEV=?, VAROS=?". The
    // suffix, such as "WHERE ID=?", follows after a space, and its parameters follow the field
    // values.
    RequireIdentifier(table, "table");
    for (const QString& c : fields.columns())
        RequireIdentifier(c, "column");
    SqlCommand cmd;
    QStringList marks;
    for (int i = 0; i < fields.count(); ++i)
        marks << QStringLiteral("?");
    if (kind == SqlKind::Insert) {
        cmd.sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
            + fields.columns().join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
            + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    } else {
        QStringList sets;
        for (const QString& c : fields.columns())
            sets << QLatin1Char(' ') + c + QStringLiteral("=?");
        cmd.sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET") + sets.join(QLatin1Char(','));
    }
    if (!suffix.isEmpty())
        cmd.sql += QLatin1Char(' ') + suffix;
    cmd.params = fields.values() + suffixParams;
    return cmd;
}

SqlCommand ComposeList(const ListQuery& query)
{
    SqlCommand cmd;
    cmd.sql = query.base;
    // The filter text is used as it is, and its parameters are added only together with it. Only
    // the order column is checked.
    if (!query.filter.isEmpty()) {
        cmd.sql += QStringLiteral(" WHERE ") + query.filter;
        cmd.params = query.filterParams;
    }
    if (!query.orderColumn.isEmpty()) {
        RequireIdentifier(query.orderColumn, "order column");
        cmd.sql += QStringLiteral(" ORDER BY ") + query.orderColumn
            + (query.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return cmd;
}

SqlCommand ComposeListReplacing(const ListQuery& query, const QStringList& patterns,
                                const QStringList& replacements)
{
    SqlCommand cmd = ComposeList(query);
    // Pairs are applied in order, up to the shorter list, on the whole composed SQL and
    // case-insensitively, so later patterns see earlier replacements. Empty patterns are skipped.
    for (int i = 0; i < patterns.size() && i < replacements.size(); ++i) {
        if (!patterns[i].isEmpty())
            cmd.sql.replace(patterns[i], replacements[i], Qt::CaseInsensitive);
    }
    return cmd;
}

SqlCondition LikeFilter(const QString& column, const QString& value)
{
    RequireIdentifier(column, "column");
    // Both sides are upper-cased so the match ignores case; any % or _ in the value act as
    // wildcards.
    return SqlCondition{QStringLiteral("(UPPER(") + column + QStringLiteral(") LIKE UPPER(?))"), {value}};
}

// --- key/value tables --------------------------------------------------------------------

QString GetTableValue(SqlConnection& conn, const QString& table, const QString& key, bool commit)
{
    RequireIdentifier(table, "table");
    // A missing key gives a null value, which turns into an empty string, so a missing key reads
    // the same as an empty value.
    return VariantToText(SingleValue(
        conn, {QStringLiteral("SELECT ERTEK FROM ") + table + QStringLiteral(" WHERE KOD=?"), {key}},
        {.commit = commit}));
}

QString ReadStateValue(SqlConnection& conn, const QString& key)
{
    return GetTableValue(conn, QStringLiteral("VX"), key, false);
}

void SetTableValue(SqlConnection& conn, const QString& table, const QString& key,
                   const QString& value, bool commit)
{
    RequireIdentifier(table, "table");
    fb::Transaction& tr = conn.transaction();
    // RunScoped rolls back the shared transaction before it runs, so with commit true any pending
    // work is committed first to keep it.
    if (commit && tr.isActive())
        tr.commit();
    tr.start();
    Execute(conn,
            {QStringLiteral("UPDATE OR INSERT INTO ") + table + QStringLiteral(" (KOD, ERTEK) VALUES (?, ?)"),
             {key, value}},
            {.commit = commit});
}

void WriteStateValue(SqlConnection& conn, const QString& key, const QString& value)
{
    SetTableValue(conn, QStringLiteral("VX"), key, value, true);
}

std::optional<QByteArray> ReadFileBlob(SqlConnection& conn, const QString& key)
{
    const std::optional<SqlRow> row =
        FirstRow(conn, NamedCommand(QStringLiteral("SELECT ERTEK FROM TFILE WHERE KOD=:kod"),
                                    {{QStringLiteral("kod"), key}}));
    if (!row)
        return std::nullopt;
    const QVariant v = row->value(0);
    // Text values are turned back into cp1250 bytes, so either column type gives bytes.
    return v.typeId() == QMetaType::QString ? ToCp1250(v.toString()) : v.toByteArray();
}

bool ReadFileLines(SqlConnection& conn, const QString& key, QStringList& lines)
{
    const std::optional<QByteArray> bytes = ReadFileBlob(conn, key);
    if (!bytes)
        return false;
    // A missing key returns false and leaves lines untouched.
    lines = SplitLines(FromCp1250(*bytes));
    return true;
}

bool ReadFileIni(SqlConnection& conn, const QString& key, IniFile& ini)
{
    QStringList lines;
    if (!ReadFileLines(conn, key, lines))
        return false;
    ini.setText(lines.join(QLatin1Char('\n')));
    return true;
}

void LoadTable(SqlConnection& conn, const QString& table, ParamStore& store)
{
    RequireIdentifier(table, "table");
    // Each row's first column becomes the key and its second the value, both as text; a result
    // with fewer than two columns adds nothing.
    ForEachRow(conn, {QStringLiteral("SELECT * FROM ") + table, {}}, [&](const fb::Statement& st) {
        if (st.columnCount() >= 2)
            store.setOption(VariantToText(st.value(0)), VariantToText(st.value(1)));
    });
}

} // namespace zorb
