#include "platform/fbdatabase.h"

#include "common/codepage.h"
#include "common/inifile.h"

#include <firebird/Interface.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace zorb::fb {

namespace {

// SQL type codes of the message metadata (without the nullable bit).
enum : unsigned {
    kVarying = 448,
    kText = 452,
    kDouble = 480,
    kFloat = 482,
    kLong = 496,
    kShort = 500,
    kTimestamp = 510,
    kBlob = 520,
    kDFloat = 530,
    kTime = 560,
    kDate = 570,
    kInt64 = 580,
    kBoolean = 32764,
    kNull = 32766,
};

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr int kDialect = 3;
constexpr qint64 kMjdOffset = 2400001; // Julian day of 1858-11-17, day 0 of ISC_DATE

IMaster* Master()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

IUtil* Util()
{
    return Master()->getUtilInterface();
}

[[noreturn]] void ThrowStatus(IStatus* status)
{
    char buffer[2048];
    const unsigned n = Util()->formatStatus(buffer, sizeof buffer - 1, status);
    buffer[std::min<unsigned>(n, sizeof buffer - 1)] = 0;
    const intptr_t* errors = status->getErrors();
    qint64 gds = 0;
    if (errors && errors[0] == isc_arg_gds)
        gds = qint64(errors[1]);
    ISC_STATUS_ARRAY vector = {0};
    int i = 0;
    for (; errors && errors[i] != isc_arg_end && i < ISC_STATUS_LENGTH - 1; ++i)
        vector[i] = ISC_STATUS(errors[i]);
    vector[i] = isc_arg_end;
    const int sqlCode = int(isc_sqlcode(vector));
    QString text = FromCp1250(QByteArray(buffer)).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    throw FbError(text, sqlCode, gds);
}

// Status wrapper whose check turns an error into FbError.
class Status : public BaseStatusWrapper<Status>
{
public:
    Status() : BaseStatusWrapper(Master()->getStatus()) {}
    ~Status() { status->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    static void checkException(Status* s)
    {
        if (s->dirty && (s->getState() & IStatus::STATE_ERRORS))
            ThrowStatus(s);
    }
};

// A builder for DPB/TPB buffers.
class Xpb
{
public:
    explicit Xpb(unsigned kind)
    {
        Status st;
        m_b = Util()->getXpbBuilder(&st, kind, nullptr, 0);
    }
    ~Xpb() { m_b->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    void tag(unsigned char t)
    {
        Status st;
        m_b->insertTag(&st, t);
    }
    void integer(unsigned char t, int v)
    {
        Status st;
        m_b->insertInt(&st, t, v);
    }
    void string(unsigned char t, const QByteArray& v)
    {
        Status st;
        m_b->insertString(&st, t, v.constData());
    }
    unsigned length()
    {
        Status st;
        return m_b->getBufferLength(&st);
    }
    const unsigned char* buffer()
    {
        Status st;
        return m_b->getBuffer(&st);
    }

private:
    IXpbBuilder* m_b;
};

ISC_DATE EncodeDate(const QDate& d)
{
    return ISC_DATE(d.toJulianDay() - kMjdOffset);
}

QDate DecodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kMjdOffset);
}

ISC_TIME EncodeTime(const QTime& t)
{
    return ISC_TIME(qint64(t.msecsSinceStartOfDay()) * 10);
}

QTime DecodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// True when the statement carries a PSQL body whose ":" are variables, not parameters.
bool KeepsColons(const QString& sql)
{
    // First words, skipping blanks and comments.
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < 2) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (IsIdentChar(c)) {
            const qsizetype s = i;
            while (i < n && IsIdentChar(sql[i]))
                ++i;
            words << sql.mid(s, i - s).toUpper();
        } else {
            break;
        }
    }
    if (words.isEmpty())
        return false;
    const QString& w = words.first();
    if (w == QLatin1String("CREATE") || w == QLatin1String("ALTER") || w == QLatin1String("RECREATE"))
        return true;
    return w == QLatin1String("EXECUTE") && words.size() > 1 && words[1] == QLatin1String("BLOCK");
}

} // namespace

