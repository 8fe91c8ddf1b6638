/*
 * Holds the state of the list designer, with no window, and changes it only through its own
 * methods. ListakLoad, ListaLoad and LoadDefault read the database, and only Save writes to it.
 * m_available and m_columns split the fields between them: setColumns and RefillFields rebuild the
 * offered fields as those that are not columns, while AddColumn and RemoveColumn move one field
 * across. The indices m_current and m_currentColumn are -1 for none, and each accessor checks them
 * against its list.
 */
#include "options/listdesigner.h"

#include "common/textformat.h"

#include <algorithm>

namespace zorb {

namespace {

// The width, in millimetres, that a column added with AddColumn starts with.
constexpr int kNewColumnWidthMm = 20;

// A caption goes into "id=caption|": a "|" would cut it, a line break has no place in a
// menu item.
QString CleanCaption(const QString& text)
{
    // For example, " a|b\nc " becomes "ab c": the bar is removed, line breaks become spaces, and
    // the ends are trimmed.
    QString c = text;
    c.remove(QLatin1Char('|'));
    c.replace(QLatin1Char('\r'), QLatin1Char(' '));
    c.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return c.trimmed();
}

// Names match case-insensitively and the first match wins; -1 when there is none.
qsizetype IndexOfField(const QList<ListField>& fields, const QString& name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString TrafficListCaption() { return QStringLiteral("Forgalom"); }

ListDesigner::ListDesigner(SqlConnection* weighingDb, std::function<QList<ListField>()> fields)
    : m_db(weighingDb), m_fields(std::move(fields))
{
}

// Without a provider the result is empty. Fields with an empty name or a title starting with "@"
// are skipped, a repeated name (case-insensitive) keeps only its first entry, and an empty title
// is replaced by the name.
QList<ListField> ListDesigner::allFields() const
{
    QList<ListField> out;
    if (!m_fields)
        return out;
    for (const ListField& f : m_fields()) {
        if (f.name.isEmpty() || f.title.startsWith(QLatin1Char('@')) || IndexOfField(out, f.name) >= 0)
            continue;
        out.append({f.name, f.title.isEmpty() ? f.name : f.title});
    }
    return out;
}

void ListDesigner::ListakLoad()
{
    m_lists.clear();
    // The traffic list always comes first. A stored list whose identifier matches one already
    // taken (case-insensitive) is skipped, including the traffic list's own identifier and repeats
    // among the stored lists.
    m_lists.append({TrafficListId(), TrafficListCaption()});
    if (m_db) {
        for (const UserListDef& l : ReadUserLists(*m_db)) {
            const bool known = std::any_of(m_lists.cbegin(), m_lists.cend(), [&](const UserListDef& d) {
                return d.id.compare(l.id, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                m_lists.append(l);
        }
    }
    // Nothing is chosen after a load, so every field is offered and the orientation is landscape.
    m_current = -1;
    m_columns.clear();
    m_currentColumn = -1;
    m_portrait = false;
    m_available = allFields();
}

// A stored column whose field still exists takes the field's current name and title and leaves the
// offered list. A stored column for a field the list no longer has is dropped, unless no fields
// are known at all.
void ListDesigner::setColumns(const QList<UserListColumn>& stored)
{
    m_available = allFields();
    m_columns.clear();
    m_currentColumn = -1;
    // Without the list's fields nothing can be checked: the columns are kept as stored
    // rather than lost at the next save.
    const bool unknown = m_available.isEmpty();
    for (const UserListColumn& c : stored) {
        const qsizetype i = IndexOfField(m_available, c.field);
        if (i >= 0) {
            m_columns.append({m_available.at(i).name, m_available.at(i).title, c.spec});
            m_available.removeAt(i);
        } else if (unknown) {
            // With no field list there is no title, so the field name is shown as the title.
            m_columns.append({c.field, c.field, c.spec});
        }
        // A field the list no longer has is dropped.
    }
}

void ListDesigner::ListaLoad(const QString& id)
{
    // Without a database the list opens landscape and with no columns.
    m_portrait = m_db ? ReadListPortrait(*m_db, id) : false;
    setColumns(m_db ? ReadListColumns(*m_db, id) : QList<UserListColumn>());
}

void ListDesigner::RefillFields()
{
    // The offered list is rebuilt from scratch; columns whose field has disappeared keep their old
    // title and stay columns.
    m_available.clear();
    const QList<ListField> all = allFields();
    // Titles as the list shows them now (the language may have changed).
    for (DesignedColumn& c : m_columns) {
        const qsizetype i = IndexOfField(all, c.field);
        if (i >= 0)
            c.title = all.at(i).title;
    }
    for (const ListField& f : all) {
        const bool used = std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const DesignedColumn& c) {
            return c.field.compare(f.name, Qt::CaseInsensitive) == 0;
        });
        if (!used)
            m_available.append(f);
    }
}

const UserListDef* ListDesigner::current() const
{
    // An index outside the list counts as no list, so callers get nullptr rather than a bad
    // element.
    return m_current >= 0 && m_current < m_lists.size() ? &m_lists.at(m_current) : nullptr;
}

bool ListDesigner::currentIsTraffic() const
{
    const UserListDef* l = current();
    return l && l->id == TrafficListId();
}

void ListDesigner::SelectList(int index)
{
    // An out-of-range index leaves no list chosen and loads nothing.
    m_current = index >= 0 && index < m_lists.size() ? index : -1;
    if (const UserListDef* l = current())
        ListaLoad(l->id);
}

bool ListDesigner::Rename(const QString& caption)
{
    const QString c = CleanCaption(caption);
    // The rename is refused for no chosen list, for the traffic list, for an empty cleaned caption
    // and for a caption equal to the current one.
    if (!current() || currentIsTraffic() || c.isEmpty() || c == m_lists.at(m_current).caption)
        return false;
    m_lists[m_current].caption = c;
    return true;
}

QStringList ListDesigner::takenIds() const
{
    // The index's own key is no list's.
    QStringList taken{QStringLiteral("deflistak")};
    for (const UserListDef& l : m_lists)
        taken << l.id;
    return taken;
}

ListDesigner::NewListResult ListDesigner::NewList(const QString& text, const QString& hint)
{
    // A caption that is empty after cleaning, for example only "|" signs, is ignored.
    const QString caption = CleanCaption(text);
    if (caption.isEmpty())
        return NewListResult::Ignored;
    // The raw text is compared with the hint, so a caption typed back unchanged means "start a new
    // name", and no list stays chosen.
    if (text == hint) {
        m_current = -1;
        return NewListResult::StartNew;
    }
    // The identifier is made from the caption, avoiding every existing identifier and "deflistak";
    // when that gives nothing, it is made from "lista" instead.
    QString id = ListIdFromCaption(caption, takenIds());
    if (id.isEmpty()) // a caption without a letter a-z
        id = ListIdFromCaption(QStringLiteral("lista"), takenIds());
    m_lists.append({id, caption});
    // The new list is appended last and becomes the chosen one.
    m_current = int(m_lists.size()) - 1;
    // A new list starts empty, even when an earlier list of the same identifier left its
    // columns in storage.
    m_portrait = false;
    // Empty stored columns make every field offered again.
    setColumns({});
    return NewListResult::Added;
}

bool ListDesigner::DeleteList()
{
    if (!current() || currentIsTraffic())
        return false;
    // The list leaves only the designer's memory here; the database keeps it until Save writes the
    // index.
    m_lists.removeAt(m_current);
    m_current = -1;
    setColumns({});
    return true;
}

void ListDesigner::LoadDefault()
{
    // With no list chosen nothing changes; without a database the chosen list is left with no
    // columns.
    if (const UserListDef* l = current())
        setColumns(m_db ? ReadDefaultListColumns(*m_db, l->id) : QList<UserListColumn>());
}

bool ListDesigner::Save(const QString& captionText)
{
    if (!current() || !m_db)
        return false;
    // The result of Rename is not needed: a refused caption leaves the list under its old one.
    Rename(captionText);
    QList<UserListColumn> stored;
    for (const DesignedColumn& c : m_columns)
        stored.append(c.stored());
    // The index of all lists in m_lists is written together with the chosen list's columns and
    // orientation.
    SaveUserList(*m_db, m_lists, m_lists.at(m_current).id, stored, m_portrait);
    return true;
}

void ListDesigner::SelectColumn(int index)
{
    // An out-of-range index leaves no column chosen.
    m_currentColumn = index >= 0 && index < m_columns.size() ? index : -1;
}

int ListDesigner::AddColumn(int availableIndex)
{
    if (availableIndex < 0 || availableIndex >= m_available.size())
        return -1;
    const ListField f = m_available.takeAt(availableIndex);
    // The column goes after the chosen one, or at the end. For example, with column 1 of 3 chosen
    // it goes to index 2; with none chosen it goes to index 3.
    const int at = m_currentColumn >= 0 ? m_currentColumn + 1 : int(m_columns.size());
    m_columns.insert(at, {f.name, f.title, QString::number(kNewColumnWidthMm)});
    m_currentColumn = at;
    return at;
}

bool ListDesigner::RemoveColumn(int columnIndex)
{
    if (columnIndex < 0 || columnIndex >= m_columns.size())
        return false;
    const DesignedColumn c = m_columns.takeAt(columnIndex);
    // The field returns to the end of the offered list with the title it had as a column.
    m_available.append({c.field, c.title});
    // The chosen index follows the removal. For example, with column 3 chosen, removing column 1
    // makes it 2, while removing column 3 leaves no column chosen.
    if (m_currentColumn == columnIndex)
        m_currentColumn = -1;
    else if (m_currentColumn > columnIndex)
        --m_currentColumn;
    return true;
}

bool ListDesigner::SetColumnProps(int widthMm, bool rightAligned, bool bold)
{
    if (m_currentColumn < 0)
        return false;
    DesignedColumn& c = m_columns[m_currentColumn];
    // Letters the designer does not set (C: centred) stay.
    QString other = UserListColumn{c.field, c.spec}.flags();
    other.remove(QLatin1Char('R'));
    other.remove(QLatin1Char('B'));
    QString spec = ListColumnSpec(widthMm, rightAligned, bold);
    // The kept letters are appended after ";". The separator is added only when the new spec has
    // none, so with a new spec of "25" the result is "25;C".
    if (!other.isEmpty())
        spec += (spec.contains(QLatin1Char(';')) ? QString() : QStringLiteral(";")) + other;
    // An unchanged spec returns false, so the tab redraws nothing.
    if (spec == c.spec)
        return false;
    c.spec = spec;
    return true;
}

double ListDesigner::totalWidthMm() const
{
    QList<UserListColumn> stored;
    // The specs are trimmed through stored(), as they would be saved.
    for (const DesignedColumn& c : m_columns)
        stored.append(c.stored());
    return ListTotalWidthMm(stored);
}

QString ListDesigner::totalText(const QString& format) const
{
    // The format receives the total first and the usable width second.
    return FormatText(format, {totalWidthMm(), usableWidthMm()});
}

} // namespace zorb
