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
        if (stream == nullptr) return StockPicture{std::nullopt, FaultOf(stock, 0, backtest::CannotBeRead(errno))};
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closed_at_return(stream, std::fclose);
        std::vector<backtest::Stock> stocks;
        try {
            // A market's other stocks are passed over: one stock's days are kept, not a market's.
            stocks = backtest::ReadStockOfFile(stream, stock.code, backtest::Splits::kTaken, stop);
        } catch (const backtest::PriceFileError& error) {
            return StockPicture{std::nullopt, FaultOf(stock, error.line(), error.message())};
        } catch (const backtest::ReadingStopped&) {
            return std::nullopt;
        }
        backtest::NameByFile(stocks, FileNameOf(stock.file));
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

struct PictureLoading::Shared {
    std::atomic<bool> stopped = false;
    std::mutex mutex;
    std::function<void()> wake;  // empty once the window has let the loading go
    std::optional<StockPicture> picture;
};

PictureLoading::PictureLoading(StockOfRow stock, std::function<void()> wake) : shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
    std::thread([shared = shared_, stock = std::move(stock)] {
        std::optional<StockPicture> picture = PictureOf(stock, &shared->stopped);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (!picture || !shared->wake) return;
        shared->picture = std::move(picture);
        shared->wake();
    }).detach();
}

PictureLoading::~PictureLoading() {
    shared_->stopped = true;
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wake = nullptr;
}

std::optional<StockPicture> PictureLoading::Take() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::exchange(shared_->picture, std::nullopt);
}

void ShownPicture::Show(const StockOfRow& stock, std::function<void()> wake) {
    model_.reset();
    said_ = kPictureReading;
    loading_ = std::make_unique<PictureLoading>(stock, std::move(wake));
}

void ShownPicture::Clear() {
    loading_.reset();
    model_.reset();
    said_ = kPictureNone;
}

bool ShownPicture::Take() {
    if (!loading_) return false;
    std::optional<StockPicture> picture = loading_->Take();
    if (!picture) return false;
    loading_.reset();
    model_ = std::move(picture->model);
    said_ = model_ ? std::string() : std::move(picture->fault);
    return true;
}
