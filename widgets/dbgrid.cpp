/*
 * Keeps a table view and a dataset in step, so the grid's selected row and the dataset's cursor
 * follow each other. setDataset makes three connections: a model reset sets the column widths
 * again, a cursor change in the dataset moves the selection, and a selection change moves the
 * cursor. The m_syncing flag is raised only inside followDataset. It stops the selection change
 * made there from being written back to the dataset. Enter without modifiers emits rowChosen and
 * is not passed on to the view.
 */
#include "widgets/dbgrid.h"

#include "platform/dataset.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace zorb {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    verticalHeader()->setMinimumWidth(16);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBGrid::setDataset(TDataset* ds)
{
    // Drops every connection from the previous dataset to this grid, so the old dataset can no
    // longer move the selection.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    setModel(ds);
    if (!ds)
        return;
    connect(ds, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    connect(ds, &TDataset::currentRowChanged, this, [this](int row) { followDataset(row); });
    // Connected after setModel because setModel gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_syncing && m_ds && current.isValid())
                    m_ds->setCurrentRow(current.row());
            });
    applyColumns();
    followDataset(ds->currentRow());
}

int TDBGrid::columnPixelWidth(int displayWidth) const
{
    // For example, a display width of 10 with an average character width of 7 gives 10 * 7 + 12 =
    // 82 pixels.
    return displayWidth * fontMetrics().averageCharWidth() + 12;
}

int TDBGrid::totalColumnWidth() const
{
    if (!m_ds)
        return 0;
    int sum = 0;
    for (int c = 0; c < m_ds->columnCount(); ++c)
        sum += columnWidth(c);
    return sum;
}

void TDBGrid::applyColumns()
{
    if (!m_ds)
        return;
    for (int c = 0; c < m_ds->columnCount(); ++c) {
        const int f = m_ds->fieldOfColumn(c);
        if (f >= 0)
            setColumnWidth(c, columnPixelWidth(std::max(m_ds->field(f).displayWidth, 4)));
    }
    // After a reset the selection is set again from the dataset's cursor.
    followDataset(m_ds->currentRow());
}

void TDBGrid::followDataset(int row)
{
    if (!m_ds || !selectionModel())
        return;
    // While this flag is raised, the selection handler does not write the row back to the dataset.
    m_syncing = true;
    // A negative row means no current record, so the selection is cleared.
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex idx = m_ds->index(row, 0);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        emit rowChosen();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace zorb
