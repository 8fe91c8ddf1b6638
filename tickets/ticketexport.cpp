/*
 * Writes one export text file per ticket. The folder, template and naming rule come from the
 * options, and the template is filled with ticket values. The text is written in CP1250 under a
 * temporary name, then renamed into place. ExportTicketFile drives the steps. ExportFileName takes
 * a value from the VX counter, through NextExportCounter, only in numbered mode, so the name and
 * any counter value are fixed before a byte is written.
 */
#include "tickets/ticketexport.h"

#include "common/codepage.h"
#include "common/durablefile.h"
#include "common/text.h"
#include "core/sqlkit.h"
#include "platform/fbdatabase.h"
#include "tickets/ticketvalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorb {

namespace {

QString CounterKey()
{
    return QStringLiteral("export.merleg.srsz");
}

QString ExportFolder(const TicketEnv& env)
{
    QString dir = env.option(QStringLiteral("export.mjegy-csv")).trimmed();
    // Trailing separators go, except a lone "/": "C:\out\\" becomes "C:\out". A value of only
    // backslashes ends up empty, which switches the export off.
    while (dir.endsWith(QLatin1Char('\\')) || (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))))
        dir.chop(1);
    return dir;
}

QString ReadTemplate(const TicketEnv& env, const QString& dataDir)
{
    const QString name = env.option(QStringLiteral("export.mjegy-minta")).trimmed();
    if (name.isEmpty())
        return BuiltInExportTemplate();
    // A name with any separator is used as a path as it stands; a bare name is looked for in
    // dataDir.
    const bool hasPath = name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'));
    const QString path = hasPath ? QDir::fromNativeSeparators(name) : QDir(dataDir).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return BuiltInExportTemplate();
    // The template is read in the same code page the export is written in; an empty file falls
    // back to the built-in template like a missing one.
    const QString text = FromCp1250(f.readAll());
    return text.isEmpty() ? BuiltInExportTemplate() : text;
}

} // namespace

QString BuiltInExportTemplate()
{
    return QStringLiteral("{mjegyid};{mnemtipus};{btto};{tara};{netto};{printido}");
}

QString ExpandExportTemplate(const TicketEnv& env, const Tmerlegjegy& ticket, const QString& templ)
{
    QString out;
    QString name;
    bool inName = false;
    // A "{" inside a name starts the name again, and a "}" outside a name is copied: "a{x{y}b}"
    // gives "a", the value of y, then "b}".
    for (QChar c : templ) {
        if (c == QLatin1Char('{')) {
            inName = true;
            name.clear();
        } else if (c == QLatin1Char('}') && inName) {
            inName = false;
            out += TicketValue(env, ticket, name);
        } else if (inName) {
            name += c;
        } else {
            out += c;
        }
    }
    return out; // an unfinished name is dropped
}

int NextExportCounter(SqlConnection& db)
{
    // Read, then write the next value only where the row still holds what was read. When
    // another station moved the counter in between, nothing changes (or the server refuses
    // the insert or reports the conflict) and the step is tried again on the new value.
    constexpr int kTries = 200;
    // Each pass either returns, or reaches the count check after a caught error or an update that
    // touched no row; the 200th failing pass throws.
    for (int attempt = 1;; ++attempt) {
        try {
            const std::optional<SqlRow> row = FirstRow(
                db, {QStringLiteral("SELECT ERTEK FROM VX WHERE KOD = ?"), {CounterKey()}}, {.commit = true});
            if (!row) {
                // No row yet: the counter starts at 1. When this insert is refused with an
                // fb::FbError because another station inserted first, the error is caught and the
                // next pass reads that row.
                Execute(db, {QStringLiteral("INSERT INTO VX (KOD, ERTEK) VALUES (?, ?)"), {CounterKey(), QStringLiteral("1")}},
                        {.commit = true});
                return 1;
            }
            const QVariant old = row->value(0);
            // The counter is kept as text in ERTEK; the next value is one above what was read.
            const int next = IntFromDigits(old.toString()) + 1;
            // IS NOT DISTINCT FROM also matches a NULL ERTEK read as old, which a plain "=" would
            // not.
            const qint64 changed = Execute(
                db,
                {QStringLiteral("UPDATE VX SET ERTEK = ? WHERE KOD = ? AND ERTEK IS NOT DISTINCT FROM ?"),
                 {QString::number(next), CounterKey(), old}},
                {.commit = true});
            if (changed == 1)
                return next;
        } catch (const fb::FbError&) {
            if (attempt >= kTries)
                throw;
        }
        if (attempt >= kTries)
            throw fb::FbError(QStringLiteral("The export counter %1 could not be increased.").arg(CounterKey()));
    }
}

