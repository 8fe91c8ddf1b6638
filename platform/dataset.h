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
// It runs in a transaction of its own on the database; when the database is attached anew
// after its server went away (fb::Database::reattach), an open dataset re-opens itself.
//
// Rows are kept encoded in blocks (a few bytes a value), decoded when asked for, with a
// small cache of decoded rows. A dataset given its statement in parts (setWindow: the
// SELECT, the condition and the sort order with the key last) keeps only a window of
// blocks: it knows the row count from the start (counted on the server, or handed over by
// the caller), reads the block a view or a caller asks for by its position (the rows near
// the end through the reversed order), drops blocks far from the last ones used and reads
// them again when they are wanted, and finds a key's row by counting on the server the
// rows before it. With a row filter switched on it reads through one cursor and keeps
// every row, as a plain statement does.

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

    // Rows read from the cursor per step (at least 1); a windowed dataset's block size.
    void setFetchBatch(int rows) { m_batch = rows < 1 ? 1 : rows; }
    int fetchBatch() const { return m_batch; }

    // One term of a windowed dataset's order: the SQL expression sorted on and the field of
    // the row that holds its value. NULL sorts before every value (first ascending, last
    // descending).
    struct SortTerm
    {
        QString expression;
        QString field;
        bool ascending = true;
    };
    // A windowed query dataset: select is "SELECT ... FROM ..." without WHERE and ORDER BY,
    // condition the WHERE text (":name" parameters, empty for none), order the sort terms
    // ending with the key field (without the key last the dataset reads as a plain
    // statement). countFrom: " FROM ..." enough for the condition and the sort expressions
    // (fewer joins): the rows are then counted and sorted there by key only, and a block's
    // rows read by their keys; empty: the select itself, whole rows sorted.
    void setWindow(const QString& select, const QString& condition, const QList<SortTerm>& order,
                   const QString& countFrom = {});
    // The row count of the next open, when the caller has just counted the same rows (the
    // totals of a list); otherwise a windowed dataset counts them itself. Negative: none.
    void setRowCountHint(qint64 rows) { m_countHint = rows; }
    // Whether the open dataset keeps a window of rows (false for a plain statement or while
    // a row filter is on).
    bool isWindowed() const { return m_windowed; }
    // Blocks a windowed dataset keeps (at least 4).
    void setMaxBlocks(int blocks) { m_maxBlocks = blocks < 4 ? 4 : blocks; }
    int loadedBlocks() const;
    // Rows read from the server since the last open (every statement, re-reads counted).
    qint64 rowsRead() const { return m_rowsRead; }
    // Rows whose values are held right now (encoded).
    int heldRows() const;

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

    // Rows that can be read by index: the rows read so far, or every row of a windowed
    // dataset (their values are read when asked for). atEnd: whether no more can come.
    int fetchedRows() const { return m_rowCount; }
    bool atEnd() const { return m_windowed || !m_cursorOpen; }
    void fetchAll();
    bool isEmpty() const { return m_rowCount == 0 && atEnd(); }

    Row row(int index) const;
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
    // Rows in blocks of m_block: each row's values encoded one after the other.
    struct Block
    {
        QByteArray data;
        std::vector<quint32> offsets; // where each row starts in data
        quint64 lastUse = 0;
        bool loaded = false;
    };

    int readRows(int wanted); // reads until wanted rows are kept or the cursor ends
    Row readRow(fb::Statement& st); // the current row of st with its calculated fields
    void appendRow(const Row& r); // to the end of the rows held (plain mode)
    const Row* decoded(int rowIndex) const; // nullptr when out of range
    void loadBlock(int block) const;
    void loadBlockRows(int block);
    void dropFarBlocks(int keep);
    QString whereText(const QString& extra) const;
    QString orderText(bool reversed) const;
    QString windowStatement(bool reversed, const QString& extra) const;
    QString keyStatement(bool reversed) const;
    QString byKeysStatement() const;
    std::vector<Row> rowsOfKeys(const QVariantList& keys);
    QString countStatement(const QString& extra) const;
    QString beforeCondition(const Row& r, QVariantMap& binds) const;
    void bindParams(fb::Statement& st, const QVariantMap& extra) const;
    bool locateKeyOnServer(const QVariant& key);
    int findLoaded(int field, const QVariant& value) const;
    void buildFields(const fb::Statement& st);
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

    QString m_winSelect; // windowed source; empty: a plain statement
    QString m_winCondition;
    QString m_winCountFrom;
    QList<SortTerm> m_winOrder;
    qint64 m_countHint = -1;
    int m_maxBlocks = 64;

    mutable std::vector<Block> m_blocks;
    int m_block = 200; // rows a block (the batch at open)
    int m_stored = 0; // fields the statement gives (the calculated ones follow)
    int m_rowCount = 0;
    bool m_windowed = false;
    bool m_keyed = false; // the cursors give keys, the rows come by key (with countFrom)
    std::unique_ptr<fb::Statement> m_byKeys; // the rows of a block's keys
    std::unique_ptr<fb::Statement> m_back; // reversed order, for rows before m_backPos
    int m_frontPos = 0; // the row m_st gives next
    int m_backPos = 0; // the row m_back gives next (counting from the start)
    mutable quint64 m_useClock = 0;
    mutable qint64 m_rowsRead = 0;
    mutable QHash<int, Row> m_cache; // decoded rows
    mutable std::vector<int> m_cacheOrder; // in order of decoding
    bool m_open = false;
    bool m_cursorOpen = false;
    int m_current = -1;
};

} // namespace zorb
