#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "wide_text/wide_text.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "tests/temp_folder.h"

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

enum class Language { kEnglish, kJapanese };

const char* Named(Language language) { return language == Language::kJapanese ? "Japanese" : "English"; }

#ifdef _WIN32

// Quoted so that CommandLineToArgvW gives the argument back as it was.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    CloseHandle(pipe);
    return text;
}

// The arguments go to the program as UTF-16, as Windows hands them over.
// On Windows the language is the user's, which the Wine prefix takes from
// LANG as ctest sets it: a run can only be in that one.
std::vector<Language> Languages() {
    const char* lang = std::getenv("LANG");
    return {lang != nullptr && std::string_view(lang).starts_with("ja") ? Language::kJapanese : Language::kEnglish};
}

// The code page Windows reads redirected text in here: the console's, else
// the ANSI one (932 in the Japanese prefix, 437 or 1252 in the English one).
UINT TextCodePage() {
    if (const UINT console = GetConsoleOutputCP(); console != 0) return console;
    DWORD ansi = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&ansi), sizeof ansi / sizeof(wchar_t));
    return ansi;
}

// Bytes in `code_page` as UTF-8; "" when they are not text in it.
std::string FromCodePage(std::string_view bytes, UINT code_page) {
    if (bytes.empty()) return "";
    const int length = static_cast<int>(bytes.size());
    const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), count);
    return Utf8(wide);
}

// Text the program redirected, as UTF-8: in the Japanese prefix it comes in
// code page 932, as a Japanese Windows reads it; elsewhere as UTF-8.
std::string RedirectedText(const std::string& bytes) {
    return TextCodePage() == 932 ? FromCodePage(bytes, 932) : bytes;
}

// `data`: standard output is data, UTF-8 always; else text, in the code page
// Windows reads redirected text in.
Outcome RunProgram(const char* program, const std::vector<std::string>& args, bool data = false) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    EXPECT_TRUE(CreatePipe(&out_read, &out_write, &inherit, 1 << 20));
    EXPECT_TRUE(CreatePipe(&err_read, &err_write, &inherit, 1 << 20));
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    std::wstring command = Quoted(Utf16(program));
    for (const std::string& arg : args) command += L" " + Quoted(Utf16(arg));
    PROCESS_INFORMATION process{};
    // Wine's process start fails now and then on a busy machine; a Windows
    // that fails three times running says why.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process) != FALSE;
        if (!started) Sleep(200);
    }
    EXPECT_TRUE(started) << "CreateProcessW: error " << GetLastError();
    CloseHandle(out_write);
    CloseHandle(err_write);
    Outcome outcome;
    outcome.out = ReadAll(out_read);
    if (!data) outcome.out = RedirectedText(outcome.out);
    outcome.err = RedirectedText(ReadAll(err_read));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    outcome.status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return outcome;
}

Outcome RunForecastCommand(const std::vector<std::string>& args, Language = Language::kEnglish) {
    // JSON and a picture on standard output are data, UTF-8 always.
    const auto chart = std::find(args.begin(), args.end(), "--chart");
    const bool data = std::find(args.begin(), args.end(), "--json") != args.end() ||
                      (chart != args.end() && chart + 1 != args.end() && chart[1] == "-");
    return RunProgram(YOTSUBANE_FORECAST_PATH, args, data);
}

