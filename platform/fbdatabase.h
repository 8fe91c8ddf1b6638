#pragma once

// Thin layer over the Firebird 3 client (OO API). Every text crosses the connection in
// code page 1250 (connection charset WIN1250) and is converted to QString here only.
//
//   fb::Database db;
//   db.attach("/data/merleg.fdb");              // local path: embedded engine
//   db.attach("dbhost:/data/merleg.fdb", acct); // host:path: server, with an account
//   fb::Statement st(db.transaction());
//   st.prepare("SELECT ERTEK FROM VX WHERE KOD = :kod");
//   st.bind("kod", "dbver");
//   st.execute();
//   while (st.next()) use(st.value("ERTEK"));
//   db.transaction().commit();

#include "platform/fbnames.h"
#include "platform/fbparams.h"

#include <QByteArray>
#include <QMetaType>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zorb::fb {

// A failure reported by the client library or the server: the server's text, the SQL code
// and the gds (ISC) error codes of the status, the first one foremost.
class FbError : public std::runtime_error
{
public:
    FbError(const QString& text, int sqlCode = 0, qint64 gdsCode = 0, std::vector<qint64> gdsCodes = {});
    QString text() const { return m_text; }
    int sqlCode() const { return m_sqlCode; }
    qint64 gdsCode() const { return m_gdsCode; }
    // Every gds code of the status in order (the first is gdsCode()).
    const std::vector<qint64>& gdsCodes() const { return m_gdsCodes; }
    bool hasGdsCode(qint64 code) const;

private:
    QString m_text;
    int m_sqlCode = 0;
    qint64 m_gdsCode = 0;
    std::vector<qint64> m_gdsCodes;
};

// True when the error says that the connection to the database is gone: the network
// failed (no answer, connection reset), the server or the database was shut down, or the
// attachment was ended by the server. The work of that attachment is lost; a new one is
// needed.
bool IsConnectionLoss(const FbError& error);
// The error a lost attachment gives for every further call, without asking the server.
FbError ConnectionLostError(const QString& databaseName);


// A binary blob value for bind(): QByteArray binds as binary data too; this wrapper is only
// needed to make the intent explicit. Text blobs take a QString.
struct BlobBytes
{
    QByteArray bytes;
};

class Transaction;
class Statement;

class Database
{
public:
    Database();
    ~Database(); // close()
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How the engine writes the database's pages: as the database says (Default), each
    // page written through to the disk at once (Sync, "forced writes"), or left to the
    // system's cache (Async). Sync and Async are stored in the database and need its owner.
    enum class WriteMode { Default, Sync, Async };

    // Attaches with connection charset WIN1250. A local path opens the file on the
    // embedded engine; "host:path" (also "host/port:path") goes to a server with account.
    // An empty account on a server leaves the client's own ISC_USER / ISC_PASSWORD.
    // Throws FbError.
    void attach(const QString& name, const DbAccount& account = {}, WriteMode mode = WriteMode::Default);
    // Creates a new database (default charset WIN1250, dialect 3, pageSize bytes) and
    // leaves it attached. Throws FbError, also when the file exists.
    void create(const QString& name, const DbAccount& account = {}, int pageSize = 8192,
                WriteMode mode = WriteMode::Default);
    // Rolls back every open transaction, releases every statement and detaches. Never
    // throws; safe to call when closed. A lost attachment is given up (isLost() false after).
    void close();
    bool isOpen() const;

    // --- a connection that goes away ---------------------------------------------------
    // A call of this attachment, its transactions or statements failed with a connection
    // loss (IsConnectionLoss): the attachment is lost. Every further call then throws
    // ConnectionLostError at once, without going to the server, until reattach() or close().
    // Checked only when a call fails: normal work costs nothing.
    bool isLost() const { return m_lost; }
    // Called once when the attachment is found lost, with the error that showed it, inside
    // the failing call (before the error goes on to the caller): it must not throw and must
    // not use this database. Empty: none.
    void setLossHandler(std::function<void(const FbError&)> handler) { m_onLoss = std::move(handler); }
    // One round trip to the server (nothing when closed). Throws FbError; a loss marks the
    // attachment lost.
    void ping();
    // Gives up the attachment and attaches again to name() with the account and write mode of
    // the last attach: every transaction of it is ended and every statement released (they
    // work on the new attachment once prepared again); then the reattach handler of every
    // transaction of it runs. connectTimeout > 0: seconds a server may take to accept the
    // connection. Throws FbError, and the attachment stays lost, when the database cannot be
    // reached.
    void reattach(int connectTimeout = 0);
    // Attachments this process holds open right now (the tests check that none is left).
    static int openCount();
    QString name() const { return m_name; }

    // Seconds a transaction waits for a locked row before it fails (0 = fail at once).
    // Used by transactions started after the call. Default 10.
    int lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(int seconds) { m_lockTimeout = seconds; }

    // The default transaction (read committed, record versions, waits lockTimeout).
    Transaction& transaction();

    // Runs one statement without parameters (DDL, for example) in the default transaction
    // and commits that transaction.
    void executeImmediate(const QString& sql);

