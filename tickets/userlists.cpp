/*
 * Stores user-defined list layouts as piped text in the TFILE table and converts between that text
 * and list and column structs. The index under key deflistak holds id=caption items; each list id
 * keeps its columns as field=spec items, def_<id> its default columns and <id>_par its
 * orientation. A spec is a width in mm, optionally followed by ";" and the flags R and B.
 * SaveUserList writes index, columns and orientation in that order.
 */
#include "tickets/userlists.h"

#include "core/sqlkit.h"

namespace zorb {

namespace {

const QString kFileTable = QStringLiteral("TFILE");

// Replaces each character found in from with the character at the same index in to, so the two
// strings must keep the same length and order; other characters pass unchanged.
QString PlainVowels(const QString& text)
{
    static const QString from = QString::fromUtf8("öüóőúíéáűÖÜÓŐÚÍÉÁŰ");
    static const QString to = QStringLiteral("ouoouieauOUOOUIEAU");
    QString out = text;
    for (QChar& c : out) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to.at(i);
    }
    return out;
}

} // namespace

QString TrafficListId() { return QStringLiteral("forgalom"); }

double UserListColumn::widthMm() const
{
    bool ok = false;
    // The width is the text before the first ";"; a non-numeric width reads as 0, e.g. "25;RB"
    // gives 25.
    const double w = spec.section(QLatin1Char(';'), 0, 0).trimmed().toDouble(&ok);
    return ok ? w : 0.0;
}

QString UserListColumn::flags() const
{
    const qsizetype semi = spec.indexOf(QLatin1Char(';'));
    // Flags are upper-cased, so "25;rb" gives "RB"; no ";" means no flags.
    return semi < 0 ? QString() : spec.mid(semi + 1).trimmed().toUpper();
}

// Writes R before B and omits the ";" when there are no flags, e.g. 30, true, false gives "30;R".
QString ListColumnSpec(int widthMm, bool rightAligned, bool bold)
{
    QString flags;
    if (rightAligned)
        flags += QLatin1Char('R');
    if (bold)
        flags += QLatin1Char('B');
    QString spec = QString::number(widthMm);
    if (!flags.isEmpty())
        spec += QLatin1Char(';') + flags;
    return spec;
}

QList<UserListDef> ParseListIndex(const QString& text)
{
    QList<UserListDef> lists;
    for (const QString& item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items with no "=", or with "=" first, have no id and are dropped; captions are kept
        // untrimmed.
        if (eq <= 0)
            continue;
        const QString id = item.left(eq).trimmed();
        if (!id.isEmpty())
            lists.append({id, item.mid(eq + 1)});
    }
    return lists;
}

QString FormatListIndex(const QList<UserListDef>& lists)
{
    QString text;
    for (const UserListDef& l : lists)
        text += l.id + QLatin1Char('=') + l.caption + QLatin1Char('|');
    return text;
}

QList<UserListColumn> ParseListColumns(const QString& text)
{
    QList<UserListColumn> columns;
    for (const QString& item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString field = (eq < 0 ? item : item.left(eq)).trimmed();
        if (field.isEmpty())
            continue;
        // A column without "=" keeps an empty spec, so its width reads as 0.
        columns.append({field, eq < 0 ? QString() : item.mid(eq + 1).trimmed()});
    }
    return columns;
}

QString FormatListColumns(const QList<UserListColumn>& columns)
{
    QString text;
    for (const UserListColumn& c : columns)
        text += c.field + QLatin1Char('=') + c.spec.trimmed() + QLatin1Char('|');
    return text;
}

bool ListParIsPortrait(const QString& par)
{
    for (const QString& item : par.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Only the key is checked; any portrait item counts, whatever its value.
        if (item.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("portrait"),
                                                                    Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ListParText(bool portrait) { return portrait ? QStringLiteral("|portrait=1") : QString(); }

double ListTotalWidthMm(const QList<UserListColumn>& columns)
{
    double total = 0;
    for (const UserListColumn& c : columns)
        total += c.widthMm() + 0.2;
    return total;
}

int ListUsableWidthMm(bool portrait) { return portrait ? kListPortraitWidthMm : kListLandscapeWidthMm; }

QString ListIdFromCaption(const QString& caption, const QStringList& taken)
{
    QString base;
    // Keeps only a to z after lower-casing and plain vowels, so spaces, digits and other
    // characters vanish.
    for (const QChar c : PlainVowels(caption).toLower()) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            base += c;
    }
    const auto isTaken = [&](const QString& id) { return taken.contains(id, Qt::CaseInsensitive); };
    if (!isTaken(base))
        return base;
    // Appends a two-digit counter from 01 until an id is free, compared case-insensitively; a base
    // with no letters is empty and is returned as it is when no taken id is empty.
    for (int n = 1;; ++n) {
        const QString id = base + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!isTaken(id))
            return id;
    }
}

QList<UserListDef> ReadUserLists(SqlConnection& db)
{
    return ParseListIndex(GetTableValue(db, kFileTable, QStringLiteral("deflistak")));
}

QList<UserListColumn> ReadListColumns(SqlConnection& db, const QString& id)
{
    return ParseListColumns(GetTableValue(db, kFileTable, id));
}

QList<UserListColumn> ReadDefaultListColumns(SqlConnection& db, const QString& id)
{
    return ParseListColumns(GetTableValue(db, kFileTable, QStringLiteral("def_") + id));
}

bool ReadListPortrait(SqlConnection& db, const QString& id)
{
    return ListParIsPortrait(GetTableValue(db, kFileTable, id + QStringLiteral("_par")));
}

void SaveUserList(SqlConnection& db, const QList<UserListDef>& lists, const QString& id,
                  const QList<UserListColumn>& columns, bool portrait)
{
    // The index is written first, then the columns and the _par entry, each with the same true
    // argument.
    SetTableValue(db, kFileTable, QStringLiteral("deflistak"), FormatListIndex(lists), true);
    SetTableValue(db, kFileTable, id, FormatListColumns(columns), true);
    SetTableValue(db, kFileTable, id + QStringLiteral("_par"), ListParText(portrait), true);
}

} // namespace zorb
