#pragma once

// A dataset for grids: the rows of one table or query of a Firebird database, read through
// an open cursor on demand, shown by any item view.
//
//   TDataset ds(db);
//   ds.setTableName("TPARTNER");          // SELECT * FROM TPARTNER
//   ds.setKeyField("PARTNERID");
//   ds.addCalculatedField("cim", "Cím", 30);
//   ds.setCalcFields([](const TDataset& d, TDataset::Row& r) { r[d.fieldIndex("cim")] = ...; });
//   ds.setRowFilter([](const TDataset& d, const TDataset::Row& r) { return ...; });
//   ds.open();                            // the first rows only; the view asks for more
//   view->setModel(&ds);
//
// Fields are the statement's columns in their order followed by the calculated fields.
// Their settings (title, visibility, width, format) are kept by name and survive closing
// and re-opening. The model's columns are the visible fields in display order; every field
// of a row can be read by name.
//
// The dataset has a current row (the cursor), a bookmark of it, and a case-insensitive
// locate by key. Re-opening keeps the cursor on the same key, or moves it to a given one.
// It runs in a transaction of its own on the database.

#include "platform/fbdatabase.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace zorb {

struct DataField
{
    QString name; // column name as the server gives it, or the calculated field's
    QString title; // column caption (default: the name)
    bool visible = true; // shown by grids
    int displayWidth = 0; // in characters; 0 = from the title and the first rows read
    // Numbers: "0", "0.00", "#,##0", "#,##0.0" (decimals and digit grouping); date-times,
    // dates and times: a Qt date-time format. Empty: plain text, date-times as
    // "yyyy-MM-dd hh:mm:ss".
    QString displayFormat;
    bool calculated = false;
};

// Where the cursor was, to come back to it: the key value of the row (when the dataset has
// a key field) and its row number.
struct TBookmark
{
    QVariant key;
    int row = -1;
    bool isValid() const { return row >= 0; }
};

// A value as a grid shows it with the given display format.
QString FormatDisplayValue(const QVariant& value, const QString& format);

class TDataset : public QAbstractTableModel
{
    Q_OBJECT

public:
    // One row: the values of every field, in field order (calculated fields last).
    using Row = QVariantList;
    using CalcFieldsFn = std::function<void(const TDataset&, Row&)>;
    using RowFilterFn = std::function<bool(const TDataset&, const Row&)>;

    explicit TDataset(fb::Database& db, QObject* parent = nullptr);
    ~TDataset() override;

    fb::Database& database() const { return m_db; }

    // --- source --------------------------------------------------------------------------
    // A table dataset: SELECT * FROM table (a checked identifier; throws otherwise).
    void setTableName(const QString& table);
    // A query dataset: the statement text, with ":name" parameters set by setParam.
    void setSql(const QString& sql);
    QString tableName() const { return m_table; }
    QString sql() const;
    bool isQuery() const { return m_table.isEmpty(); }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    void setKeyField(const QString& field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }

    // Rows read from the cursor per step (at least 1).
    void setFetchBatch(int rows) { m_batch = rows < 1 ? 1 : rows; }
    int fetchBatch() const { return m_batch; }

    // --- fields --------------------------------------------------------------------------
    void addCalculatedField(const QString& name, const QString& title, int displayWidth);
    void setCalcFields(CalcFieldsFn fn) { m_calc = std::move(fn); }
    // The settings of a field by name (case-insensitive), created when missing; they apply
    // from the next open (call refreshFields() to apply them to an open dataset).
    DataField& fieldDef(const QString& name);
    void setFieldTitle(const QString& name, const QString& title);
    void setFieldVisible(const QString& name, bool visible);
    void setFieldWidth(const QString& name, int width);
    void setFieldFormat(const QString& name, const QString& format);
    // Display order of the visible fields: these first in this order, then the other
    // visible fields in field order. Empty: field order.
    void setDisplayOrder(const QStringList& names) { m_order = names; }
    // Shows exactly these fields in this order (all others hidden).
    void setVisibleFields(const QStringList& names);
    // The field whose title is shown bold (the sort column of a list); empty: none.
    void setBoldField(const QString& name);
    QString boldField() const { return m_boldField; }
    // Re-applies the field settings to the open dataset (titles, visibility, order).
    void refreshFields();

