#pragma once

// The window as it was drawn, written once for every window system that
// realises it: its frame, and each control's name, kind, caption, rectangle
// in twips (1440 to the inch, 15 to a pixel at 96 dots per inch), alignment,
// colours, font and place in the keyboard order. Plain C++, texts in UTF-8.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace form1 {

enum class Kind { kLabel, kTextBox, kCommandButton, kLink, kWebBrowser };
enum class Align { kLeft, kCenter, kRight };

// 0x00BBGGRR, as Windows writes colours.
using Colour = std::uint32_t;
inline constexpr Colour kNavy = 0x00400000;
inline constexpr Colour kWhite = 0x00FFFFFF;
inline constexpr Colour kLinkBlue = 0x00FF0000;

struct Twips {
    int left, top, width, height;
};

enum class Background { kTransparent, kWhiteFill, kSystemWindow, kNone };

struct Control {
    std::string_view name;
    Kind kind;
    std::string_view caption;          // kSiteRoot: the publisher's home page address
    Twips rect;
    Align align;
    Colour text_colour;
    Background background;
    int tab_index;
    std::string_view accessible_name;  // where the caption does not name the control
};

// Label3's caption is the site root, which the program is built with.
inline constexpr std::string_view kSiteRoot = "<site root>";

inline constexpr std::string_view kCaption = "株価予想ソフト　ヨツバネ　Ver0.11";
inline constexpr Twips kClientArea = {1650, 1530, 7335, 4470};
inline constexpr Colour kBackground = kNavy;
inline constexpr std::string_view kPrompt = "終値と出来高を入力し、予測ボタンを押してください";
inline constexpr std::string_view kLinkToolTip = "ホームページを開きます";

// The verdict line once a box has changed since 予測: the verdict is the
// old values', so it is shown in grey, and its tool tip and description say
// so in place of the rules and the record, until 予測 gives the designed
// colour and description back. The grey reads on the navy at 7:1.
inline constexpr Colour kStaleVerdictColour = 0x00A0A0A0;
inline constexpr std::string_view kStaleVerdictDescription =
    "この予想は入力を変える前の値のものです。予測ボタンを押すと今の値で予想します";

// Label3's font; every other control uses the window's default font.
inline constexpr std::string_view kLinkFontFamily = "ＭＳ Ｐゴシック";
inline constexpr int kLinkFontPoints = 12;
inline constexpr int kLinkFontCharset = 128;  // Shift_JIS

inline constexpr std::array<Control, 15> kControls = {{
    {"owarine(0)", Kind::kTextBox, "", {1065, 1575, 1485, 330}, Align::kCenter, 0, Background::kWhiteFill, 0, "今日の終値"},
    {"dekidaka(0)", Kind::kTextBox, "", {2640, 1575, 1590, 330}, Align::kCenter, 0, Background::kSystemWindow, 1, "今日の出来高"},
    {"owarine(1)", Kind::kTextBox, "", {1065, 1995, 1485, 330}, Align::kCenter, 0, Background::kSystemWindow, 2, "昨日の終値"},
    {"dekidaka(1)", Kind::kTextBox, "", {2640, 1995, 1590, 330}, Align::kCenter, 0, Background::kSystemWindow, 3, "昨日の出来高"},
    {"owarine(2)", Kind::kTextBox, "", {1065, 2415, 1485, 330}, Align::kCenter, 0, Background::kSystemWindow, 4, "一昨日の終値"},
    {"dekidaka(2)", Kind::kTextBox, "", {2640, 2415, 1590, 330}, Align::kCenter, 0, Background::kSystemWindow, 5, "一昨日の出来高"},
    {"Label1(0)", Kind::kLabel, "今日", {270, 1665, 750, 330}, Align::kRight, kWhite, Background::kTransparent, 6, ""},
    {"Label1(1)", Kind::kLabel, "昨日", {270, 2085, 750, 330}, Align::kRight, kWhite, Background::kTransparent, 7, ""},
    {"Label1(2)", Kind::kLabel, "一昨日", {270, 2505, 750, 330}, Align::kRight, kWhite, Background::kTransparent, 8, ""},
    {"Label2", Kind::kLabel, "終値", {1170, 1260, 1065, 225}, Align::kCenter, kWhite, Background::kTransparent, 9, ""},
    {"予想", Kind::kLabel, kPrompt, {495, 540, 3825, 180}, Align::kCenter, kWhite, Background::kTransparent, 10, ""},
    {"Label5", Kind::kLabel, "出来高", {2955, 1260, 750, 225}, Align::kCenter, kWhite, Background::kTransparent, 11, ""},
    {"yosoku", Kind::kCommandButton, "予測", {2640, 3060, 1590, 330}, Align::kCenter, 0, Background::kNone, 12, ""},
    {"Label3", Kind::kLink, kSiteRoot, {135, 3825, 4650, 375}, Align::kCenter, kLinkBlue, Background::kTransparent, 13, ""},
    {"Web", Kind::kWebBrowser, "", {4545, 180, 2625, 4065}, Align::kLeft, 0, Background::kNone, 14, ""},
}};

// The controls in keyboard order: kControls is kept in tab-index order.
constexpr bool InTabOrder() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].tab_index != static_cast<int>(i)) return false;
    }
    return true;
}
static_assert(InTabOrder());

// A control's place in kControls, found by its name; kControls.size() for
// a name no control has.
constexpr std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name) return i;
    }
    return kControls.size();
}

// Twips to pixels at `dpi` dots per inch, as Windows rounds them.
constexpr int ToPixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

}  // namespace form1
