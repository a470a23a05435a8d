/*
 * Turns a NamedFault into the one line that says it, and gives the messages for a path that is a
 * folder, holds no price files, is no regular file or cannot be opened.
 */
#include "price_files/fault_text.h"

#include "price_files/shown_text.h"

namespace backtest {

std::string FaultText(const NamedFault& fault, messages::Language language) {
    // "-" stands for standard input; any other file goes through ShownPath.
    std::string line = fault.file == "-" ? messages::Say(language, messages::Msg("standard input")) : ShownPath(fault.file);
    // A line of 0 means none, so ":LINE" is left out: "a.csv: WHAT" rather than "a.csv:0: WHAT".
    if (fault.line > 0) line.append(":").append(std::to_string(fault.line));
    line += ": ";
    if (fault.code) line.append(messages::Say(language, messages::Msg("code {1}", Shown(*fault.code)))).append(": ");
    return line.append(messages::Say(language, fault.what));
}

messages::Message IsAFolder() { return messages::Msg("this is a folder: give the price files in it (FOLDER/*.csv)"); }

messages::Message HoldsNoPriceFiles() { return messages::Msg("this folder holds no price files (.csv, .tsv, .txt)"); }

messages::Message NotARegularFile() {
    return messages::Msg("this is not a regular file (a pipe, a socket or a device): it is passed over");
}

messages::Message CannotBeRead(int error_number) {
    return messages::Msg("cannot be read: {1}", messages::SystemError(error_number));
}

}  // namespace backtest
