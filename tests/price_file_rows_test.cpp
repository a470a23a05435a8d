// The rows both windows list: a market file's and a folder's stocks, how
// they sort and are found by typing, what choosing one gives, and reading
// on a thread of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "counting/counting.h"
#include "forecast/forecast.h"
#include "main_window/form1_design.h"
#include "main_window/list_loading.h"
#include "main_window/list_place.h"
#include "main_window/remembered.h"
#include "main_window/row_forecast.h"
#include "main_window/stock_picture.h"
#include "main_window/stock_rows.h"
#include "messages/language.h"
#include "tests/temp_folder.h"

namespace {

using backtest::ListColumn;

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A folder of its own for each test, removed after it.
class Folder {
public:
    explicit Folder(const char8_t* name) : folder_(name) {}
    std::string Write(const char8_t* name, const std::string& contents) const {
        std::ofstream(folder_.path() / name, std::ios::binary) << contents;
        return Utf8(folder_.path() / name);
    }
    std::string path() const { return Utf8(folder_.path()); }

private:
    TempFolder folder_;
};

// Three stocks over six days, closes chosen so that their order as text
// ("101" < "14" < "53") is not their order as figures, and a fourth with
// too few days.
std::string Market() {
    const int closes[3][6] = {{100, 101, 99, 102, 103, 101}, {50, 52, 51, 49, 50, 53}, {10, 12, 11, 13, 12, 14}};
    const char* stocks[3][2] = {{"9984", "ソフトバンクG"}, {"1301", "極洋"}, {"7203", "トヨタ自動車"}};
    std::string text = "コード,銘柄名,日付,終値,出来高\n";
    for (int day = 0; day < 6; ++day) {
        for (int stock = 0; stock < 3; ++stock) {
            text += std::string(stocks[stock][0]) + ',' + stocks[stock][1] + ",2024-01-0" + std::to_string(day + 4) + ',' +
                    std::to_string(closes[stock][day]) + ',' + std::to_string(1000 + 10 * day) + '\n';
        }
    }
    return text + "4444,二日だけ,2024-01-04,5,5\n4444,二日だけ,2024-01-05,6,6\n";
}

std::string CellOf(const StockRow& row, ListColumn column) { return row.cells[static_cast<std::size_t>(column)]; }

std::vector<std::string> Codes(std::vector<const StockRow*> rows) {
    std::vector<std::string> codes;
    for (const StockRow* row : rows) codes.push_back(CellOf(*row, ListColumn::kCode));
    return codes;
}

TEST(PriceFileRows, AMarketFileSortsByEachColumnsValueWithFaultsLast) {
    const Folder folder(u8"yotsubane_rows_sort");
    const std::vector<StockRow> rows = RowsOfFile(folder.Write(u8"全銘柄.csv", Market()));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[3].fault.has_value());
    EXPECT_EQ(CellOf(rows[3], ListColumn::kCode), "4444");
    const struct {
        ListColumn column;
        std::vector<std::string> codes;
    } cases[] = {
        {ListColumn::kCode, {"1301", "7203", "9984", "4444"}},
        {ListColumn::kClose, {"7203", "1301", "9984", "4444"}},  // 14, 53, 101: figures, not texts
        {ListColumn::kFile, {"9984", "1301", "7203", "4444"}},  // one file: the file's order
    };
    for (const auto& sort_case : cases) {
        const ListColumn column = sort_case.column;
        SCOPED_TRACE(backtest::EntryOf(column).name);
        std::vector<const StockRow*> sorted;
        for (const StockRow& row : rows) sorted.push_back(&row);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [column](const StockRow* a, const StockRow* b) { return RowLess(*a, *b, column); });
        EXPECT_EQ(Codes(sorted), sort_case.codes);
    }
}

// Ctrl and a digit sort as the keyboard's row of digits lies: 1 the first
// column, 0 the tenth; a digit past the last column sorts nothing.
TEST(PriceFileRows, CtrlAndADigitNameTheColumnsInOrder) {
    const struct {
        char digit;
        std::optional<ListColumn> column;
    } cases[] = {
        {'1', ListColumn::kCode},
        {'4', ListColumn::kClose},
        {'9', ListColumn::kConclusion},
        {'0', backtest::kListColumnCount >= 10 ? std::optional(static_cast<ListColumn>(9)) : std::nullopt},
        {'a', std::nullopt},
        {'/', std::nullopt},
    };
    for (const auto& [digit, column] : cases) {
        SCOPED_TRACE(std::string(1, digit));
        EXPECT_EQ(ColumnOfDigit(digit), column);
    }
}

