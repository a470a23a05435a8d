#pragma once

// One rule of the forecast, as a record: the condition it looks for, the
// weight it adds to the score when that holds, and a one-line Japanese
// meaning. The constructor runs at compile time and wants all three, so a
// rule without a weight or a meaning does not build.

#include <array>
#include <cstdint>
#include <string_view>

namespace forecast {

// Day index: 0 today, 1 yesterday, 2 the day before yesterday.
inline constexpr int kDays = 3;

// What every rule may look at: the values read back from the six entries,
// by day index, and their three-day means, summed in day order.
struct RuleInputs {
    std::array<double, kDays> closes;   // C0, C1, C2
    std::array<double, kDays> volumes;  // V0, V1, V2
    double close_mean;
    double volume_mean;
};

class Rule {
public:
    using Condition = bool (*)(const RuleInputs&);

    consteval Rule(Condition condition, std::int32_t weight_of, std::string_view meaning_of)
        : holds(condition), weight(weight_of), meaning(meaning_of) {
        // A throw here stops the build: consteval code cannot reach it.
        if (condition == nullptr) throw "a rule needs a condition";
        if (weight_of == 0) throw "a rule needs a weight other than 0";
        if (meaning_of.empty()) throw "a rule needs a meaning";
    }

    Condition holds;
    std::int32_t weight;
    std::string_view meaning;
};

}  // namespace forecast
