/*
 * Shows a ticket's history in a read-only modal table, one row per entry that TicketHistory
 * returns. Each row gives the time, the translated event, the station, the user, the event's notes
 * and a short text of the ticket's state and weights. The notes and kept values arrive as
 * "NAME=value" or "COLUMN: old -> new" lines. The helpers here turn those lines into the reader's
 * field names, with weights formatted and the state in words. The title adds the ticket number and
 * plate, read from the latest history values or, failing that, from TMERLEG.
 */
#include "ticketpages/tickethistorywindow.h"

#include "common/text.h"
#include "common/textformat.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "tickets/ticket.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Prefix of every translation key used here (columns, fields, events) and the section passed to
// TranslateWindow.
const QString kKey = QStringLiteral("ftickethistory");

// The reader's names of the ticket's columns the history keeps or an edit names. A column
// without one keeps its own name.
struct FieldName
{
    const char* column;
    const char* hungarian;
};

// FieldText searches this list linearly with an exact, case-sensitive match, so "BTTO" is found
// but "btto" is not; the lower-case names are the keys that events write into their notes.
constexpr FieldName kFieldNames[] = {
    {"PRE", "Előtag"},          {"MEV", "Év"},                 {"MSRSZ", "Sorszám"},
    {"FLAG", "Állapot"},        {"FRSZ", "Rendszám"},          {"MNEM", "Mozgásnem"},
    {"MNEMTIPUS", "Irány"},     {"PARTNER", "Partner"},        {"FUVAR", "Fuvarozó"},
    {"CIKK", "Cikk"},           {"DB", "Mennyiség"},           {"BTTO", "Bruttó"},
    {"BTTOIDO", "Bruttó ideje"}, {"KEZIBTTO", "Kézi bruttó"},  {"TARA", "Tára"},
    {"TARAIDO", "Tára ideje"},  {"KEZITARA", "Kézi tára"},     {"LEVOK", "Levonás módja"},
    {"LEVONAS", "Levonás"},     {"NETTO", "Nettó"},            {"SZARITALG", "Szárítási mód"},
    {"SZEMET", "Szemét %"},     {"VIZ", "Víz %"},              {"ELOROSTA", "Előrosta"},
    {"ROSTA", "Szemét kg"},     {"VIZELVONAS", "Vízelvonás"},  {"TISZTA", "Tiszta"},
    {"SZALLIDC", "Szállítólevél"}, {"SZALLIDO", "Szállítólevél ideje"}, {"MEGJ", "Megjegyzés"},
    {"DEF", "Egyéb mezők"},     {"CRIDO", "Létrehozva"},       {"PRINTIDO", "Lezárva"},
    {"BIMG", "Bruttó fotók"},   {"TIMG", "Tára fotók"},        {"EKAERID", "EKÁER"},
    // What the events themselves note.
    {"weight", "Súly"},         {"manual", "Kézi"},            {"number", "Szám"},
    {"copyof", "Másolat forrása (belső azonosító)"},           {"full", "Teljes másolat"},
    {"gross", "Bruttó"},        {"tare", "Tára"},              {"time", "Időpont"},
    {"manualgross", "Kézi bruttó"}, {"manualtare", "Kézi tára"}, {"snapshots", "Fotók"},
    {"groupdeduction", "Csoportos levonás"}, {"dryingrecalc", "Szárítás újraszámolva"}, {"lastid", "Utolsó azonosító"},
};

// The weights and the state, the values a reader looks for, in one short text.
const char* const kShownValues[] = {"FLAG", "BTTO", "TARA", "NETTO", "TISZTA"};
// Columns whose whole-number values are shown with thousands separators; "weight", "gross" and
// "tare" are event notes, the rest are ticket columns.
const char* const kWeights[] = {"weight", "gross", "tare", "BTTO", "TARA", "NETTO", "TISZTA", "LEVONAS", "ELOROSTA", "ROSTA", "VIZELVONAS"};

// Splits "NAME=value" lines at the first '=', so "DEF=a=b" yields DEF → "a=b". Lines without a
// name are skipped, and a repeated name keeps its later value.
QHash<QString, QString> ValuesOf(const QString& text)
{
    QHash<QString, QString> map;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            map.insert(line.left(eq), line.mid(eq + 1));
    }
    return map;
}

bool IsWeight(const QString& column)
{
    for (const char* w : kWeights)
        if (column == QLatin1String(w))
            return true;
    return false;
}

