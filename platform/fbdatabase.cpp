// The connection, transaction and statement classes over the client's interfaces.
#include "platform/fbclient_p.h"

#include "common/codepage.h"

#include <cmath>

namespace zorb::fb {

using namespace internal;

namespace {

// Attachments of this process (all on the user-interface thread).
int g_openAttachments = 0;

} // namespace

// Declared ahead so Database::close can free the handles of every registered statement.
void ReleaseStatement(Statement::Impl& impl); // defined with Statement

// Runs f against the connection. If the connection is already known to be lost, it refuses at
// once. Any FbError from f is passed on after noteFailure has checked it for connection loss.
template <typename F>
auto Database::guarded(F&& f) -> decltype(f())
{
    throwIfLost();
    try {
        return f();
    } catch (const FbError& e) {
        noteFailure(e);
        throw;
    }
}

void Database::throwIfLost() const
{
    if (m_lost)
        throw ConnectionLostError(m_name);
}

void Database::noteFailure(const FbError& e)
{
    // Only the first connection-loss error marks the database lost and calls m_onLoss; later
    // losses and all other errors change nothing here.
    if (m_lost || !IsConnectionLoss(e))
        return;
    m_lost = true;
    if (m_onLoss)
        m_onLoss(e);
}

// --- Database --------------------------------------------------------------------------

struct Database::Handles
{
    IProvider* provider = nullptr;
    IAttachment* att = nullptr;
};

// The default transaction is created here, and registers itself, so transaction() always has one
// to return.
Database::Database() : m_h(std::make_unique<Handles>())
{
    m_default = std::make_unique<Transaction>(*this);
}

Database::~Database()
{
    close();
    m_default.reset();
    // close has already rolled back all transactions. The Transaction objects still alive outlive
    // the database, so their back pointer is cleared, and their destructors then skip
    // unregistering.
    for (Transaction* t : m_transactions)
        t->m_db = nullptr;
    m_transactions.clear();
}

bool Database::isOpen() const
{
    return m_h->att != nullptr;
}

Transaction& Database::transaction()
{
    return *m_default;
}

void Database::attach(const QString& name, const DbAccount& account, WriteMode mode)
{
    open(name, account, false, 0, mode);
}

void Database::create(const QString& name, const DbAccount& account, int pageSize, WriteMode mode)
{
    open(name, account, true, pageSize, mode);
}

// Closes any previous attachment, builds the DPB, then attaches or creates through the dispatcher.
// Name, account and mode are stored only after success; reattach repeats the call with them.
void Database::open(const QString& name, const DbAccount& account, bool createNew, int pageSize,
                    WriteMode mode, int connectTimeout)
{
    close();
    Xpb dpb(IXpbBuilder::DPB);
    // Marks the path as UTF-8, matching the name.toUtf8() conversion below.
    dpb.string(isc_dpb_utf8_filename, QByteArray());
    // The connection character set is WIN1250, matching the ToCp1250/FromCp1250 conversions
    // applied to all text.
    dpb.string(isc_dpb_lc_ctype, "WIN1250");
    if (IsLocalDatabaseName(name))
        dpb.string(isc_dpb_config, "Providers=Engine12");
    if (!account.user.isEmpty())
        dpb.string(isc_dpb_user_name, account.user.toUtf8());
    if (!account.password.isEmpty())
        dpb.string(isc_dpb_password, account.password.toUtf8());
    if (createNew) {
        // Dialect and database character set are sent only when creating; a pageSize of 0 or less
        // leaves the page size to the server.
        dpb.integer(isc_dpb_sql_dialect, kDialect);
        dpb.string(isc_dpb_set_db_charset, "WIN1250");
        if (pageSize > 0)
            dpb.integer(isc_dpb_page_size, pageSize);
    }
    // Default sends no force-write setting; Sync sends 1, and any other mode sends 0.
    if (mode != WriteMode::Default)
        dpb.integer(isc_dpb_force_write, mode == WriteMode::Sync ? 1 : 0);
    // A connect timeout is sent only for remote names and only when it is positive.
    if (connectTimeout > 0 && !IsLocalDatabaseName(name))
        dpb.integer(isc_dpb_connect_timeout, connectTimeout);
    const QByteArray path = name.toUtf8();
    Status st;
    // The provider is kept between opens; only close releases it.
    if (!m_h->provider)
        m_h->provider = Master()->getDispatcher();
    // If the call throws, att stays null because close ran first, and the stored name, account and
    // mode and the counter are left unchanged.
    if (createNew)
        m_h->att = m_h->provider->createDatabase(&st, path.constData(), dpb.length(), dpb.buffer());
    else
        m_h->att = m_h->provider->attachDatabase(&st, path.constData(), dpb.length(), dpb.buffer());
    m_name = name;
    m_account = account;
    m_mode = mode;
    // Counts live attachments across all Database objects; close decrements it only when an
    // attachment existed.
    ++g_openAttachments;
}

void Database::ping()
{
    if (!m_h->att)
        return;
    guarded([this] {
        Status st;
        // The ping goes through guarded, so a dead connection is detected and reported through
        // m_onLoss.
        m_h->att->ping(&st);
    });
}

void Database::reattach(int connectTimeout)
{
    // Attaches again to the remembered database with the stored account and mode, but with a new
    // connect timeout.
    const QString name = m_name;
    const DbAccount account = m_account;
    const WriteMode mode = m_mode;
    if (name.isEmpty())
        throw FbError(QStringLiteral("No database to attach again."));
    try {
        open(name, account, false, 0, mode, connectTimeout);
    } catch (const FbError&) {
        // Still away: the calls keep failing at once until an attempt succeeds.
        m_name = name;
        m_account = account;
        m_mode = mode;
        // open's close cleared the lost flag, so it is set again here; later calls then fail at
        // once with ConnectionLostError.
        m_lost = true;
        throw;
    }
    // Handlers are copied out first, so a handler that adds or removes transactions does not
    // change the list being walked.
    std::vector<std::function<void()>> handlers;
    for (Transaction* t : m_transactions) {
        if (t->m_onReattach)
            handlers.push_back(t->m_onReattach);
    }
    for (const auto& h : handlers)
        h();
}

int Database::openCount()
{
    return g_openAttachments;
}

void Database::close()
{
    // Every statement's handles are freed and every transaction rolled back before detaching,
    // since those handles belong to the attachment.
    m_lost = false;
    for (Statement* s : m_statements)
        ReleaseStatement(*s->m);
    for (Transaction* t : m_transactions)
        t->detachForClose();
    if (m_h->att) {
        try {
            Status st;
            m_h->att->detach(&st); // releases the interface on success
        } catch (const FbError&) {
            // detach releases the interface only on success, so on failure it is released here and
            // the error is swallowed.
            m_h->att->release();
        }
        m_h->att = nullptr;
        --g_openAttachments;
    }
    if (m_h->provider) {
        m_h->provider->release();
        m_h->provider = nullptr;
    }
}

void Database::executeImmediate(const QString& sql)
{
    // Uses the default transaction and commits it afterwards, so any work already pending in that
    // transaction is committed too.
    Statement st(transaction());
    st.prepare(sql);
    st.execute();
    st.free();
    transaction().commit();
}

void Database::registerTransaction(Transaction* t)
{
    m_transactions.push_back(t);
}

void Database::unregisterTransaction(Transaction* t)
{
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t),
                         m_transactions.end());
}

