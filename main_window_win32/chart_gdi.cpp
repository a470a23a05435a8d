/*
 * Draws a chart model on a GDI device context. PaintChartGdi builds a Scale that fits the model's
 * units into the target rectangle and hands a GdiCanvas to DrawModel, which calls Begin, Draw for
 * each piece, then End. Each piece goes by its type to a Paint overload. The canvas holds at most
 * one pen, brush and font of its own at a time, replacing each when a piece needs another, and
 * saves and restores the DC around the drawing. PlaceInTarget uses the same Scale, so a point it
 * returns is where the painted chart put it.
 */
#include "main_window_win32/chart_gdi.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <variant>
#include <vector>

#include "wide_text/wide_text.h"

namespace {

using namespace backtest;

// By Ink: the system colour that stands for it in high contrast.
constexpr int kHighContrastColours[] = {
    COLOR_WINDOW,      // paper
    COLOR_WINDOWTEXT,  // text
    COLOR_GRAYTEXT,    // grid
    COLOR_GRAYTEXT,    // middle grid
    COLOR_GRAYTEXT,    // date grid
    COLOR_WINDOWTEXT,  // axis
    COLOR_WINDOWTEXT,  // close
    COLOR_HIGHLIGHT,   // hit
    COLOR_HOTLIGHT,    // miss
    COLOR_GRAYTEXT,    // a stock not told from chance
    COLOR_GRAYTEXT,    // band
    COLOR_GRAYTEXT,    // funnel
    COLOR_WINDOWTEXT,  // blind
    COLOR_HOTLIGHT,    // always up
    COLOR_HIGHLIGHT,   // like today
    COLOR_WINDOWTEXT,  // hit ratio
    COLOR_HOTLIGHT,    // split
};
// The table is indexed by Ink's value, so it needs one entry per ink in enum order. The assertion
// checks the count, not the order.
static_assert(std::size(kHighContrastColours) == static_cast<std::size_t>(Ink::kCount));

// The picture's units to the target's pixels.
struct Scale {
    ChartFit fit;
    int X(double x) const { return static_cast<int>(std::lround(fit.At({x, 0}).x)); }
    int Y(double y) const { return static_cast<int>(std::lround(fit.At({0, y}).y)); }
    // Widths, dash lengths, radii and text heights never fall below one pixel: 0.2 units at scale
    // 2 gives 1, not 0.
    int Length(double units) const { return std::max(1, static_cast<int>(std::lround(units * fit.scale))); }
};

Scale ScaleOf(const ChartModel& model, const RECT& target) {
    return {FitChart(model.width, model.height, target.left, target.top, target.right - target.left,
                     target.bottom - target.top)};
}

class GdiCanvas final : public ChartCanvas {
public:
    // With no font, or one whose LOGFONTW can't be read, a fixed Japanese face is used.
    GdiCanvas(HDC dc, Scale scale, bool high_contrast, HFONT font) : dc_(dc), scale_(scale), high_contrast_(high_contrast) {
        if (font == nullptr || GetObjectW(font, sizeof face_, &face_) == 0) {
            face_ = {};
            std::wcscpy(face_.lfFaceName, L"MS UI Gothic");
        }
    }

