#include "core/trading/exchange_records.h"

#include <algorithm>

#include "core/util/json_table.h"

namespace ondrika {

std::string decimalFromMillionths(std::string_view millionths) {
    if (millionths.empty() || millionths.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::string(millionths);
    }
    std::string digits(millionths);
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - 6);
    std::string fraction = digits.substr(digits.size() - 6);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fraction.empty() ? whole : whole + "." + fraction;
}

namespace {

const auto kOrderResultFields = json::fields(
    json::field("success", &OrderResult::success), json::field("orderID", &OrderResult::orderID),
    json::field("status", &OrderResult::status), json::field("errorMsg", &OrderResult::errorMsg),
    json::field("makingAmount", &OrderResult::makingAmount), json::field("takingAmount", &OrderResult::takingAmount));

}  // namespace

Json toJson(const OrderResult& result) { return json::write(result, kOrderResultFields); }
OrderResult orderResultFromJson(JsonView json) { return json::read<OrderResult>(json, kOrderResultFields); }

}  // namespace ondrika