    // The fields of the open dataset (or of the last open).
    int fieldCount() const { return int(m_fields.size()); }
    const DataField& field(int index) const { return m_fields.at(size_t(index)); }
    int fieldIndex(const QString& name) const; // -1 when missing; case-insensitive
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Stored columns (not calculated) in field order.
    QStringList storedFieldNames() const;
    // The field shown in a model column.
    int fieldOfColumn(int column) const;
    int columnOfField(const QString& name) const; // -1 when not shown

    // --- rows ----------------------------------------------------------------------------
    // Row filter: a row is kept when it returns true. Applied while filtering is on.
    void setRowFilter(RowFilterFn fn) { m_filter = std::move(fn); }
    void setFiltered(bool on) { m_filtered = on; }
    bool filtered() const { return m_filtered; }

    // Runs the statement and reads the first batch; the cursor stands on the first row.
    // Throws fb::FbError (the dataset stays closed).
    void open();
    // Closes the cursor and ends the transaction. Never throws.
    void close();
    bool isOpen() const { return m_open; }
    // Closes and opens again; the cursor goes back to the same key (or row number when the
    // dataset has no key field), as far as that row is still there.
    void reopen();
    // Closes and opens again with the cursor on key (located without letter case).
    void reopenAt(const QVariant& key);

    // Rows read so far, and whether the cursor has more.
    int fetchedRows() const { return int(m_rows.size()); }
    bool atEnd() const { return !m_cursorOpen; }
    void fetchAll();
    bool isEmpty() const { return m_rows.empty() && atEnd(); }

    const Row& row(int index) const { return m_rows.at(size_t(index)); }
    QVariant value(int rowIndex, const QString& field) const;
    QVariant value(int rowIndex, int fieldIndex) const;
    // The text a grid shows for a field of a row.
    QString displayText(int rowIndex, int fieldIndex) const;

    // --- cursor --------------------------------------------------------------------------
    int currentRow() const { return m_current; } // -1 when empty or closed
    void setCurrentRow(int rowIndex);
    // A field of the current row (null when there is none).
    QVariant value(const QString& field) const;
    // The current row's key value (null when empty or without key field).
    QVariant keyValue() const;
    // Moves the cursor to the first row whose field equals value, comparing texts without
    // letter case; reads further rows as needed. False (cursor unchanged) when none.
    bool locate(const QString& field, const QVariant& value);
    TBookmark bookmark() const;
    bool gotoBookmark(const TBookmark& bookmark);

    // --- model ---------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

signals:
    void currentRowChanged(int row);
    void opened();
    void closed();

private:
    int readRows(int wanted); // reads until wanted rows are kept or the cursor ends
    void buildFields();
    void buildColumns();
    bool sameKey(const QVariant& a, const QVariant& b) const;
    static QString upperName(const QString& n) { return n.toUpper(); }

    fb::Database& m_db;
    std::unique_ptr<fb::Transaction> m_tra;
    std::unique_ptr<fb::Statement> m_st;
    QString m_table;
    QString m_sql;
    QStringList m_paramNames;
    QVariantList m_paramValues;
    QString m_keyField;
    int m_batch = 200;

    QHash<QString, DataField> m_defs; // by upper-case name
    QStringList m_calcNames; // calculated fields in order of addition
    QStringList m_order;
    bool m_exclusive = false; // only the fields of m_order are shown
    QString m_boldField;
    std::vector<DataField> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    std::vector<int> m_columns; // model column -> field index

    CalcFieldsFn m_calc;
    RowFilterFn m_filter;
    bool m_filtered = false;

    std::vector<Row> m_rows;
    bool m_open = false;
    bool m_cursorOpen = false;
    int m_current = -1;
};

} // namespace zorb