void Database::registerStatement(Statement* s)
{
    m_statements.push_back(s);
}

void Database::unregisterStatement(Statement* s)
{
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), s), m_statements.end());
}

// --- Transaction -----------------------------------------------------------------------

Transaction::Transaction(Database& db) : m_db(&db)
{
    // Registration lets Database::close roll this transaction back and lets reattach call its
    // m_onReattach.
    db.registerTransaction(this);
}

Transaction::~Transaction()
{
    detachForClose();
    // m_db is null when the database was destroyed first.
    if (m_db)
        m_db->unregisterTransaction(this);
}

bool Transaction::isActive() const
{
    return m_tra != nullptr;
}

void Transaction::start()
{
    // Starting an already active transaction does nothing.
    if (m_tra)
        return;
    // A lost connection throws ConnectionLostError before the open check is made.
    if (m_db)
        m_db->throwIfLost();
    if (!m_db || !m_db->isOpen())
        throw FbError(QStringLiteral("The database is not open."));
    Xpb tpb(IXpbBuilder::TPB);
    // Read-write, read committed with record versions. A positive lockTimeout waits that long on a
    // lock conflict; otherwise nowait makes a conflict fail at once.
    tpb.tag(isc_tpb_write);
    tpb.tag(isc_tpb_read_committed);
    tpb.tag(isc_tpb_rec_version);
    if (m_db->lockTimeout() > 0) {
        tpb.tag(isc_tpb_wait);
        tpb.integer(isc_tpb_lock_timeout, m_db->lockTimeout());
    } else {
        tpb.tag(isc_tpb_nowait);
    }
    m_tra = m_db->guarded([&] {
        Status st;
        return m_db->handles()->att->startTransaction(&st, tpb.length(), tpb.buffer());
    });
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    m_db->guarded([this] {
        Status st;
        static_cast<ITransaction*>(m_tra)->commit(&st); // releases the interface on success
    });
    // m_tra is cleared only after a successful commit; if the commit throws, the handle stays so
    // rollback can still end the transaction.
    m_tra = nullptr;
}

