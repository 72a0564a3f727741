#include "core/trading/eip712.h"

#include <gtest/gtest.h>

#include "core/trading/eth_wallet.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"
#include "core/trading/typed_data.h"
#include "support/decode_failure.h"
#include "support/fixtures.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::hexBytes;
using testing::hexText;

// The generic form of a JSON value of the given type, as a wallet's request carries it.
TypedValue typedValue(const std::string& type, const Json& value, const TypedTypes& types) {
    if (types.count(type)) {
        std::map<std::string, TypedValue> members;
        for (const auto& field : types.at(type)) members[field.name] = typedValue(field.type, value[field.name], types);
        return TypedValue::object(members);
    }
    if (type == "address") return TypedValue::address(value.get<std::string>());
    if (type.rfind("uint", 0) == 0) return TypedValue::number(value.get<std::uint64_t>());
    return TypedValue::string(value.get<std::string>());
}

TypedData mailTypedData(const Json& fixture) {
    TypedData data;
    for (const auto& [name, fields] : fixture["types"].items()) {
        if (name == "EIP712Domain") continue;
        for (const auto& field : fields) data.types[name].push_back({field["name"], field["type"]});
    }
    data.primaryType = fixture["primaryType"];
    TypedTypes withDomain = data.types;
    withDomain["EIP712Domain"] = {{"name", "string"}, {"version", "string"}, {"chainId", "uint256"},
                                  {"verifyingContract", "address"}};
    for (const auto& [key, value] : fixture["domain"].items()) {
        for (const auto& field : withDomain["EIP712Domain"]) {
            if (field.name == key) data.domain[key] = typedValue(field.type, value, withDomain);
        }
    }
    for (const auto& field : data.types[data.primaryType]) {
        data.message[field.name] = typedValue(field.type, fixture["message"][field.name], data.types);
    }
    return data;
}

EIP712Value person(const std::string& name, const std::string& wallet) {
    return EIP712Value::structure("Person", {{"name", "string", EIP712Value::string(name)},
                                             {"wallet", "address", EIP712Value::address(wallet)}});
}

EIP712Value mailStruct(const Json& message) {
    return EIP712Value::structure(
        "Mail", {{"from", "Person", person(message["from"]["name"], message["from"]["wallet"])},
                 {"to", "Person", person(message["to"]["name"], message["to"]["wallet"])},
                 {"contents", "string", EIP712Value::string(message["contents"])}});
}

TEST(EIP712, TheMailExampleHashesAndSignsAsPublishedInBothForms) {
    const Json fixture = testing::fixtureJson("ethereum/eip712_mail.json");
    const Json& data = fixture["typedData"];
    const Json& expected = fixture["expected"];

    const EIP712Value mail = mailStruct(data["message"]);
    const EIP712Value domain = EIP712::domain(data["domain"]["name"], data["domain"]["version"], 1,
                                              data["domain"]["verifyingContract"].get<std::string>());
    EXPECT_EQ(EIP712::encodeType(mail), expected["encodeTypeMail"].get<std::string>());
    EXPECT_EQ(hexText(Keccak::hash(EIP712::encodeType(mail))), expected["typeHashMail"].get<std::string>());
    EXPECT_EQ(hexText(EIP712::hashStruct(mail)), expected["hashStructMail"].get<std::string>());
    EXPECT_EQ(hexText(EIP712::hashStruct(domain)), expected["hashStructDomain"].get<std::string>());
    const Bytes digest = EIP712::digest(domain, mail);
    EXPECT_EQ(hexText(digest), expected["digest"].get<std::string>());

    const TypedData generic = mailTypedData(data);
    EXPECT_EQ(TypedData::encodeType("Mail", generic.types), expected["encodeTypeMail"].get<std::string>());
    EXPECT_EQ(hexText(generic.digest()), expected["digest"].get<std::string>());

    const EthWallet cow(hexText(Keccak::hash(fixture["privateKeyPreimage"].get<std::string>())));
    const Bytes signature = cow.sign(digest);
    EXPECT_EQ(hexText(Bytes(signature.begin(), signature.begin() + 32)), expected["r"].get<std::string>());
    EXPECT_EQ(hexText(Bytes(signature.begin() + 32, signature.begin() + 64)), expected["s"].get<std::string>());
    EXPECT_EQ(signature[64], expected["v"].get<int>());
}