#else

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The outputs are small enough for the pipe buffers, so reading them one
// after the other cannot deadlock.
Outcome RunProgram(const char* program, const std::vector<std::string>& args, char* const* environment = environ) {
    int out_pipe[2];
    int err_pipe[2];
    EXPECT_EQ(pipe(out_pipe), 0);
    EXPECT_EQ(pipe(err_pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome outcome;
    outcome.out = ReadAll(out_pipe[0]);
    outcome.err = ReadAll(err_pipe[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return outcome;
}

std::vector<Language> Languages() { return {Language::kEnglish, Language::kJapanese}; }

// The locale as a user's shell has it; the programs read LANG unless LC_ALL
// or LC_MESSAGES overrides it.
std::vector<char*> Environment(Language language) {
    static std::string path = "PATH=/usr/bin:/bin", english = "LANG=C.UTF-8", japanese = "LANG=ja_JP.UTF-8";
    return {path.data(), language == Language::kJapanese ? japanese.data() : english.data(), nullptr};
}

Outcome RunForecastCommand(const std::vector<std::string>& args, Language language = Language::kEnglish) {
    return RunProgram(YOTSUBANE_FORECAST_PATH, args, Environment(language).data());
}

#endif

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += "[" + arg + "] ";
    return text;
}

// Terminal columns of the widest line: two for a character beyond U+10FF,
// as the Japanese ones are.
std::size_t WidestLine(std::string_view text) {
    std::size_t widest = 0, columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == '\n') {
            widest = std::max(widest, columns);
            columns = 0;
        } else if (byte >= 0xE1) {
            columns += 2;
        } else if ((byte & 0xC0) != 0x80) {
            columns += 1;
        }
    }
    return std::max(widest, columns);
}

struct ForecastCase {
    std::vector<std::string> args;
    std::string out;
    int status;
};

template <std::size_t N>
void ExpectOutcomes(const ForecastCase (&cases)[N]) {
    for (const auto& [args, out, status] : cases) {
        SCOPED_TRACE(Joined(args));
        const Outcome outcome = RunForecastCommand(args);
        EXPECT_EQ(outcome.out, out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, status);
    }
}

TEST(ForecastCommand, PrintsTheRewrittenEntriesAndTheVerdict) {
    const ForecastCase cases[] = {
        {{"120", "3000", "110", "2000", "100", "1000"},
         "120\t3000\t110\t2000\t100\t1000\n明日は下げる確率が高いでしょう\n", 0},
        {{"", "", "", "", "", ""}, "0\t0\t0\t0\t0\t0\n明日は大きな変化はないでしょう\n", 0},
        {{"100", "3000", "100", "2000", "100", "1000"},
         "100\t3000\t100\t2000\t100\t1000\n明日は下げる可能性があります\n", 0},
        {{"100", "1000", "110", "2000", "120", "3000"},
         "100\t1000\t110\t2000\t120\t3000\n明日は上げる可能性があります\n", 0},
        {{"105", "900", "100", "1000", "110", "1100"},
         "105\t900\t100\t1000\t110\t1100\n明日は上げる可能性があります\n", 0},
        {{"90円", "800", " 100", "1,000", "９５", "1200株"},
         "90\t800\t100\t1000\t95\t1200\n明日は上がる確率が高いでしょう\n", 0},
        {{"-5", "--help", "0", "0", "0", "0"},
         "-5\t0\t0\t0\t0\t0\n明日は大きな変化はないでしょう\n", 0},
        {{"1e400", "3000", "110", "2000", "100円", "1000"},
         "1e400\t3000\t110\t2000\t100\t1000\n数値が大きすぎるため予想できません\n", 1},
        {{"1e308", "1", "1e308", "1", "1e308", "1"},
         "1e+308\t1\t1e+308\t1\t1e+308\t1\n数値が大きすぎるため予想できません\n", 1},
    };
    ExpectOutcomes(cases);
}

TEST(ForecastCommand, OptionsExplainAndEndOfOptions) {
    const ForecastCase cases[] = {
        {{"--explain", "90", "800", "100", "1000", "95", "1200"},
         "90\t800\t100\t1000\t95\t1200\n明日は上がる確率が高いでしょう\n"
         "規則4\t+1\t今日の終値も出来高も3日平均を下回る\n規則5\t+1\t昨日の終値が3日間の天井\n", 0},
        {{"--explain", "120", "3000", "110", "2000", "100", "1000"},
         "120\t3000\t110\t2000\t100\t1000\n明日は下げる確率が高いでしょう\n"
         "規則1\t-1\t出来高が2日続けて増えた\n規則2\t-1\t終値が2日続けて上がった\n", 0},
        {{"--explain", "", "", "", "", "", ""}, "0\t0\t0\t0\t0\t0\n明日は大きな変化はないでしょう\n", 0},
        {{"--explain", "1e400", "3000", "110", "2000", "100", "1000"},
         "1e400\t3000\t110\t2000\t100\t1000\n数値が大きすぎるため予想できません\n", 1},
        {{"--", "--help", "0", "-h", "0", "-5", "0"}, "0\t0\t0\t0\t-5\t0\n明日は大きな変化はないでしょう\n", 0},
        {{"--explain", "--", "--explain", "0", "0", "0", "0", "0"},
         "0\t0\t0\t0\t0\t0\n明日は大きな変化はないでしょう\n", 0},
        {{"¥1,200", "3000", "￥1,100", "2000", "-¥5", "1000"},
         "1200\t3000\t1100\t2000\t-5\t1000\n明日は下げる確率が高いでしょう\n", 0},
        // An entry left as typed kept its tabs and line breaks, breaking the
        // six fields and the two lines, and sent an escape to the terminal
        // raw and whole: it is shown as names are, and cut.
        {{"1e400\tx\r\ny", "0", "0", "0", "0", "0"},
         "1e400\\tx\\r\\ny\t0\t0\t0\t0\t0\n数値が大きすぎるため予想できません\n", 1},
        {{"1e400\x1b[2J" + std::string(100, '0'), "0", "0", "0", "0", "\u202e0"},
         "1e400\\x1b[2J" + std::string(31, '0') + "…\t0\t0\t0\t0\t0\n数値が大きすぎるため予想できません\n", 1},
    };
    ExpectOutcomes(cases);
}

// The help in the user's language, each line within a terminal's 80
// columns (a Japanese character takes two).
TEST(ForecastCommand, HelpAndVersionSucceed) {
    for (const Language language : Languages()) {
        for (const char* option : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(option) + " in " + Named(language));
            const Outcome outcome = RunForecastCommand({option}, language);
            const bool japanese = language == Language::kJapanese;
            EXPECT_TRUE(outcome.out.starts_with(japanese ? "使い方: yotsubane-forecast" : "usage: yotsubane-forecast"));
            EXPECT_NE(outcome.out.find(japanese ? "投資助言ではありません" : "it is not\ninvestment advice"),
                      std::string::npos);
            EXPECT_LE(WidestLine(outcome.out), 80u);
            EXPECT_EQ(outcome.err, "");
            EXPECT_EQ(outcome.status, 0);
        }
        const Outcome version = RunForecastCommand({"--version"}, language);
        EXPECT_EQ(version.out, "yotsubane-forecast " YOTSUBANE_VERSION "\n");
        EXPECT_EQ(version.status, 0);
    }
}

