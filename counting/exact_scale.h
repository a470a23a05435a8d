#pragma once

// A price or a volume put on another scale, as a person would write it:
// 1108.2 after a 1:3 split is 369.4, not 369.40000000000003, so that a day
// unchanged across a split compares equal and a box shows what its file's
// reader would write.

#include <cstdint>

namespace backtest {

// `value` times `times` over `over` (both from 1 to 1000), taken as the
// decimal that `value` is the shortest double of (as a price file's cells
// are read): the double nearest the exact result. A result that no double
// holds, or a value that is not finite, is the plain product.
double ScaledExactly(double value, std::uint32_t times, std::uint32_t over);

}  // namespace backtest
