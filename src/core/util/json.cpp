#include "core/util/json.h"
#include "core/util/json_buffers.h"

#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include <simdjson.h>

#include "core/util/dates.h"
#include "core/util/json_fields.h"

namespace ondrika {

struct JsonDocument::Storage {
    simdjson::dom::document document;
    std::uint64_t serial = 0;  // unique for every parse: a storage is reused, a serial never
};

// Views and iterators keep simdjson's own small, trivially copyable handles in their bytes, so
// that simdjson's large header stays inside this file.
struct JsonAccess {
    template <class Handle, class Holder>
    static Handle get(const Holder& holder) {
        static_assert(sizeof(Handle) <= sizeof(holder.raw_) && std::is_trivially_copyable_v<Handle>);
        Handle handle;
        std::memcpy(static_cast<void*>(&handle), holder.raw_, sizeof(Handle));
        return handle;
    }
    template <class Handle, class Holder>
    static void set(Holder& holder, const Handle& handle) {
        static_assert(sizeof(Handle) <= sizeof(holder.raw_) && std::is_trivially_copyable_v<Handle>);
        std::memcpy(holder.raw_, static_cast<const void*>(&handle), sizeof(Handle));
    }
    static JsonView view(simdjson::dom::element element, std::uint64_t serial) {
        JsonView view(nullptr);
        set(view, element);
        view.serial_ = serial;
        return view;
    }
    template <class Holder>
    static std::uint64_t serial(const Holder& holder) {
        return holder.serial_;
    }
    template <class Holder>
    static void setSerial(Holder& holder, std::uint64_t serial) {
        holder.serial_ = serial;
    }
    static simdjson::dom::element element(const JsonView& view) { return get<simdjson::dom::element>(view); }
    // An array's elements or an object's members, from the parse `serial`.
    template <class Iterator, class Container>
    static JsonView::Range<Iterator> range(const Container& container, std::uint64_t serial) {
        JsonView::Range<Iterator> range;
        set(range.first, container.begin());
        set(range.last, container.end());
        setSerial(range.first, serial);
        setSerial(range.last, serial);
        return range;
    }
    static JsonDocument document(std::unique_ptr<JsonDocument::Storage> storage) {
        return JsonDocument(std::move(storage));
    }
};

namespace {

using simdjson::dom::element_type;

[[noreturn]] void fail(std::string_view key, const std::string& detail) {
    throw DecodeError(std::string(key), detail);
}

// Each thread reuses one parser's working buffers; every document owns its own tape, so a
// document parsed while another is being read (lists sent as JSON text) never disturbs it.
// Finished documents go back to a small pool per thread, so a parse of a reply of a size seen
// before allocates nothing.
constexpr std::size_t pooledDocuments = 4;
constexpr std::size_t largestPooledCapacity = std::size_t(32) << 20;

// Set once the thread's pool is gone (a document freed while the thread exits is then freed).
thread_local bool poolGone = false;

struct Pool {
    std::vector<std::unique_ptr<JsonDocument::Storage>> documents;
    ~Pool() { poolGone = true; }
};

std::vector<std::unique_ptr<JsonDocument::Storage>>& pool() {
    thread_local Pool pool;
    return pool.documents;
}

std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

// The pooled storage that fits `size` bytes most closely, else the largest (it grows), else a new one.
std::unique_ptr<JsonDocument::Storage> takeStorage(std::size_t size) {
    auto& documents = pool();
    auto best = documents.end();
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        const std::size_t capacity = (*it)->document.capacity();
        if (best == documents.end()) {
            best = it;
            continue;
        }
        const std::size_t bestCapacity = (*best)->document.capacity();
        const bool fits = capacity >= size, bestFits = bestCapacity >= size;
        if ((fits && (!bestFits || capacity < bestCapacity)) || (!fits && !bestFits && capacity > bestCapacity)) best = it;
    }
    std::unique_ptr<JsonDocument::Storage> storage;
    if (best != documents.end()) {
        storage = std::move(*best);
        documents.erase(best);
    } else {
        storage = std::make_unique<JsonDocument::Storage>();
    }
    storage->serial = nextSerial();
    return storage;
}

void returnStorage(std::unique_ptr<JsonDocument::Storage> storage) {
    if (poolGone) return;
    auto& documents = pool();
    if (documents.size() >= pooledDocuments || storage->document.capacity() > largestPooledCapacity) return;
    storage->serial = 0;
    documents.push_back(std::move(storage));
}

// The parser reads a few bytes past the text; without that room behind the text (`padded`), it
// first copies the text into a padded buffer of its own.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

simdjson::error_code parseInto(simdjson::dom::document& document, std::string_view text, bool padded = false) {
    return threadParser()
        .parse_into_document(document, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                             /*realloc_if_needed=*/!padded)
        .error();
}

const JsonDocument& nullDocument() {
    // Never freed: it outlives every thread's pool.
    static const JsonDocument* const document = new JsonDocument(json::parse("null"));
    return *document;
}

// ---- member lookup
//
// simdjson finds a member by walking the object's members in order. Records read a few dozen
// keys out of replies with a hundred, so each thread keeps hash indexes of the last few large
// objects it read. An index is known by the object's document, its place on the tape and the
// serial of the parse the view came from, so a document reused for another parse never matches
// an old index.

constexpr std::size_t indexedObjectSize = 16;
constexpr std::size_t cachedIndexes = 4;

struct TapePlace {
    const simdjson::dom::document* document;
    std::size_t index;
};
static_assert(sizeof(TapePlace) == sizeof(simdjson::dom::element));

struct ObjectIndex {
    struct Slot {
        const char* key = nullptr;
        std::uint32_t length = 0;
        std::uint32_t stamp = 0;  // the slot is in use when it equals the index's stamp
        simdjson::dom::element value;
    };
    const simdjson::dom::document* document = nullptr;
    std::uint64_t serial = 0;
    std::size_t place = 0;
    std::uint64_t lastUse = 0;
    std::uint32_t stamp = 0;
    std::vector<Slot> slots;  // open addressing; the size is a power of two
};

// A cheap hash of a member name: its length and its first and last eight bytes.
std::size_t keyHash(std::string_view key) {
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, key.data(), std::min<std::size_t>(key.size(), 8));
    if (key.size() > 8) std::memcpy(&tail, key.data() + key.size() - 8, 8);
    std::uint64_t hash = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ key.size()) * 0xFF51AFD7ED558CCDULL;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool sameKey(const ObjectIndex::Slot& slot, std::string_view key) {
    return slot.length == key.size() && std::memcmp(slot.key, key.data(), key.size()) == 0;
}

