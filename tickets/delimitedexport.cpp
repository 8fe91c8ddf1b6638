/*
 * Writes ticket lists to delimited text files in the 1250 code page, and runs an SQL script file
 * against a database. ListToCsv walks the visible columns of an open dataset and fetches rows as
 * it goes. AllToCsv runs the full ticket list select and takes column titles from the dataset
 * where the names match. Both write through DelimitedFile, which builds a temporary file beside
 * the target and replaces the target only when every line was written and the run was not
 * cancelled. A progress callback is asked at the first row and at every 500th row, and it stops
 * the run by returning false.
 */
#include "tickets/delimitedexport.h"

#include "common/codepage.h"
#include "common/durablefile.h"
#include "core/applog.h"
#include "core/sqlkit.h"
#include "platform/dataset.h"
#include "tickets/ticketlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorb {

namespace {

constexpr qint64 kProgressStep = 500;

// Builds the file under a temporary name beside it; commit() puts it in place.
class DelimitedFile
{
public:
    explicit DelimitedFile(const QString& path)
        : m_path(path), m_format(DelimitedFormatFor(path)),
          m_temp(QFileInfo(path).dir().filePath(QStringLiteral(".~%1.tmp").arg(QFileInfo(path).fileName()))),
          m_file(m_temp)
    {
    }
    ~DelimitedFile()
    {
        // Without a successful commit, the partial temporary file is closed and removed.
        if (!m_done) {
            m_file.close();
            QFile::remove(m_temp);
        }
    }

    bool open()
    {
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        m_error = m_file.errorString();
        return false;
    }

    void line(const QStringList& cells)
    {
        m_line.clear();
        for (const QString& c : cells)
            m_line += DelimitedCell(m_format, c);
        m_line += QLatin1String("\r\n");
        const QByteArray bytes = ToCp1250(m_line);
        // After the first write error, later lines are skipped and that first error is kept.
        if (m_error.isEmpty() && m_file.write(bytes) != bytes.size())
            m_error = m_file.errorString();
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    bool commit()
    {
        if (!m_file.flush())
            m_error = m_file.errorString();
        m_file.close();
        // Any flush or write error leaves the target untouched.
        if (!m_error.isEmpty())
            return false;
        QString why;
        if (!ReplaceFile(m_temp, m_path, &why)) {
            m_error = why;
            return false;
        }
        m_done = true;
        return true;
    }

private:
    QString m_path;
    DelimitedFormat m_format;
    QString m_temp;
    QFile m_file;
    QString m_line;
    QString m_error;
    bool m_done = false;
};

bool Continue(const ExportProgress& progress, qint64 rows)
{
    // Returns true when there is no callback; otherwise the callback is asked only at rows 1, 500,
    // 1000 and so on, and the rows in between pass.
    return !progress || (rows != 1 && rows % kProgressStep != 0) || progress(rows);
}

DelimitedExportResult Finish(DelimitedFile& file, DelimitedExportResult r)
{
    // The commit is skipped when the run was cancelled or a write failed. On a cancel the error is
    // cleared, so the caller sees a cancel and not an error.
    if (!r.cancelled && file.ok() && file.commit())
        r.written = true;
    r.error = r.cancelled ? QString() : file.error();
    return r;
}

} // namespace

DelimitedFormat DelimitedFormatFor(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("txt"))
        return {QStringLiteral("\t"), QString()};
    if (ext == QLatin1String("csv"))
        return {QStringLiteral(";"), QStringLiteral("\"")};
    // Any other suffix returns a default-constructed format.
    return {};
}

QString DelimitedCell(const DelimitedFormat& format, const QString& text)
{
    QString cell = text;
    if (!format.quote.isEmpty()) {
        // Quote characters inside the text are doubled, so a"b becomes "a""b"; with its separator.
        cell.replace(format.quote, format.quote + format.quote);
        return format.quote + cell + format.quote + format.separator;
    }
    // In the unquoted (tab) form, a tab or a line break would split a cell or a line, so each one
    // becomes a space.
    for (QChar& c : cell)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return cell + format.separator;
}

