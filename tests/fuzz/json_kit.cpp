// The JSON kit over any bytes: parsing, walking, the field readers and lists sent as text. What
// parses reads back the same after it is written out.

#include <cmath>

#include "fuzz_check.h"

using namespace ondrika;
using fuzz::check;
using fuzz::tolerating;

namespace {

// Every field reader on every member: only DecodeError may come out of a reader.
void readFields(JsonView object) {
    for (const auto& member : object.members()) {
        const std::string_view key = member.key;
        tolerating([&] { json::requireString(object, key); });
        tolerating([&] { json::requireNumber(object, key); });
        tolerating([&] { json::requireInteger(object, key); });
        tolerating([&] { json::requireBool(object, key); });
        tolerating([&] { json::requireDate(object, key); });
        tolerating([&] { json::requireFlexDouble(object, key); });
        tolerating([&] { json::optionalVenueDate(object, key); });
        json::lenientNumber(object, key);
        json::lenientInteger(object, key);
        json::lenientVenueDate(object, key);
        if (const auto text = json::lenientString(object, key)) {
            if (const auto number = json::numberFromText(*text)) check(std::isfinite(*number), "a text number is not finite");
            json::stringList(*text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    json::stringList(input);
    std::optional<JsonDocument> document;
    try {
        document = json::parse(input);
    } catch (const DecodeError& error) {
        check(error.detail().starts_with("Not valid JSON"), "a parse failure says something else");
        return 0;
    }
    const JsonView root = document->root();
    // Written out and read back: the same value, and the same text when written again.
    const Json first = root.toJson();
    const JsonDocument again = json::parse(first.dump());
    check(again.root().toJson() == first, "parsed JSON written and read back differs");
    if (root.isObject()) readFields(root);
    if (root.isArray()) {
        for (const JsonView element : root.elements()) {
            if (element.isObject()) readFields(element);
        }
    }
    return 0;
}
