#pragma once

// Inside the Firebird layer only: the client's master interface, the status wrapper that
// turns errors into FbError, parameter buffer builders, the SQL type codes of message
// metadata, date/time and blob conversion, and the statement's handles. The public
// interface is platform/fbdatabase.h.

#include "platform/fbdatabase.h"

#include <firebird/Interface.h>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zorb::fb::internal {

using namespace Firebird;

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

inline IMaster* Master()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

inline IUtil* Util()
{
    return Master()->getUtilInterface();
}

// Throws the status's error as FbError (text in code page 1250, SQL code, gds code).
[[noreturn]] void ThrowStatus(IStatus* status);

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

inline ISC_DATE EncodeDate(const QDate& d)
{
    return ISC_DATE(d.toJulianDay() - kMjdOffset);
}

inline QDate DecodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kMjdOffset);
}

inline ISC_TIME EncodeTime(const QTime& t)
{
    return ISC_TIME(qint64(t.msecsSinceStartOfDay()) * 10);
}

inline QTime DecodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// Writes bytes into a new blob of the transaction and returns its id.
ISC_QUAD CreateBlob(IAttachment* att, ITransaction* tra, const QByteArray& bytes);
QByteArray ReadBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id);
// Integer (and bool) values bind as BIGINT.
bool IsIntegerType(const QVariant& v);
// QByteArray and BlobBytes bind as binary data.
bool IsBytes(const QVariant& v);
QByteArray BytesOf(const QVariant& v);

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

} // namespace zorb::fb::internal

namespace zorb::fb {

struct Statement::Impl
{
    internal::IStatement* stmt = nullptr;
    internal::IResultSet* rs = nullptr;
    internal::IMessageMetadata* inMeta = nullptr;
    internal::IMessageMetadata* outMeta = nullptr;
    bool hasCursor = false;
    QStringList paramNames;
    QVariantList params;
    QStringList columns;
    QVariantList row;
    std::vector<unsigned char> outBuf;

    QVariantList decode(internal::IAttachment* att, internal::ITransaction* tra);

    void closeCursor()
    {
        if (!rs)
            return;
        try {
            internal::Status st;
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
                internal::Status st;
                stmt->free(&st); // releases on success
            } catch (const FbError&) {
                stmt->release();
            }
            stmt = nullptr;
        }
        row.clear();
    }
};

} // namespace zorb::fb
