#pragma once

// The least any reader of a price file does, the yardstick the backtest's
// speed is set against: find each line's end and each comma up to the last
// field needed with std::string_view::find, read the close and the volume
// with std::from_chars, keep nothing.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

// The sum of the close and volume columns of `lines`, which are whole lines
// without their header; the sum keeps the reading from being optimised away.
inline double SumOfCloseAndVolume(std::string_view lines, std::size_t close_field, std::size_t volume_field) {
    const std::size_t last_field = std::max(close_field, volume_field);
    double sum = 0;
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        std::size_t start = 0;
        for (std::size_t field = 0; field <= last_field; ++field) {
            const std::size_t comma = std::min(line.find(',', start), line.size());
            if (field == close_field || field == volume_field) {
                double value = 0;
                std::from_chars(line.data() + start, line.data() + comma, value);
                sum += value;
            }
            if (comma == line.size()) break;
            start = comma + 1;
        }
    }
    return sum;
}
