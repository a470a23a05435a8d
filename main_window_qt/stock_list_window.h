#pragma once

// The list (一覧) of the stocks of the files opened: a row a stock, its
// verdict beside its record, sorted by any column from its header, with
// type-ahead on code and name. Enter or a double click chooses a row for
// the main window, and the list stays open beside it, the chosen row marked.
// A table with column headers, so that a screen reader reads it as one.

#include <QWidget>
#include <vector>

#include "main_window/price_file_forecast.h"

class QLabel;
class StockListModel;
class StockTable;

class StockListWindow : public QWidget {
    Q_OBJECT

public:
    explicit StockListWindow(QWidget* owner);

    // Rows as they are read; `files` read so far, and whether that is all.
    void AddRows(std::vector<StockRow> rows, std::size_t files, bool done);
    void Clear();
    std::size_t rowCount() const;

signals:
    void chosen(const StockRow& row);

private:
    void Choose(const QModelIndex& index);

    StockListModel* model_;
    StockTable* table_;
    QLabel* status_;
};
