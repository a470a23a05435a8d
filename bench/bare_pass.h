#pragma once

// The least any reader of a price file does, the yardstick the backtest's
// speed is set against: split the lines and the comma-separated fields, read
// the close and the volume with std::from_chars, keep nothing.

#include <charconv>
#include <cstddef>
#include <string_view>

// The sum of the close and volume columns of `lines`, which are whole lines
// without their header; the sum keeps the reading from being optimised away.
inline double SumOfCloseAndVolume(std::string_view lines, std::size_t close_field, std::size_t volume_field) {
    double sum = 0;
    while (!lines.empty()) {
        const std::string_view line = lines.substr(0, lines.find('\n'));
        lines.remove_prefix(line.size() < lines.size() ? line.size() + 1 : line.size());
        std::size_t field = 0, start = 0;
        for (std::size_t at = 0; at <= line.size(); ++at) {
            if (at < line.size() && line[at] != ',') continue;
            if (field == close_field || field == volume_field) {
                double value = 0;
                std::from_chars(line.data() + start, line.data() + at, value);
                sum += value;
            }
            ++field;
            start = at + 1;
        }
    }
    return sum;
}