// A kept value as the reader reads it: weights with thousands separators, the state in words.
QString ValueText(const QString& column, const QString& value)
{
    // The state is trimmed and lower-cased: empty, "c" and "d" get fixed words, anything else
    // keeps the raw value as the default. The translation key is "flag_" plus the lowered state.
    if (column == QLatin1String("FLAG")) {
        const QString flag = value.trimmed().toLower();
        const QString hungarian = flag.isEmpty()               ? QStringLiteral("lezáratlan")
                                  : flag == QLatin1String("c") ? QStringLiteral("lezárt")
                                  : flag == QLatin1String("d") ? QStringLiteral("törölt")
                                                               : value;
        return Translate(QStringLiteral("flag_") + flag, hungarian);
    }
    // Only a value that parses as a whole number in a weight column is formatted; "31500" in BTTO
    // gets separators, while "31.5" fails toLongLong and stays as kept.
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (ok && IsWeight(column))
        return FormatText(QStringLiteral("%.0n"), {double(n)});
    return value;
}

// "BTTO: 0 -> 31500" and "weight=31500" lines with the reader's names.
QString DetailsText(const QString& details, const QString& separator = QStringLiteral("; "))
{
    QStringList lines;
    for (const QString& line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QStringLiteral(": "));
        const int eq = line.indexOf(QLatin1Char('='));
        // A change line has ": " before any '='. "BTTO: 0 -> 31500" gives column BTTO, old "0" and
        // new "31500", each formatted and joined by an arrow. A change without " -> " is shown as
        // it stands after the field name.
        if (colon > 0 && (eq < 0 || colon < eq)) {
            const QString column = line.left(colon);
            const QString change = line.mid(colon + 2);
            const int arrow = change.indexOf(QStringLiteral(" -> "));
            QString text = change;
            if (arrow >= 0)
                text = ValueText(column, change.left(arrow)) + QStringLiteral(" → ") +
                       ValueText(column, change.mid(arrow + 4));
            lines << TFTicketHistory::FieldText(column) + QStringLiteral(": ") + text;
        } else if (eq > 0) {
            const QString name = line.left(eq);
            lines << TFTicketHistory::FieldText(name) + QStringLiteral(": ") + ValueText(name, line.mid(eq + 1));
        } else {
            lines << line;
        }
    }
    // "; " joins the lines for the table cell, and "\n" for the cell's hint.
    return lines.join(separator);
}

// Every kept value by its name, one a line (the hint of the values cell).
QString AllValuesText(const QString& values)
{
    QStringList lines;
    for (const QString& line : values.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            lines << TFTicketHistory::FieldText(line.left(eq)) + QStringLiteral(": ") +
                         ValueText(line.left(eq), line.mid(eq + 1));
    }
    return lines.join(QLatin1Char('\n'));
}

// Only the five kShownValues columns that are present, in that fixed order and two spaces apart;
// the result is empty when none is kept.
QString WeightsText(const QString& values)
{
    const QHash<QString, QString> map = ValuesOf(values);
    QStringList shown;
    for (const char* c : kShownValues) {
        const QString column = QString::fromLatin1(c);
        if (map.contains(column))
            shown << TFTicketHistory::FieldText(column) + QStringLiteral(": ") + ValueText(column, map.value(column));
    }
    return shown.join(QStringLiteral("  "));
}

// The ticket's number and plate for the title: from its last history row (a deleted ticket
// has none left in the table), else from the table.
QString TicketTitle(SqlConnection& db, int merlegid, const QList<HistoryEntry>& entries)
{
    QHash<QString, QString> values;
    // Walks from the last entry backwards and stops at the first one whose values parse to
    // anything.
    for (auto it = entries.crbegin(); it != entries.crend() && values.isEmpty(); ++it)
        values = ValuesOf(it->ticketValues);
    if (values.isEmpty()) {
        // Used when no entry kept values; the row's own column names become the keys that are read
        // below.
        if (const std::optional<SqlRow> row =
                FirstRow(db, {QStringLiteral("SELECT PRE, MEV, MSRSZ, FRSZ FROM TMERLEG WHERE MERLEGID=?"), {merlegid}},
                         {.ownStatement = true})) {
            for (int i = 0; i < row->count(); ++i)
                values.insert(row->name(i), VariantToText(row->value(i)));
        }
    }
    // With neither history values nor a table row, the title is just the bare MERLEGID.
    if (values.isEmpty())
        return QString::number(merlegid);
    // A local environment with only the translator set, enough for TicketNumberText. A missing MEV
    // or MSRSZ becomes 0 through toInt.
    TicketEnv env;
    env.translate = [](const QString& key, const QString& def) { return Translate(key, def); };
    QString text = TicketNumberText(env, values.value(QStringLiteral("PRE")).trimmed(),
                                    values.value(QStringLiteral("MEV")).toInt(),
                                    values.value(QStringLiteral("MSRSZ")).toInt());
    const QString plate = values.value(QStringLiteral("FRSZ")).trimmed();
    if (!plate.isEmpty())
        text += QStringLiteral(" (") + plate + QLatin1Char(')');
    return text;
}

} // namespace