TEST(EIP712, DomainsListTheContractOnlyWhenGiven) {
    EXPECT_EQ(EIP712::encodeType(EIP712::domain("Polymarket CTF Exchange", "2", 137, "0x" + std::string(40, '1'))),
              "EIP712Domain(string name,string version,uint256 chainId,address verifyingContract)");
    EXPECT_EQ(EIP712::encodeType(EIP712::domain("ClobAuthDomain", "1", 137, std::nullopt)),
              "EIP712Domain(string name,string version,uint256 chainId)");
    EXPECT_EQ(EIP712::ownType(EIP712Value::string("x")), "");
}

TEST(EIP712, NestedTypesFollowTheOuterTypeInNameOrder) {
    const auto leaf = [](const std::string& type) {
        return EIP712Value::structure(type, {{"v", "uint256", EIP712Value::uint("1")}});
    };
    const EIP712Value outer = EIP712Value::structure("Outer", {{"b", "B", leaf("B")}, {"a", "A", leaf("A")}});
    EXPECT_EQ(EIP712::encodeType(outer), "Outer(B b,A a)A(uint256 v)B(uint256 v)");
    // Upper-case names sort before lower-case ones; the outer type never repeats itself.
    const EIP712Value mixed =
        EIP712Value::structure("Z", {{"l", "lower", leaf("lower")}, {"u", "Upper", leaf("Upper")}, {"z", "Z", leaf("Z")}});
    EXPECT_EQ(EIP712::encodeType(mixed), "Z(lower l,Upper u,Z z)Upper(uint256 v)lower(uint256 v)");
}

TEST(EIP712, EncodesEachKindOfValueIntoOneWordOrRefusesIt) {
    EXPECT_EQ(EIP712::encodeValue(EIP712Value::uint("0")), Bytes(32, 0));
    Bytes address(12, 0);
    address.resize(32, 0x11);
    EXPECT_EQ(EIP712::encodeValue(EIP712Value::address(std::string(40, '1'))), address) << "no 0x needed";
    EXPECT_EQ(EIP712::encodeValue(EIP712Value::string("")), Keccak::hash(std::string_view("")));
    EXPECT_EQ(EIP712::encodeValue(EIP712Value::bytes32(Bytes(32, 7))), Bytes(32, 7));

    EXPECT_EQ(errorOf<TradingError>([] { EIP712::encodeValue(EIP712Value::uint("-1")); }),
              TradingError::badNumber("-1"));
    EXPECT_EQ(errorOf<TradingError>([] { EIP712::encodeValue(EIP712Value::uint("1.5")); }),
              TradingError::badNumber("1.5"));
    EXPECT_EQ(errorOf<TradingError>([] { EIP712::encodeValue(EIP712Value::bytes32(Bytes(31, 0))); }),
              TradingError::badNumber("bytes32"));
    EXPECT_EQ(errorOf<TradingError>([] { EIP712::encodeValue(EIP712Value::address("0x1234")); }),
              TradingError::badAddress("0x1234"));
    // A bad field inside a struct ends the hash with that field's error.
    const EIP712Value broken = EIP712Value::structure("S", {{"a", "address", EIP712Value::address("nope")}});
    EXPECT_EQ(errorOf<TradingError>([&] { EIP712::hashStruct(broken); }), TradingError::badAddress("nope"));
    EXPECT_TRUE(EIP712::hashStruct(EIP712Value::uint("1")).empty());
}

TEST(TypedData, HashesOnlyTheDomainFieldsGiven) {
    TypedData data;
    data.types["Empty"] = {};
    data.primaryType = "Empty";
    data.domain["name"] = TypedValue::string("Name");
    data.domain["chainId"] = TypedValue::number(137);
    EXPECT_EQ(TypedData::domainFields(data.domain), (std::vector<TypedField>{{"name", "string"}, {"chainId", "uint256"}}));
    TypedTypes types = data.types;
    types["EIP712Domain"] = TypedData::domainFields(data.domain);
    EXPECT_EQ(TypedData::encodeType("EIP712Domain", types), "EIP712Domain(string name,uint256 chainId)");

    Bytes preimage = Keccak::hash(std::string_view("EIP712Domain(string name,uint256 chainId)"));
    const Bytes name = Keccak::hash(std::string_view("Name"));
    const Bytes chain = UInt256Bytes::from(137);
    preimage.insert(preimage.end(), name.begin(), name.end());
    preimage.insert(preimage.end(), chain.begin(), chain.end());
    EXPECT_EQ(TypedData::hashStruct("EIP712Domain", data.domain, types), Keccak::hash(preimage));
}

