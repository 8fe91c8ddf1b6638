#pragma once

// The one entry for creating or changing a master row (RecordEdit), and the generic record
// editor for tables without a dialog of their own (articles, countries).

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QPushButton;

namespace zorb {

class SqlConnection;
class TDataset;

// Opens the dialog that edits the row of ds whose keyField is keyValue (0 or empty: a new
// row) and, when it saved, re-opens ds with the cursor on the saved row. Nothing happens
// for a null key value (an empty list). By the dataset's name: "tblmnem" MnemEdit, "tblgk"
// GkEdit, "qrykod" KodEdit, "tblpartner" PartnerEdit, any other GenericRecordEdit.
// defaults: "FIELD=value" entries separated by "|"; excluded: field names separated by "|".
void RecordEdit(const QString& keyField, const QVariant& keyValue, TDataset& ds, QWidget* owner,
                const QString& defaults, const QString& excluded, const QString& caption);

// The kind of a column as the generic editor edits it.
enum class InfoKind { Text, Integer, Check, Real };

struct InfoLine
{
    QString field;
    QString label;      // shown with ":" after it
    InfoKind kind = InfoKind::Text;
    int size = 0;       // text length limit
    QVariant value;
};

// Kind and size of every column of a table, in column order (from the system tables).
QList<InfoLine> TableColumns(SqlConnection& db, const QString& table);

// The generic editor's dialog: one right-aligned label and one control per line and "OK".
// Enter in the last edit confirms, Esc cancels. On OK the save function runs; when it fails
// the dialog stays open with the values.
class TInfoBox : public QDialog
{
    Q_OBJECT

public:
    TInfoBox(const QString& caption, const QList<InfoLine>& lines, QWidget* owner = nullptr);

    void setSave(std::function<void(const TInfoBox&)> save) { m_save = std::move(save); }
    int lineCount() const { return int(m_lines.size()); }
    const InfoLine& line(int i) const { return m_lines.at(i); }
    QWidget* control(int i) const { return m_controls.at(i); }
    QWidget* control(const QString& field) const;
    // The value of line i as text: real numbers with "." and no spaces, integers in
    // decimal, check boxes 1 or 0, texts as typed.
    QString text(int i) const;

    QPushButton* btnok = nullptr;

    void Confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<InfoLine> m_lines;
    QList<QWidget*> m_controls;
    std::function<void(const TInfoBox&)> m_save;
};

// Edits the row of ds (the current row when keyValue is not 0 or empty) in a TInfoBox:
// every stored field that is not excluded, in field order. New rows take the default
// values; a table whose key is text (the country lists) gets the key typed by the operator,
// upper case. Writes with an UPDATE ... WHERE key = value or an INSERT ... RETURNING key
// and commits. outNewKey: the new row's key after an insert, else keyValue. Returns
// whether the row was saved.
bool GenericRecordEdit(const QString& keyField, const QVariant& keyValue, TDataset& ds, QVariant& outNewKey,
                       QWidget* owner, const QString& defaults, const QString& excluded, const QString& caption);

} // namespace zorb
