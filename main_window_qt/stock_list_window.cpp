#include "main_window_qt/stock_list_window.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <span>

#include "main_window/form1_design.h"
#include "main_window_qt/stock_picture_pane.h"

namespace {

using backtest::ListColumn;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}


}  // namespace

class StockListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(backtest::kListColumns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const StockRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole: return FromUtf8(row.cells[static_cast<std::size_t>(index.column())]);
            case Qt::ToolTipRole:
                if (row.fault) return FromUtf8(*row.fault);
                return static_cast<ListColumn>(index.column()) == ListColumn::kFile ? FromUtf8(row.stock.file)
                                                                                     : QVariant();
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(Qt::AlignVCenter | (Column(index).figure ? Qt::AlignRight : Qt::AlignLeft));
            // A fault is muted, apart from the stocks.
            case Qt::ForegroundRole:
                if (!row.fault) return {};
                return QColor(form1::kStaleVerdictColour & 0xFF, (form1::kStaleVerdictColour >> 8) & 0xFF,
                              (form1::kStaleVerdictColour >> 16) & 0xFF);
            case Qt::FontRole: {
                if (index.row() != chosen_) return {};
                QFont font;
                font.setBold(true);
                return font;
            }
            default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
        const backtest::ListColumnEntry& column = backtest::kListColumns[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) return FromUtf8(column.name);
        if (role == Qt::ToolTipRole && !column.tip.empty()) return FromUtf8(column.tip);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Stocks go before the faults, which stay apart at the end.
    void Add(std::vector<StockRow> rows) {
        const auto faults = std::stable_partition(rows.begin(), rows.end(), [](const StockRow& row) { return !row.fault; });
        const auto stocks = static_cast<int>(faults - rows.begin());
        if (stocks > 0) {
            beginInsertRows({}, stock_count_, stock_count_ + stocks - 1);
            rows_.insert(rows_.begin() + stock_count_, std::make_move_iterator(rows.begin()),
                         std::make_move_iterator(faults));
            if (chosen_ >= stock_count_) chosen_ += stocks;
            stock_count_ += stocks;
            endInsertRows();
        }
        if (faults != rows.end()) {
            const int first = rowCount();
            beginInsertRows({}, first, first + static_cast<int>(rows.end() - faults) - 1);
            rows_.insert(rows_.end(), std::make_move_iterator(faults), std::make_move_iterator(rows.end()));
            endInsertRows();
        }
    }

    std::span<const StockRow> rows() const { return rows_; }

    // Every stock judged together, once all are read: the 見立て settles.
    void Judge() {
        JudgeTogether(rows_);
        if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    void Clear() {
        beginResetModel();
        rows_.clear();
        stock_count_ = 0;
        chosen_ = -1;
        endResetModel();
    }

    // The chosen row is shown in bold, as the one the window holds.
    void Mark(int row) {
        const int before = chosen_;
        chosen_ = row;
        for (const int changed : {before, row}) {
            if (changed >= 0) emit dataChanged(index(changed, 0), index(changed, columnCount() - 1), {Qt::FontRole});
        }
    }

    const StockRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

private:
    static const backtest::ListColumnEntry& Column(const QModelIndex& index) {
        return backtest::kListColumns[static_cast<std::size_t>(index.column())];
    }

    std::vector<StockRow> rows_;
    int stock_count_ = 0;  // the stocks come first, the faults after them
    int chosen_ = -1;
};

namespace {

class StockSorting : public QSortFilterProxyModel {
public:
    StockSorting(StockListModel* rows, QObject* parent) : QSortFilterProxyModel(parent), rows_(rows) {
        setSourceModel(rows);
    }

protected:
    // Descending, Qt puts `right` first where this says `left` is less: the
    // rows are given the other way round, so that faults stay last.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const auto column = static_cast<ListColumn>(left.column());
        if (sortOrder() == Qt::DescendingOrder) {
            return RowBefore(rows_->Row(right.row()), rows_->Row(left.row()), column, true);
        }
        return RowBefore(rows_->Row(left.row()), rows_->Row(right.row()), column, false);
    }

private:
    StockListModel* rows_;
};

}  // namespace

// Type-ahead on code and name both, where Qt's own looks in one column.
class StockTable : public QTableView {
public:
    StockTable(StockListModel* rows, QWidget* parent) : QTableView(parent), rows_(rows) {}

