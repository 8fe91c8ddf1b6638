#include "core/upgrade.h"

#include "common/codepage.h"
#include "common/dirs.h"
#include "common/text.h"
#include "core/datafile.h"
#include "core/setupini.h"
#include "core/sqlkit.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zorb {

namespace {

constexpr int kBase = 35;
constexpr qsizetype kBarLimit = 4096;
const QString kBlobData = QStringLiteral(":blobdata");

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Y')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'y')
        return u - 'a' + 10;
    return -1;
}

QChar DigitChar(int v)
{
    return v < 10 ? QChar(char16_t('0' + v)) : QChar(char16_t('A' + v - 10));
}

} // namespace

// --- line encoding -------------------------------------------------------------------------

QByteArray DecodeScriptLineBytes(const QString& line)
{
    QByteArray out;
    out.reserve(line.size() / 2);
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) {
        const int hi = DigitValue(line.at(i));
        const int lo = DigitValue(line.at(i + 1));
        if (hi < 0 || lo < 0)
            throw UpgradeError("Invalid character in an upgrade script line at position "
                               + std::to_string(hi < 0 ? i + 1 : i + 2));
        out.append(char((hi * kBase + lo) & 0xFF));
    }
    return out;
}

QString DecodeScriptLine(const QString& line)
{
    return FromCp1250(DecodeScriptLineBytes(line));
}

QString EncodeScriptLine(const QByteArray& cp1250)
{
    QString out;
    out.reserve(cp1250.size() * 2);
    for (char ch : cp1250) {
        const int v = static_cast<unsigned char>(ch);
        out.append(DigitChar(v / kBase));
        out.append(DigitChar(v % kBase));
    }
    return out;
}

QString EncodeStatement(const QString& statement)
{
    const QByteArray bytes = ToCp1250(statement);
    if (FromCp1250(bytes) != statement)
        throw UpgradeError("A statement holds characters that code page 1250 cannot hold: "
                           + statement.left(80).toStdString());
    return EncodeScriptLine(bytes);
}

QString ApplyBarRule(const QString& statement)
{
    if (!statement.startsWith(QLatin1Char('|')))
        return statement;
    QString body = statement.mid(1, kBarLimit);
    body.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    return body;
}

QString ReplaceBlobReferences(const QString& statement, QList<BlobReference>* refs)
{
    QString text = statement;
    for (qsizetype at = text.indexOf(kBlobData); at >= 0; at = text.indexOf(kBlobData, at)) {
        // :blobdata;file;section;name;
        const QStringList parts = text.mid(at).split(QLatin1Char(';'));
        if (parts.size() < 5 || parts.at(0) != kBlobData || parts.at(3).isEmpty())
            throw UpgradeError("Incomplete blob reference in an upgrade statement: "
                               + text.mid(at, 80).toStdString());
        const BlobReference ref{parts.at(1), parts.at(2), parts.at(3)};
        const qsizetype length = kBlobData.size() + ref.file.size() + ref.section.size()
                                 + ref.name.size() + 4;
        if (refs)
            refs->append(ref);
        const QString param = QLatin1Char(':') + ref.name;
        text.replace(at, length, param);
        at += param.size();
    }
    return text;
}


// --- running ---------------------------------------------------------------------------------

qint64 ReadUpgradeCounter(SqlConnection& conn, const QString& key)
{
    const QVariant hasVx = LookupValue(
        conn, QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
        QStringLiteral("t"), QStringLiteral("VX"), QStringLiteral("N"));
    if (hasVx.toLongLong() <= 0)
        return 0;
    return IntFromDigits(GetTableValue(conn, QStringLiteral("VX"), key, false));
}

void RunUpgradeStatement(SqlConnection& conn, const QString& statement)
{
    if (!statement.contains(kBlobData)) {
        RunStatement(conn, ApplyBarRule(statement), QString(), true);
        return;
    }

    QList<BlobReference> refs;
    const QString sql = ReplaceBlobReferences(statement, &refs);
    QVariantHash blobs;
    for (const BlobReference& ref : refs) {
        TDataFile file(ref.file);
        QByteArray bytes;
        if (file.ReadToStream(ref.section, ref.name, bytes) < 0)
            bytes.clear();
        blobs.insert(ref.name, QVariant::fromValue(fb::BlobBytes{bytes}));
    }
    Execute(conn, NamedCommand(sql, blobs), {.commit = true});
}

void RunUpgradeScript(const QString& path, SqlConnection& conn, bool weighing, qint64 size)
{
    const qint64 done = ReadUpgradeCounter(conn, QStringLiteral("up.n"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpgradeError("Cannot open " + path.toStdString() + ": "
                           + file.errorString().toStdString());
    const QByteArray content = file.readAll();
    file.close();

    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line, it adds none

    qint64 number = 0;
    for (const QByteArray& rawLine : lines) {
        ++number;
        if (number <= done)
            continue;
        const QString line = RightTrimmed(QString::fromLatin1(rawLine));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString statement;
        try {
            statement = DecodeScriptLine(line);
        } catch (const UpgradeError& e) {
            throw UpgradeError(QFileInfo(path).fileName().toStdString() + " line "
                               + std::to_string(number) + ": " + e.what());
        }
        RunUpgradeStatement(conn, statement);
    }

    SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("up.n"), QString::number(number),
                  true);
    if (weighing)
        SetTableValue(conn, QStringLiteral("VX"), QStringLiteral("up.s"), QString::number(size),
                      true);
    else
        QFile::remove(path);
}

void ApplyUpgrades(const QString& programDir, SqlConnection& programDb,
                   SqlConnection& weighingDb)
{
    const QString zorbUp = JoinPath(programDir, QStringLiteral("zorb.up"));
    if (QFileInfo::exists(zorbUp))
        RunUpgradeScript(zorbUp, programDb, false, 0);

    const QString merlegUp = JoinPath(programDir, QStringLiteral("merleg.up"));
    qint64 size = 0;
    {
        QFile f(merlegUp);
        if (f.open(QIODevice::ReadOnly))
            size = f.size();
    }
    if (size > 0 && size > ReadUpgradeCounter(weighingDb, QStringLiteral("up.s")))
        RunUpgradeScript(merlegUp, weighingDb, true, size);

    const QString setupIni = JoinPath(programDir, QStringLiteral("setup.ini"));
    if (QFileInfo::exists(setupIni)) {
        ApplySetupIni(setupIni, programDb, weighingDb);
        QFile::remove(setupIni);
    }
}

} // namespace zorb