TEST(TypedData, ArraysHashTheirElementsAndStructsReferencedThroughThem) {
    TypedTypes types;
    types["Batch"] = {{"calls", "Call[]"}, {"nonce", "uint256"}};
    types["Call"] = {{"target", "address"}, {"value", "uint256"}, {"data", "bytes"}};
    EXPECT_EQ(TypedData::encodeType("Batch", types),
              "Batch(Call[] calls,uint256 nonce)Call(address target,uint256 value,bytes data)");

    const auto call = [](std::uint64_t value) {
        return TypedValue::object({{"target", TypedValue::address("0x" + std::string(40, 'a'))},
                                   {"value", TypedValue::number(value)},
                                   {"data", TypedValue::dynamicBytes({0x01, 0x02})}});
    };
    const TypedValue two = TypedValue::array({call(1), call(2)});
    Bytes joined = TypedData::encodeField("Call", call(1), types);
    const Bytes second = TypedData::encodeField("Call", call(2), types);
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(TypedData::encodeField("Call[]", two, types), Keccak::hash(joined));
    EXPECT_EQ(TypedData::encodeField("Call[2]", two, types), Keccak::hash(joined)) << "length in the type not checked";
    EXPECT_EQ(TypedData::encodeField("Call[]", TypedValue::array({}), types), Keccak::hash(Bytes{}));
}

TEST(TypedData, EncodesScalarsByTypeAndValueTogether) {
    const TypedTypes none;
    Bytes padded(20, 0x5a);
    padded.resize(32, 0);
    EXPECT_EQ(TypedData::encodeField("bytes32", TypedValue::fixedBytes(Bytes(20, 0x5a)), none), padded);
    EXPECT_EQ(TypedData::encodeField("bool", TypedValue::boolean(true), none), UInt256Bytes::from(1));
    EXPECT_EQ(TypedData::encodeField("bytes", TypedValue::dynamicBytes({}), none), Keccak::hash(Bytes{}));
    EXPECT_EQ(TypedData::encodeField("uint8", TypedValue::number(3), none), UInt256Bytes::from(3));

    struct Case {
        const char* type;
        TypedValue value;
        TradingError error;
    };
    const Case cases[] = {
        {"uint256", TypedValue::string("1"), TradingError::badNumber("uint256 value")},
        {"int256", TypedValue::number(1), TradingError::badNumber("int256 value")},
        {"uint256", TypedValue::uint(Bytes(31, 0)), TradingError::badNumber("uint256")},
        {"bytes32", TypedValue::fixedBytes(Bytes(33, 0)), TradingError::badNumber("bytes32")},
        {"address", TypedValue::address("0xabc"), TradingError::badAddress("0xabc")},
        {"uint256[]", TypedValue::number(1), TradingError::badNumber("uint256[]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(errorOf<TradingError>([&] { TypedData::encodeField(c.type, c.value, none); }), c.error);
    }
}

TEST(TypedData, NamesAMissingFieldOrAnUnknownType) {
    TypedData data;
    data.types["Order"] = {{"salt", "uint256"}, {"maker", "address"}};
    data.primaryType = "Order";
    data.domain["name"] = TypedValue::string("X");
    data.message["salt"] = TypedValue::number(1);
    EXPECT_EQ(errorOf<TradingError>([&] { data.digest(); }),
              TradingError::notConfigured("Typed data is missing Order.maker"));
    data.primaryType = "Missing";
    EXPECT_EQ(errorOf<TradingError>([&] { data.digest(); }),
              TradingError::notConfigured("Unknown typed-data type Missing"));
    // An object where a struct is due, and anything else there, are refused by type name.
    data.types["Holder"] = {{"order", "Order"}};
    EXPECT_EQ(errorOf<TradingError>([&] { TypedData::encodeField("Order", TypedValue::number(1), data.types); }),
              TradingError::badNumber("Order"));
}

}  // namespace
}  // namespace ondrika