    // The DC's state is saved so End can restore it, and the paper covers the model's whole
    // extent.
    void Begin(double width, double height, std::string_view) override {
        saved_ = SaveDC(dc_);
        SetBkMode(dc_, TRANSPARENT);
        const RECT paper{scale_.X(0), scale_.Y(0), scale_.X(width), scale_.Y(height)};
        Fill(Ink::kPaper);
        FillRect(dc_, &paper, brush_);
    }
    void Draw(const ChartPiece& piece) override {
        std::visit([this](const auto& shape) { Paint(shape); }, piece);
    }
    // Restoring the DC first deselects the canvas's pen, brush and font, so they are no longer
    // selected when Release deletes them. The destructor's Release covers drawing that stopped
    // before End.
    void End() override {
        RestoreDC(dc_, saved_);
        Release();
    }
    ~GdiCanvas() override { Release(); }

private:
    COLORREF Colour(Ink ink) const { return ColourOfInk(ink, high_contrast_); }
    // Each handle is deleted once and cleared, so a second Release does nothing.
    void Release() {
        for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&pen_), reinterpret_cast<HGDIOBJ*>(&brush_),
                                reinterpret_cast<HGDIOBJ*>(&font_)}) {
            if (*object != nullptr) DeleteObject(*object);
            *object = nullptr;
        }
    }
    // The null pen goes in before the old pen is deleted, so a selected pen is never deleted. A
    // dash with on > 0 makes a flat-capped user style of two scaled lengths; otherwise the pen is
    // solid with round caps. The null brush leaves stroked shapes unfilled.
    void Stroke(Ink ink, double width, Dash dash) {
        SelectObject(dc_, GetStockObject(NULL_PEN));
        if (pen_ != nullptr) DeleteObject(pen_);
        LOGBRUSH solid{BS_SOLID, Colour(ink), 0};
        const DWORD thickness = static_cast<DWORD>(scale_.Length(width));
        if (dash.on > 0) {
            const DWORD pattern[] = {static_cast<DWORD>(scale_.Length(dash.on)), static_cast<DWORD>(scale_.Length(dash.off))};
            pen_ = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, thickness, &solid, 2, pattern);
        } else {
            pen_ = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, thickness, &solid, 0, nullptr);
        }
        SelectObject(dc_, pen_);
        SelectObject(dc_, GetStockObject(NULL_BRUSH));
    }
    // Same order as Stroke. The null pen leaves polygons and ellipses without an outline.
    void Fill(Ink ink) {
        SelectObject(dc_, GetStockObject(NULL_PEN));
        SelectObject(dc_, GetStockObject(NULL_BRUSH));
        if (brush_ != nullptr) DeleteObject(brush_);
        brush_ = CreateSolidBrush(Colour(ink));
        SelectObject(dc_, brush_);
    }
    std::vector<POINT> Points(const std::vector<ChartPoint>& points) const {
        std::vector<POINT> out;
        out.reserve(points.size());
        for (const ChartPoint& point : points) out.push_back({scale_.X(point.x), scale_.Y(point.y)});
        return out;
    }
    void Paint(const ChartLine& line) {
        Stroke(line.ink, line.width, line.dash);
        MoveToEx(dc_, scale_.X(line.from.x), scale_.Y(line.from.y), nullptr);
        LineTo(dc_, scale_.X(line.to.x), scale_.Y(line.to.y));
    }
    void Paint(const ChartPolyline& line) {
        // A polyline needs two points and an area three; fewer draw nothing.
        if (line.points.size() < 2) return;
        Stroke(line.ink, line.width, line.dash);
        const std::vector<POINT> points = Points(line.points);
        Polyline(dc_, points.data(), static_cast<int>(points.size()));
    }
    void Paint(const ChartArea& area) {
        if (area.outline.size() < 3) return;
        Fill(area.ink);
        const std::vector<POINT> points = Points(area.outline);
        Polygon(dc_, points.data(), static_cast<int>(points.size()));
    }
    void Paint(const ChartBox& box) {
        Fill(box.ink);
        // Both corners are mapped, rather than the size scaled, so boxes that touch in the model
        // still touch after rounding.
        const RECT rect{scale_.X(box.corner.x), scale_.Y(box.corner.y), scale_.X(box.corner.x + box.width),
                        scale_.Y(box.corner.y + box.height)};
        FillRect(dc_, &rect, brush_);
    }
    void Paint(const ChartDot& dot) {
        Fill(dot.ink);
        const int r = scale_.Length(dot.radius);
        const int x = scale_.X(dot.centre.x), y = scale_.Y(dot.centre.y);
        // Ellipse leaves out its right and bottom edges, hence the +1. With r = 3 at x = 10 the
        // box runs from 7 to 14: seven pixels wide, centred on 10.
        Ellipse(dc_, x - r, y - r, x + r + 1, y + r + 1);
    }
    void Paint(const ChartCross& cross) {
        const CrossArms arms = ArmsOf(cross);
        Stroke(cross.ink, arms.width, {});
        for (const auto& [from, to] : arms.strokes) {
            MoveToEx(dc_, scale_.X(from.x), scale_.Y(from.y), nullptr);
            LineTo(dc_, scale_.X(to.x), scale_.Y(to.y));
        }
    }
    void Paint(const ChartText& text) {
        const int height = scale_.Length(text.size);
        // The font is made again only for a new pixel height. A negative lfHeight asks for the
        // character height, not the cell height.
        if (font_ == nullptr || font_height_ != height) {
            if (font_ != nullptr) DeleteObject(font_);
            LOGFONTW sized = face_;
            sized.lfHeight = -height;
            sized.lfWidth = 0;
            sized.lfWeight = FW_NORMAL;
            // The labels are Japanese whatever the system's language: a face
            // that lacks their characters gives way to one that has them.
            sized.lfCharSet = SHIFTJIS_CHARSET;
            font_ = CreateFontIndirectW(&sized);
            font_height_ = height;
        }
        SelectObject(dc_, font_);
        SetTextColor(dc_, Colour(text.ink));
        static constexpr UINT kAligns[] = {TA_LEFT, TA_CENTER, TA_RIGHT};
        // The anchor's value indexes left, centre and right in that order, and the text's baseline
        // sits on its point.
        SetTextAlign(dc_, kAligns[static_cast<int>(text.anchor)] | TA_BASELINE);
        const std::wstring shown = Utf16(text.text);
        TextOutW(dc_, scale_.X(text.at.x), scale_.Y(text.at.y), shown.c_str(), static_cast<int>(shown.size()));
    }

    HDC dc_;
    Scale scale_;
    bool high_contrast_;
    int saved_ = 0;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    LOGFONTW face_{};
    HFONT font_ = nullptr;
    int font_height_ = 0;
};

}  // namespace

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

COLORREF ColourOfInk(Ink ink, bool high_contrast) {
    // In high contrast the system colour listed for the ink is used; otherwise the model's own
    // RGB.
    if (high_contrast) return GetSysColor(kHighContrastColours[static_cast<std::size_t>(ink)]);
    const Rgb rgb = ColourOf(ink);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

void PaintChartGdi(HDC dc, const ChartModel& model, const RECT& target, bool high_contrast, HFONT font) {
    GdiCanvas canvas(dc, ScaleOf(model, target), high_contrast, font);
    DrawModel(model, canvas);
}

POINT PlaceInTarget(const ChartModel& model, const RECT& target, double x, double y) {
    const Scale scale = ScaleOf(model, target);
    return {scale.X(x), scale.Y(y)};
}