const ObjectIndex& indexOf(simdjson::dom::element element, simdjson::dom::object object, std::uint64_t serial) {
    thread_local std::array<ObjectIndex, cachedIndexes> indexes;
    thread_local std::uint64_t uses = 0;
    TapePlace place;
    std::memcpy(static_cast<void*>(&place), static_cast<const void*>(&element), sizeof place);
    ObjectIndex* oldest = &indexes[0];
    for (auto& index : indexes) {
        if (index.document == place.document && index.serial == serial && index.place == place.index) {
            index.lastUse = ++uses;
            return index;
        }
        if (index.lastUse < oldest->lastUse) oldest = &index;
    }
    ObjectIndex& index = *oldest;
    index.document = place.document;
    index.serial = serial;
    index.place = place.index;
    index.lastUse = ++uses;
    std::size_t size = 32;
    while (size < object.size() * 2) size *= 2;
    if (index.slots.size() < size || ++index.stamp == 0) {
        index.slots.assign(size, {});
        index.stamp = 1;
    }
    const std::size_t mask = size - 1;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string_view key = it.key();
        std::size_t slot = keyHash(key) & mask;
        while (index.slots[slot].stamp == index.stamp && !sameKey(index.slots[slot], key)) slot = (slot + 1) & mask;
        // A repeated key keeps its first value, as a walk in order finds it.
        if (index.slots[slot].stamp != index.stamp) {
            index.slots[slot] = {key.data(), static_cast<std::uint32_t>(key.size()), index.stamp, it.value()};
        }
    }
    return index;
}

