#pragma once

// The list designer's state, without a window: the operator's lists (the traffic list
// first), the columns of the chosen list, the fields that can still be added, the page
// orientation and the total width. The tab "definiálható listák" shows it and calls it;
// nothing reaches the database before Save.

#include "tickets/userlists.h"

#include <QList>
#include <QString>

#include <functional>

namespace zorb {

class SqlConnection;

// A field of the ticket list: its name and the title the list shows.
struct ListField
{
    QString name;
    QString title;
    bool operator==(const ListField&) const = default;
};

// A column of the list being designed.
struct DesignedColumn
{
    QString field;
    QString title;
    QString spec; // width, optionally ";" and the flags ("20;RB")

    // As the column list shows it: title, ", " and the width with its flags.
    QString text() const { return title + QStringLiteral(", ") + spec; }
    UserListColumn stored() const { return {field, spec.trimmed()}; }
};

class ListDesigner
{
public:
    // What the "new list" button did.
    enum class NewListResult { Ignored, Added, StartNew };

    // fields: every field of the ticket list (name, title); those whose title begins with
    // "@" are technical and never offered.
    ListDesigner(SqlConnection* weighingDb, std::function<QList<ListField>()> fields);

    // The lists (the traffic list first, then the stored ones in their order), the fields,
    // no list chosen.
    void ListakLoad();
    // One list into the designer: orientation, then its stored columns whose fields still
    // exist; all other fields offered.
    void ListaLoad(const QString& id);
    // The fields offered again (the tab is shown): every field not already a column; the
    // columns take the titles the list shows now.
    void RefillFields();

    // --- lists ---------------------------------------------------------------------------
    const QList<UserListDef>& lists() const { return m_lists; }
    int currentList() const { return m_current; }
    const UserListDef* current() const;
    bool currentIsTraffic() const;
    // Chooses a list (-1: none) and loads it.
    void SelectList(int index);
    // Enter in the caption edit: the chosen list takes the text as its caption (not the
    // traffic list, not an empty text). True when it changed.
    bool Rename(const QString& caption);
    // The "new list" button with the caption edit's text and hint (the caption of the list
    // chosen when it was filled): a different text adds a list under an identifier made of
    // it, chosen and empty; the same text means the operator wants to type a new name.
    NewListResult NewList(const QString& text, const QString& hint);
    // Removes the chosen list from the designer (never the traffic list), its columns with
    // it; stored with the next Save. True when removed.
    bool DeleteList();
    // The shipped default column set of the chosen list ("def_" + identifier).
    void LoadDefault();
    // Stores the chosen list: caption from captionText when not empty (not for the traffic
    // list), the index of all lists, its columns and orientation. False when no list is
    // chosen.
    bool Save(const QString& captionText);

    // --- columns ---------------------------------------------------------------------------
    const QList<ListField>& available() const { return m_available; }
    const QList<DesignedColumn>& columns() const { return m_columns; }
    int currentColumn() const { return m_currentColumn; }
    void SelectColumn(int index);
    // The offered field at index becomes a column of 20 mm after the chosen one (at the end
    // when none is chosen) and is chosen. Returns the new column's index or -1.
    int AddColumn(int availableIndex);
    // The column goes back to the end of the offered fields.
    bool RemoveColumn(int columnIndex);
    // Width and flags of the chosen column (other flag letters kept); nothing without one.
    bool SetColumnProps(int widthMm, bool rightAligned, bool bold);

    // --- page and width ------------------------------------------------------------------------
    bool portrait() const { return m_portrait; }
    void SetPortrait(bool portrait) { m_portrait = portrait; }
    double totalWidthMm() const;
    int usableWidthMm() const { return ListUsableWidthMm(m_portrait); }
    bool tooWide() const { return totalWidthMm() > usableWidthMm(); }
    // The text of "deflistw" (format) with the total and the usable width.
    QString totalText(const QString& format) const;

private:
    QList<ListField> allFields() const;
    void setColumns(const QList<UserListColumn>& stored);
    QStringList takenIds() const;

    SqlConnection* m_db = nullptr;
    std::function<QList<ListField>()> m_fields;
    QList<UserListDef> m_lists;
    int m_current = -1;
    QList<ListField> m_available;
    QList<DesignedColumn> m_columns;
    int m_currentColumn = -1;
    bool m_portrait = false;
};

// The caption the traffic list is shown and stored with.
QString TrafficListCaption(); // "Forgalom"

} // namespace zorb