    void keyboardSearch(const QString& search) override {
        const bool again = typed_.isValid() && typed_.elapsed() < QApplication::keyboardInputInterval();
        search_ = again ? search_ + search : search;
        typed_.start();
        std::vector<const StockRow*> shown;
        for (int row = 0; row < model()->rowCount(); ++row) {
            shown.push_back(&rows_->Row(Source(model()->index(row, 0)).row()));
        }
        // A new search starts after the current row, so that typing one letter again goes on down.
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        const auto from = static_cast<std::size_t>(again ? std::max(current, 0) : current + 1);
        const QByteArray typed = search_.toUtf8();
        if (const auto found = FindRow(shown, {typed.constData(), static_cast<std::size_t>(typed.size())}, from)) {
            const QModelIndex index = model()->index(static_cast<int>(*found), std::max(currentIndex().column(), 0));
            setCurrentIndex(index);
            scrollTo(index);
        }
    }

    std::function<void()> copy, save;

    // A key that types nothing (an arrow, Enter) ends the word being typed.
    // Ctrl and a digit sort by a column, as its header's click does. Ctrl+C
    // copies the selected rows whole, where the view's own copies a cell.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy) && copy) return copy();
        if (event->matches(QKeySequence::Save) && save) return save();
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && event->key() >= Qt::Key_0 &&
            event->key() <= Qt::Key_9) {
            if (const auto column = ColumnOfDigit(static_cast<char>('0' + (event->key() - Qt::Key_0)))) {
                const int section = static_cast<int>(*column);
                const bool again = horizontalHeader()->sortIndicatorSection() == section &&
                                   horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
                sortByColumn(section, again ? Qt::DescendingOrder : Qt::AscendingOrder);
                return;
            }
        }
        if (event->text().isEmpty() || !event->text().front().isPrint()) typed_.invalidate();
        QTableView::keyPressEvent(event);
    }

    QModelIndex Source(const QModelIndex& index) const {
        return static_cast<const QSortFilterProxyModel*>(model())->mapToSource(index);
    }

private:
    StockListModel* rows_;
    QString search_;
    QElapsedTimer typed_;
};

StockListWindow::StockListWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), model_(new StockListModel(this)), table_(new StockTable(model_, this)),
      splitter_(new QSplitter(Qt::Vertical, this)), picture_(new StockPicturePane(this)), status_(new QLabel(this)) {
    setObjectName("StockList");
    setWindowTitle(FromUtf8(kListTitle));
    table_->setObjectName("StockTable");
    table_->setAccessibleName(FromUtf8(kListTitle));
    table_->setModel(new StockSorting(model_, this));
    table_->setSortingEnabled(true);
    table_->sortByColumn(-1, Qt::AscendingOrder);  // the files' order until a header is clicked
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    // ファイル fills the view's width, as the window and the other columns
    // leave it room (FitFileColumn); a header's own stretch would not
    // shrink it below its contents.
    table_->viewport()->installEventFilter(this);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != static_cast<int>(ListColumn::kFile)) FitFileColumn();
    });
    // A path too long for the room keeps its start and its file's name.
    table_->setTextElideMode(Qt::ElideMiddle);
    // Widths from the first rows: measuring every row of a market took 100 ms.
    table_->horizontalHeader()->setResizeContentsPrecision(100);
    table_->horizontalHeader()->setSectionsClickable(true);
    connect(table_, &QAbstractItemView::activated, this, &StockListWindow::Choose);
    table_->copy = [this] { CopySelected(); };
    table_->save = [this] { AskWhereToSave(); };
    // The same from a context menu, its keys shown beside each.
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto add_action = [this](const char* text, QKeySequence::StandardKey key, auto act) {
        auto* action = new QAction(FromUtf8(text) + '\t' + QKeySequence(key).toString(QKeySequence::NativeText), table_);
        connect(action, &QAction::triggered, this, act);
        table_->addAction(action);
    };
    add_action("コピー", QKeySequence::Copy, [this] { CopySelected(); });
    add_action("すべて選択", QKeySequence::SelectAll, [this] { table_->selectAll(); });
    add_action("CSVで保存…", QKeySequence::Save, [this] { AskWhereToSave(); });
    status_->setObjectName("StockListStatus");
    splitter_->addWidget(table_);
    splitter_->addWidget(picture_);
    splitter_->setChildrenCollapsible(false);
    // The picture takes the height the rows leave it, and a little more.
    splitter_->setStretchFactor(0, 2);
    splitter_->setStretchFactor(1, 3);
    splitter_->setSizes({240, 360});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_);
    layout->addWidget(status_);
    setFocusProxy(table_);
    resize(1000, 640);
}

// Rows go in a thousand at a time, so that a market file's 4,000 stocks,
// which come at once, never hold the window for long.
void StockListWindow::AddRows(std::vector<StockRow> rows, std::size_t files, bool done) {
    for (StockRow& row : rows) pending_.push_back(std::move(row));
    files_ = files;
    done_ = done;
    if (!draining_) {
        draining_ = true;
        QTimer::singleShot(0, this, &StockListWindow::Drain);
    }
}