void Transaction::commitRetaining()
{
    // With no active transaction, commitRetaining only starts one.
    if (!m_tra) {
        start();
        return;
    }
    m_db->guarded([this] {
        Status st;
        static_cast<ITransaction*>(m_tra)->commitRetaining(&st);
    });
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    // The handle is cleared first, so the transaction counts as ended even if the rollback below
    // fails.
    ITransaction* t = static_cast<ITransaction*>(m_tra);
    m_tra = nullptr;
    if (m_db && m_db->isLost()) {
        // Its work is gone with the connection: only the handle is given up.
        t->release();
        return;
    }
    try {
        Status st;
        // rollback releases the interface on success. On failure the handle is released here and
        // the error is checked for connection loss before it is rethrown.
        t->rollback(&st);
    } catch (const FbError& e) {
        t->release();
        if (m_db)
            m_db->noteFailure(e);
        throw;
    }
}

void Transaction::detachForClose()
{
    if (!m_tra)
        return;
    try {
        // Errors are swallowed because this runs during close and destruction, where the handle
        // just has to be given up.
        rollback();
    } catch (const FbError&) {
    }
}

// --- Statement -------------------------------------------------------------------------

void ReleaseStatement(Statement::Impl& impl)
{
    impl.release();
}

Statement::Statement(Transaction& transaction) : m(std::make_unique<Impl>()), m_tra(&transaction)
{
    // Registration lets Database::close free this statement's handles before detaching.
    database().registerStatement(this);
}

Statement::~Statement()
{
    m->release();
    // m_db is null when the database was destroyed before this statement.
    if (m_tra->m_db)
        m_tra->m_db->unregisterStatement(this);
}

bool Statement::isPrepared() const
{
    return m->stmt != nullptr;
}

void Statement::prepare(const QString& sql)
{
    // Any earlier statement is freed first. m_sql is set before preparing, so it holds the text
    // even when preparing fails.
    free();
    m_sql = sql;
    database().guarded([&] { prepareText(sql); });
}

