/*
 * Decides from the command line alone whether the window program answers and exits or opens its
 * window, and which arguments name price files. AnswerWithoutWindow walks the options up to "--".
 * It sends the usage or the version to WindowProgram's out callback, or an unknown-option message
 * to its error callback. When qt_options is set, it steps over Qt's options as listed in
 * kQtOptions. PriceFileArguments runs later, on what Qt has left of argv, and keeps the arguments
 * that are not options and all those after "--".
 */
#include "app/window_arguments.h"

#include <string>
#include <string_view>

#include "messages/language.h"

namespace {

using messages::Msg;
using messages::Say;

// The Qt build names itself and mentions Qt's options; the other build puts its own name in place
// of {1} on both lines. Every part goes through Say, so the text is in the user's language.
std::string Usage(const WindowProgram& program) {
    const std::string name(program.name);
    std::string usage = program.qt_options
                            ? Say(Msg("usage: yotsubane [QT-OPTION...] [--] [FILE|FOLDER...]\n"
                                      "       yotsubane -h | --help | --version\n"))
                            : Say(Msg("usage: {1} [--] [FILE|FOLDER...]\n"
                                      "       {1} -h | --help | --version\n",
                                      name));
    usage += Say(Msg("\n"
                     "Opens the ヨツバネ window: type the closing prices and volumes of the last\n"
                     "three trading days and press 予測 for a one-line verdict on tomorrow's price.\n"
                     "FILE, a daily price file as yotsubane-forecast --backtest reads it, fills\n"
                     "them with its last three days and adds how often that verdict was right on\n"
                     "it; so do a file dropped on the window and Ctrl+O. Several files, a folder\n"
                     "or a file of several stocks open a list: a line a stock, its verdict beside\n"
                     "its record; Enter on a line fills the window with that stock.\n"));
    if (program.qt_options) usage += Say(Msg("Qt's own options, such as -platform or -style, are passed to Qt.\n"));
    return usage + Say(Msg("The forecast for scripts, and its backtest on price files, is\n"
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
    // Strips one or two leading dashes so that -style and --style match alike; the caller has
    // already made sure the argument starts with '-' and has at least two characters.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    // The name ends at the first '='; with no '=', find gives npos and substr keeps the whole
    // rest.
    const std::string_view name = arg.substr(0, arg.find('='));
    for (const auto& [option, takes_value] : kQtOptions) {
        // A value follows in the next argument only for an option that takes one and was given
        // without '=': -style gives true, --style=fusion false, -reverse false.
        if (name == option) return takes_value && name.size() == arg.size();
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> AnswerWithoutWindow(const std::vector<std::string>& args, const WindowProgram& program) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // After "--" every argument is a file, even -h, so the loop stops looking for options.
        if (arg == "--") break;
        // Exit status 3 when the text could not all be written.
        if (arg == "-h" || arg == "--help") return program.out(Usage(program)) ? 0 : 3;
        if (arg == "--version") return program.out("yotsubane " YOTSUBANE_VERSION "\n") ? 0 : 3;
        // A lone "-" and any argument not starting with '-' are file names and are passed over
        // here.
        if (arg.size() < 2 || arg[0] != '-') continue;
        if (program.qt_options) {
            if (const std::optional<bool> value_follows = QtOption(arg)) {
                // Also skips the option's value, so a value such as the one in "-title -x" is not
                // taken for an unknown option.
                i += *value_follows ? 1 : 0;
                continue;
            }
        }
        // Only the first unknown option is named; later arguments are not looked at.
        program.error(messages::UsageErrorLines(std::string(program.name),
                                                Say(Msg("unknown option {1}", std::string(arg)))));
        return 2;
    }
    // No answer: the caller goes on to open the window.
    return std::nullopt;
}

std::vector<std::string> PriceFileArguments(int argc, const char* const* argv) {
    std::vector<std::string> files;
    bool files_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only the first "--" switches to files only; a second one is kept as a file name.
        if (!files_only && arg == "--") {
            files_only = true;
        } else if (files_only || arg.size() < 2 || arg[0] != '-') {
            files.emplace_back(arg);
        }
    }
    return files;
}