    // Internal: the client handles, for Transaction and Statement.
    struct Handles;
    Handles* handles() const { return m_h.get(); }

private:
    friend class Transaction;
    friend class Statement;
    void registerTransaction(Transaction* t);
    void unregisterTransaction(Transaction* t);
    void registerStatement(Statement* s);
    void unregisterStatement(Statement* s);
    void open(const QString& name, const DbAccount& account, bool createNew, int pageSize, WriteMode mode,
              int connectTimeout = 0);
    // Every call of the attachment goes through here: a lost attachment fails at once, and a
    // failure that shows a lost connection marks it lost.
    template <typename F>
    auto guarded(F&& f) -> decltype(f());
    void throwIfLost() const;
    void noteFailure(const FbError& e);

    std::unique_ptr<Handles> m_h;
    QString m_name;
    DbAccount m_account;
    WriteMode m_mode = WriteMode::Default;
    bool m_lost = false;
    std::function<void(const FbError&)> m_onLoss;
    int m_lockTimeout = 10;
    std::vector<Transaction*> m_transactions;
    std::vector<Statement*> m_statements;
    std::unique_ptr<Transaction> m_default;
};

// A read-committed (record version) read-write transaction. start() happens on demand:
// a Statement starts its transaction when it is prepared or executed.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction(); // rolls back when active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database& database() const { return *m_db; }
    bool isActive() const;
    void start();            // no-op when active
    void commit();           // ends the transaction (no-op when not active)
    void commitRetaining();  // commits and stays active (starts when not active)
    void rollback();         // ends the transaction (no-op when not active)

    // Internal: the client handle (Firebird::ITransaction*), nullptr when not active.
    void* handle() const { return m_tra; }

    // Runs after the database was attached anew (Database::reattach): the owner of the
    // transaction reads again what it showed. It must not throw.
    void setReattachHandler(std::function<void()> handler) { m_onReattach = std::move(handler); }

private:
    friend class Database;
    friend class Statement;
    void detachForClose(); // rollback without throwing; used by Database::close()
    Database* m_db;
    void* m_tra = nullptr;
    std::function<void()> m_onReattach;
};

// A prepared statement. Parameters are "?" (positional, from 0) or ":name" (rewritten to
// "?"; quoted literals, quoted identifiers and comments are skipped). Statements that
// carry PSQL bodies (CREATE/ALTER/RECREATE ..., EXECUTE BLOCK) keep their ":" as they are.
//
// bind() values: a null QVariant = NULL; QString = text (or a text blob); integers and
// bool = BIGINT; double = DOUBLE; QDateTime/QDate/QTime = TIMESTAMP/DATE/TIME;
// QByteArray or BlobBytes = binary data. The server converts to the parameter's type.
//
// Column values come with the type the metadata gives: SMALLINT/INTEGER/BIGINT ->
// qint64 (scaled NUMERIC -> double), FLOAT/DOUBLE -> double, CHAR/VARCHAR -> QString
// (OCTETS -> QByteArray), text blob -> QString, other blobs -> QByteArray, TIMESTAMP ->
// QDateTime, DATE -> QDate, TIME -> QTime, BOOLEAN -> bool, NULL -> a null QVariant.
class Statement
{
public:
    explicit Statement(Transaction& transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Transaction& transaction() const { return *m_tra; }
    Database& database() const { return m_tra->database(); }

    // Prepares the text (starting the transaction when needed); every parameter starts
    // as NULL. Throws FbError.
    void prepare(const QString& sql);
    QString sql() const { return m_sql; }
    bool isPrepared() const;

    int paramCount() const;
    QStringList paramNames() const; // one per "?" ("" for a positional one)
    void bind(int index, const QVariant& value);
    void bind(const QString& name, const QVariant& value); // every use of the name
    void bindAll(const QVariantList& values);              // positional, from 0
    void clearParams();                                    // all NULL

    // Runs the statement. A SELECT opens a cursor (read rows with next()); a statement
    // with RETURNING (or EXECUTE PROCEDURE) gives its one output row, current at once.
    void execute();
    // Moves to the next row of the cursor; false at the end (the cursor is then closed).
    bool next();
    // True when the current row is there (after next() or a RETURNING execute).
    bool hasRow() const { return m_hasRow; }
    // Rows changed by the last INSERT/UPDATE/DELETE (-1 when not known).
    qint64 affectedRows() const { return m_affected; }

    int columnCount() const;
    QString columnName(int index) const; // alias as the server gives it (upper case)
    int columnIndex(const QString& name) const; // -1 when missing; case-insensitive
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
    QVariant value(int index) const;
    QVariant value(const QString& name) const; // throws FbError when the column is missing
    bool isNull(int index) const;

    // Closes the cursor and forgets the row; the statement stays prepared.
    void close();
    // Releases the prepared statement too.
    void free();

    struct Impl;

private:
    friend class Database;
    void prepareText(const QString& sql);
    void executePrepared();
    std::unique_ptr<Impl> m;
    Transaction* m_tra;
    QString m_sql;
    bool m_hasRow = false;
    qint64 m_affected = -1;
};


} // namespace zorb::fb

Q_DECLARE_METATYPE(zorb::fb::BlobBytes)