TEST(PriceFileRows, TypingFindsACodeANameOrAFileAndWrapsRound) {
    const Folder folder(u8"yotsubane_rows_find");
    std::vector<StockRow> rows = RowsOfFile(folder.Write(u8"全銘柄.csv", Market()));
    const std::vector<StockRow> single = RowsOfFile(folder.Write(
        u8"Sony（6758）.csv", "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n"));
    rows.insert(rows.end(), single.begin(), single.end());
    std::vector<const StockRow*> shown;
    for (const StockRow& row : rows) shown.push_back(&row);
    const struct {
        std::string typed;
        std::size_t from;
        std::optional<std::size_t> found;
    } cases[] = {
        {"72", 0, 2},
        {"７２０", 0, 2},        // full-width, as the IME types it
        {"トヨタ", 0, 2},        // by name
        {"極", 0, 1},
        {"sony", 0, 4},          // by file name, without regard to case
        {"ＳＯＮＹ", 0, 4},
        {"9", 1, 0},             // from a later row, wrapping round
        {"1301", 2, 1},
        {"5555", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const auto& [typed, from, found] : cases) {
        SCOPED_TRACE(typed + " from " + std::to_string(from));
        EXPECT_EQ(FindRow(shown, typed, from), found);
    }
}

TEST(PriceFileRows, ChoosingARowGivesItsLastDaysTitleAndRecordOwnHitsFirst) {
    const Folder folder(u8"yotsubane_rows_choose");
    const std::vector<StockRow> market = RowsOfFile(folder.Write(u8"全銘柄.csv", Market()));
    const std::optional<FileForecast> toyota = ForecastOf(market[2]);
    ASSERT_TRUE(toyota.has_value());
    EXPECT_EQ(toyota->entries, (std::array<std::string, 6>{"14", "1050", "12", "1040", "13", "1030"}));
    EXPECT_EQ(toyota->title, "7203 トヨタ自動車 2024-01-09 - " + std::string(form1::kCaption));
    EXPECT_TRUE(toyota->record.starts_with("この予想の的中")) << toyota->record;
    EXPECT_NE(toyota->record.find("\nすべての予想の的中："), std::string::npos) << toyota->record;
    EXPECT_TRUE(toyota->record.ends_with("ファイル：全銘柄.csv（7203 トヨタ自動車）\n最新の日：2024-01-09")) << toyota->record;
    EXPECT_FALSE(ForecastOf(market[3]).has_value());  // too few days

    const std::vector<StockRow> single = RowsOfFile(
        folder.Write(u8"トヨタ（7203）.csv", "日付,終値,出来高\n2024/1/4,95,1200\n2024/1/5,100,1000\n2024/1/9,90,800\n"));
    ASSERT_EQ(single.size(), 1u);
    const std::optional<FileForecast> three_days = ForecastOf(single[0]);
    ASSERT_TRUE(three_days.has_value());
    EXPECT_EQ(three_days->title, "7203 トヨタ 2024-01-09 - " + std::string(form1::kCaption));
    EXPECT_NE(three_days->record.find("このファイルは3営業日で"), std::string::npos) << three_days->record;
}

// A 1:3 split on the last day but one was missed, and the boxes mixed
// scales: the days before it are on its scale, exactly (1108.2 is 369.4),
// and the record names it with its date, not yet confirmed.
TEST(PriceFileRows, ASplitAmongTheLastDaysIsOnTheBoxesScaleAndNamed) {
    const Folder folder(u8"yotsubane_rows_split");
    std::string file = "日付,終値,出来高\n";
    for (int day = 0; day < 40; ++day) {
        const std::string date = "2024-" + std::string(day < 20 ? "02-" : "03-") + (day % 20 + 1 < 10 ? "0" : "") +
                                 std::to_string(day % 20 + 1);
        const double close = day < 38 ? 1100 + day % 5 * 2.1 : (day == 38 ? 369.4 : 370);
        file += date + ',' + forecast::FormatNumber(day == 37 ? 1108.2 : close) + ',' +
                std::to_string(day < 38 ? 1000 + day % 3 * 50 : 3000) + '\n';
    }
    std::vector<StockRow> rows = RowsOfFile(folder.Write(u8"分割.csv", file));
    ASSERT_EQ(rows.size(), 1u);
    JudgeTogether(rows);
    const std::optional<FileForecast> forecast = ForecastOf(rows[0]);
    ASSERT_TRUE(forecast.has_value());
    EXPECT_EQ(forecast->entries, (std::array<std::string, 6>{"370", "3000", "369.4", "3000", "369.4", "3150"}));
    EXPECT_NE(forecast->record.find("株式分割：2024-03-19（1:3、" + std::string(backtest::kSplitNotYetConfirmed) + "）"),
              std::string::npos)
        << forecast->record;
    EXPECT_NE(CellOf(rows[0], ListColumn::kConclusion).find("株式分割2024-03-19（未確認）を補正"), std::string::npos)
        << CellOf(rows[0], ListColumn::kConclusion);
}

TEST(PriceFileRows, AFolderStandsForItsPriceFilesEachReadOnce) {
    const Folder folder(u8"yotsubane_rows_folder 株価");
    const std::string csv = folder.Write(u8"トヨタ.csv", "x");
    const std::string txt = folder.Write(u8"ソニー.TXT", "x");
    folder.Write(u8"図.png", "x");
    folder.Write(u8"メモ", "x");
    // A Mac's resource fork and an office program's lock file are no one's prices.
    folder.Write(u8"._トヨタ.csv", "x");
    folder.Write(u8"~$ソニー.TXT", "x");
    std::filesystem::create_directories(std::filesystem::u8path(folder.path()) / u8"古い.csv");
    const Folder empty(u8"yotsubane_rows_empty");
    const std::vector<PathToRead> read = PathsToRead({folder.path(), csv, empty.path()});
    ASSERT_EQ(read.size(), 4u);
    // The folder's files in name order (ソ before ト), then the fault of the empty folder, found first, …
    EXPECT_EQ(read[0].path, empty.path());
    ASSERT_TRUE(read[0].instead.has_value());
    EXPECT_NE(read[0].instead->fault->find(".csv"), std::string::npos) << *read[0].instead->fault;
    EXPECT_EQ(read[1].path, txt);
    EXPECT_FALSE(read[1].instead.has_value());
    EXPECT_EQ(read[2].path, csv);
    // … and the file named again, a row that says so rather than a stock counted twice.
    EXPECT_EQ(read[3].path, csv);
    ASSERT_TRUE(read[3].instead.has_value());
    EXPECT_NE(read[3].instead->fault->find("トヨタ.csv"), std::string::npos);
}

// On a 1366x768 screen the list opened over the main window and hid the
// verdict: it opens beside or under it, covering nothing, every column in
// view where a side has the room.
// The chosen stock's picture, read again from its file: drawn, or the one
// line that says why not, in the pane's place; nothing once the window has
// stopped wanting it.
TEST(PictureOf, DrawsTheStockOrSaysWhyNot) {
    const Folder folder(u8"picture");
    const std::string market = folder.Write(u8"全銘柄.csv", Market());
    const std::string gone = Utf8(std::filesystem::path(folder.path()) / u8"消えた.csv");
    const struct {
        const char* name;
        StockOfRow stock;
        const char* locale;  // none: the same in every language
        std::string said;    // the description's start, or the fault's end
    } cases[] = {
        {"a market's stock", {market, "1301"}, nullptr, "極洋（1301）の2024-01-04から2024-01-09までの終値と予想"},
        {"a file since removed", {gone, std::nullopt}, "C", "消えた.csv: cannot be read: No such file or directory"},
        {"a file since removed, in Japanese", {gone, std::nullopt}, "ja_JP.UTF-8", "消えた.csv: 読めません: ファイルもフォルダーもありません"},
        {"a code since gone", {market, "8306"}, "C", "code 8306: the stock is no longer in the file"},
        {"a code since gone, in Japanese", {market, "8306"}, "ja_JP.UTF-8", "その銘柄はもうファイルにありません"},
        {"too few days for a record", {market, "4444"}, "C", "2 trading days; a backtest needs at least 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        // Windows says things in its own language, whatever the environment.
        const bool english = messages::UserLanguage() == messages::Language::kEnglish;
        if (c.locale != nullptr && (std::string_view(c.locale) == "C") != english) continue;
        const std::optional<StockPicture> picture = PictureOf(c.stock);
#else
        const char* before = std::getenv("LC_ALL");
        const std::string kept = before != nullptr ? before : "";
        if (c.locale != nullptr) setenv("LC_ALL", c.locale, 1);
        const std::optional<StockPicture> picture = PictureOf(c.stock);
        if (before != nullptr) {
            setenv("LC_ALL", kept.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
#endif
        ASSERT_TRUE(picture.has_value());
        if (picture->model) {
            EXPECT_TRUE(picture->fault.empty());
            EXPECT_EQ(picture->model->description.rfind(c.said, 0), 0u) << picture->model->description;
        } else {
            EXPECT_TRUE(picture->fault.ends_with(c.said)) << picture->fault;
        }
        EXPECT_EQ(picture->model.has_value(), std::string_view(c.name) == "a market's stock");
    }
    const std::atomic<bool> stopped = true;
    EXPECT_FALSE(PictureOf({market, "1301"}, &stopped).has_value());
}

TEST(PlaceList, BesideOrUnderTheMainWindowCoveringNothing) {
    const ListSize wanted{1200, 420}, least{600, 200};
    const struct {
        const char* name;
        ScreenBox main, work, place;
    } cases[] = {
        {"a wide screen: to the right", {100, 100, 700, 550}, {0, 0, 1920, 1040}, {708, 100, 1908, 520}},
        {"1366x768: under, every column in view", {0, 0, 620, 480}, {0, 0, 1366, 728}, {0, 488, 1200, 728}},
        {"the window at the right: under it, against the right edge", {1300, 50, 1900, 500}, {0, 0, 1920, 1040},
         {720, 508, 1920, 928}},
        {"the window at the right, low: to its left", {1300, 500, 1900, 1000}, {0, 0, 1920, 1040}, {92, 500, 1292, 920}},
        {"the window low down: above it", {0, 600, 600, 1040}, {0, 0, 1366, 1040}, {0, 172, 1200, 592}},
        {"no room anywhere: the far corner", {0, 0, 760, 560}, {0, 0, 800, 600}, {0, 180, 800, 600}},
    };
    for (const auto& [name, main, work, place] : cases) {
        SCOPED_TRACE(name);
        const ScreenBox placed = PlaceList(main, work, wanted, least, 8);
        EXPECT_EQ(placed, place) << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
    }
}

TEST(KeptOnScreen, ARememberedPlaceComesBackIntoView) {
    const ScreenBox left_screen{0, 0, 1366, 728}, right_screen{1366, 0, 3286, 1040};
    const ScreenBox both[] = {left_screen, right_screen};
    const struct {
        const char* name;
        ScreenBox frame;
        std::span<const ScreenBox> areas;
        std::optional<ScreenBox> kept;
    } cases[] = {
        {"within the screen: where it was", {100, 100, 600, 400}, both, ScreenBox{100, 100, 600, 400}},
        {"on the second screen", {2000, 500, 2600, 900}, both, ScreenBox{2000, 500, 2600, 900}},
        {"mostly on the second: moved onto it", {1300, 100, 1900, 400}, both, ScreenBox{1366, 100, 1966, 400}},
        {"off the bottom: moved up", {100, 600, 600, 900}, {both, 1}, ScreenBox{100, 428, 600, 728}},
        {"the second screen gone: onto the first", {2000, 500, 2600, 900}, {both, 1}, ScreenBox{766, 328, 1366, 728}},
        {"larger than the screen: cut to it", {-50, -50, 2000, 1000}, {both, 1}, left_screen},
        {"above and left of every screen", {-900, -900, -500, -600}, both, ScreenBox{0, 0, 400, 300}},
        {"no width", {100, 100, 100, 400}, both, std::nullopt},
        {"upside down", {100, 400, 600, 100}, both, std::nullopt},
        {"no screen", {100, 100, 600, 400}, {}, std::nullopt},
    };
    for (const auto& [name, frame, areas, kept] : cases) {
        SCOPED_TRACE(name);
        const std::optional<ScreenBox> got = KeptOnScreen(frame, areas);
        ASSERT_EQ(got.has_value(), kept.has_value());
        if (got) {
            EXPECT_EQ(*got, *kept) << got->left << "," << got->top << "," << got->right << "," << got->bottom;
        }
    }
}

#ifndef _WIN32
// A FIFO in a folder held up every file after it, on the command line and
// in the window: a folder stands for its regular files, and the FIFO is a
// fault that is never opened.
TEST(PriceFileRows, AFifoInAFolderIsAFaultAndHoldsNothingUp) {
    const Folder folder(u8"yotsubane_rows_fifo");
    const std::string fifo = Utf8(std::filesystem::u8path(folder.path()) / u8"パイプ.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string after = folder.Write(u8"後の株価.csv", "x");
    const std::vector<PathToRead> read = PathsToRead({folder.path()});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, fifo);
    ASSERT_TRUE(read[0].instead.has_value());
    EXPECT_NE(read[0].instead->fault->find("パイプ.csv"), std::string::npos) << *read[0].instead->fault;
    EXPECT_EQ(read[1].path, after);
    EXPECT_FALSE(read[1].instead.has_value());
}
#endif

// Reading a FIFO nobody writes to froze the window for good: the loading
// answers at once, with nothing yet, and a file beside it still comes.
TEST(ListLoading, TakingNeverWaitsForAFileAndTheRowsComeWhenRead) {
    const Folder folder(u8"yotsubane_rows_loading");
    const std::string market = folder.Write(u8"全銘柄.csv", Market());
    std::vector<std::string> paths = {market};
#ifndef _WIN32
    const std::string fifo = Utf8(std::filesystem::u8path(folder.path()) / "nobody.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);
#endif
    std::atomic<int> wakes = 0;
    ListLoading loading(paths, [&wakes] { ++wakes; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wakes == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto before = std::chrono::steady_clock::now();
    const ListLoading::Taken taken = loading.Take();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(taken.rows.size(), 4u);
#ifndef _WIN32
    EXPECT_FALSE(taken.done);  // the FIFO is still waited on, by the reading thread alone
#else
    EXPECT_TRUE(taken.done);
#endif
}

#ifndef _WIN32
// Opening something new left the earlier reading going: three drops of a
// 1 GB file kept the process busy for 22 s after the list it wanted was
// done. A loading that goes stops reading within a chunk: a writer that
// never ends is soon left with a full pipe.
TEST(ListLoading, ALoadingThatGoesStopsReading) {
    const Folder folder(u8"yotsubane_rows_stop");
    const std::string fifo = Utf8(std::filesystem::u8path(folder.path()) / u8"終わらない.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading may close its end: a write then fails rather than ending the test.
    const auto sigpipe = std::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> writing = true;
    std::atomic<std::size_t> written = 0;
    std::thread writer([&] {
        const int pipe = open(fifo.c_str(), O_WRONLY);
        if (pipe < 0) return;
        fcntl(pipe, F_SETFL, O_NONBLOCK);
        const std::string rows = "Date,Close,Volume\n" + [] {
            std::string some;
            for (int day = 0; day < 28; ++day) some += "2024-01-" + std::to_string(10 + day % 18) + ",100,1000\n";
            return some;
        }();
        for (std::size_t at = 0; writing;) {
            const ssize_t n = write(pipe, rows.data() + at, rows.size() - at);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                at = (at + static_cast<std::size_t>(n)) % rows.size();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        close(pipe);
    });
    {
        ListLoading loading({fifo}, [] {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (written < (1u << 20) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(written, 1u << 20) << "the FIFO was not read";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t stopped_at = written;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(written, stopped_at) << "still read after the loading went";
    writing = false;
    writer.join();
    std::signal(SIGPIPE, sigpipe);
}
#endif

}  // namespace