struct MistakeCase {
    std::vector<std::string> args;
    std::string english;
    std::string japanese;
};

const std::string kTakesSix = "the forecast takes six: CLOSE0 VOLUME0 CLOSE1 VOLUME1 CLOSE2 VOLUME2";
const std::string kSixJapanese = "予想には6つ要ります: 終値0 出来高0 終値1 出来高1 終値2 出来高2";

// A usage error used to print the whole usage, never saying what was wrong,
// and only in English: now one line names the mistake in the user's
// language, and one more points to --help.
TEST(ForecastCommand, AUsageErrorNamesTheMistake) {
    const MistakeCase cases[] = {
        {{}, "0 values given; " + kTakesSix, "値が0個です。" + kSixJapanese},
        {{"120", "3000", "110"}, "3 values given; " + kTakesSix, "値が3個です。" + kSixJapanese},
        {{"120"}, "1 value given; " + kTakesSix, "値が1つです。" + kSixJapanese},
        {{"1", "2", "3", "4", "5", "6", "7"}, "7 values given; " + kTakesSix, "値が7個です。" + kSixJapanese},
        {{"--explain"}, "0 values given; " + kTakesSix, "値が0個です。" + kSixJapanese},
        {{"--", "1", "2", "3", "4", "5"}, "5 values given; " + kTakesSix, "値が5個です。" + kSixJapanese},
        {{"--bogus"}, "unknown option --bogus", "--bogus というオプションはありません"},
        {{"--bogus", "1", "2", "3", "4", "5", "6"}, "unknown option --bogus", "--bogus というオプションはありません"},
        {{"-x", "1", "2", "3", "4", "5", "6"}, "unknown option -x", "-x というオプションはありません"},
        // Echoed raw and whole, an option reached the terminal as an escape.
        {{"--\x1b[2J" + std::string(100, 'a')}, "unknown option --\\x1b[2J" + std::string(34, 'a') + "…",
         "--\\x1b[2J" + std::string(34, 'a') + "… というオプションはありません"},
        {{"--help", "120"}, "--help goes alone", "--help はほかの引数と一緒には使えません"},
        {{"--version", "1", "2", "3", "4", "5", "6"}, "--version goes alone", "--version はほかの引数と一緒には使えません"},
        {{"--chart", "x.svg", "1", "2", "3", "4", "5", "6"}, "--chart works only after --backtest",
         "--chart は --backtest のあとでだけ使えます"},
        {{"--json", "a.csv"}, "--json works only after --backtest or --list",
         "--json は --backtest か --list のあとでだけ使えます"},
        // Moved first as told, --backtest met the next mistake: one message says it.
        {{"--explain", "--backtest", "a.csv"}, "--explain does not go with --backtest",
         "--explain は --backtest と一緒には使えません"},
        {{"--json", "--backtest", "a.csv"}, "--json works only after --backtest or --list",
         "--json は --backtest か --list のあとでだけ使えます"},
        {{"--json", "--list", "a.csv"}, "--json works only after --backtest or --list",
         "--json は --backtest か --list のあとでだけ使えます"},
        {{"--as-is", "--backtest", "a.csv"}, "--as-is works only after --backtest or --list",
         "--as-is は --backtest か --list のあとでだけ使えます"},
        {{"--list"}, "--list needs at least one price file or folder",
         "--list には株価ファイルかフォルダーが少なくとも1つ要ります"},
        {{"--list", "--backtest", "a.csv"}, "--backtest and --list go alone, first",
         "--backtest と --list はどちらか1つを最初に置いてください"},
        {{"--explain", "--list", "a.csv"}, "--list must come first", "--list は最初に置いてください"},
        {{"--backtest", "--explain", "a.csv"}, "--explain does not go with --backtest",
         "--explain は --backtest と一緒には使えません"},
        {{"--backtest"}, "--backtest needs at least one price file", "--backtest には株価ファイルが1つ以上要ります"},
        {{"--backtest", "--json"}, "--backtest needs at least one price file",
         "--backtest には株価ファイルが1つ以上要ります"},
        {{"--backtest", "-", "a.csv", "-"}, "standard input (-) can be read only once",
         "標準入力 (-) は1回しか読めません"},
        {{"--backtest", "--chart"}, "--chart needs the picture's file: FILE.svg, or - for standard output",
         "--chart には図のファイルが要ります: ファイル.svg、または標準出力なら -"},
        {{"--backtest", "--chart", "a.svg", "--chart", "b.svg", "a.csv"}, "--chart is given twice",
         "--chart が2回指定されています"},
        {{"--backtest", "--table", "a.csv"}, "unknown option --table", "--table というオプションはありません"},
        {{"--backtest", "--chart", "x.png", "a.csv"},
         "--chart x.png: the picture's file name must end in .svg, or be - for standard output",
         "--chart x.png: 図のファイル名は .svg で終えるか、標準出力なら - にしてください"},
        // Refused before any file is read, not after the whole run.
        {{"--backtest", "--chart", "no-such-folder/x.svg", "a.csv"},
         "--chart no-such-folder/x.svg: the picture cannot be made there: No such file or directory",
         "--chart no-such-folder/x.svg: そこには図を作れません: ファイルもフォルダーもありません"},
        {{"--backtest", "--json", "--chart", "-", "a.csv"}, "--chart - and --json would both write to standard output",
         "--chart - と --json はどちらも標準出力に書くため、一緒には使えません"},
    };
    for (const Language language : Languages()) {
        for (const auto& [args, english, japanese] : cases) {
            SCOPED_TRACE(Joined(args) + "in " + Named(language));
            const Outcome outcome = RunForecastCommand(args, language);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, language == Language::kJapanese
                                       ? "yotsubane-forecast: " + japanese +
                                             "\n使い方は 'yotsubane-forecast --help' で見られます。\n"
                                       : "yotsubane-forecast: " + english +
                                             "\nTry 'yotsubane-forecast --help' for the usage.\n");
            EXPECT_EQ(outcome.status, 2);
        }
    }
    // Negative numbers are entries, not options, and so is all after the first entry.
    EXPECT_EQ(RunForecastCommand({"-5", "1", "-0.5", "1", "-.5", "1"}).status, 0);
    EXPECT_EQ(RunForecastCommand({"1", "2", "-x", "4", "--bogus", "6"}).status, 0);
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The picture is written beside its place and renamed over it, which must
// replace an earlier picture on every platform; it never replaces a file
// that is read. Names hold what people's files are called, beyond any
// Windows code page: the arguments are UTF-8 to the program, and a narrow
// file function on Windows read them in the ANSI code page.
TEST(BacktestCommand, AChartReplacesAnEarlierOneButNoPriceFile) {
    const std::pair<const char8_t*, const char8_t*> names[] = {
        {u8"prices.csv", u8"chart.svg"},
        {u8"株価_山田 café 📈.csv", u8"チャート 図.SVG"},
    };
    const std::string rows =
        "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n2024-01-11,3,5\n";
    for (const auto& [price_name, chart_name] : names) {
        const TempFolder folder(u8"yotsubane_cli_test");
        const std::filesystem::path prices = folder.path() / price_name, chart = folder.path() / chart_name;
        SCOPED_TRACE(Utf8(prices));
        std::ofstream(prices, std::ios::binary) << rows;
        std::ofstream(chart, std::ios::binary) << "earlier";
        for (int run = 0; run < 2; ++run) {
            const Outcome outcome = RunForecastCommand({"--backtest", "--chart", Utf8(chart), Utf8(prices)});
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_TRUE(Contents(chart).starts_with("<svg")) << Contents(chart).substr(0, 40);
        }
        for (const std::string& picture : {Utf8(prices), std::string("x.csv")}) {
            const Outcome outcome = RunForecastCommand({"--backtest", "--chart", picture, Utf8(prices)});
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.out, "");
        }
        EXPECT_EQ(Contents(prices), rows);
    }
}

