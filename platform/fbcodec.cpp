// Conversion between the client's messages and Qt values: errors, blobs, bound values and
// the columns of a fetched row.
#include "platform/fbclient_p.h"

#include "common/codepage.h"

#include <cmath>

namespace zorb::fb {

namespace internal {

// Builds an FbError from the status: the formatted message text, the first gds code, every gds
// code in the vector, and the SQL code that isc_sqlcode derives from a copy of the status vector.
void ThrowStatus(IStatus* status)
{
    char buffer[2048];
    const unsigned n = Util()->formatStatus(buffer, sizeof buffer - 1, status);
    // formatStatus's returned length can exceed what fits, so the terminator goes at the smaller
    // of that length and the last slot.
    buffer[std::min<unsigned>(n, sizeof buffer - 1)] = 0;
    const intptr_t* errors = status->getErrors();
    qint64 gds = 0;
    if (errors && errors[0] == isc_arg_gds)
        gds = qint64(errors[1]);
    ISC_STATUS_ARRAY vector = {0};
    int i = 0;
    // Copies at most ISC_STATUS_LENGTH - 1 entries, leaving room for the terminator written after
    // the loop; a longer vector is cut off there.
    for (; errors && errors[i] != isc_arg_end && i < ISC_STATUS_LENGTH - 1; ++i)
        vector[i] = ISC_STATUS(errors[i]);
    vector[i] = isc_arg_end;
    // Every gds code of the vector: a clumplet of a kind and its value(s).
    std::vector<qint64> codes;
    for (int k = 0; k < i && vector[k] != isc_arg_end;) {
        const ISC_STATUS kind = vector[k];
        if (kind == isc_arg_gds && k + 1 < i)
            codes.push_back(qint64(vector[k + 1]));
        // A cstring argument takes three slots (kind, length, pointer) and every other kind takes
        // two, so the walk stays on kind boundaries. Example: gds, code, cstring, len, ptr, gds,
        // code collects the codes at indices 1 and 6.
        k += kind == isc_arg_cstring ? 3 : 2;
    }
    const int sqlCode = int(isc_sqlcode(vector));
    QString text = FromCp1250(QByteArray(buffer)).trimmed();
    // Newlines from the formatted message become spaces, so the error text reads as one line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    throw FbError(text, sqlCode, gds, std::move(codes));
}


ISC_QUAD CreateBlob(IAttachment* att, ITransaction* tra, const QByteArray& bytes)
{
    Status st;
    ISC_QUAD id{};
    // createBlob fills id; if creation fails, the Status check throws here, before there is any
    // blob handle to release.
    IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
    try {
        constexpr qsizetype chunk = 32 * 1024;
        // Writes in 32 KiB segments. An empty array writes no segment and still returns the id of
        // a closed, empty blob. Example: 70,000 bytes go as 32768, 32768 and 4464.
        for (qsizetype pos = 0; pos < bytes.size(); pos += chunk) {
            const qsizetype len = std::min(chunk, bytes.size() - pos);
            blob->putSegment(&st, unsigned(len), bytes.constData() + pos);
        }
        // close releases the interface on success, so release is called only on the failure path,
        // before rethrowing.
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
            // RESULT_SEGMENT means the segment did not fit and the rest follows on the next call,
            // so those bytes are kept too; any other result, such as no more data, ends the loop.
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
    // Bool and the char types count as integers too, so true binds as the BIGINT 1.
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
    // BlobBytes is matched by its full meta type, next to the plain QByteArray type id.
    return v.typeId() == QMetaType::QByteArray || v.metaType() == QMetaType::fromType<BlobBytes>();
}

QByteArray BytesOf(const QVariant& v)
{
    // BlobBytes unwraps to its bytes member; anything else goes through QVariant's byte-array
    // conversion.
    if (v.metaType() == QMetaType::fromType<BlobBytes>())
        return v.value<BlobBytes>().bytes;
    return v.toByteArray();
}

} // namespace internal

using namespace internal;

// ---------------------------------------------------------------------------------------

FbError::FbError(const QString& text, int sqlCode, qint64 gdsCode, std::vector<qint64> gdsCodes)
    : std::runtime_error(text.toStdString()), m_text(text), m_sqlCode(sqlCode), m_gdsCode(gdsCode),
      m_gdsCodes(std::move(gdsCodes))
{
    // An error built from a single code still lists it in gdsCodes, so hasGdsCode and
    // IsConnectionLoss find it.
    if (m_gdsCodes.empty() && gdsCode != 0)
        m_gdsCodes.push_back(gdsCode);
}

bool FbError::hasGdsCode(qint64 code) const
{
    return std::find(m_gdsCodes.begin(), m_gdsCodes.end(), code) != m_gdsCodes.end();
}

bool IsConnectionLoss(const FbError& error)
{
    static const qint64 kLoss[] = {
        isc_network_error,       // unable to complete network request to host
        isc_net_read_err,        // error reading data from the connection
        isc_net_write_err,       // error writing data to the connection
        isc_lost_db_connection,  // connection lost to database
        isc_conn_lost,           // connection lost to pipe server
        isc_att_shutdown,        // connection shutdown (the server ended the attachment)
        isc_shutdown,            // database shut down
        isc_net_server_shutdown, // the server is shutting down
    };
    // Checks every code of the error, not only the first, so a connection loss reported beneath
    // another error is still found.
    for (const qint64 code : error.gdsCodes()) {
        if (std::find(std::begin(kLoss), std::end(kLoss), code) != std::end(kLoss))
            return true;
    }
    return false;
}

FbError ConnectionLostError(const QString& databaseName)
{
    // The error carries the connection-lost gds code, so IsConnectionLoss is true for it as well.
    return FbError(QStringLiteral("Connection lost to database %1.").arg(databaseName), -902,
                   isc_lost_db_connection);
}

QVariantList Statement::Impl::decode(IAttachment* att, ITransaction* tra)
{
    Status st;
    IMessageMetadata* meta = outMeta;
    // Reads each column from outBuf at the offsets the output metadata gives; outBuf must already
    // hold a fetched or returned row.
    const unsigned n = meta->getCount(&st);
    const unsigned char* buf = outBuf.data();
    QVariantList row;
    row.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        // A nonzero null indicator makes the column an invalid QVariant, whatever its type.
        if (Get<short>(buf, meta->getNullOffset(&st, i)) != 0) {
            row << QVariant();
            continue;
        }
        const unsigned off = meta->getOffset(&st, i);
        // The low bit only marks the column as nullable, so it is masked off before the type codes
        // are compared.
        const unsigned type = meta->getType(&st, i) & ~1u;
        const int scale = meta->getScale(&st, i);
        auto scaled = [scale](qint64 v) -> QVariant {
            if (scale >= 0)
                return QVariant(v);
            // A negative scale means a fixed-point value: the integer is divided by 10^-scale and
            // returned as a double. Example: 12345 at scale -2 gives 123.45.
            return QVariant(double(v) / std::pow(10.0, -scale));
        };
        switch (type) {
        case kText:
        case kVarying: {
            QByteArray bytes;
            if (type == kText) {
                // CHAR has a fixed length, so its trailing padding stays in the bytes.
                bytes = QByteArray(reinterpret_cast<const char*>(buf + off),
                                   qsizetype(meta->getLength(&st, i)));
            } else {
                // A VARCHAR starts with a two-byte length, followed by that many bytes.
                const unsigned short len = Get<unsigned short>(buf, off);
                bytes = QByteArray(reinterpret_cast<const char*>(buf + off + 2), len);
            }
            // Only the low byte of the character set is compared. OCTETS columns stay raw bytes;
            // every other column is decoded from code page 1250.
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
            // The column holds only the blob id, so the content is read now through the given
            // transaction. Sub type 1 is decoded as text; any other sub type stays bytes.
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
            // Any other type code stops decoding with an error that names the code and the
            // column's alias.
            throw FbError(QStringLiteral("Unsupported column type %1 of %2.").arg(type).arg(columns.value(int(i))));
        }
    }
    return row;
}

} // namespace zorb::fb
