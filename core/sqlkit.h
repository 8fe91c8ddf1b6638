#pragma once

// The small SQL toolkit every part of the program uses: one database connection with its
// shared statement, running a statement (the query helpers below: ForEachRow, FirstRow,
// SingleValue, Execute, ExecuteReturning), reading and writing single values, building
// INSERT/UPDATE statements and composing list statements. Outside this kit and the
// dataset (platform/dataset.h) nothing prepares a statement of its own.
//
// Values never go into the SQL text: every statement carries "?" placeholders (or ":name"
// where noted) and a list of bound values. QuoteSql exists for display only.

#include "platform/fbdatabase.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>

#include <functional>
#include <optional>

namespace zorb {

class IniFile;
class ParamStore;

// SQL text with its bound values ("?" placeholders, in order).
struct SqlCommand
{
    QString sql;
    QVariantList params;
};

// A condition for a WHERE clause with its bound values. Conditions join with and().
struct SqlCondition
{
    QString text;
    QVariantList params;

    bool isEmpty() const { return text.isEmpty(); }
    // "(a) AND (b)" style joining; an empty side gives the other one.
    SqlCondition joined(const SqlCondition& other, const QString& op = QStringLiteral("AND")) const;
};

// One database connection of the program with its default transaction and the one shared
// statement (calls on it are never nested). With a statement log set, every statement run
// through the query helpers is appended to that log.
class SqlConnection
{
public:
    SqlConnection();
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    fb::Database& db() { return m_db; }
    fb::Transaction& transaction() { return m_db.transaction(); }
    fb::Statement& statement() { return *m_statement; }

    // Log file for executed statements; empty = no statement log.
    void setStatementLog(const QString& path) { m_logPath = path; }
    QString statementLog() const { return m_logPath; }
    // Appends a line break and the statement text to the log when one is set. Values are
    // not written (they may hold passwords).
    void logStatement(const QString& sql) const;

    // Rolls back, releases the statement and detaches. Never throws.
    void close();

private:
    fb::Database m_db;
    std::unique_ptr<fb::Statement> m_statement;
    QString m_logPath;
};

// A field list for BuildStatement: column names and values in parallel. A null value is
// stored as the empty text; other values are bound as they are (the server converts).
class FieldList
{
public:
    void add(const QString& column, const QVariant& value);
    // The same, but a null value stays NULL: for numbers and times, where the empty text
    // is no value.
    void addNullable(const QString& column, const QVariant& value);
    void clear();
    int count() const { return int(m_columns.size()); }
    const QStringList& columns() const { return m_columns; }
    const QVariantList& values() const { return m_values; }
    QVariant value(const QString& column) const; // case-insensitive; null when missing

private:
    QStringList m_columns;
    QVariantList m_values;
};

enum class SqlKind { Insert, Update };

// Base text, filter (may be empty; "?" placeholders with filterParams), order column
// (may be empty) and direction.
struct ListQuery
{
    QString base;
    QString filter;
    QVariantList filterParams;
    QString orderColumn;
    bool ascending = true;