// ---------------------------------------------------------------------------------------

FbError::FbError(const QString& text, int sqlCode, qint64 gdsCode)
    : std::runtime_error(text.toStdString()), m_text(text), m_sqlCode(sqlCode), m_gdsCode(gdsCode)
{
}

DbAccount ServerAccount(const IniFile& config)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    DbAccount a;
    a.user = env.value(QStringLiteral("ISC_USER"));
    a.password = env.value(QStringLiteral("ISC_PASSWORD"));
    const QString user = config.readString(QStringLiteral("prg"), QStringLiteral("dbuser"));
    const QString password = config.readString(QStringLiteral("prg"), QStringLiteral("dbpassword"));
    if (!user.isEmpty())
        a.user = user;
    if (!password.isEmpty())
        a.password = password;
    return a;
}

bool IsLocalDatabaseName(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    return colon == 1 && name[0].isLetter();
}

QString ResolveServerName(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 1)
        return name;
    const QString prefix = name.left(colon);
    if (prefix[0].isDigit())
        return name;
    // "host/port" keeps its port; only the host is looked up.
    const qsizetype slash = prefix.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? prefix : prefix.left(slash);
    if (host.isEmpty())
        return name;
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return name;
    QString address;
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            address = a.toString();
    }
    if (address.isEmpty())
        return name;
    return address + name.mid(host.size());
}

QString RewriteNamedParams(const QString& sql, QStringList* names)
{
    if (names)
        names->clear();
    if (KeepsColons(sql))
        return sql;
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype e = sql.indexOf(c, i + 1);
            const qsizetype end = e < 0 ? n : e + 1;
            out += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype e = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = e < 0 ? n : e;
            out += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype e = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = e < 0 ? n : e + 2;
            out += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsIdentStart(sql[i + 1])) {
            qsizetype e = i + 1;
            while (e < n && IsIdentChar(sql[e]))
                ++e;
            if (names)
                *names << sql.mid(i + 1, e - i - 1);
            out += QLatin1Char('?');
            i = e;
        } else {
            if (c == QLatin1Char('?') && names)
                *names << QString();
            out += c;
            ++i;
        }
    }
    return out;
}

void ReleaseStatement(Statement::Impl& impl); // defined with Statement

// --- Database --------------------------------------------------------------------------

struct Database::Handles
{
    IProvider* provider = nullptr;
    IAttachment* att = nullptr;
};

Database::Database() : m_h(std::make_unique<Handles>())
{
    m_default = std::make_unique<Transaction>(*this);
}