void Statement::prepareText(const QString& sql)
{
    // Starts the statement's transaction if none is active, because preparing needs one.
    m_tra->start();
    QStringList names;
    // The rewritten text is what gets prepared. The collected names are then padded or cut to the
    // server's parameter count.
    const QString text = RewriteNamedParams(sql, &names);
    Status st;
    IAttachment* att = database().handles()->att;
    m->stmt = att->prepare(&st, static_cast<ITransaction*>(m_tra->handle()), 0,
                           ToCp1250(text).constData(), kDialect,
                           IStatement::PREPARE_PREFETCH_METADATA);
    m->inMeta = m->stmt->getInputMetadata(&st);
    m->outMeta = m->stmt->getOutputMetadata(&st);
    m->hasCursor = (m->stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
    const int inCount = int(m->inMeta->getCount(&st));
    // Example: two names for three input parameters gives a third, empty name; four names for
    // three parameters drops the last one.
    for (int i = names.size(); i < inCount; ++i)
        names << QString();
    m->paramNames = names.mid(0, inCount);
    m->params = QVariantList(inCount);
    const unsigned outCount = m->outMeta->getCount(&st);
    for (unsigned i = 0; i < outCount; ++i)
        m->columns << FromCp1250(QByteArray(m->outMeta->getAlias(&st, i)));
    // outBuf is sized to the output message and reused by execute and by every fetch.
    m->outBuf.assign(m->outMeta->getMessageLength(&st), 0);
}

int Statement::paramCount() const
{
    return int(m->params.size());
}

QStringList Statement::paramNames() const
{
    return m->paramNames;
}

void Statement::bind(int index, const QVariant& value)
{
    if (index < 0 || index >= m->params.size())
        throw FbError(QStringLiteral("Parameter index %1 out of range.").arg(index));
    m->params[index] = value;
}

void Statement::bind(const QString& name, const QVariant& value)
{
    bool found = false;
    for (int i = 0; i < m->paramNames.size(); ++i) {
        // Every parameter whose name matches, ignoring case, gets the value, so a name used twice
        // binds both places.
        if (m->paramNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            m->params[i] = value;
            found = true;
        }
    }
    if (!found)
        throw FbError(QStringLiteral("No parameter named %1.").arg(name));
}

void Statement::bindAll(const QVariantList& values)
{
    if (values.size() != m->params.size())
        throw FbError(QStringLiteral("%1 values given for %2 parameters.")
                          .arg(values.size())
                          .arg(m->params.size()));
    m->params = values;
}

void Statement::clearParams()
{
    // Resets every value to null but keeps the parameter count.
    m->params = QVariantList(m->params.size());
}

void Statement::execute()
{
    database().guarded([this] { executePrepared(); });
}

void Statement::executePrepared()
{
    if (!m->stmt)
        throw FbError(QStringLiteral("The statement is not prepared."));
    // Any open cursor is closed and the row state reset before each run.
    m->closeCursor();
    m_hasRow = false;
    m_affected = -1;
    m_tra->start();
    ITransaction* tra = static_cast<ITransaction*>(m_tra->handle());
    IAttachment* att = database().handles()->att;
    Status st;

    // Input message: the server's layout, each parameter retyped to the value given.
    IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> inBuf;
    const int count = int(m->params.size());
    if (count > 0) {
        // The declared input layout is copied into a builder, and each non-null parameter is
        // retyped to its value's type, leaving the conversion to the declared type to the server.
        // Null parameters and blob parameters keep the declared layout.
        IMetadataBuilder* b = m->inMeta->getBuilder(&st);
        std::vector<QByteArray> texts(count);
        try {
            for (int i = 0; i < count; ++i) {
                const QVariant& v = m->params[i];
                const unsigned declared = m->inMeta->getType(&st, unsigned(i)) & ~1u;
                if (v.isNull() || declared == kBlob)
                    continue;
                if (IsIntegerType(v)) {
                    // Integer values, bool included, are sent as a BIGINT with scale 0.
                    b->setType(&st, unsigned(i), kInt64);
                    b->setLength(&st, unsigned(i), 8);
                    b->setScale(&st, unsigned(i), 0);
                } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                    b->setType(&st, unsigned(i), kDouble);
                    b->setLength(&st, unsigned(i), 8);
                    b->setScale(&st, unsigned(i), 0);
                } else if (v.typeId() == QMetaType::QDateTime) {
                    b->setType(&st, unsigned(i), kTimestamp);
                    b->setLength(&st, unsigned(i), 8);
                } else if (v.typeId() == QMetaType::QDate) {
                    b->setType(&st, unsigned(i), kDate);
                    b->setLength(&st, unsigned(i), 4);
                } else if (v.typeId() == QMetaType::QTime) {
                    b->setType(&st, unsigned(i), kTime);
                    b->setLength(&st, unsigned(i), 4);
                } else {
                    const bool binary = IsBytes(v);
                    // The text is converted once and kept in texts, so its length sizes the field
                    // here and the same bytes are copied in the second pass.
                    texts[i] = binary ? BytesOf(v) : ToCp1250(v.toString());
                    if (texts[i].size() > 32765)
                        throw FbError(QStringLiteral("A text parameter is longer than 32765 bytes."));
                    b->setType(&st, unsigned(i), kVarying);
                    // A length of zero is never declared: an empty string gets a one-byte field
                    // with a length prefix of 0.
                    b->setLength(&st, unsigned(i), unsigned(std::max<qsizetype>(1, texts[i].size())));
                    // Binary values, and text bound to a column that is not CHAR or VARCHAR, are
                    // declared with character set NONE instead of the declared one.
                    if (binary || (declared != kText && declared != kVarying))
                        b->setCharSet(&st, unsigned(i), kCharsetNone);
                    b->setScale(&st, unsigned(i), 0);
                }
            }
            inMeta = b->getMetadata(&st);
            // The builder is released on both the success and the failure path; only the metadata
            // it produced is kept.
            b->release();
        } catch (...) {
            b->release();
            throw;
        }
        try {
            // The second pass fills a zeroed buffer laid out by the new metadata's offsets.
            inBuf.assign(inMeta->getMessageLength(&st), 0);
            unsigned char* buf = inBuf.data();
            for (int i = 0; i < count; ++i) {
                const unsigned ix = unsigned(i);
                const QVariant& v = m->params[i];
                const unsigned off = inMeta->getOffset(&st, ix);
                // The null indicator is -1 for null and 0 otherwise; a null parameter's value
                // bytes stay zero.
                Put<short>(buf, inMeta->getNullOffset(&st, ix), v.isNull() ? short(-1) : short(0));
                if (v.isNull())
                    continue;
                switch (inMeta->getType(&st, ix) & ~1u) {
                case kInt64:
                    Put<qint64>(buf, off, v.toLongLong());
                    break;
                case kDouble:
                    Put<double>(buf, off, v.toDouble());
                    break;
                case kTimestamp: {
                    const QDateTime dt = v.toDateTime();
                    ISC_TIMESTAMP ts{EncodeDate(dt.date()), EncodeTime(dt.time())};
                    Put(buf, off, ts);
                    break;
                }
                case kDate:
                    Put<ISC_DATE>(buf, off, EncodeDate(v.toDate()));
                    break;
                case kTime:
                    Put<ISC_TIME>(buf, off, EncodeTime(v.toTime()));
                    break;
                case kBlob: {
                    const QByteArray bytes = IsBytes(v) ? BytesOf(v) : ToCp1250(v.toString());
                    // A blob parameter is first written to a new blob in the same transaction, and
                    // the message carries only the blob's id.
                    Put(buf, off, CreateBlob(att, tra, bytes));
                    break;
                }
                case kVarying: {
                    const QByteArray& t = texts[i];
                    // VARCHAR layout: a two-byte length followed by the bytes, which fit the
                    // length declared in the first pass.
                    Put<unsigned short>(buf, off, static_cast<unsigned short>(t.size()));
                    std::memcpy(buf + off + 2, t.constData(), size_t(t.size()));
                    break;
                }
                default:
                    throw FbError(QStringLiteral("Unsupported parameter type."));
                }
            }
        } catch (...) {
            inMeta->release();
            throw;
        }
    }

    try {
        // A statement with a cursor opens a result set that next() reads. Any other statement
        // executes at once, and if it has output columns the single returned row lands in outBuf.
        if (m->hasCursor) {
            m->rs = m->stmt->openCursor(&st, tra, inMeta, count ? inBuf.data() : nullptr,
                                        m->outMeta, 0);
        } else {
            const bool withRow = m->outMeta->getCount(&st) > 0;
            ITransaction* after = m->stmt->execute(&st, tra, inMeta, count ? inBuf.data() : nullptr,
                                                   withRow ? m->outMeta : nullptr,
                                                   withRow ? m->outBuf.data() : nullptr);
            // execute returns the transaction in effect afterwards. When that differs from tra, it
            // replaces the stored handle so later calls use it.
            if (after != tra)
                m_tra->m_tra = after; // COMMIT / ROLLBACK run as a statement
            m_affected = qint64(m->stmt->getAffectedRecords(&st));
            if (withRow) {
                // The returned row is decoded through the current transaction handle, because blob
                // columns are read through it.
                m->row = m->decode(att, static_cast<ITransaction*>(m_tra->handle()));
                m_hasRow = true;
            }
        }
    } catch (...) {
        if (inMeta)
            inMeta->release();
        throw;
    }
    // The temporary input metadata is released on every path; the statement keeps its own prepared
    // inMeta.
    if (inMeta)
        inMeta->release();
}

