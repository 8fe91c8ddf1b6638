/*
 * Turns ":name" parameters into the "?" placeholders the client takes, and lists one name per
 * placeholder in order. KeepsColons looks at the first two words, so that CREATE, ALTER, RECREATE
 * and EXECUTE BLOCK statements pass through unchanged. Any other statement gets a single scan that
 * copies quoted text and comments as they are and rewrites only the colons outside them.
 */
#include "platform/fbparams.h"

namespace zorb::fb {

namespace {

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
    // Gathers at most two words and stops at the first character that is not a blank, a comment or
    // an identifier. For example, "(select ..." yields no words and is rewritten.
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
            // Upper-cased so that "execute block" matches as well as "EXECUTE BLOCK".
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
        // A doubled quote inside a literal ('it''s') ends one copied piece and starts the next, so
        // the literal still comes out whole. An unclosed quote copies the rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype e = sql.indexOf(c, i + 1);
            const qsizetype end = e < 0 ? n : e + 1;
            out += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype e = sql.indexOf(QLatin1Char('\n'), i);
            // Stops before the newline, which the last branch then copies.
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
            // A positional "?" gets an empty name, which keeps the list aligned with the
            // placeholders. For example, "a = :a and b = ?" gives "a = ? and b = ?" with the names
            // "a" and "".
            if (c == QLatin1Char('?') && names)
                *names << QString();
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace zorb::fb
