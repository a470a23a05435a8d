/*
 * A detached thread reads the paths one file at a time into a Shared block that it and ListLoading
 * each hold through a shared_ptr, so the block outlives whichever lets go first. Give appends rows
 * under the mutex and calls wake at most once until Take hands the rows over and resets woken. The
 * destructor sets stopped and then empties wake under the mutex, so later Gives drop their rows.
 */
#include "main_window/list_loading.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

struct ListLoading::Shared {
    // Set when the window wants the reading no more: the file being read
    // stops within a chunk, and no other is opened.
    std::atomic<bool> stopped = false;
    std::mutex mutex;
    std::function<void()> wake;  // empty once the window has gone
    std::vector<StockRow> rows;
    bool done = false;
    bool woken = false;
    std::size_t files = 0;

    void Give(std::vector<StockRow> more, bool last) {
        const std::lock_guard<std::mutex> lock(mutex);
        // Once the destructor has emptied wake, rows are thrown away and the window is never
        // called.
        if (!wake) return;
        for (StockRow& row : more) rows.push_back(std::move(row));
        ++files;
        done = last;
        // Files that finish before the window calls Take only add rows; one wake covers them all.
        if (!woken) {
            woken = true;
            wake();
        }
    }
};

ListLoading::ListLoading(std::vector<std::string> paths, std::function<void()> wake)
    : shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
    // The lambda holds its own copy of shared_, so Shared lives on while the thread reads;
    // detaching it lets the destructor return without a join.
    std::thread([shared = shared_, paths = std::move(paths)] {
        try {
            const std::vector<PathToRead> read = PathsToRead(paths);
            // With nothing to read, one empty last Give still tells the window the list is done.
            if (read.empty()) shared->Give({}, true);
            for (std::size_t i = 0; i < read.size() && !shared->stopped; ++i) {
                const bool last = i + 1 == read.size();
                std::vector<StockRow> rows =
                    read[i].instead ? std::vector<StockRow>{*read[i].instead} : RowsOfFile(read[i].path, &shared->stopped);
                if (!shared->stopped) shared->Give(std::move(rows), last);
            }
        } catch (const std::bad_alloc&) {
            // The rows given so far stand; the list ends there.
            shared->Give({}, true);
        }
    }).detach();
}

ListLoading::~ListLoading() {
    shared_->stopped = true;
    // Locking after setting stopped lets a Give already inside finish, and no Give can call wake
    // after this.
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wake = nullptr;
}

ListLoading::Taken ListLoading::Take() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    // The rows vector is cleared after the move so the next Give appends to an empty one; woken is
    // reset so that Give wakes the window again.
    Taken taken{std::move(shared_->rows), shared_->done, shared_->files};
    shared_->rows.clear();
    shared_->woken = false;
    return taken;
}