// Translation key kKey + ".field." + the lower-cased column, with the listed name as the default;
// a column not in the list is returned unchanged.
QString TFTicketHistory::FieldText(const QString& column)
{
    for (const FieldName& f : kFieldNames)
        if (column == QLatin1String(f.column))
            return Translate(kKey + QStringLiteral(".field.") + column.toLower(), QString::fromUtf8(f.hungarian));
    return column;
}

// The event name itself is the default when no translation exists.
QString TFTicketHistory::EventText(const QString& event)
{
    return Translate(kKey + QStringLiteral(".event.") + event, event);
}

TFTicketHistory::TFTicketHistory(SqlConnection& db, int merlegid, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFTicketHistory"));
    setWindowTitle(QStringLiteral("Mérlegjegy története"));
    auto* layout = new QVBoxLayout(this);
    grhistory = new QTableWidget(this);
    grhistory->setObjectName(QStringLiteral("grhistory"));
    // The tooltip loop below depends on this order: indices 4 and 5 must stay the details and
    // values columns.
    const QStringList columns = {QStringLiteral("time"), QStringLiteral("event"), QStringLiteral("station"),
                                 QStringLiteral("user"), QStringLiteral("details"), QStringLiteral("values")};
    grhistory->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const QString& c : columns)
        headers << Translate(kKey + QStringLiteral(".col.") + c, c);
    grhistory->setHorizontalHeaderLabels(headers);
    grhistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grhistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grhistory->verticalHeader()->hide();
    grhistory->horizontalHeader()->setStretchLastSection(true);
    // Rows follow the order TicketHistory returns, and TicketTitle takes the last of these as the
    // latest.
    const QList<HistoryEntry> entries = TicketHistory(db, merlegid);
    grhistory->setRowCount(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const HistoryEntry& e = entries.at(r);
        const QStringList cells = {e.time.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")),
                                   EventText(e.event),
                                   e.prefix + QStringLiteral(" ") + e.machine,
                                   e.user,
                                   DetailsText(e.details),
                                   WeightsText(e.ticketValues)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // The details hint has one note per line. The values hint lists every kept value,
            // while the cell shows only the five in kShownValues.
            if (c >= 4)
                item->setToolTip(c == 4 ? DetailsText(e.details, QStringLiteral("\n")) : AllValuesText(e.ticketValues));
            grhistory->setItem(r, c, item);
        }
    }
    grhistory->resizeColumnsToContents();
    // After fitting contents, the first five columns are capped at 320 px; the last one stretches
    // with the window.
    for (int c = 0; c < 5; ++c)
        grhistory->setColumnWidth(c, qMin(grhistory->columnWidth(c), 320));
    layout->addWidget(grhistory, 1);

    auto* buttons = new QHBoxLayout;
    btnclose = new QPushButton(QStringLiteral("&Bezár"), this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    btnclose->setMinimumWidth(130);
    buttons->addStretch(1);
    buttons->addWidget(btnclose);
    layout->addLayout(buttons);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::accept);
    resize(980, 420);

    TranslateWindow(this, kKey);
    // The ticket text goes onto the title only after TranslateWindow has run on the window's
    // texts.
    setWindowTitle(windowTitle() + QStringLiteral(" – ") + TicketTitle(db, merlegid, entries));
    ScaleForm(this);
    InstallHelpKey(this);
}

void ShowTicketHistory(SqlConnection& db, int merlegid, QWidget* owner)
{
    // A stack object: exec blocks until the window closes, and the window is freed on return.
    TFTicketHistory window(db, merlegid, owner);
    window.exec();
}

} // namespace zorb