Database::~Database()
{
    close();
    m_default.reset();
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

void Database::attach(const QString& name, const DbAccount& account)
{
    open(name, account, false, 0);
}

void Database::create(const QString& name, const DbAccount& account, int pageSize)
{
    open(name, account, true, pageSize);
}

void Database::open(const QString& name, const DbAccount& account, bool createNew, int pageSize)
{
    close();
    Xpb dpb(IXpbBuilder::DPB);
    dpb.string(isc_dpb_utf8_filename, QByteArray());
    dpb.string(isc_dpb_lc_ctype, "WIN1250");
    if (IsLocalDatabaseName(name))
        dpb.string(isc_dpb_config, "Providers=Engine12");
    if (!account.user.isEmpty())
        dpb.string(isc_dpb_user_name, account.user.toUtf8());
    if (!account.password.isEmpty())
        dpb.string(isc_dpb_password, account.password.toUtf8());
    if (createNew) {
        dpb.integer(isc_dpb_sql_dialect, kDialect);
        dpb.string(isc_dpb_set_db_charset, "WIN1250");
        if (pageSize > 0)
            dpb.integer(isc_dpb_page_size, pageSize);
    }
    const QByteArray path = name.toUtf8();
    Status st;
    if (!m_h->provider)
        m_h->provider = Master()->getDispatcher();
    if (createNew)
        m_h->att = m_h->provider->createDatabase(&st, path.constData(), dpb.length(), dpb.buffer());
    else
        m_h->att = m_h->provider->attachDatabase(&st, path.constData(), dpb.length(), dpb.buffer());
    m_name = name;
}

void Database::close()
{
    for (Statement* s : m_statements)
        ReleaseStatement(*s->m);
    for (Transaction* t : m_transactions)
        t->detachForClose();
    if (m_h->att) {
        try {
            Status st;
            m_h->att->detach(&st); // releases the interface on success
        } catch (const FbError&) {
            m_h->att->release();
        }
        m_h->att = nullptr;
    }
    if (m_h->provider) {
        m_h->provider->release();
        m_h->provider = nullptr;
    }
}

void Database::executeImmediate(const QString& sql)
{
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
    db.registerTransaction(this);
}

Transaction::~Transaction()
{
    detachForClose();
    if (m_db)
        m_db->unregisterTransaction(this);
}

bool Transaction::isActive() const
{
    return m_tra != nullptr;
}

void Transaction::start()
{
    if (m_tra)
        return;
    if (!m_db || !m_db->isOpen())
        throw FbError(QStringLiteral("The database is not open."));
    Xpb tpb(IXpbBuilder::TPB);
    tpb.tag(isc_tpb_write);
    tpb.tag(isc_tpb_read_committed);
    tpb.tag(isc_tpb_rec_version);
    if (m_db->lockTimeout() > 0) {
        tpb.tag(isc_tpb_wait);
        tpb.integer(isc_tpb_lock_timeout, m_db->lockTimeout());
    } else {
        tpb.tag(isc_tpb_nowait);
    }
    Status st;
    m_tra = m_db->handles()->att->startTransaction(&st, tpb.length(), tpb.buffer());
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    Status st;
    static_cast<ITransaction*>(m_tra)->commit(&st); // releases the interface on success
    m_tra = nullptr;
}

void Transaction::commitRetaining()
{
    if (!m_tra) {
        start();
        return;
    }
    Status st;
    static_cast<ITransaction*>(m_tra)->commitRetaining(&st);
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    ITransaction* t = static_cast<ITransaction*>(m_tra);
    m_tra = nullptr;
    try {
        Status st;
        t->rollback(&st);
    } catch (const FbError&) {
        t->release();
        throw;
    }
}

void Transaction::detachForClose()
{
    if (!m_tra)
        return;
    try {
        rollback();
    } catch (const FbError&) {
    }
}

// --- Statement -------------------------------------------------------------------------

struct Statement::Impl
{
    IStatement* stmt = nullptr;
    IResultSet* rs = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    bool hasCursor = false;
    QStringList paramNames;
    QVariantList params;
    QStringList columns;
    QVariantList row;
    std::vector<unsigned char> outBuf;

    QVariantList decode(IAttachment* att, ITransaction* tra);

    void closeCursor()
    {
        if (!rs)
            return;
        try {
            Status st;
            rs->close(&st); // releases on success
        } catch (const FbError&) {
            rs->release();
        }
        rs = nullptr;
    }

    // Frees every handle; never throws.
    void release()
    {
        closeCursor();
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        inMeta = outMeta = nullptr;
        if (stmt) {
            try {
                Status st;
                stmt->free(&st); // releases on success
            } catch (const FbError&) {
                stmt->release();
            }
            stmt = nullptr;
        }
        row.clear();
    }
};

void ReleaseStatement(Statement::Impl& impl)
{
    impl.release();
}

Statement::Statement(Transaction& transaction) : m(std::make_unique<Impl>()), m_tra(&transaction)
{
    database().registerStatement(this);
}

Statement::~Statement()
{
    m->release();
    if (m_tra->m_db)
        m_tra->m_db->unregisterStatement(this);
}

bool Statement::isPrepared() const
{
    return m->stmt != nullptr;
}

void Statement::prepare(const QString& sql)
{
    free();
    m_sql = sql;
    m_tra->start();
    QStringList names;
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
    for (int i = names.size(); i < inCount; ++i)
        names << QString();
    m->paramNames = names.mid(0, inCount);
    m->params = QVariantList(inCount);
    const unsigned outCount = m->outMeta->getCount(&st);
    for (unsigned i = 0; i < outCount; ++i)
        m->columns << FromCp1250(QByteArray(m->outMeta->getAlias(&st, i)));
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
    m->params = QVariantList(m->params.size());
}

namespace {

// Writes bytes into a new blob of the transaction and returns its id.
ISC_QUAD CreateBlob(IAttachment* att, ITransaction* tra, const QByteArray& bytes)
{
    Status st;
    ISC_QUAD id{};
    IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
    try {
        constexpr qsizetype chunk = 32 * 1024;
        for (qsizetype pos = 0; pos < bytes.size(); pos += chunk) {
            const qsizetype len = std::min(chunk, bytes.size() - pos);
            blob->putSegment(&st, unsigned(len), bytes.constData() + pos);
        }
        blob->close(&st); // releases on success
    } catch (const FbError&) {
        blob->release();
        throw;
    }
    return id;
}

QByteArray ReadBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    Status st;
    IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray out;
    try {
        char buffer[32 * 1024];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof buffer, buffer, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                out.append(buffer, got);
            else
                break;
        }
        blob->close(&st);
    } catch (const FbError&) {
        blob->release();
        throw;
    }
    return out;
}

