#include "core/setupini.h"

#include "common/codepage.h"
#include "common/text.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"

#include <QRegularExpression>

namespace zorb {

namespace {

constexpr qsizetype kStatementListLimit = 4096;

bool Same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Statements of one SQL.MERLEG line: everything after the first "=", split at "|", run
// one by one until the first empty piece.
void RunStatementList(SqlConnection& db, const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    const QStringList pieces = line.mid(eq + 1, kStatementListLimit).split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        if (piece.trimmed().isEmpty())
            break;
        RunStatement(db, piece, QString(), true);
    }
}

// Translation key=text into table of db. The table name comes from the file, so it has to
// be a plain identifier; the key and the text are bound.
void WriteTranslation(SqlConnection& db, const QString& table, const QString& line)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(table).hasMatch())
        throw UpgradeError("setup.ini: not a table name: " + table.toStdString());
    SqlCommand cmd;
    cmd.sql = QStringLiteral("UPDATE OR INSERT INTO %1 (KOD, NEV) VALUES (?, ?) MATCHING (KOD)")
                  .arg(table.toUpper());
    cmd.params = {GetField(1, QLatin1Char('='), line), GetField(2, QLatin1Char('='), line)};
    RunStatement(db, cmd, QString(), true);
}

} // namespace

QList<SetupSection> ParseSetupIni(const QStringList& lines)
{
    QList<SetupSection> sections;
    for (const QString& raw : lines) {
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            sections.append(SetupSection{t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        if (sections.isEmpty() || !IsNonCommentLine(t))
            continue;
        sections.last().lines.append(raw);
    }
    return sections;
}

void ApplySetupIni(const QString& path, SqlConnection& programDb, SqlConnection& weighingDb)
{
    QStringList lines;
    if (!ReadTextFile1250(path, lines))
        throw UpgradeError("Cannot read " + path.toStdString());

    for (const SetupSection& section : ParseSetupIni(lines)) {
        const QString w1 = GetField(1, QLatin1Char('.'), section.name);
        const QString w2 = GetField(2, QLatin1Char('.'), section.name);
        const QString w3 = GetField(3, QLatin1Char('.'), section.name);
        if (Same(w1, "SQL")) {
            if (!Same(w2, "MERLEG"))
                continue;
            for (const QString& line : section.lines)
                RunStatementList(weighingDb, line);
        } else if (Same(w3, "LANG")) {
            SqlConnection& db = Same(w1, "MERLEG") ? weighingDb : programDb;
            for (const QString& line : section.lines)
                WriteTranslation(db, w2, line);
        } else {
            for (const QString& line : section.lines)
                WriteParam(programDb, nullptr, GetField(1, QLatin1Char('='), line),
                           GetField(2, QLatin1Char('='), line),
                           GetField(3, QLatin1Char('='), line));
        }
    }
}

} // namespace zorb