bool Statement::next()
{
    if (!m->rs) {
        // No cursor: a RETURNING row (if any) was the only one.
        m->row.clear();
        m_hasRow = false;
        return false;
    }
    return database().guarded([this] {
        Status st;
        const int rc = m->rs->fetchNext(&st, m->outBuf.data());
        // Any result other than RESULT_OK, such as no more data, closes the cursor, so a further
        // next() returns false at once.
        if (rc != IStatus::RESULT_OK) {
            m->closeCursor();
            m_hasRow = false;
            m->row.clear();
            return false;
        }
        m->row = m->decode(database().handles()->att, static_cast<ITransaction*>(m_tra->handle()));
        m_hasRow = true;
        return true;
    });
}

int Statement::columnCount() const
{
    return int(m->columns.size());
}

QString Statement::columnName(int index) const
{
    return m->columns.value(index);
}

int Statement::columnIndex(const QString& name) const
{
    for (int i = 0; i < m->columns.size(); ++i) {
        if (m->columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Statement::value(int index) const
{
    // Throws when no row is current, which includes after next() returned false and after close().
    if (!m_hasRow || index < 0 || index >= m->row.size())
        throw FbError(QStringLiteral("No value at column %1.").arg(index));
    return m->row[index];
}

QVariant Statement::value(const QString& name) const
{
    // Name lookup ignores case and takes the first matching column.
    const int i = columnIndex(name);
    if (i < 0)
        throw FbError(QStringLiteral("No column named %1.").arg(name));
    return value(i);
}

bool Statement::isNull(int index) const
{
    return value(index).isNull();
}

void Statement::close()
{
    m->closeCursor();
    m->row.clear();
    m_hasRow = false;
}

void Statement::free()
{
    // Releases the handles and forgets columns, parameters and the buffer; isPrepared is false
    // afterwards, and prepare must run again before execute.
    m->release();
    m->columns.clear();
    m->paramNames.clear();
    m->params.clear();
    m->outBuf.clear();
    m_hasRow = false;
}

} // namespace zorb::fb