QString ExportFileName(const TicketEnv& env, const Tmerlegjegy& ticket, const QDate& today)
{
    const QString rule = env.option(QStringLiteral("export.mjegy-fnev")).trimmed();
    const qsizetype dot = rule.indexOf(QLatin1Char('.'));
    // "srsz.txt" gives mode "srsz" and extension "txt"; "srsz." and "" both get "CSV", and ""
    // names the file by the ticket number.
    const QString mode = dot < 0 ? rule : rule.left(dot);
    QString extension = dot < 0 ? QString() : rule.mid(dot + 1);
    if (extension.isEmpty())
        extension = QStringLiteral("CSV");
    QString name;
    if (mode.compare(QLatin1String("srsz"), Qt::CaseInsensitive) == 0) {
        // A two-digit year and at least six counter digits: 2025 with counter 124 gives
        // "25000124", and counter 1234567 gives "251234567", since the width is only a minimum.
        name = QStringLiteral("%1%2").arg(today.year() % 100, 2, 10, QLatin1Char('0'))
                   .arg(NextExportCounter(*env.db), 6, 10, QLatin1Char('0'));
    } else {
        // Slashes of the ticket number become dashes, so "K1/25/0012" turns into "K1-25-0012".
        name = TicketNumberText(env, ticket.pre, ticket.mev, ticket.msrsz);
        name.replace(QLatin1Char('/'), QLatin1Char('-'));
    }
    // The name comes from data (a station prefix): it must not leave the export folder.
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    extension.replace(QLatin1Char('\\'), QLatin1Char('-'));
    extension.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QLatin1Char('.') + extension;
}

ExportResult ExportTicketFile(const TicketEnv& env, int merlegid, const QString& dataDir)
{
    ExportResult result;
    const QString folder = ExportFolder(env);
    // Export switched off: written stays false and error stays empty.
    if (folder.isEmpty())
        return result;
    const QString dirPath = QDir::fromNativeSeparators(folder);
    if (!QFileInfo(dirPath).isDir())
        return result; // the folder must exist: no folder, no export
    const QString templ = ReadTemplate(env, dataDir);

    Tmerlegjegy ticket;
    // TicketClear sets the starting values from env before TicketLoad fills in ticket merlegid.
    TicketClear(ticket, env);
    TicketLoad(env, ticket, merlegid);
    const QString text = ExpandExportTemplate(env, ticket, templ);

    // The name is taken before writing, so in numbered mode a counter value is used up even when
    // the write below then fails.
    result.path = QDir(dirPath).filePath(ExportFileName(env, ticket, QDate::currentDate()));
    // Lines as the platform writes them.
    QStringList lines = SplitLines(text);
    QByteArray bytes;
#ifdef Q_OS_WIN
    const QByteArray eol("\r\n");
#else
    const QByteArray eol("\n");
#endif
    // Every line, the last included, ends with the platform's line end.
    for (const QString& line : lines)
        bytes += ToCp1250(line) + eol;

    // A watching program never sees half a file: the text goes under a hidden temporary
    // name with another extension, then one rename puts it in place.
    const QFileInfo target(result.path);
    const QString temp = target.dir().filePath(QStringLiteral(".~%1.tmp").arg(target.fileName()));
    QFile f(temp);
    // A short write or a failed flush counts as a failure too; the temporary file is removed so no
    // partial file stays behind.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        result.error = f.errorString();
        f.close();
        QFile::remove(temp);
        return result;
    }
    f.close();
    QString error;
    // The temporary file sits in the target's own folder, so the rename does not cross folders.
    if (!ReplaceFile(temp, result.path, &error)) {
        result.error = error;
        QFile::remove(temp);
        return result;
    }
    result.written = true;
    return result;
}

} // namespace zorb
