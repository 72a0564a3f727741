#include "core/trading/exchange_records.h"

namespace ondrika {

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