DelimitedExportResult ListToCsv(TDataset& list, const QString& path, const ExportProgress& progress)
{
    DelimitedExportResult r;
    DelimitedFile file(path);
    if (!file.open()) {
        r.error = file.error();
        return r;
    }
    QList<int> fields;
    QStringList cells;
    for (int i = 0; i < list.fieldCount(); ++i) {
        if (!list.field(i).visible)
            continue;
        fields << i;
        cells << list.field(i).title;
    }
    file.line(cells);
    for (int row = 0; file.ok(); ++row) {
        // More rows are fetched until the wanted row is present or the dataset reports its end;
        // the loop also stops after a failed write.
        while (row >= list.fetchedRows() && !list.atEnd())
            list.fetchMore();
        if (row >= list.fetchedRows())
            break;
        cells.clear();
        for (int f : fields)
            cells << VariantToText(list.value(row, f));
        file.line(cells);
        ++r.rows;
        if (!Continue(progress, r.rows)) {
            r.cancelled = true;
            break;
        }
    }
    return Finish(file, r);
}

DelimitedExportResult AllToCsv(SqlConnection& db, const TDataset* list, const QString& path,
                               const ExportProgress& progress)
{
    DelimitedExportResult r;
    DelimitedFile file(path);
    if (!file.open()) {
        r.error = file.error();
        return r;
    }
    // The header is built from the first row's column names, so an empty result leaves the file
    // without a header line.
    bool header = false;
    QStringList cells;
    struct Cancelled {};
    try {
        // Cancellation throws out of the callback to stop ForEachRow. Any other exception passes
        // through, and the DelimitedFile destructor then removes the temporary file.
        ForEachRow(db, {TicketListSelect(), {}}, [&](const fb::Statement& row) {
            if (!header) {
                header = true;
                cells.clear();
                for (int i = 0; i < row.columnCount(); ++i) {
                    const QString name = row.columnName(i);
                    const int f = list ? list->fieldIndex(name) : -1;
                    cells << (f >= 0 ? list->field(f).title : name);
                }
                file.line(cells);
            }
            cells.clear();
            for (int i = 0; i < row.columnCount(); ++i)
                cells << VariantToText(row.value(i));
            file.line(cells);
            ++r.rows;
            if (!file.ok() || !Continue(progress, r.rows))
                throw Cancelled{};
        }, {.ownStatement = true});
    } catch (const Cancelled&) {
        // A stop caused by a failed write is thrown the same way but is not a cancel, so Finish
        // reports it as an error.
        r.cancelled = file.ok();
    }
    return Finish(file, r);
}

namespace {

QString ScriptText(const QStringList& lines)
{
    QString text = lines.join(QLatin1Char('\n'));
    // Spaces and line breaks off both ends.
    qsizetype b = 0, e = text.size();
    // Only spaces, CR and LF are trimmed from the ends, so tabs are kept.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (b < e && blank(text.at(b)))
        ++b;
    while (e > b && blank(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

} // namespace

QString SqlImportStatement(const QStringList& lines)
{
    const QString text = ScriptText(lines);
    // A script that begins with "execute" in any case runs as it is; any other script is wrapped
    // in a Firebird EXECUTE BLOCK.
    if (text.toLower().startsWith(QLatin1String("execute")))
        return text;
    return QStringLiteral("EXECUTE BLOCK as \r\nbegin \r\n") + text + QStringLiteral("\r\nend ");
}

void SqlImport(SqlConnection& target, const QString& scriptPath, const QString& logPath)
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly))
        throw fb::FbError(QStringLiteral("%1: %2").arg(scriptPath, f.errorString()));
    // The whole file is read at once and decoded from the 1250 code page before it is split into
    // lines.
    const QStringList lines = SplitLines(FromCp1250(f.readAll()));
    // The script goes to the log before it runs, whatever the server makes of it.
    OpenLog(logPath);
    WriteLog(logPath, ScriptText(lines));
    RunStatement(target, SqlImportStatement(lines), {}, true);
}

} // namespace zorb
