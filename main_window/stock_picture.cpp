/*
 * Reads one stock's full days again from its file and turns them into a chart model, away from the
 * window's thread. PictureOf does the reading and turns each failure into a fault line in the
 * user's language. ShownPicture runs PictureOf on a detached thread that shares a Reading with it;
 * after wake, the window calls Take to collect the result. LetGo cuts that link, so a stale
 * reading finishes without reaching the window.
 */
#include "main_window/stock_picture.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "files/files.h"
#include "messages/language.h"
#include "price_files/fault_text.h"
#include "price_files/price_file.h"
#include "price_files/price_file_error.h"
#include "price_files/price_file_messages.h"
#include "price_files/stock_title.h"

namespace {

std::string FaultOf(const StockOfRow& stock, std::size_t line, const messages::Message& what) {
    return backtest::FaultText({stock.file, stock.code, line, what}, messages::UserLanguage());
}

}  // namespace

std::optional<StockPicture> PictureOf(const StockOfRow& stock, const std::atomic<bool>* stop) {
    try {
        std::FILE* stream = OpenForReading(stock.file);
        // errno is read straight after the failed open, before another call can change it.
        if (stream == nullptr) return StockPicture{std::nullopt, FaultOf(stock, 0, backtest::CannotBeRead(errno))};
        // Closes the stream on every return, including those made from the catch blocks.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
        std::vector<backtest::Stock> stocks;
        try {
            // A market's other stocks are passed over: one stock's days are kept, not a market's.
            stocks = backtest::ReadStockOfFile(stream, stock.code, backtest::Splits::kTaken, stop);
        } catch (const backtest::PriceFileError& error) {
            return StockPicture{std::nullopt, FaultOf(stock, error.line(), error.message())};
        } catch (const backtest::ReadingStopped&) {
            // A stop gives no picture at all, not a fault, so the thread of a reading that was let
            // go stores and wakes nothing.
            return std::nullopt;
        }
        backtest::NameByFile(stocks, FileNameOf(stock.file));
        // Only the stock with the row's code is used; when none matches, the fault says it is no
        // longer in the file.
        for (backtest::Stock& read : stocks) {
            if (read.code != stock.code) continue;
            if (read.fault) return StockPicture{std::nullopt, FaultOf(stock, read.fault->line(), read.fault->message())};
            const backtest::NamedReport named{.file = stock.file,
                                              .code = read.code,
                                              .report = std::move(read.report),
                                              .name = std::move(read.name),
                                              .close = read.days.back().close,
                                              .titled = read.titled};
            return StockPicture{backtest::StockChartModel(named, read.days), {}};
        }
        return StockPicture{std::nullopt, FaultOf(stock, 0, messages::Msg("the stock is no longer in the file"))};
    } catch (const std::bad_alloc&) {
        return StockPicture{std::nullopt, FaultOf(stock, 0, messages::Msg("out of memory"))};
    }
}

// Shared by the window's object and its reading thread; the shared_ptr keeps it alive for
// whichever of them lets go last, and the mutex guards wake and picture.
struct ShownPicture::Reading {
    std::atomic<bool> stopped = false;
    std::mutex mutex;
    std::function<void()> wake;  // empty once the window has let the reading go
    std::optional<StockPicture> picture;
};

ShownPicture::~ShownPicture() { LetGo(); }

void ShownPicture::LetGo() {
    if (!reading_) return;
    // Set before taking the lock, so a reading in progress can see it and stop within a chunk;
    // LetGo never joins the thread.
    reading_->stopped = true;
    const std::lock_guard<std::mutex> lock(reading_->mutex);
    // Emptied under the mutex: a thread that locks afterwards finds wake empty and drops its
    // picture, and a thread already holding the lock finishes its wake before this goes on.
    reading_->wake = nullptr;
    reading_.reset();
}

void ShownPicture::Show(const StockOfRow& stock, std::function<void()> wake) {
    LetGo();
    model_.reset();
    said_ = kPictureReading;
    reading_ = std::make_shared<Reading>();
    reading_->wake = std::move(wake);
    // The lambda holds its own shared pointer and its own copy of stock, so the thread needs
    // nothing from this object once it is detached.
    std::thread([reading = reading_, stock] {
        std::optional<StockPicture> picture = PictureOf(stock, &reading->stopped);
        const std::lock_guard<std::mutex> lock(reading->mutex);
        // The picture is stored before wake is called, so the posted call finds it ready for Take.
        if (!picture || !reading->wake) return;
        reading->picture = std::move(picture);
        reading->wake();
    }).detach();
}

void ShownPicture::Clear() {
    LetGo();
    model_.reset();
    said_ = kPictureNone;
}

// Returns false while the reading is still under way. The picture is moved out under the lock and
// the Reading is dropped afterwards, so a second Take returns false.
bool ShownPicture::Take() {
    if (!reading_) return false;
    std::optional<StockPicture> picture;
    {
        const std::lock_guard<std::mutex> lock(reading_->mutex);
        picture = std::exchange(reading_->picture, std::nullopt);
    }
    if (!picture) return false;
    reading_.reset();
    model_ = std::move(picture->model);
    // A picture empties said_; a fault line takes its place.
    said_ = model_ ? std::string() : std::move(picture->fault);
    return true;
}