// One file given four times (a second path, a hard link, a symbolic link)
// counted its days four times and made the rules look far better than
// chance: it is read once, and each further name is said on standard error.
TEST(BacktestCommand, AFileNamedTwiceIsReadOnce) {
    const TempFolder temp(u8"yotsubane_cli_twice");
    const std::filesystem::path& folder = temp.path();
    const std::filesystem::path prices = folder / u8"株価.csv";
    std::ofstream(prices, std::ios::binary)
        << "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n2024-01-11,3,5\n";
    std::filesystem::create_hard_link(prices, folder / "hard.csv");
    std::vector<std::string> names = {Utf8(prices), Utf8(folder / "." / u8"株価.csv"), Utf8(folder / "hard.csv")};
#ifndef _WIN32
    std::filesystem::create_symlink(prices, folder / "link.csv");
    names.push_back(Utf8(folder / "link.csv"));
#endif
    const Outcome alone = RunForecastCommand({"--backtest", Utf8(prices)});
    std::vector<std::string> args = {"--backtest"};
    args.insert(args.end(), names.begin(), names.end());
    const Outcome twice = RunForecastCommand(args);
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(twice.out, alone.out);
    // A line for each further name, in whichever language the test runs.
    EXPECT_EQ(static_cast<std::size_t>(std::count(twice.err.begin(), twice.err.end(), '\n')), names.size() - 1)
        << twice.err;
}

