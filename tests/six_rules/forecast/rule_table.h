#pragma once

// Six rules in place of the engine's own, for six_rules_test: four of them
// count for a rise and may all hold at once, so that scores run from -2 to
// +4, beyond the verdicts' -2 to +2.

#include "forecast/rule.h"

namespace forecast {

inline constexpr Rule kRules[] = {
    {[](const RuleInputs& in) { return in.volumes[1] < in.volumes[0]; }, -1, "出来高が増えた"},
    {[](const RuleInputs& in) { return in.closes[1] < in.closes[0]; }, -1, "終値が上がった"},
    {[](const RuleInputs& in) { return in.closes[1] > in.closes[0]; }, +1, "終値が下がった"},
    {[](const RuleInputs& in) { return in.close_mean > in.closes[0]; }, +1, "終値が3日平均を下回る"},
    {[](const RuleInputs& in) { return in.volume_mean > in.volumes[0]; }, +1, "出来高が3日平均を下回る"},
    {[](const RuleInputs& in) { return in.closes[2] > in.closes[0]; }, +1, "終値が一昨日を下回る"},
};

}  // namespace forecast
