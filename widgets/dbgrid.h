#pragma once

// A grid over a dataset: one column per visible field with the field's title and display
// width, whole-row selection, and the grid's current row kept equal to the dataset's cursor
// both ways. Rows are read from the dataset as the operator scrolls.

#include <QTableView>

namespace zorb {

class TDataset;

class TDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGrid(QWidget* parent = nullptr);

    void setDataset(TDataset* ds);
    TDataset* dataset() const { return m_ds; }

    // Pixel width of a field's column (display width in characters).
    int columnPixelWidth(int displayWidth) const;
    // Sum of the widths of the shown columns.
    int totalColumnWidth() const;

signals:
    // Enter on a row (double click comes as doubleClicked).
    void rowChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColumns();
    void followDataset(int row);

    TDataset* m_ds = nullptr;
    bool m_syncing = false;
};

} // namespace zorb