// The fields of a tab-separated line.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        fields.emplace_back(line.substr(at, tab - at));
        if (tab == std::string_view::npos) return fields;
        at = tab + 1;
    }
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The hit ratio a --backtest report gives on its 「的中」 line.
std::string HitRatioOf(const std::string& report) {
    for (const std::string& line : Lines(report)) {
        if (line.starts_with("的中\t")) return Fields(line).back();
    }
    return "";
}

// A folder of a user's files, Japanese names and a file that cannot be read
// among them, lists a line a stock: each line's figures are the ones the
// backtest gives that file, and the broken file is one line on standard
// error, however the folder and files are named.
// A path past 260 characters, as a user's nested folders of Japanese names
// make one: the file and its folder are read whole, by --backtest and
// --list (Windows 10 and 11 with long paths enabled, for a program that
// declares itself long-path aware).
TEST(BacktestCommand, APathOfThreeHundredCharactersIsReadWhole) {
    const TempFolder temp(u8"yotsubane_長い");
    std::filesystem::path folder = temp.path();
    // Characters, as Windows counts them in a path: these are all in UTF-16's first plane.
    const auto characters = [](const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        const auto lead = [](char8_t c) { return (c & 0xC0) != 0x80; };
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), lead));
    };
    while (characters(folder) < 300) folder /= u8"証券会社から書き出した株価のファイル";
    std::filesystem::create_directories(folder);
    const std::filesystem::path prices = folder / u8"トヨタ自動車（7203）の日足.csv";
    ASSERT_GT(characters(prices), 300u);
    std::ofstream(prices, std::ios::binary)
        << "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n2024-01-11,3,5\n";
    const Outcome report = RunForecastCommand({"--backtest", Utf8(prices)});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(report.out.starts_with("判定")) << report.out;
    const Outcome list = RunForecastCommand({"--list", Utf8(folder)});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("7203\tトヨタ自動車の日足"), std::string::npos) << list.out;
}

TEST(ListCommand, AFolderListsAStockALineWithTheBacktestsFigures) {
    const TempFolder temp(u8"yotsubane_一覧 テスト");
    const std::filesystem::path& folder = temp.path();
    std::string rising = "日付,終値,出来高\n", falling = rising;
    for (int day = 1; day <= 28; ++day) {
        const std::string date = "2024-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        rising += date + ',' + std::to_string(1000 + day * (day % 3 == 0 ? -7 : 11)) + ',' + std::to_string(5000 + day * 100) + '\n';
        falling += date + ',' + std::to_string(3000 - day * (day % 4 == 0 ? -13 : 9)) + ',' + std::to_string(9000 - day * 50) + '\n';
    }
    std::ofstream(folder / u8"トヨタ（7203）.csv", std::ios::binary) << rising;
    std::ofstream(folder / u8"ソニー.CSV", std::ios::binary) << falling;
    std::ofstream(folder / u8"メモ.txt", std::ios::binary) << "買う銘柄を考える\n";
    std::ofstream(folder / u8"図.png", std::ios::binary) << "not a price file";
    const Outcome list = RunForecastCommand({"--list", Utf8(folder)});
    EXPECT_EQ(list.status, 3);
    EXPECT_EQ(std::count(list.err.begin(), list.err.end(), '\n'), 1) << list.err;
    EXPECT_NE(list.err.find(Utf8(std::filesystem::path(u8"メモ.txt"))), std::string::npos) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 3u) << list.out;
    EXPECT_EQ(lines[0], "コード\t銘柄名\t最新の日\t終値\t明日の予想\tこの予想の回数\tこの予想の的中\t的中率\t見立て\tファイル");
    // In name order: ソ before ト.
    const std::filesystem::path files[] = {folder / u8"ソニー.CSV", folder / u8"トヨタ（7203）.csv"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const std::vector<std::string> fields = Fields(lines[i + 1]);
        ASSERT_EQ(fields.size(), 10u);
        EXPECT_EQ(fields[2], "2024-02-28");
        EXPECT_EQ(fields[9], Utf8(files[i]));
        const Outcome report = RunForecastCommand({"--backtest", Utf8(files[i])});
        EXPECT_TRUE(fields[7].starts_with(HitRatioOf(report.out) + "（")) << report.out;
        EXPECT_NE(report.out.find("最新の予想\t2024-02-28\t" + fields[4] + "\n"), std::string::npos) << report.out;
    }
}

