#pragma once

// The operator's own printed lists of the tickets on the list page, as kept in TFILE of the
// weighing database:
//
//   "deflistak"       every list: identifier "=" caption "|" ..., in the designer's order
//                     (the traffic list "forgalom" included)
//   <identifier>      the list's columns: field "=" width in mm [";" flags] "|" ...
//                     flags: R right-aligned, B bold, C centred (R is written before B)
//   <identifier>_par  "|portrait=1" for a portrait page, empty for landscape
//   def_<identifier>  a default column set shipped with the installation, same format
//
// An identifier is lower-case a-z, optionally followed by two digits.

#include <QList>
#include <QString>
#include <QStringList>

namespace zorb {

class SqlConnection;

inline constexpr int kListPortraitWidthMm = 187;
inline constexpr int kListLandscapeWidthMm = 272;
// The built-in traffic list.
QString TrafficListId(); // "forgalom"

struct UserListDef
{
    QString id;
    QString caption;
    bool operator==(const UserListDef&) const = default;
};

struct UserListColumn
{
    QString field;  // the ticket list dataset's field name
    QString spec;   // the text after "=": width, optionally ";" and the flags ("20;RB")

    double widthMm() const; // the number before ";" (0 when not a number)
    QString flags() const;  // the letters after ";", upper case
    bool rightAligned() const { return flags().contains(QLatin1Char('R')); }
    bool bold() const { return flags().contains(QLatin1Char('B')); }
    bool centred() const { return flags().contains(QLatin1Char('C')); }
    bool operator==(const UserListColumn&) const = default;
};

// The column text the designer writes: "20", "20;R", "20;B", "20;RB".
QString ListColumnSpec(int widthMm, bool rightAligned, bool bold);

// "id=caption|id=caption|" <-> the lists (items without "=" or with an empty id skipped).
QList<UserListDef> ParseListIndex(const QString& text);
QString FormatListIndex(const QList<UserListDef>& lists);

// "FIELD=20;R|FIELD=35|" <-> the columns (items without a field skipped).
QList<UserListColumn> ParseListColumns(const QString& text);
QString FormatListColumns(const QList<UserListColumn>& columns);

// The "_par" entry: whether it has an item "portrait" (items "name=value" separated by
// "|"; any value counts), and the text written for a choice.
bool ListParIsPortrait(const QString& par);
QString ListParText(bool portrait);

// Sum over the columns of width + 0.2 mm.
double ListTotalWidthMm(const QList<UserListColumn>& columns);
int ListUsableWidthMm(bool portrait);

// The identifier made from a new list's caption: Hungarian accented vowels made plain,
// lower case, only a-z kept; when taken (compared without letter case) "01", "02", ... is
// appended until free.
QString ListIdFromCaption(const QString& caption, const QStringList& taken);

// --- storage (TFILE of the weighing database) ---------------------------------------------
// "deflistak" as read; empty when there is none.
QList<UserListDef> ReadUserLists(SqlConnection& db);
QList<UserListColumn> ReadListColumns(SqlConnection& db, const QString& id);
// The shipped default set "def_" + id.
QList<UserListColumn> ReadDefaultListColumns(SqlConnection& db, const QString& id);
bool ReadListPortrait(SqlConnection& db, const QString& id);
// Writes "deflistak" from lists, then the list's columns and its "_par" entry; each write
// is committed. Entries of lists no longer in lists stay in TFILE.
void SaveUserList(SqlConnection& db, const QList<UserListDef>& lists, const QString& id,
                  const QList<UserListColumn>& columns, bool portrait);

} // namespace zorb