std::optional<simdjson::dom::element> memberOf(simdjson::dom::element element, std::uint64_t serial,
                                               std::string_view key) {
    const auto object = element.get_object().value_unsafe();
    if (object.size() < indexedObjectSize) {
        simdjson::dom::element value;
        if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
        return value;
    }
    const ObjectIndex& index = indexOf(element, object, serial);
    std::size_t size = 32;
    while (size < object.size() * 2) size *= 2;
    const std::size_t mask = size - 1;
    for (std::size_t slot = keyHash(key) & mask; index.slots[slot].stamp == index.stamp; slot = (slot + 1) & mask) {
        if (sameKey(index.slots[slot], key)) return index.slots[slot].value;
    }
    return std::nullopt;
}

}  // namespace

// ---- views

JsonView::JsonView() { *this = nullDocument().root(); }

JsonView::Type JsonView::type() const {
    switch (JsonAccess::element(*this).type()) {
        case element_type::ARRAY: return Type::array;
        case element_type::OBJECT: return Type::object;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: return Type::number;
        case element_type::STRING: return Type::string;
        case element_type::BOOL: return Type::boolean;
        case element_type::NULL_VALUE: return Type::null;
    }
    return Type::null;
}

bool JsonView::boolean() const { return JsonAccess::element(*this).get_bool().value_unsafe(); }

double JsonView::number() const {
    const auto element = JsonAccess::element(*this);
    switch (element.type()) {
        case element_type::INT64: return double(element.get_int64().value_unsafe());
        case element_type::UINT64: return double(element.get_uint64().value_unsafe());
        default: return element.get_double().value_unsafe();
    }
}

