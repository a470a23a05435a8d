#include "app/window_arguments.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "messages/language.h"

namespace {

using messages::Msg;
using messages::Say;

std::string Usage() {
    return Say(Msg("usage: yotsubane [QT-OPTION...] [--] [FILE|FOLDER...]\n"
                   "       yotsubane -h | --help | --version\n"
                   "\n"
                   "Opens the ヨツバネ window: type the closing prices and volumes of the last\n"
                   "three trading days and press 予測 for a one-line verdict on tomorrow's price.\n"
                   "FILE, a daily price file as yotsubane-forecast --backtest reads it, fills\n"
                   "them with its last three days and adds how often that verdict was right on\n"
                   "it; so do a file dropped on the window and Ctrl+O. Several files, a folder\n"
                   "or a file of several stocks open a list: a line a stock, its verdict beside\n"
                   "its record; Enter on a line fills the window with that stock.\n"
                   "Qt's own options, such as -platform or -style, are passed to Qt.\n"
                   "The forecast for scripts, and its backtest on price files, is\n"
                   "yotsubane-forecast.\n"
                   "\n"
                   "The verdict applies fixed rules to three days of prices: it is not\n"
                   "investment advice.\n"));
}

// Qt's options (QGuiApplication's and QApplication's), and whether each
// takes a value.
constexpr std::pair<std::string_view, bool> kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true},
    {"reverse", false}, {"session", true}, {"display", true}, {"geometry", true}, {"name", true},
    {"title", true}, {"visual", true}, {"ncols", true}, {"cmap", false}, {"nograb", false},
    {"dograb", false}, {"sync", false}, {"style", true}, {"stylesheet", true}, {"widgetcount", false},
    {"graphicssystem", true}, {"testability", false}, {"qmljsdebugger", true}};

// Whether `arg` is one of Qt's options, and if it is, whether its value follows.
std::optional<bool> QtOption(std::string_view arg) {
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::string_view name = arg.substr(0, arg.find('='));
    for (const auto& [option, takes_value] : kQtOptions) {
        if (name == option) return takes_value && name.size() == arg.size();
    }
    return std::nullopt;
}

bool Print(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

int UsageError(const std::string& mistake) {
    Print(stderr, messages::UsageErrorLines("yotsubane", mistake));
    return 2;
}

}  // namespace

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") return Print(stdout, Usage()) ? 0 : 3;
        if (arg == "--version") return Print(stdout, "yotsubane " YOTSUBANE_VERSION "\n") ? 0 : 3;
        if (arg.size() < 2 || arg[0] != '-') continue;
        if (const std::optional<bool> value_follows = QtOption(arg)) {
            i += *value_follows ? 1 : 0;
            continue;
        }
        return UsageError(Say(Msg("unknown option {1}", std::string(arg))));
    }
    return std::nullopt;
}

std::vector<std::string> PriceFileArguments(int argc, const char* const* argv) {
    std::vector<std::string> files;
    bool files_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!files_only && arg == "--") {
            files_only = true;
        } else if (files_only || arg.size() < 2 || arg[0] != '-') {
            files.emplace_back(arg);
        }
    }
    return files;
}
