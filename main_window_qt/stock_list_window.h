#pragma once

// The list (一覧) of the stocks of the files opened: a row a stock, its
// verdict beside its record, sorted by any column from its header, with
// type-ahead on code and name. Enter or a double click chooses a row for
// the main window, and the list stays open beside it, the chosen row marked.
// A table with column headers, so that a screen reader reads it as one.

#include <QWidget>
#include <deque>
#include <vector>

#include "main_window/stock_rows.h"

class QLabel;
class StockListModel;
class StockTable;

class StockListWindow : public QWidget {
    Q_OBJECT

public:
    explicit StockListWindow(QWidget* owner);

    // Rows as they are read, shown from the next turn of the event loop on;
    // `files` read so far, and whether that is all.
    void AddRows(std::vector<StockRow> rows, std::size_t files, bool done);
    void Clear();
    std::size_t rowCount() const;

    // Ctrl+C: the selected rows to the clipboard, as --list prints them.
    void CopySelected();
    // Ctrl+S: the list, in the order shown, as CSV at `path`; false, having
    // said why in a box, where it cannot be written whole.
    bool SaveTo(const QString& path);

signals:
    void chosen(const StockRow& row);

private:
    void Choose(const QModelIndex& index);
    void Drain();
    void AskWhereToSave();
    // The rows in the order shown; the selected ones alone, or all.
    std::vector<const StockRow*> RowsShown(bool selected_only) const;

    StockListModel* model_;
    StockTable* table_;
    QLabel* status_;
    std::deque<StockRow> pending_;  // rows given, not yet in the table
    std::size_t files_ = 0;
    bool done_ = false;
    bool draining_ = false;
};
