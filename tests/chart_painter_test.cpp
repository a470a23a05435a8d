// The window's painter draws the laid-out picture as the SVG writer writes
// it: the same number of hits and misses, each where the SVG puts it and
// in its ink, and no mark of the one where the other has none.

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "main_window_qt/chart_painter.h"
#include "reports/chart.h"

namespace {

struct Mark {
    double x, y;
};

// The centres of the SVG's elements of `kind`: a circle's, or a cross's
// (its path runs from its top left to its bottom right first).
std::vector<Mark> MarksInSvg(const std::string& svg, const std::string& element, const std::string& kind) {
    const std::regex pattern(element == "circle"
                                 ? "<circle class=\"" + kind + "\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\" r=\"([0-9.]+)\""
                                 : "<path class=\"" + kind + "\" d=\"M([-0-9.]+) ([-0-9.]+)L([-0-9.]+) ([-0-9.]+)M");
    std::vector<Mark> marks;
    for (auto at = std::sregex_iterator(svg.begin(), svg.end(), pattern); at != std::sregex_iterator(); ++at) {
        if (element == "circle") {
            marks.push_back({std::stod((*at)[1]), std::stod((*at)[2])});
        } else {
            marks.push_back({(std::stod((*at)[1]) + std::stod((*at)[3])) / 2, (std::stod((*at)[2]) + std::stod((*at)[4])) / 2});
        }
    }
    return marks;
}

bool Near(QColor colour, backtest::Ink ink) {
    const backtest::Rgb want = backtest::ColourOf(ink);
    return std::abs(colour.red() - want.red) + std::abs(colour.green() - want.green) + std::abs(colour.blue() - want.blue) < 60;
}

// A stock of a year whose verdicts hit and miss: its closes wander.
backtest::TradingDays AYear() {
    backtest::TradingDays days;
    double close = 1000;
    for (std::uint32_t day = 0; day < 250; ++day) {
        close *= 1 + 0.02 * std::sin(day * 1.7) + 0.01 * std::cos(day * 0.31);
        days.push_back({close, 1000.0 + (day * 7919) % 500, static_cast<std::int32_t>(20230101 + day / 28 * 100 + day % 28), day + 2});
    }
    return days;
}

}  // namespace

class ChartPainterTest : public QObject {
    Q_OBJECT

private slots:
    void everyMarkIsWhereTheSvgPutsItInItsInk();
};

void ChartPainterTest::everyMarkIsWhereTheSvgPutsItInItsInk() {
    const backtest::TradingDays days = AYear();
    const backtest::NamedReport named{.file = "株価.csv", .report = backtest::RunBacktest(days)};
    const std::string svg = backtest::StockChart(named, days);
    const backtest::ChartModel model = backtest::StockChartModel(named, days);
    const std::vector<Mark> hits = MarksInSvg(svg, "circle", "hit"), misses = MarksInSvg(svg, "path", "miss");
    QCOMPARE(hits.size(), static_cast<std::size_t>(named.report.hits));
    QCOMPARE(misses.size(), static_cast<std::size_t>(named.report.called - named.report.hits));
    QVERIFY(hits.size() > 20 && misses.size() > 20);

    // Drawn at twice the picture's size, as on a screen of 192 dots an inch.
    QImage image(static_cast<int>(model.width * 2), static_cast<int>(model.height * 2), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PaintChart(painter, model, QRectF(image.rect()));
    painter.end();
    QVERIFY(Near(image.pixelColor(1, 1), backtest::Ink::kPaper));

    // A mark another drawn later lies on may be hidden: each is checked
    // where nothing drawn after it is near.
    struct Drawn {
        Mark at;
        backtest::Ink ink;
    };
    std::vector<Drawn> drawn;
    for (const backtest::ChartPiece& piece : model.pieces) {
        if (const auto* dot = std::get_if<backtest::ChartDot>(&piece); dot && dot->kind == "hit") {
            drawn.push_back({{dot->centre.x, dot->centre.y}, backtest::Ink::kHit});
        } else if (const auto* cross = std::get_if<backtest::ChartCross>(&piece); cross && cross->kind == "miss") {
            drawn.push_back({{cross->centre.x, cross->centre.y}, backtest::Ink::kMiss});
        }
    }
    QCOMPARE(drawn.size(), hits.size() + misses.size());
    std::size_t checked = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const bool covered = std::any_of(drawn.begin() + static_cast<std::ptrdiff_t>(i) + 1, drawn.end(), [&](const Drawn& later) {
            return std::hypot(later.at.x - drawn[i].at.x, later.at.y - drawn[i].at.y) < 8;
        });
        if (covered) continue;
        const QColor colour = image.pixelColor(static_cast<int>(std::lround(drawn[i].at.x * 2)),
                                               static_cast<int>(std::lround(drawn[i].at.y * 2)));
        QVERIFY2(Near(colour, drawn[i].ink), qPrintable(QString("mark %1 at %2,%3 is %4").arg(i).arg(drawn[i].at.x)
                                                            .arg(drawn[i].at.y).arg(colour.name())));
        ++checked;
    }
    QVERIFY(checked > 10);
    // The SVG's marks are the model's, in its places.
    const auto in_svg = [](const std::vector<Mark>& marks, const Mark& at) {
        return std::any_of(marks.begin(), marks.end(),
                           [&](const Mark& m) { return std::abs(m.x - at.x) < 0.06 && std::abs(m.y - at.y) < 0.06; });
    };
    for (const Drawn& mark : drawn) QVERIFY(in_svg(mark.ink == backtest::Ink::kHit ? hits : misses, mark.at));
    // Between the marks, no hit or miss ink: the title's line is paper and text.
    for (int x = 0; x < image.width(); x += 3) {
        const QColor colour = image.pixelColor(x, 6);
        QVERIFY(!Near(colour, backtest::Ink::kHit) && !Near(colour, backtest::Ink::kMiss));
    }
}

QTEST_MAIN(ChartPainterTest)
#include "chart_painter_test.moc"