void StockListWindow::Drain() {
    constexpr std::size_t kSlice = 1000;
    const bool first = model_->rowCount() == 0;
    const std::size_t count = std::min(kSlice, pending_.size());
    std::vector<StockRow> slice(std::make_move_iterator(pending_.begin()),
                                std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(count)));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    model_->Add(std::move(slice));
    if (first && model_->rowCount() > 0) {
        if (!fitted_) FitColumns();
        table_->setCurrentIndex(table_->model()->index(0, 0));
    }
    const bool all_read = done_ && pending_.empty();
    if (all_read && fit_when_read_ && model_->rowCount() > 0) {
        FitColumns();
        fit_when_read_ = false;
    }
    if (all_read) model_->Judge();
    status_->setText(FromUtf8(ListStatus(model_->rows(), files_, all_read)));
    draining_ = !pending_.empty();
    if (draining_) QTimer::singleShot(0, this, &StockListWindow::Drain);
}

// ファイル, the one column whose text may be cut, is the last, which fills
// the view to its edge.
static_assert(static_cast<std::size_t>(backtest::ListColumn::kFile) + 1 == backtest::kListColumnCount);

void StockListWindow::FitColumns() {
    // The first 100 rows in the files' order: the same files, the same widths.
    table_->resizeColumnsToContents();
    QHeaderView* header = table_->horizontalHeader();
    const auto least = [this](int section) {
        return backtest::kListColumns[static_cast<std::size_t>(section)].least_width * logicalDpiX() / 96;
    };
    for (int section = 0; section < header->count(); ++section) {
        if (header->sectionSize(section) < least(section)) header->resizeSection(section, least(section));
    }
    FitFileColumn();
    fitted_ = true;
}

void StockListWindow::FitFileColumn() {
    QHeaderView* header = table_->horizontalHeader();
    const int file = header->count() - 1;
    int others = 0;
    for (int section = 0; section < file; ++section) others += header->sectionSize(section);
    const int least = backtest::kListColumns[static_cast<std::size_t>(file)].least_width * logicalDpiX() / 96;
    header->resizeSection(file, std::max(least, table_->viewport()->width() - others));
}

bool StockListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) FitFileColumn();
    return QWidget::eventFilter(watched, event);
}

void StockListWindow::ShowPicture(const StockOfRow& stock) { picture_->Show(stock); }

void StockListWindow::Clear(Opening opening) {
    fit_when_read_ = opening == Opening::kNew;
    if (opening == Opening::kNew) picture_->Clear();
    pending_.clear();
    model_->Clear();
    status_->clear();
}

std::size_t StockListWindow::rowCount() const { return static_cast<std::size_t>(model_->rowCount()); }

std::vector<const StockRow*> StockListWindow::RowsShown(bool selected_only) const {
    std::vector<const StockRow*> rows;
    for (int row = 0; row < table_->model()->rowCount(); ++row) {
        const QModelIndex index = table_->model()->index(row, 0);
        if (selected_only && !table_->selectionModel()->isRowSelected(row, {})) continue;
        rows.push_back(&model_->Row(table_->Source(index).row()));
    }
    return rows;
}

void StockListWindow::CopySelected() {
    std::vector<const StockRow*> rows = RowsShown(true);
    if (rows.empty() && table_->currentIndex().isValid()) {
        rows.push_back(&model_->Row(table_->Source(table_->currentIndex()).row()));
    }
    if (rows.empty()) return;
    const std::string text = CopiedRows(rows, "\n");
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void StockListWindow::AskWhereToSave() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, FromUtf8("一覧を保存"), folder + FromUtf8("/一覧.csv"), "CSV (*.csv)");
    if (!path.isEmpty()) SaveTo(path);
}

bool StockListWindow::SaveTo(const QString& path) {
    const std::string csv = SavedCsv(RowsShown(false));
    // Written beside it and put in its place only when whole, so that a full
    // disk never leaves a file half written over the one that was there.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(csv.data(), static_cast<qint64>(csv.size())) ==
                                               static_cast<qint64>(csv.size()) &&
        file.commit()) {
        return true;
    }
    QMessageBox::warning(this, FromUtf8("一覧を保存"), FromUtf8("保存できません: ") + QDir::toNativeSeparators(path) +
                                                           ": " + file.errorString());
    return false;
}

void StockListWindow::Choose(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = table_->Source(index).row();
    model_->Mark(row);
    emit chosen(model_->Row(row));
}