bool IsIntegerType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsBytes(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray || v.metaType() == QMetaType::fromType<BlobBytes>();
}

QByteArray BytesOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<BlobBytes>())
        return v.value<BlobBytes>().bytes;
    return v.toByteArray();
}

template <typename T>
void Put(unsigned char* buf, unsigned offset, const T& v)
{
    std::memcpy(buf + offset, &v, sizeof v);
}

template <typename T>
T Get(const unsigned char* buf, unsigned offset)
{
    T v;
    std::memcpy(&v, buf + offset, sizeof v);
    return v;
}

} // namespace

void Statement::execute()
{
    if (!m->stmt)
        throw FbError(QStringLiteral("The statement is not prepared."));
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
        IMetadataBuilder* b = m->inMeta->getBuilder(&st);
        std::vector<QByteArray> texts(count);
        try {
            for (int i = 0; i < count; ++i) {
                const QVariant& v = m->params[i];
                const unsigned declared = m->inMeta->getType(&st, unsigned(i)) & ~1u;
                if (v.isNull() || declared == kBlob)
                    continue;
                if (IsIntegerType(v)) {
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
                    texts[i] = binary ? BytesOf(v) : ToCp1250(v.toString());
                    if (texts[i].size() > 32765)
                        throw FbError(QStringLiteral("A text parameter is longer than 32765 bytes."));
                    b->setType(&st, unsigned(i), kVarying);
                    b->setLength(&st, unsigned(i), unsigned(std::max<qsizetype>(1, texts[i].size())));
                    if (binary || (declared != kText && declared != kVarying))
                        b->setCharSet(&st, unsigned(i), kCharsetNone);
                    b->setScale(&st, unsigned(i), 0);
                }
            }
            inMeta = b->getMetadata(&st);
            b->release();
        } catch (...) {
            b->release();
            throw;
        }
        try {
            inBuf.assign(inMeta->getMessageLength(&st), 0);
            unsigned char* buf = inBuf.data();
            for (int i = 0; i < count; ++i) {
                const unsigned ix = unsigned(i);
                const QVariant& v = m->params[i];
                const unsigned off = inMeta->getOffset(&st, ix);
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
                    Put(buf, off, CreateBlob(att, tra, bytes));
                    break;
                }
                case kVarying: {
                    const QByteArray& t = texts[i];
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
        if (m->hasCursor) {
            m->rs = m->stmt->openCursor(&st, tra, inMeta, count ? inBuf.data() : nullptr,
                                        m->outMeta, 0);
        } else {
            const bool withRow = m->outMeta->getCount(&st) > 0;
            ITransaction* after = m->stmt->execute(&st, tra, inMeta, count ? inBuf.data() : nullptr,
                                                   withRow ? m->outMeta : nullptr,
                                                   withRow ? m->outBuf.data() : nullptr);
            if (after != tra)
                m_tra->m_tra = after; // COMMIT / ROLLBACK run as a statement
            m_affected = qint64(m->stmt->getAffectedRecords(&st));
            if (withRow) {
                m->row = m->decode(att, static_cast<ITransaction*>(m_tra->handle()));
                m_hasRow = true;
            }
        }
    } catch (...) {
        if (inMeta)
            inMeta->release();
        throw;
    }
    if (inMeta)
        inMeta->release();
}

QVariantList Statement::Impl::decode(IAttachment* att, ITransaction* tra)
{
    Status st;
    IMessageMetadata* meta = outMeta;
    const unsigned n = meta->getCount(&st);
    const unsigned char* buf = outBuf.data();
    QVariantList row;
    row.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        if (Get<short>(buf, meta->getNullOffset(&st, i)) != 0) {
            row << QVariant();
            continue;
        }
        const unsigned off = meta->getOffset(&st, i);
        const unsigned type = meta->getType(&st, i) & ~1u;
        const int scale = meta->getScale(&st, i);
        auto scaled = [scale](qint64 v) -> QVariant {
            if (scale >= 0)
                return QVariant(v);
            return QVariant(double(v) / std::pow(10.0, -scale));
        };
        switch (type) {
        case kText:
        case kVarying: {
            QByteArray bytes;
            if (type == kText) {
                bytes = QByteArray(reinterpret_cast<const char*>(buf + off),
                                   qsizetype(meta->getLength(&st, i)));
            } else {
                const unsigned short len = Get<unsigned short>(buf, off);
                bytes = QByteArray(reinterpret_cast<const char*>(buf + off + 2), len);
            }
            if ((meta->getCharSet(&st, i) & 0xFF) == kCharsetOctets)
                row << QVariant(bytes);
            else
                row << QVariant(FromCp1250(bytes));
            break;
        }
        case kShort:
            row << scaled(Get<qint16>(buf, off));
            break;
        case kLong:
            row << scaled(Get<qint32>(buf, off));
            break;
        case kInt64:
            row << scaled(Get<qint64>(buf, off));
            break;
        case kFloat:
            row << QVariant(double(Get<float>(buf, off)));
            break;
        case kDouble:
        case kDFloat:
            row << QVariant(Get<double>(buf, off));
            break;
        case kTimestamp: {
            const ISC_TIMESTAMP ts = Get<ISC_TIMESTAMP>(buf, off);
            row << QVariant(QDateTime(DecodeDate(ts.timestamp_date), DecodeTime(ts.timestamp_time)));
            break;
        }
        case kDate:
            row << QVariant(DecodeDate(Get<ISC_DATE>(buf, off)));
            break;
        case kTime:
            row << QVariant(DecodeTime(Get<ISC_TIME>(buf, off)));
            break;
        case kBoolean:
            row << QVariant(Get<unsigned char>(buf, off) != 0);
            break;
        case kBlob: {
            const QByteArray bytes = ReadBlob(att, tra, Get<ISC_QUAD>(buf, off));
            if (meta->getSubType(&st, i) == 1)
                row << QVariant(FromCp1250(bytes));
            else
                row << QVariant(bytes);
            break;
        }
        case kNull:
            row << QVariant();
            break;
        default:
            throw FbError(QStringLiteral("Unsupported column type %1 of %2.").arg(type).arg(columns.value(int(i))));
        }
    }
    return row;
}

bool Statement::next()
{
    if (!m->rs) {
        // No cursor: a RETURNING row (if any) was the only one.
        m->row.clear();
        m_hasRow = false;
        return false;
    }
    Status st;
    const int rc = m->rs->fetchNext(&st, m->outBuf.data());
    if (rc != IStatus::RESULT_OK) {
        m->closeCursor();
        m_hasRow = false;
        m->row.clear();
        return false;
    }
    m->row = m->decode(database().handles()->att, static_cast<ITransaction*>(m_tra->handle()));
    m_hasRow = true;
    return true;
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
    if (!m_hasRow || index < 0 || index >= m->row.size())
        throw FbError(QStringLiteral("No value at column %1.").arg(index));
    return m->row[index];
}

QVariant Statement::value(const QString& name) const
{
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
    m->release();
    m->columns.clear();
    m->paramNames.clear();
    m->params.clear();
    m->outBuf.clear();
    m_hasRow = false;
}

} // namespace zorb::fb
