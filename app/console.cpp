/*
 * Gives the program UTF-8 arguments and writes to standard output and standard error, with one
 * body per platform chosen at compile time. On Windows, Write sends UTF-16 to a console; for a
 * redirected stream it converts the text to the code page TextCodePage picks, unless
 * StandardOutputIsData has marked standard output as data. On other systems Write passes the bytes
 * through. PrepareStandardStreams must run first, because StandardInputWasClosed reports what it
 * recorded. The shared functions at the end build on Write and report a failure as one line on
 * standard error.
 */
#include "app/console.h"

#include "messages/language.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include "wide_text/wide_text.h"
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32

std::vector<std::string> Utf8Arguments(int, char**) {
    int count = 0;
    // argc and argv are not used: the arguments are split again from the wide command line. Index
    // 0, the program's name, is skipped, and LocalFree releases the array that CommandLineToArgvW
    // allocated.
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) result.push_back(Utf8(arguments[i]));
    LocalFree(arguments);
    return result;
}

void PrepareStandardStreams() {}

bool StandardInputWasClosed() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return input == nullptr || input == INVALID_HANDLE_VALUE;
}

namespace {

// Set by StandardOutputIsData and never cleared. From then on, Write passes standard output's
// bytes through unconverted.
bool g_output_is_data = false;

// The code page redirected text is read in: the console's, else the
// system's ANSI one. (GetACP is this program's: UTF-8, as its manifest asks.)
UINT TextCodePage() {
    // GetConsoleOutputCP gives 0 when the process has no console, so the system's ANSI code page
    // is asked next. LOCALE_RETURN_NUMBER writes it as a DWORD, whose size is passed in wide
    // characters (4 bytes / 2 = 2). The result is never 0, since the fallback is CP_UTF8.
    if (const UINT console = GetConsoleOutputCP(); console != 0) return console;
    DWORD ansi = 0;
    const int got = GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                   reinterpret_cast<LPWSTR>(&ansi), sizeof ansi / sizeof(wchar_t));
    return got > 0 && ansi != 0 ? ansi : CP_UTF8;
}

// Whether `code_page` holds the report's labels and verdicts; asked once.
bool HoldsJapanese(UINT code_page) {
    // The cache starts at 0, a code page TextCodePage never returns, so the first call always
    // converts.
    static UINT asked = 0;
    static bool holds = false;
    if (asked == code_page) return holds;
    static constexpr wchar_t kLabels[] = L"判定回数上昇下落変わらず期間的中の幅常に上げ前日と同じ向き偶然値動き最新の予想見立て"
                                         L"明日は上がる確率が高いでしょう下げる可能性があります大きな変化はない株式分割";
    BOOL lost = FALSE;
    // A null buffer with size 0 only measures. lost is set when any character had to become the
    // default "?", and WC_NO_BEST_FIT_CHARS stops a look-alike from counting as held.
    const int bytes = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, kLabels, -1, nullptr, 0, "?", &lost);
    asked = code_page;
    holds = bytes > 0 && !lost;
    return holds;
}

// UTF-8 text as redirected output carries it.
std::string Redirected(std::string_view text) {
    const UINT code_page = TextCodePage();
    // CP_UTF8 is tested before HoldsJapanese, so that check is only made for other code pages. A
    // code page that loses any label keeps UTF-8. Empty text is returned as it is, because a
    // zero-length conversion gives no size.
    if (code_page == CP_UTF8 || !HoldsJapanese(code_page) || text.empty()) return std::string(text);
    const std::wstring wide = Utf16(text);
    const int length = static_cast<int>(wide.size());
    // The size is measured first, then the text is converted into a string of exactly that many
    // bytes. Characters the code page lacks become "?".
    const int bytes = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, "?", nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), length, out.data(), bytes, "?", nullptr);
    return out;
}

}  // namespace

void StandardOutputIsData() { g_output_is_data = true; }

bool Write(std::FILE* stream, std::string_view text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle. The stream is flushed first, so that what
    // it buffered appears before the text that WriteConsoleW writes past it.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = Utf16(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
    // Lines end in LF as on every other platform: scripts read this output.
    std::fflush(stream);
    // Flushed before the mode changes; binary mode then keeps each LF as LF.
    _setmode(_fileno(stream), _O_BINARY);
    if (stream == stdout && g_output_is_data) return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    const std::string bytes = Redirected(text);
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

std::FILE* BinaryStdin() {
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

namespace {
bool g_standard_input_closed = false;
}  // namespace

bool StandardInputWasClosed() { return g_standard_input_closed; }

void PrepareStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // EBADF from F_GETFD means the descriptor is closed. The descriptors are checked in the
        // order 0, 1, 2, so open, which returns the lowest free descriptor, fills the one just
        // found closed. For example, with only standard output closed, open returns 1.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            if (fd == STDIN_FILENO) g_standard_input_closed = true;
            const int held = open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) close(held);  // not the lowest free one: leave it
        }
    }
    // With SIGXFSZ ignored, a write past the file-size limit returns an error for Write to report,
    // instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::FILE* BinaryStdin() { return stdin; }

void StandardOutputIsData() {}

bool Write(std::FILE* stream, std::string_view text) {
    // ferror also catches an error left on the stream by an earlier write.
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && !std::ferror(stream);
}

#endif

void ReportStandardOutputFailure(int error) {
    const std::string why = messages::Say(messages::Msg("standard output cannot be written: {1}",
                                                        messages::SystemError(error)));
    Write(stderr, "yotsubane-forecast: " + why + "\n");
}

bool FlushStandardOutput() {
    // errno is cleared so that a failure the system gives no reason for is reported with 0.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    ReportStandardOutputFailure(errno);
    return false;
}

bool WriteStandardOutput(std::string_view text) {
    // Cleared for the same reason. On success the text is also flushed, so a failure still held in
    // the buffer is caught here.
    errno = 0;
    if (Write(stdout, text)) return FlushStandardOutput();
    ReportStandardOutputFailure(errno);
    return false;
}