// One-stock exports carry their code in the file's name or a title line,
// and the list showed an empty コード for them, so that sorting by code and
// typing a code found nothing; the JSON's name was null where the text
// showed the file's name.
TEST(ListCommand, CodesAndNamesFromTitleLinesAndFileNames) {
    const TempFolder temp(u8"yotsubane_コード");
    const std::string rows = "日付,終値,出来高\n2024-01-04,1,2\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,2,4\n";
    const std::pair<const char8_t*, std::string> files[] = {
        {u8"7203.csv", rows},
        {u8"任天堂（7974）.csv", rows},
        {u8"20240105.csv", rows},
        {u8"kddi.csv", "\"9433 ＫＤＤＩ（株）\"\n" + rows},
    };
    for (const auto& [name, text] : files) std::ofstream(temp.path() / name, std::ios::binary) << text;
    const Outcome list = RunForecastCommand({"--list", Utf8(temp.path())});
    EXPECT_EQ(list.status, 0) << list.err;
    std::set<std::pair<std::string, std::string>> named;
    for (const std::string& line : Lines(list.out)) named.insert({Fields(line)[0], Fields(line)[1]});
    const std::set<std::pair<std::string, std::string>> expected = {
        {"コード", "銘柄名"}, {"7203", ""}, {"7974", "任天堂"}, {"", "20240105"}, {"9433", "ＫＤＤＩ（株）"}};
    EXPECT_EQ(named, expected) << list.out;
    const Outcome json = RunForecastCommand({"--list", "--json", Utf8(temp.path())});
    EXPECT_NE(json.out.find("\"name\": \"20240105\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"code\": \"7974\""), std::string::npos) << json.out;
    // Alone, the report stays bare, as scripts read it.
    const Outcome report = RunForecastCommand({"--backtest", Utf8(temp.path() / u8"7203.csv")});
    EXPECT_TRUE(report.out.starts_with("判定")) << report.out;
}

// A split was put right in the counts without the list saying so: a user
// recounting the file's raw closes could not find its figures.
TEST(ListCommand, ASplitThatWasPutRightIsSaid) {
    const TempFolder temp(u8"yotsubane_分割");
    const std::filesystem::path& folder = temp.path();
    const std::filesystem::path prices = folder / u8"トヨタ（7203）.csv";
    std::string rows = "日付,終値,出来高\n";
    const int closes[] = {1000, 1010, 995, 1020, 1005, 203, 206, 201, 204, 207};
    for (int day = 0; day < 10; ++day) {
        rows += "2024-03-" + std::to_string(11 + day) + ',' + std::to_string(closes[day]) + ',' +
                std::to_string(day < 5 ? 10000 : 50000) + '\n';
    }
    std::ofstream(prices, std::ios::binary) << rows;
    const Outcome list = RunForecastCommand({"--list", Utf8(prices)});
    EXPECT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 2u) << list.out;
    // Named by its date; the weeks after it are yet to come.
    EXPECT_TRUE(Fields(lines[1])[8].ends_with("（株式分割2024-03-16（未確認）を補正）")) << lines[1];
    const Outcome json = RunForecastCommand({"--list", "--json", Utf8(prices)});
    EXPECT_NE(json.out.find("\"split_count\": 1"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"ratio\": \"1:5\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"confirmed\": false"), std::string::npos) << json.out;
    // --as-is: the file as it stands, for a user or script that knows better.
    for (const char* listing : {"--list", "--backtest"}) {
        SCOPED_TRACE(listing);
        const Outcome as_is = RunForecastCommand({listing, "--as-is", "--json", Utf8(prices)});
        EXPECT_EQ(as_is.status, 0) << as_is.err;
        EXPECT_EQ(as_is.out.find("split_count"), std::string::npos) << as_is.out;
    }
    const Outcome report = RunForecastCommand({"--backtest", "--as-is", Utf8(prices)});
    EXPECT_EQ(report.out.find("株式分割"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("明日は"), std::string::npos) << report.out;
}