std::optional<std::int64_t> JsonView::integer() const {
    const auto element = JsonAccess::element(*this);
    switch (element.type()) {
        case element_type::INT64: return element.get_int64().value_unsafe();
        case element_type::UINT64: {
            const std::uint64_t value = element.get_uint64().value_unsafe();
            if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<std::int64_t>(value);
        }
        case element_type::DOUBLE: {
            const double value = element.get_double().value_unsafe();
            if (std::trunc(value) == value && std::abs(value) < 9.2e18) return static_cast<std::int64_t>(value);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::string_view JsonView::string() const { return JsonAccess::element(*this).get_string().value_unsafe(); }

std::size_t JsonView::size() const {
    const auto element = JsonAccess::element(*this);
    switch (element.type()) {
        case element_type::ARRAY: return element.get_array().value_unsafe().size();
        case element_type::OBJECT: return element.get_object().value_unsafe().size();
        default: return 0;
    }
}

std::optional<JsonView> JsonView::member(std::string_view key) const {
    const auto element = JsonAccess::element(*this);
    if (element.type() != element_type::OBJECT) return std::nullopt;
    const auto value = memberOf(element, serial_, key);
    if (!value) return std::nullopt;
    return JsonAccess::view(*value, serial_);
}

JsonView::Range<JsonView::ElementIterator> JsonView::elements() const {
    const auto element = JsonAccess::element(*this);
    if (element.type() != element_type::ARRAY) return {};
    return JsonAccess::range<ElementIterator>(element.get_array().value_unsafe(), serial_);
}

JsonView::Range<JsonView::MemberIterator> JsonView::members() const {
    const auto element = JsonAccess::element(*this);
    if (element.type() != element_type::OBJECT) return {};
    return JsonAccess::range<MemberIterator>(element.get_object().value_unsafe(), serial_);
}

JsonView JsonView::ElementIterator::operator*() const {
    return JsonAccess::view(*JsonAccess::get<simdjson::dom::array::iterator>(*this), serial_);
}

JsonView::ElementIterator& JsonView::ElementIterator::operator++() {
    auto iterator = JsonAccess::get<simdjson::dom::array::iterator>(*this);
    ++iterator;
    JsonAccess::set(*this, iterator);
    return *this;
}

bool JsonView::ElementIterator::operator==(const ElementIterator& other) const {
    return std::memcmp(raw_, other.raw_, sizeof(raw_)) == 0;
}

JsonView::Member JsonView::MemberIterator::operator*() const {
    const auto iterator = JsonAccess::get<simdjson::dom::object::iterator>(*this);
    return {iterator.key(), JsonAccess::view(iterator.value(), serial_)};
}

JsonView::MemberIterator& JsonView::MemberIterator::operator++() {
    auto iterator = JsonAccess::get<simdjson::dom::object::iterator>(*this);
    ++iterator;
    JsonAccess::set(*this, iterator);
    return *this;
}

bool JsonView::MemberIterator::operator==(const MemberIterator& other) const {
    return std::memcmp(raw_, other.raw_, sizeof(raw_)) == 0;
}

Json JsonView::toJson() const {
    const auto element = JsonAccess::element(*this);
    switch (element.type()) {
        case element_type::NULL_VALUE: return nullptr;
        case element_type::BOOL: return boolean();
        case element_type::STRING: return std::string(string());
        case element_type::INT64: return element.get_int64().value_unsafe();
        case element_type::UINT64: return element.get_uint64().value_unsafe();
        case element_type::DOUBLE: return element.get_double().value_unsafe();
        case element_type::ARRAY: {
            Json result = Json::array();
            for (const JsonView item : elements()) result.push_back(item.toJson());
            return result;
        }
        case element_type::OBJECT: {
            Json result = Json::object();
            for (const auto& [key, value] : members()) result[std::string(key)] = value.toJson();
            return result;
        }
    }
    return nullptr;
}

// ---- documents

JsonDocument::JsonDocument() : JsonDocument(json::parse("null")) {}

JsonDocument::JsonDocument(const Json& value) : JsonDocument(json::parse(value.dump())) {}

JsonDocument::JsonDocument(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        if (storage_) returnStorage(std::move(storage_));
        storage_ = std::move(other.storage_);
    }
    return *this;
}
JsonDocument::~JsonDocument() {
    if (storage_) returnStorage(std::move(storage_));
}

JsonView JsonDocument::root() const { return JsonAccess::view(storage_->document.root(), storage_->serial); }

// ---- reading

FlexDouble FlexDouble::fromJson(JsonView value) {
    if (value.isNumber()) return {value.number()};
    if (value.isString()) {
        if (const auto number = json::numberFromText(value.string())) return {*number};
    }
    if (value.isNull()) return {0};
    throw DecodeError("", "Expected number or numeric string");
}

namespace json {

namespace {
JsonDocument parseText(std::string_view text, bool padded);
}

JsonDocument parse(std::string_view text) { return parseText(text, false); }

JsonDocument parse(const std::string& text) {
    return parseText(text, text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING);
}

JsonDocument parse(const char* text) { return parseText(text, false); }

namespace {

// The fast parser's depth limit: arrays and objects nested more than this many levels are refused.
constexpr std::size_t maxDepth = 1024;

// True when the brackets outside strings open more than maxDepth levels at some point. One pass,
// no recursion; the text need not be valid.
bool nestedTooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

JsonDocument parseText(std::string_view text, bool padded) {
    auto storage = takeStorage(text.size());
    const simdjson::error_code error = parseInto(storage->document, text, padded);
    if (error == simdjson::SUCCESS) return JsonAccess::document(std::move(storage));
    if (error == simdjson::DEPTH_ERROR) fail("", "Not valid JSON: nested more than 1024 levels deep");
    if (error == simdjson::UTF8_ERROR) fail("", "Not valid JSON: the text is not UTF-8");
    if (error != simdjson::NUMBER_ERROR) fail("", "Not valid JSON");
    // simdjson refuses integers beyond 64 bits, which JSON allows and which earlier readers took
    // as doubles. Read such text with the general parser, whose dump writes those integers as
    // doubles, and parse that. Numbers beyond a double's range stay invalid. simdjson stops at the
    // number before it reaches any depth, and the general parser's dump recurses: the depth limit
    // is checked here first, so deep text never reaches it.
    if (nestedTooDeep(text)) fail("", "Not valid JSON: nested more than 1024 levels deep");
    const Json general = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (general.is_discarded()) fail("", "Not valid JSON");
    if (parseInto(storage->document, general.dump()) != simdjson::SUCCESS) fail("", "Not valid JSON");
    return JsonAccess::document(std::move(storage));
}

}  // namespace

std::optional<JsonDocument> tryParse(std::string_view text) {
    try {
        return parse(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void releaseThreadBuffers() {
    threadParser() = simdjson::dom::parser{};
    if (!poolGone) pool().clear();
}

bool eachParsedString(std::string_view text, void (*each)(void* context, std::string_view item), void* context) {
    const auto document = tryParse(text);
    if (!document || !isArrayOf(*document, JsonView::Type::string)) return false;
    for (const JsonView item : document->root().elements()) each(context, item.string());
    return true;
}

std::optional<std::vector<std::string>> stringList(std::string_view text) {
    std::vector<std::string> items;
    if (!eachString(text, [&](std::string_view item) { items.emplace_back(item); })) return std::nullopt;
    return items;
}

std::optional<double> numberFromText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // One leading plus is allowed, but not a second sign after it ("+-1").
    if (*begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') return std::nullopt;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isArrayOf(JsonView value, JsonView::Type type) {
    if (!value.isArray()) return false;
    for (const JsonView element : value.elements()) {
        if (element.type() != type) return false;
    }
    return true;
}

namespace {

using Element = simdjson::dom::element;

// The member `key` of `object` when it is present and not null. `object` must be an object
// (the readers check that first); the element's type is read inline here, so each reader costs
// one lookup and no further calls.
std::optional<Element> present(JsonView object, std::string_view key) {
    const Element element = JsonAccess::element(object);
    if (element.type() != element_type::OBJECT) return std::nullopt;
    auto value = memberOf(element, JsonAccess::serial(object), key);
    if (!value || value->type() == element_type::NULL_VALUE) return std::nullopt;
    return value;
}

bool isNumber(Element value) {
    const auto type = value.type();
    return type == element_type::INT64 || type == element_type::UINT64 || type == element_type::DOUBLE;
}

double numberOf(Element value) {
    switch (value.type()) {
        case element_type::INT64: return double(value.get_int64().value_unsafe());
        case element_type::UINT64: return double(value.get_uint64().value_unsafe());
        default: return value.get_double().value_unsafe();
    }
}

std::string_view stringOf(Element value) { return value.get_string().value_unsafe(); }

void requireObject(JsonView object) {
    if (JsonAccess::element(object).type() != element_type::OBJECT) fail("", "Expected object");
}

Element required(JsonView object, std::string_view key) {
    requireObject(object);
    const auto value = present(object, key);
    if (!value) fail(key, "Missing key");
    return *value;
}

}  // namespace

std::optional<JsonView> find(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value) return std::nullopt;
    return JsonAccess::view(*value, JsonAccess::serial(object));
}

JsonView require(JsonView object, std::string_view key) {
    return JsonAccess::view(required(object, key), JsonAccess::serial(object));
}

std::string requireString(JsonView object, std::string_view key) {
    const Element value = required(object, key);
    if (value.type() != element_type::STRING) fail(key, "Expected string");
    return std::string(stringOf(value));
}

double requireNumber(JsonView object, std::string_view key) {
    const Element value = required(object, key);
    if (!isNumber(value)) fail(key, "Expected number");
    return numberOf(value);
}

std::int64_t requireInteger(JsonView object, std::string_view key) {
    if (const auto number = require(object, key).integer()) return *number;
    fail(key, "Expected integer");
}

bool requireBool(JsonView object, std::string_view key) {
    const Element value = required(object, key);
    if (value.type() != element_type::BOOL) fail(key, "Expected boolean");
    return value.get_bool().value_unsafe();
}

TimePoint requireDate(JsonView object, std::string_view key) {
    const std::string text = requireString(object, key);
    const auto date = DateParsing::parseWholeSeconds(text);
    if (!date) fail(key, "Unrecognised date " + text);
    return *date;
}

std::optional<std::string> optionalString(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value) return std::nullopt;
    if (value->type() != element_type::STRING) fail(key, "Expected string");
    return std::string(stringOf(*value));
}

std::optional<double> optionalNumber(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value) return std::nullopt;
    if (!isNumber(*value)) fail(key, "Expected number");
    return numberOf(*value);
}

std::optional<std::int64_t> optionalInteger(JsonView object, std::string_view key) {
    if (!present(object, key)) return std::nullopt;
    return requireInteger(object, key);
}

std::optional<bool> optionalBool(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value) return std::nullopt;
    if (value->type() != element_type::BOOL) fail(key, "Expected boolean");
    return value->get_bool().value_unsafe();
}

std::optional<TimePoint> optionalDate(JsonView object, std::string_view key) {
    if (!present(object, key)) return std::nullopt;
    return requireDate(object, key);
}

std::optional<std::string> lenientString(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value || value->type() != element_type::STRING) return std::nullopt;
    return std::string(stringOf(*value));
}

std::optional<double> lenientNumber(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value) return std::nullopt;
    if (isNumber(*value)) return numberOf(*value);
    if (value->type() == element_type::STRING) return numberFromText(stringOf(*value));
    return std::nullopt;
}

