#pragma once

// The rules of the forecast, in the order they are applied. Everything else
// (the score's range, the rules a verdict names, every table of the
// backtest) follows from this table, so a change to the rules is a change
// here alone. A test build puts another table in this header's place
// (tests/six_rules/) to hold the rest of the program to that.

#include "forecast/rule.h"

namespace forecast {

// Every comparison is strict: equal values never fulfil a condition.
inline constexpr Rule kRules[] = {
    {[](const RuleInputs& in) { return in.volumes[1] < in.volumes[0] && in.volumes[2] < in.volumes[1]; }, -1,
     "出来高が2日続けて増えた"},
    {[](const RuleInputs& in) { return in.closes[1] < in.closes[0] && in.closes[2] < in.closes[1]; }, -1,
     "終値が2日続けて上がった"},
    {[](const RuleInputs& in) { return in.closes[1] < in.closes[0] && in.closes[0] < in.closes[2]; }, +1,
     "昨日より上げたが一昨日には届かない"},
    {[](const RuleInputs& in) { return in.volume_mean > in.volumes[0] && in.close_mean > in.closes[0]; }, +1,
     "今日の終値も出来高も3日平均を下回る"},
    {[](const RuleInputs& in) { return in.closes[1] > in.closes[0] && in.closes[1] > in.closes[2]; }, +1,
     "昨日の終値が3日間の天井"},
};

}  // namespace forecast
