#pragma once

// Price files read on a thread of their own, so that a window never waits
// on a file: a FIFO nobody writes to, a slow share, a market of a gigabyte.
// The window takes the rows as they come; it never joins the thread, and a
// close ends the program whatever the thread is reading.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_window/stock_rows.h"

class ListLoading {
public:
    // Reads `paths` as PathsToRead gives them, a file at a time. `wake` is
    // called on the reading thread when rows wait to be taken (a file's rows
    // at once) or the reading is done, once until the next Take; it must
    // only post a call to the window's own thread.
    ListLoading(std::vector<std::string> paths, std::function<void()> wake);
    // Never waits: the thread stops reading within a chunk of the file it
    // is in, and drops what it has.
    ~ListLoading();
    ListLoading(const ListLoading&) = delete;
    ListLoading& operator=(const ListLoading&) = delete;

    struct Taken {
        std::vector<StockRow> rows;
        bool done;  // every path was read; the rows are the last
        std::size_t files;  // paths read so far
    };
    Taken Take();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
