#include "core/trading/exchange_records.h"

#include <algorithm>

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

Json toJson(const OrderResult& result) {
    Json json = Json::object();
    json["success"] = result.success;
    json["orderID"] = result.orderID;
    json["status"] = result.status;
    json["errorMsg"] = result.errorMsg;
    json["makingAmount"] = result.makingAmount;
    json["takingAmount"] = result.takingAmount;
    return json;
}

OrderResult orderResultFromJson(JsonView json) {
    return {json::requireBool(json, "success"),       json::requireString(json, "orderID"),
            json::requireString(json, "status"),      json::requireString(json, "errorMsg"),
            json::requireString(json, "makingAmount"), json::requireString(json, "takingAmount")};
}

}  // namespace ondrika