std::optional<std::int64_t> lenientInteger(JsonView object, std::string_view key) {
    const auto value = find(object, key);
    if (!value) return std::nullopt;
    return value->integer();
}

std::optional<bool> lenientBool(JsonView object, std::string_view key) {
    const auto value = present(object, key);
    if (!value || value->type() != element_type::BOOL) return std::nullopt;
    return value->get_bool().value_unsafe();
}

std::optional<TimePoint> lenientVenueDate(JsonView object, std::string_view key) {
    const auto value = find(object, key);
    if (!value) return std::nullopt;
    try {
        return venueDate(*value);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

double requireFlexDouble(JsonView object, std::string_view key) {
    requireObject(object);
    const auto value = object.member(key);
    if (!value) fail(key, "Missing key");
    try {
        return FlexDouble::fromJson(*value).value;
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

std::optional<double> optionalFlexDouble(JsonView object, std::string_view key) {
    if (!present(object, key)) return std::nullopt;
    return requireFlexDouble(object, key);
}

TimePoint venueDate(JsonView value) {
    if (value.isNumber()) {
        // Seconds with no scaling: a count of milliseconds reads as a date far in the future.
        const double seconds = value.number();
        if (!std::isfinite(seconds)) fail("", "Date out of range");
        return fromSecondsSinceEpoch(seconds);
    }
    if (!value.isString()) fail("", "Expected date as number or string");
    const std::string_view text = value.string();
    if (const auto date = DateParsing::parse(text)) return *date;
    fail("", "Unrecognised date " + std::string(text));
}

std::optional<TimePoint> optionalVenueDate(JsonView object, std::string_view key) {
    const auto value = find(object, key);
    if (!value) return std::nullopt;
    try {
        return venueDate(*value);
    } catch (const DecodeError& error) {
        throw error.nested(std::string(key));
    }
}

Json number(double value, std::string_view key) {
    if (!std::isfinite(value)) {
        throw EncodeError(key.empty() ? std::string("A number is not finite")
                                      : "The number at " + std::string(key) + " is not finite");
    }
    return value;
}

void put(Json& object, std::string_view key, double value) { object[std::string(key)] = number(value, key); }

void put(Json& object, std::string_view key, const std::optional<double>& value) {
    if (value) put(object, key, *value);
}

void putDate(Json& object, std::string_view key, TimePoint value) {
    object[std::string(key)] = DateParsing::formatISO8601(value);
}

void putDate(Json& object, std::string_view key, const std::optional<TimePoint>& value) {
    if (value) putDate(object, key, *value);
}

bool allFinite(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& element : value) {
                if (!allFinite(element)) return false;
            }
            return true;
        default:
            return true;
    }
}

}  // namespace json
}  // namespace ondrika

// ---- picking a record's members in one walk (json_fields.h)

namespace ondrika::json {

void pickMembers(JsonView object, int (*slot)(std::string_view), std::optional<JsonView>* found, std::size_t count) {
    const simdjson::dom::element element = JsonAccess::element(object);
    if (element.type() != element_type::OBJECT) return;
    const std::uint64_t serial = JsonAccess::serial(object);
    const auto members = element.get_object().value_unsafe();
    for (auto it = members.begin(); it != members.end(); ++it) {
        const int at = slot(it.key());
        // A repeated key keeps its first value, as a lookup by name finds it.
        if (at >= 0 && std::size_t(at) < count && !found[at]) found[at] = JsonAccess::view(it.value(), serial);
    }
}

}  // namespace ondrika::json