    void setFilter(const SqlCondition& c) { filter = c.text; filterParams = c.params; }
};

// General conversion to text: NULL -> "", numbers as plain decimal text ("." separator),
// date-times "yyyy-mm-dd hh:mm:ss", bytes as code page 1250.
QString VariantToText(const QVariant& value);

// --- running statements: the query helpers -----------------------------------------------
//
// Every statement runs in one scope: it is written to the connection's statement log
// (SqlConnection::logStatement), prepared, given the command's values and executed; the
// helper reads what it gives back; then the statement is closed and the default transaction
// is committed with retaining, or committed (SqlRun::commit). On an error the statement is
// closed, the transaction is rolled back and the error is rethrown (fb::FbError for what the
// server refuses).
//
// The statement is the connection's shared one unless SqlRun::ownStatement asks for one of
// its own. The shared one is closed and what is pending on the default transaction is rolled
// back before it runs, so calls on it are never nested: a row handler must not run another
// statement on it. A statement of its own leaves the transaction as it finds it; it is the
// choice for look-ups that may run while another statement is reading.
//
//   // every row
//   QStringList names;
//   ForEachRow(db, {QStringLiteral("SELECT NEV FROM TORSZAG WHERE AKTIV = ?"), {1}},
//              [&](const fb::Statement& row) { names << row.value(0).toString(); });
//   // the first row, or none
//   if (const std::optional<SqlRow> gk = FirstRow(db, {QStringLiteral("SELECT * FROM TGK WHERE GKID = ?"), {id}}))
//       plate = gk->value(QStringLiteral("FRSZ")).toString();
//   // one value (null without a row), on a statement of its own
//   const QString name = SingleValue(db, {QStringLiteral("SELECT NEV FROM TORSZAG WHERE KOD = ?"), {code}},
//                                    {.ownStatement = true}).toString();
//   // a change, committed
//   Execute(db, {QStringLiteral("DELETE FROM TKOD WHERE KODID = ?"), {id}}, {.commit = true});
//   // the key an INSERT ... RETURNING gives
//   const qint64 key = ExecuteReturning(db, BuildStatement(SqlKind::Insert, QStringLiteral("TKOD"), fields,
//                                                          QStringLiteral("RETURNING KODID")),
//                                       QStringLiteral("KODID"), {.commit = true}).toLongLong();

// How a statement runs; the default is the shared statement and a commit with retaining.
struct SqlRun
{
    bool ownStatement = false; // a statement of its own on the default transaction
    bool commit = false;       // commit (ends the transaction) instead of commit with retaining
};

// One row of a result: the column names as the server gives them and the values.
class SqlRow
{
public:
    SqlRow() = default;
    explicit SqlRow(const fb::Statement& statement); // the statement's current row