#ifdef _WIN32
// What a batch file gets from cmd: `> 結果.txt` and `2>` used to hold UTF-8,
// which `type`, Notepad and Excel read as 932 on a Japanese Windows, and a
// file a batch file's own echo had written in 932 then held two encodings.
// In a console of its own, as a user's cmd window is.
void RunInCmd(const std::wstring& line) {
    std::wstring command = L"cmd.exe /c \"" + line + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

TEST(Redirection, TextComesInTheCodePageWindowsReadsItInAndDataInUtf8) {
    const TempFolder temp(u8"yotsubane_リダイレクト");
    const std::filesystem::path& folder = temp.path();
    const std::filesystem::path prices = folder / u8"株価.csv", broken = folder / u8"壊れた.csv";
    std::ofstream(prices, std::ios::binary)
        << "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n2024-01-11,3,5\n";
    std::ofstream(broken, std::ios::binary) << "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n";
    const std::wstring program = Quoted(Utf16(YOTSUBANE_FORECAST_PATH));
    const std::wstring files = Quoted(prices.wstring()) + L" " + Quoted(broken.wstring());
    const auto in = [&](const char8_t* name) { return Quoted((folder / name).wstring()); };
    RunInCmd(program + L" --backtest " + files + L" > " + in(u8"結果.txt") + L" 2> " + in(u8"誤り.txt"));
    RunInCmd(L"chcp 65001 > nul & " + program + L" --backtest " + files + L" > " + in(u8"結果8.txt"));
    RunInCmd(program + L" --backtest --json " + files + L" > " + in(u8"結果.json"));
    RunInCmd(program + L" --list " + Quoted(prices.wstring()) + L" > " + in(u8"一覧.txt"));
    const std::string report = Contents(folder / u8"結果.txt"), faults = Contents(folder / u8"誤り.txt");
    const bool japanese = TextCodePage() == 932;
    // In 932 in a Japanese Windows; UTF-8 where the code page has no Japanese.
    const std::string read = japanese ? FromCodePage(report, 932) : report;
    EXPECT_NE(read.find("見立て\t"), std::string::npos) << report;
    EXPECT_NE(read.find("判定\t回数"), std::string::npos) << report;
    EXPECT_EQ(report.find("見立て") != std::string::npos, !japanese) << "UTF-8 where 932 is read";
    const std::string fault = japanese ? FromCodePage(faults, 932) : faults;
    EXPECT_NE(fault.find(japanese ? "終値 \"x\" は数だけではありません" : "is not a number alone"), std::string::npos)
        << faults;
    // The list's hit ratio keeps its range whole: its wave dash became "?" in 932.
    const std::string list = Contents(folder / u8"一覧.txt");
    const std::string list_read = japanese ? FromCodePage(list, 932) : list;
    EXPECT_NE(list_read.find("%～"), std::string::npos) << list;
    EXPECT_EQ(list_read.find('?'), std::string::npos) << list;
    // After chcp 65001 the console's code page is UTF-8, and so is the text.
    EXPECT_NE(Contents(folder / u8"結果8.txt").find("見立て\t"), std::string::npos) << Contents(folder / u8"結果8.txt");
    // JSON is UTF-8 whatever the code page.
    const std::string json = Contents(folder / u8"結果.json");
    EXPECT_TRUE(json.starts_with("{\n  \"reports\": [")) << json.substr(0, 80);
    EXPECT_NE(json.find("\"verdict\": \"明日は"), std::string::npos) << json.substr(0, 400);
}
#endif

struct FaultCase {
    std::string file;
    std::string contents;  // none: the file is missing
    std::string english;   // how the one line on standard error ends
    std::string japanese;
};

// A file that could not be backtested was named in English only: the line
// says where and why in the user's language.
TEST(BacktestCommand, AFaultIsOneLineInTheUsersLanguage) {
    const FaultCase cases[] = {
        {"missing.csv", "", "missing.csv: cannot be read: No such file or directory",
         "missing.csv: 読めません: ファイルもフォルダーもありません"},
        {"bad.csv", "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,x,2\n",
         "bad.csv:3: the close \"x\" is not a number alone", "bad.csv:3: 終値 \"x\" は数だけではありません"},
        {"short.csv", "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n",
         "short.csv: 2 trading days; a backtest needs at least 4",
         "short.csv: 2営業日しかありません。バックテストには4営業日以上要ります"},
        {"twice.csv", "Code,Date,Close,Volume\n7203,2024-01-04,1,1\n7203,2024-01-05,2,2\n7203,2024-01-05,2,2\n",
         "twice.csv:4: code 7203: the date of line 3 comes again",
         "twice.csv:4: コード 7203: 3行目の日付がもう一度出てきます"},
        {"header.csv", "Date,Open\n2024-01-04,1\n",
         "header.csv: no header line names a close column (Close, 終値, Price) and a volume column (Volume, 出来高, 売買高, Vol.)",
         "header.csv: 終値の列（Close、終値、Price）と出来高の列（Volume、出来高、売買高、Vol.）を示す見出し行がありません"},
        {"novolume.csv", "Date,Price\n2024-01-04,1\n",
         "novolume.csv:1: the header names a close column but no volume column (Volume, 出来高, 売買高, Vol.); "
         "the forecast needs both",
         "novolume.csv:1: 見出しに終値の列はありますが、出来高の列（Volume、出来高、売買高、Vol.）がありません。"
         "予想には両方が要ります"},
        // A folder was "Permission denied" on Windows.
        {"prices", "", "prices: this is a folder: give the price files in it (FOLDER/*.csv)",
         "prices: フォルダーです。中の株価ファイルを指定してください（フォルダー/*.csv）"},
        {"book.xlsx", std::string("PK\x03\x04\x14\x00", 6),
         "book.xlsx: this is an Excel workbook, not a text file: open it in Excel and save it as CSV",
         "book.xlsx: Excel のブックで、テキストのファイルではありません。Excel で開いて CSV で保存してください"},
    };
    const TempFolder temp(u8"yotsubane_fault_test");
    const std::filesystem::path& folder = temp.path();
    std::filesystem::create_directories(folder / "prices");
    for (const auto& [file, contents, english, japanese] : cases) {
        if (!contents.empty()) std::ofstream(folder / file, std::ios::binary) << contents;
        for (const Language language : Languages()) {
            SCOPED_TRACE(file + " in " + Named(language));
            const Outcome outcome = RunForecastCommand({"--backtest", Utf8(folder / file)}, language);
            const std::string& expected = language == Language::kJapanese ? japanese : english;
            EXPECT_TRUE(outcome.err.starts_with("yotsubane-forecast: ")) << outcome.err;
            EXPECT_TRUE(outcome.err.ends_with(expected + "\n")) << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
            EXPECT_EQ(outcome.status, 3);
        }
    }
    const std::string good = Utf8(folder / "good.csv");
    std::ofstream(good, std::ios::binary)
        << "Date,Close,Volume\n2024-01-04,1,1\n2024-01-05,2,2\n2024-01-09,3,3\n2024-01-10,4,4\n";
    // A picture whose name is a folder's failed only once the report was out:
    // it is refused before anything is read, in the user's language.
    std::filesystem::create_directories(folder / "x.svg");
    for (const Language language : Languages()) {
        SCOPED_TRACE(Named(language));
        const Outcome outcome = RunForecastCommand({"--backtest", "--chart", Utf8(folder / "x.svg"), good}, language);
        EXPECT_NE(outcome.err.find(language == Language::kJapanese ? "フォルダーか、図で置き換えられない"
                                                                   : "that is a folder or another kind of file"),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.status, 2);
    }
}

#ifdef YOTSUBANE_WINDOW_PATH
#ifdef _WIN32
constexpr std::string_view kWindowProgram = "ヨツバネ0_1.exe";
Outcome RunWindowProgram(const std::vector<std::string>& args, Language) { return RunProgram(YOTSUBANE_WINDOW_PATH, args); }
#else
constexpr std::string_view kWindowProgram = "yotsubane";
Outcome RunWindowProgram(const std::vector<std::string>& args, Language language) {
    return RunProgram(YOTSUBANE_WINDOW_PATH, args, Environment(language).data());
}
#endif

// yotsubane --help and --version opened the window, and failed without a
// display; an unknown option did too, and on Windows ヨツバネ0_1.exe
// --version opened a window with a box saying --version could not be read.
// Neither environment has a display: the answers come where the program was
// started from, and no window opens.
TEST(WindowCommand, AnswersWithoutAWindow) {
    const std::string name(kWindowProgram);
    for (const Language language : Languages()) {
        SCOPED_TRACE(Named(language));
        const bool japanese = language == Language::kJapanese;
        const Outcome help = RunWindowProgram({"--help"}, language);
        EXPECT_TRUE(help.out.starts_with((japanese ? "使い方: " : "usage: ") + name)) << help.out << help.err;
        EXPECT_NE(help.out.find(japanese ? "投資助言ではありません" : "it is not\ninvestment advice"), std::string::npos);
        EXPECT_LE(WidestLine(help.out), 80u);
        EXPECT_EQ(help.status, 0);
        const Outcome version = RunWindowProgram({"--version"}, language);
        EXPECT_EQ(version.out, "yotsubane " YOTSUBANE_VERSION "\n");
        EXPECT_EQ(version.status, 0);
        const MistakeCase mistakes[] = {
            {{"--bogus"}, "unknown option --bogus", "--bogus というオプションはありません"},
#ifdef _WIN32
            // No Qt here: its options are as unknown as any.
            {{"-platform", "offscreen"}, "unknown option -platform", "-platform というオプションはありません"},
            {{"--style=fusion"}, "unknown option --style=fusion", "--style=fusion というオプションはありません"},
#else
            {{"-platform", "offscreen", "-x"}, "unknown option -x", "-x というオプションはありません"},
            {{"--style=fusion", "--nonesuch=1"}, "unknown option --nonesuch=1", "--nonesuch=1 というオプションはありません"},
#endif
        };
        for (const auto& [args, english, in_japanese] : mistakes) {
            SCOPED_TRACE(Joined(args));
            const Outcome outcome = RunWindowProgram(args, language);
            EXPECT_EQ(outcome.err, japanese ? name + ": " + in_japanese + "\n使い方は '" + name + " --help' で見られます。\n"
                                            : name + ": " + english + "\nTry '" + name + " --help' for the usage.\n");
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.out, "");
        }
    }
}
#endif

}  // namespace
