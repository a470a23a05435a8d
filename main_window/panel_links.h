#pragma once

// What the advertisement panel lets a page do besides showing itself, one
// rule for the Qt window and the Win32 window alike. The panel's own frame
// follows web addresses only, and a new window the page asks for opens in
// the user's default browser only when the user's click asked for it, and
// only for a web address: a page that opens windows by itself, or asks for
// file:, javascript: or a scheme that starts a program, gets nothing.

#include <algorithm>
#include <cctype>
#include <string_view>

namespace panel_links {

// http: or https:, in any case.
inline bool IsWebAddress(std::string_view address) {
    const auto starts = [address](std::string_view scheme) {
        return address.size() >= scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), address.begin(), [](char wanted, char c) {
                   return wanted == std::tolower(static_cast<unsigned char>(c));
               });
    };
    return starts("http:") || starts("https:");
}

// Whether the panel's frame, or a frame inside its page, may show `address`.
inline bool MayShowInPanel(std::string_view address, bool main_frame) { return !main_frame || IsWebAddress(address); }

// Whether a new window the page asks for opens `address` in the default browser.
inline bool OpensInDefaultBrowser(std::string_view address, bool user_initiated) {
    return user_initiated && IsWebAddress(address);
}

}  // namespace panel_links
