#pragma once

// The picture of the stock a window holds: its days read again from its
// file on a thread of their own (a list keeps only each stock's last three)
// and laid out as --chart lays out one stock, for the window's painter to
// draw. Plain C++; texts in UTF-8.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main_window/stock_rows.h"
#include "reports/chart_model.h"

// What the picture pane says: its name for a screen reader, and in its
// place while there is no picture to show.
inline constexpr std::string_view kPictureName = "予想の記録の図";
inline constexpr std::string_view kPictureNone = "一覧の銘柄を Enter かダブルクリックで選ぶと、その予想の記録を図で示します。";
inline constexpr std::string_view kPictureReading = "株価を読み込み中…";

// The stock's picture, or the fault line (in the user's language) that says
// why there is none: the file is gone, spoiled since, or has too few days
// for a record. None at all when `stop` became true meanwhile.
struct StockPicture {
    std::optional<backtest::ChartModel> model;
    std::string fault;
};
std::optional<StockPicture> PictureOf(const StockOfRow& stock, const std::atomic<bool>* stop = nullptr);

// What a window's picture pane shows, the same in both windows: the picture,
// or in its place what it waits for or why there is none; and what a
// screen reader hears of it.
class ShownPicture {
public:
    ShownPicture() = default;
    // Never waits: a reading let go stops within a chunk of its file and
    // calls nothing.
    ~ShownPicture();
    ShownPicture(const ShownPicture&) = delete;
    ShownPicture& operator=(const ShownPicture&) = delete;

    // Reads `stock`'s picture (PictureOf) on a thread of its own, in place
    // of what was shown or being read. `wake` is called on that thread once
    // the picture can be taken; it must only post a call to the window's
    // own thread.
    void Show(const StockOfRow& stock, std::function<void()> wake);
    // Back to saying how to choose a stock.
    void Clear();
    // Takes the picture read, if it is; true when what is shown changed.
    bool Take();

    const backtest::ChartModel* model() const { return model_ ? &*model_ : nullptr; }
    // In the picture's place when there is none.
    const std::string& said() const { return said_; }
    // The picture's description, or what is said in its place.
    const std::string& description() const { return model_ ? model_->description : said_; }

private:
    struct Reading;
    void LetGo();

    std::shared_ptr<Reading> reading_;  // none once taken or let go
    std::optional<backtest::ChartModel> model_;
    std::string said_{kPictureNone};
};
