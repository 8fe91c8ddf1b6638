#include "core/setupini.h"

#include "common/codepage.h"
#include "common/durablefile.h"
#include "common/text.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "core/upgrade.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace zorb {

namespace {

constexpr qsizetype kStatementListLimit = 4096;
const QString kProgressKey = QStringLiteral("setup.ini");

bool Same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Statements of one SQL.MERLEG line: everything after the first "=", split at "|", up to
// the first empty piece.
QStringList StatementList(const QString& line)
{
    QStringList out;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return out;
    const QStringList pieces = line.mid(eq + 1, kStatementListLimit).split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        if (piece.trimmed().isEmpty())
            break;
        out << piece;
    }
    return out;
}

// Translation key=text into table. The table name comes from the file, so it has to be a
// plain identifier; the key and the text are bound.
SqlCommand TranslationCommand(const QString& table, const QString& line)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(table).hasMatch())
        throw UpgradeError("setup.ini: not a table name: " + table.toStdString());
    return {QStringLiteral("UPDATE OR INSERT INTO %1 (KOD, NEV) VALUES (?, ?) MATCHING (KOD)")
                .arg(table.toUpper()),
            {GetField(1, QLatin1Char('='), line), GetField(2, QLatin1Char('='), line)}};
}

// Option key=value=default into TPAR, as WriteParam writes it.
SqlCommand OptionCommand(const QString& line)
{
    return {QStringLiteral("UPDATE OR INSERT INTO TPAR (KOD, ERTEK, DEF) VALUES (?, ?, ?)"),
            {GetField(1, QLatin1Char('='), line), GetField(2, QLatin1Char('='), line),
             GetField(3, QLatin1Char('='), line)}};
}

// Steps done on db: the record "<number> <fingerprint>" counts when the file's first
// <number> steps still have that fingerprint (the file is the same up to there, or was
// corrected after that point); otherwise nothing of this file is done yet.
qint64 StepsDone(SqlConnection& db, const QStringList& fingerprints)
{
    if (!HasVxTable(db))
        return 0;
    const QString record = GetTableValue(db, QStringLiteral("VX"), kProgressKey, true);
    const qint64 n = IntFromDigits(GetField(1, QLatin1Char(' '), record));
    if (n <= 0 || n > fingerprints.size() || fingerprints.at(n - 1) != GetField(2, QLatin1Char(' '), record))
        return 0;
    return n;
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

QList<SetupStep> SetupSteps(const QStringList& lines)
{
    QList<SetupStep> steps;
    for (const SetupSection& section : ParseSetupIni(lines)) {
        const QString w1 = GetField(1, QLatin1Char('.'), section.name);
        const QString w2 = GetField(2, QLatin1Char('.'), section.name);
        const QString w3 = GetField(3, QLatin1Char('.'), section.name);
        if (Same(w1, "SQL")) {
            if (!Same(w2, "MERLEG"))
                continue;
            for (const QString& line : section.lines) {
                for (const QString& statement : StatementList(line))
                    steps.append({SetupTarget::Weighing, {statement, {}}});
            }
        } else if (Same(w3, "LANG")) {
            const SetupTarget target = Same(w1, "MERLEG") ? SetupTarget::Weighing : SetupTarget::Program;
            for (const QString& line : section.lines)
                steps.append({target, TranslationCommand(w2, line)});
        } else {
            for (const QString& line : section.lines)
                steps.append({SetupTarget::Program, OptionCommand(line)});
        }
    }
    return steps;
}

QStringList SetupFingerprints(const QList<SetupStep>& steps)
{
    QStringList out;
    QByteArray chain;
    for (const SetupStep& step : steps) {
        QByteArray bytes = chain;
        bytes += step.target == SetupTarget::Program ? "P" : "W";
        bytes += '\x1f' + step.command.sql.toUtf8();
        for (const QVariant& v : step.command.params)
            bytes += '\x1f' + v.toString().toUtf8();
        chain = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        out << QString::fromLatin1(chain);
    }
    return out;
}

void ApplySetupIni(const QString& path, SqlConnection& programDb, SqlConnection& weighingDb)
{
    QStringList lines;
    if (!ReadTextFile1250(path, lines))
        throw UpgradeError("Cannot read " + path.toStdString());

    const QList<SetupStep> steps = SetupSteps(lines);
    const QStringList fingerprints = SetupFingerprints(steps);
    SqlConnection* dbs[2] = {&programDb, &weighingDb};
    const qint64 done[2] = {StepsDone(programDb, fingerprints), StepsDone(weighingDb, fingerprints)};
    bool vx[2] = {HasVxTable(programDb), HasVxTable(weighingDb)};

    qint64 number = 0;
    for (const SetupStep& step : steps) {
        ++number;
        const int d = step.target == SetupTarget::Program ? 0 : 1;
        if (number <= done[d])
            continue;
        RunCountedCommand(*dbs[d], step.command, kProgressKey,
                          QString::number(number) + QLatin1Char(' ') + fingerprints.at(number - 1), &vx[d]);
    }

    // Done: the file goes first, then the records (a record left by an interruption
    // between the two only counts for a file whose steps are the same up to it).
    QFile::remove(path);
    SyncFolderOf(path);
    for (int d = 0; d < 2; ++d) {
        if (HasVxTable(*dbs[d]))
            Execute(*dbs[d], {QStringLiteral("DELETE FROM VX WHERE KOD = ?"), {kProgressKey}},
                    {.commit = true});
    }
}

} // namespace zorb