    int count() const { return int(m_values.size()); }
    QString name(int index) const { return m_names.value(index); }
    QVariant value(int index) const { return m_values.value(index); } // null out of range
    QVariant value(const QString& column) const; // case-insensitive; null when missing
    bool has(const QString& column) const { return indexOf(column) >= 0; }
    int indexOf(const QString& column) const;    // case-insensitive; -1 when missing
    QVariantMap toMap() const;                   // column name -> value

private:
    QStringList m_names;
    QVariantList m_values;
};

// Hands every row to fn: the RETURNING row of a change, or each row of a query in order.
void ForEachRow(SqlConnection& conn, const SqlCommand& command,
                const std::function<void(const fb::Statement& row)>& fn, SqlRun run = {});
// The first row (the RETURNING row of a change); nothing when there is none.
std::optional<SqlRow> FirstRow(SqlConnection& conn, const SqlCommand& command, SqlRun run = {});
// The first column of the first row; a null value when there is no row.
QVariant SingleValue(SqlConnection& conn, const SqlCommand& command, SqlRun run = {});
// Runs a change; returns the rows it changed (-1 when not known).
qint64 Execute(SqlConnection& conn, const SqlCommand& command, SqlRun run = {});
// Runs a change with RETURNING; returns that column of the returned row (null without one).
QVariant ExecuteReturning(SqlConnection& conn, const SqlCommand& command, const QString& column,
                          SqlRun run = {});
// Runs the commands in order in one transaction on the shared statement and commits once:
// all of them take effect or none (a statement that changes the schema takes effect at that
// commit too). Each is logged like the other helpers; on an error the transaction is
// rolled back and the error rethrown.
void ExecuteTogether(SqlConnection& conn, const QList<SqlCommand>& commands);

// A command from a text with ":name" parameters and the values by name (case-insensitive;
// a name used twice takes its value twice, a parameter without a value is NULL). The text
// is rewritten to "?" placeholders. Throws fb::FbError for a value whose name the text
// does not use.
SqlCommand NamedCommand(const QString& sql, const QVariantHash& values);

// RunStatement and LookupValue are the toolkit's older entries, kept for their callers.
//
// Runs the command on the shared statement (a query helper: logged, rolled back on error),
// reads resultColumn as an integer, then commits (commit) or commits with retaining
// (!commit). Returns the column's value, 0 when resultColumn is empty (or the value is
// NULL, or there is no row), -1 when the statement has no such column.
qint64 RunStatement(SqlConnection& conn, const SqlCommand& command,
                    const QString& resultColumn = {}, bool commit = false);
qint64 RunStatement(SqlConnection& conn, const QString& sql,
                    const QString& resultColumn = {}, bool commit = false);

// Runs a query with one named parameter (":name" in sql) on the shared statement and returns
// resultColumn of the first row, or the integer 1 when there is no row; commits with
// retaining. Throws fb::FbError when the query has no column resultColumn.
QVariant LookupValue(SqlConnection& conn, const QString& sql, const QString& paramName,
                     const QVariant& paramValue, const QString& resultColumn);

// INSERT INTO t (a,b) VALUES (?,?) <suffix>;   UPDATE t SET a=?, b=? <suffix>;
// suffix may hold "?" placeholders of its own, bound from suffixParams after the fields.
SqlCommand BuildStatement(SqlKind kind, const QString& table, const FieldList& fields,
                          const QString& suffix = {}, const QVariantList& suffixParams = {});

// base [" WHERE " filter] [" ORDER BY " column " ASC"/" DESC"], with the filter's values.
SqlCommand ComposeList(const ListQuery& query);
// ComposeList, then every pattern replaced by its replacement, ignoring case.
SqlCommand ComposeListReplacing(const ListQuery& query, const QStringList& patterns,
                                const QStringList& replacements);

// "(UPPER(column) LIKE UPPER(?))" with value bound; callers add "%" themselves.
SqlCondition LikeFilter(const QString& column, const QString& value);

// For display and logs only: the text in single quotes with every quote doubled.
QString QuoteSql(const QString& text);
QString QuoteSql(qint64 value);
QString QuoteSqlVariant(const QVariant& value);
// A number text with "," turned into "." and every space removed (not quoted).
QString FloatSqlText(const QString& number);
QString FloatSqlText(double number);

// True for a plain (optionally qualified) SQL identifier: "KOD", "M.CRIDO", "\"Col\"".
bool IsSqlIdentifier(const QString& name);

// --- key/value tables --------------------------------------------------------------------

// ERTEK of the row with KOD = key, as text; empty when there is no row. Commits (commit)
// or commits with retaining.
QString GetTableValue(SqlConnection& conn, const QString& table, const QString& key,
                      bool commit = false);
// GetTableValue on VX, committed with retaining.
QString ReadStateValue(SqlConnection& conn, const QString& key);
// UPDATE OR INSERT INTO table (KOD, ERTEK).
void SetTableValue(SqlConnection& conn, const QString& table, const QString& key,
                   const QString& value, bool commit = false);
// SetTableValue on VX with commit.
void WriteStateValue(SqlConnection& conn, const QString& key, const QString& value);

// The bytes of TFILE's row KOD = key; nothing when there is no row.
std::optional<QByteArray> ReadFileBlob(SqlConnection& conn, const QString& key);
// The blob as code page 1250 lines; lines stays unchanged when there is no row. Returns
// whether the row was there.
bool ReadFileLines(SqlConnection& conn, const QString& key, QStringList& lines);
// The content of ini is replaced by the lines read as ini text (unchanged without a row).
bool ReadFileIni(SqlConnection& conn, const QString& key, IniFile& ini);

// SELECT * FROM table: every row's column 1 -> column 2 (as text) into the empty-named
// section of store, in the server's order.
void LoadTable(SqlConnection& conn, const QString& table, ParamStore& store);

} // namespace zorb
