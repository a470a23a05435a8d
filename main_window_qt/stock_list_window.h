#pragma once

// The list (一覧) of the stocks of the files opened: a row a stock, its
// verdict beside its record, sorted by any column from its header, with
// type-ahead on code and name. Enter or a double click chooses a row for
// the main window, and the list stays open beside it, the chosen row marked.
// A table with column headers, so that a screen reader reads it as one;
// under it, past a splitter, the picture of the stock the window holds.

#include <QWidget>
#include <deque>
#include <vector>

#include "main_window/stock_rows.h"

class QLabel;
class QSplitter;
class StockPicturePane;
class StockListModel;
class StockTable;

class StockListWindow : public QWidget {
    Q_OBJECT

public:
    explicit StockListWindow(QWidget* owner);

    // Rows as they are read, shown from the next turn of the event loop on;
    // `files` read so far, and whether that is all.
    void AddRows(std::vector<StockRow> rows, std::size_t files, bool done);
    // Empty for an opening. The columns take their widths from the rows once
    // a new opening is read whole, so that the same files give the same
    // widths whatever order their rows came in; a reading again by itself
    // keeps the widths the user sees.
    enum class Opening { kNew, kAgain };
    void Clear(Opening opening = Opening::kNew);
    std::size_t rowCount() const;

    // The picture of `stock`, read again from its file, in the pane.
    void ShowPicture(const StockOfRow& stock);
    StockPicturePane* picture() const { return picture_; }

    // Ctrl+C: the selected rows to the clipboard, as --list prints them.
    void CopySelected();
    // Ctrl+S: the list, in the order shown, as CSV at `path`; false, having
    // said why in a box, where it cannot be written whole.
    bool SaveTo(const QString& path);

signals:
    void chosen(const StockRow& row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(const QModelIndex& index);
    void Drain();
    // Every column as wide as its contents, never under its least width;
    // ファイル takes what is left of the view, its path elided in the middle
    // where that is less than the path.
    void FitColumns();
    // ファイル as wide as what the other columns leave of the view.
    void FitFileColumn();
    void AskWhereToSave();
    // The rows in the order shown; the selected ones alone, or all.
    std::vector<const StockRow*> RowsShown(bool selected_only) const;

    StockListModel* model_;
    StockTable* table_;
    QSplitter* splitter_;
    StockPicturePane* picture_;
    QLabel* status_;
    std::deque<StockRow> pending_;  // rows given, not yet in the table
    std::size_t files_ = 0;
    bool done_ = false;
    bool draining_ = false;
    bool fitted_ = false;  // the columns have had widths from some rows
    bool fit_when_read_ = true;
};
