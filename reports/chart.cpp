/*
 * Writes the pictures that chart_model lays out as SVG text. SvgWriter is the ChartCanvas the
 * layout functions draw on. Begin writes the root element with its size, fonts, title and
 * background. Each Draw turns one ChartPiece into an element through the Element overload for its
 * type, and End closes the root. Output is collected in Pieces, which hands the caller's ChartOut
 * chunks of about 64 KiB. All text passes through Escaped, and every number is written with one
 * decimal by Number.
 */
#include "reports/chart.h"

#include <cstdio>
#include <type_traits>

#include "price_files/text_encoding.h"
#include "reports/chart_model.h"

namespace backtest {
namespace {

// Positions are always finite: whatever is not is never drawn.
std::string Number(double value) {
    char text[32];
    // One decimal, e.g. 12.345 gives "12.3"; snprintf cuts off rather than overflow the buffer.
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The code point of the one UTF-8 character that `text` holds.
char32_t CodePoint(std::string_view text) {
    // The lead byte keeps 0x7F >> length of its bits (0x1F, 0x0F or 0x07) and each continuation
    // adds six: E3 81 82 gives 3, then 0xC1, then 0x3042. `text` must hold exactly one well-formed
    // character, as Escaped passes it.
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    if (text.size() == 1) return byte(0);
    char32_t point = byte(0) & (0x7F >> text.size());
    for (std::size_t i = 1; i < text.size(); ++i) point = point << 6 | (byte(i) & 0x3F);
    return point;
}

bool AllowedInXml(char32_t c) {
    // XML 1.0's allowed characters; surrogates never arrive, as Utf8CharacterLength rejects them.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

// Text as XML 1.0 content: markup escaped, and what XML forbids (most
// control characters, U+FFFE, U+FFFF) or bytes that are not UTF-8 as U+FFFD.
std::string Escaped(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8CharacterLength(text, at);
        // Each byte that starts no well-formed character becomes its own U+FFFD, so three bad
        // bytes give three.
        if (length == 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        const std::string_view character = text.substr(at, length);
        at += length;
        // Markup characters are single ASCII bytes, and no byte of a longer character equals them,
        // so the first byte is enough.
        switch (character[0]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += AllowedInXml(CodePoint(character)) ? character : "\uFFFD";
        }
    }
    return out;
}

// The picture as it is made, handed on in pieces of about 64 KiB.
class Pieces {
public:
    explicit Pieces(const ChartOut& out) : out_(out) {}
    Pieces& operator+=(const std::string& piece) {
        buffer_ += piece;
        // A piece is never split, so a chunk may pass 64 KiB by up to one piece.
        if (buffer_.size() >= 1 << 16) Flush();
        return *this;
    }
    void Flush() {
        out_(buffer_);
        buffer_.clear();
    }

private:
    // Held by reference: the ChartOut must outlive the writer.
    const ChartOut& out_;
    std::string buffer_;
};


std::string Colour(Ink ink) {
    const Rgb rgb = ColourOf(ink);
    char text[8];
    // "#rrggbb" is seven characters and the terminator, just filling the buffer.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    return text;
}

std::string Attribute(std::string_view name, std::string_view value) {
    return std::string(" ").append(name).append("=\"").append(value).append("\"");
}

// An empty kind writes no class attribute at all.
std::string KindAttribute(std::string_view kind) { return kind.empty() ? "" : Attribute("class", kind); }

std::string Stroke(Ink ink, double width, Dash dash) {
    std::string out = Attribute("stroke", Colour(ink));
    // A width of 1 and no dash are SVG's defaults, so they are left out.
    if (width != 1) out += Attribute("stroke-width", Number(width));
    if (dash.on > 0) out += Attribute("stroke-dasharray", Number(dash.on) + ' ' + Number(dash.off));
    return out;
}

std::string PointList(const std::vector<ChartPoint>& points) {
    std::string out;
    // Each point is written as "x,y " followed by a space, the last one included.
    for (const ChartPoint& point : points) out += Number(point.x) + ',' + Number(point.y) + ' ';
    return out;
}

std::string Tip(const std::string& tip) { return tip.empty() ? "" : "<title>" + Escaped(tip) + "</title>"; }

std::string Element(const ChartLine& line) {
    return "<line" + KindAttribute(line.kind) + Attribute("x1", Number(line.from.x)) + Attribute("y1", Number(line.from.y)) +
           Attribute("x2", Number(line.to.x)) + Attribute("y2", Number(line.to.y)) + Stroke(line.ink, line.width, line.dash) +
           "/>\n";
}

std::string Element(const ChartPolyline& line) {
    return "<polyline" + KindAttribute(line.kind) + " fill=\"none\"" + Stroke(line.ink, line.width, line.dash) +
           Attribute("points", PointList(line.points)) + "/>\n";
}

std::string Element(const ChartArea& area) {
    return "<polygon" + KindAttribute(area.kind) + Attribute("fill", Colour(area.ink)) + " stroke=\"none\"" +
           Attribute("points", PointList(area.outline)) + "/>\n";
}

std::string Element(const ChartBox& box) {
    return "<rect" + Attribute("x", Number(box.corner.x)) + Attribute("y", Number(box.corner.y)) +
           Attribute("width", Number(box.width)) + Attribute("height", Number(box.height)) +
           Attribute("fill", Colour(box.ink)) + "/>\n";
}

std::string Element(const ChartDot& dot) {
    std::string out = "<circle" + KindAttribute(dot.kind) + Attribute("cx", Number(dot.centre.x)) +
                      Attribute("cy", Number(dot.centre.y)) + Attribute("r", Number(dot.radius)) +
                      Attribute("fill", Colour(dot.ink));
    if (dot.opacity != 1) out += Attribute("fill-opacity", Number(dot.opacity));
    // With a tip the circle holds a title child, which browsers show on hover; without one it
    // closes itself.
    return dot.tip.empty() ? out + "/>\n" : out + ">" + Tip(dot.tip) + "</circle>\n";
}

std::string Element(const ChartCross& cross) {
    const CrossArms arms = ArmsOf(cross);
    std::string d;
    // ArmsOf gives the two diagonal strokes, each a move and a line in the one path.
    for (const auto& [from, to] : arms.strokes) {
        d += 'M' + Number(from.x) + ' ' + Number(from.y) + 'L' + Number(to.x) + ' ' + Number(to.y);
    }
    const std::string path = "<path" + KindAttribute(cross.kind) + Attribute("d", d) + Stroke(cross.ink, arms.width, {}) +
                             " fill=\"none\"/>\n";
    if (cross.tip.empty()) return path;
    return "<g" + KindAttribute(cross.group) + ">" + Tip(cross.tip) + path + "</g>\n";
}

std::string Element(const ChartText& text) {
    // Indexed by the anchor's value, so TextAnchor's kStart, kMiddle and kEnd must be 0, 1 and 2
    // in this order.
    static constexpr const char* kAnchors[] = {"start", "middle", "end"};
    std::string out = "<text" + KindAttribute(text.kind) + Attribute("x", Number(text.at.x)) +
                      Attribute("y", Number(text.at.y)) + Attribute("font-size", Number(text.size)) +
                      Attribute("text-anchor", kAnchors[static_cast<int>(text.anchor)]);
    // Ink::kText gets no fill attribute and takes SVG's default fill.
    if (text.ink != Ink::kText) out += Attribute("fill", Colour(text.ink));
    return out + ">" + Escaped(text.text) + "</text>\n";
}

// Writes the pieces as SVG as they come; its first child, a title, is what
// a screen reader says of the picture.
class SvgWriter final : public ChartCanvas {
public:
    explicit SvgWriter(const ChartOut& out) : svg_(out) {}
    void Begin(double width, double height, std::string_view description) override {
        // The viewBox equals the width and height, so one unit is one pixel. The full-size
        // rectangle paints the paper colour before any piece.
        svg_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" + Number(width) + "\" height=\"" +
                Number(height) + "\" viewBox=\"0 0 " + Number(width) + ' ' + Number(height) +
                "\" font-family=\"'IPAPGothic', 'IPAGothic', 'Noto Sans CJK JP', 'Hiragino Sans', 'Yu Gothic', "
                "sans-serif\">\n<title>" +
                Escaped(description) + "</title>\n<rect width=\"100%\" height=\"100%\"" +
                Attribute("fill", Colour(Ink::kPaper)) + "/>\n";
    }
    void Draw(const ChartPiece& piece) override {
        // std::visit picks the Element overload for the piece's held type, so a new kind of piece
        // needs its own overload.
        svg_ += std::visit([](const auto& shape) { return Element(shape); }, piece);
    }
    void End() override {
        svg_ += "</svg>\n";
        // Without this flush the last chunk, under 64 KiB, would never reach the caller.
        svg_.Flush();
    }

private:
    Pieces svg_;
};

}  // namespace

void StockChart(const NamedReport& named, const TradingDays& days, const ChartOut& out, Splits splits) {
    SvgWriter writer(out);
    LayOutStockChart(named, days, writer, splits);
}

void ManyStocksChart(const std::vector<NamedReport>& reports, const ChartOut& out, const std::vector<Chances>* judged) {
    SvgWriter writer(out);
    LayOutManyStocksChart(reports, writer, judged);
}

std::string StockChart(const NamedReport& named, const TradingDays& days, Splits splits) {
    std::string svg;
    // The string overloads collect every chunk into one document.
    StockChart(named, days, [&svg](std::string_view piece) { svg += piece; }, splits);
    return svg;
}

std::string ManyStocksChart(const std::vector<NamedReport>& reports, const std::vector<Chances>* judged) {
    std::string svg;
    ManyStocksChart(reports, [&svg](std::string_view piece) { svg += piece; }, judged);
    return svg;
}

}  // namespace backtest
