/*
 * Turns SQL sources into the lines of an upgrade script. BuildUpgradeScript puts dbver in place of
 * "@DBVER@" in each source, and SplitSqlSource cuts each source into statements by the isql
 * terminator rules. EncodeScript then turns the statements into script lines: a statement of
 * several lines is first folded onto one line with "|" marking each break, then every statement
 * goes through EncodeStatement. Any rule broken at any stage throws UpgradeError, so a bad source
 * yields no script at all.
 */
#include "tools/upgradeencoder.h"

#include "common/codepage.h"
#include "common/text.h"
#include "core/upgrade.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zorb {

namespace {

constexpr qsizetype kBarLimit = 4096;
const QString kBlobData = QStringLiteral(":blobdata");

// Matches word at the start, ignoring case, only as a whole word: it must be followed by the end,
// white space or ";". So "SET TERMS" is not "SET TERM", but "set term ^ ;" is.
bool StartsWithWord(const QString& trimmed, const QString& word)
{
    return trimmed.startsWith(word, Qt::CaseInsensitive)
           && (trimmed.size() == word.size() || trimmed.at(word.size()).isSpace()
               || trimmed.at(word.size()) == QLatin1Char(';'));
}

bool IsPsqlStatement(const QString& statement)
{
    // The pattern is anchored at the start and allows an optional "OR ALTER". The closing \b keeps
    // a longer word such as "PROCEDURES" from matching. Only the first line of a statement is
    // tested.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:(?:CREATE(?:\\s+OR\\s+ALTER)?|ALTER|RECREATE)\\s+"
                       "(?:TRIGGER|PROCEDURE|FUNCTION|PACKAGE)\\b|EXECUTE\\s+BLOCK\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

} // namespace

QStringList SplitSqlSource(const QString& text)
{
    const QStringList lines = SplitLines(text);
    QStringList statements;
    QStringList current;
    qsizetype startLine = 0;
    // Starts as ";" and, once changed by SET TERM, holds for the rest of the source.
    QString term = QStringLiteral(";");

    // A PSQL statement of two or more lines keeps its breaks. Any other statement has each line
    // trimmed and joined by a space: "CREATE TABLE T (" and "  A INTEGER)" give "CREATE TABLE T (
    // A INTEGER)".
    auto finish = [&]() {
        QString stmt;
        if (current.size() > 1 && IsPsqlStatement(current.first())) {
            stmt = current.join(QLatin1Char('\n'));
        } else {
            QStringList parts;
            for (const QString& l : current)
                parts.append(l.trimmed());
            stmt = parts.join(QLatin1Char(' '));
        }
        stmt = stmt.trimmed();
        current.clear();
        // Drops a whole statement of COMMIT or COMMIT WORK, and an empty one left by a bare
        // terminator.
        static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (!stmt.isEmpty() && !commit.match(stmt).hasMatch())
            statements.append(stmt);
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString raw = RightTrimmed(lines.at(i));
        const QString t = raw.trimmed();
        // "--" lines are dropped even in the middle of a statement, a PSQL body included. A "--"
        // after code on the same line stays.
        if (t.isEmpty() || t.startsWith(QStringLiteral("--")))
            continue;
        if (current.isEmpty()) {
            // SET TERM is recognised only where a statement would begin. With term ";", "SET TERM
            // ^ ;" gives rest "^ ;", then "^ " after the chop, then "^". Later, "SET TERM ; ^"
            // gives ";".
            if (StartsWithWord(t, QStringLiteral("SET TERM"))) {
                // SET TERM <new> <old>
                QString rest = t.mid(8).trimmed();
                if (rest.endsWith(term))
                    rest.chop(term.size());
                rest = rest.trimmed();
                if (rest.isEmpty())
                    throw UpgradeError("SET TERM without a terminator at line "
                                       + std::to_string(i + 1));
                term = rest;
                continue;
            }
            // These lines are skipped whole, whatever terminator they end with.
            if (StartsWithWord(t, QStringLiteral("SET NAMES"))
                || StartsWithWord(t, QStringLiteral("SET SQL DIALECT")))
                continue;
            // One-based, for the error message below.
            startLine = i + 1;
        }
        // The terminator counts only at the end of a right-trimmed line; one in the middle of a
        // line does not end the statement.
        if (raw.endsWith(term)) {
            current.append(raw.left(raw.size() - term.size()));
            finish();
        } else {
            current.append(raw);
        }
    }
    // Text left open at the end of the source throws, naming the line where the statement began.
    if (!current.isEmpty())
        throw UpgradeError("Statement without its terminator starting at line "
                           + std::to_string(startLine));
    return statements;
}

QStringList EncodeScript(const QStringList& statements, const QStringList& header)
{
    QStringList out;
    for (const QString& h : header)
        out.append(QLatin1Char('#') + h);
    for (const QString& stmt : statements) {
        QString text = stmt;
        // A leading "|" is what marks a folded statement, so a statement may not start with one.
        if (text.startsWith(QLatin1Char('|')))
            throw UpgradeError("A statement may not begin with \"|\": "
                               + stmt.left(80).toStdString());
        if (text.contains(QLatin1Char('\n'))) {
            if (text.contains(QLatin1Char('|')) || text.contains(kBlobData))
                throw UpgradeError("A statement of several lines may not hold \"|\" or a "
                                   "blob reference: " + stmt.left(80).toStdString());
            text.remove(QLatin1Char('\r'));
            // "A\r\nB" becomes "A\nB" and then "|A|B".
            text = QLatin1Char('|') + text.split(QLatin1Char('\n')).join(QLatin1Char('|'));
            // The limit counts everything after the leading "|": "|A|B" counts 3.
            if (text.size() - 1 > kBarLimit)
                throw UpgradeError("A statement of several lines is longer than 4096 "
                                   "characters: " + stmt.left(80).toStdString());
        }
        out.append(EncodeStatement(text));
    }
    return out;
}

QByteArray BuildUpgradeScript(const QStringList& sqlSources, const QString& title,
                              const QString& dbver)
{
    QStringList statements;
    // The source is taken by value, so the substitution leaves the caller's list unchanged.
    for (QString source : sqlSources) {
        source.replace(QStringLiteral("@DBVER@"), dbver);
        statements += SplitSqlSource(source);
    }
    QByteArray out;
    // The title becomes the single header, written as "# title".
    for (const QString& line : EncodeScript(statements, {QLatin1Char(' ') + title}))
        out += line.toLatin1() + "\r\n";
    return out;
}

} // namespace zorb
