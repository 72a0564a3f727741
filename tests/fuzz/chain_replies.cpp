// The exchange's and the Polygon node's replies, and the ABI words inside them. A node may be any
// address the user configures, so its replies are as hostile as any: whatever it answers, every
// call gives its value or one of the documented errors, and no fee passes the ceilings.

#include "core/trading/abi.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/exchange_records.h"
#include "core/trading/polygon_rpc.h"
#include "core/trading/polymarket_trader.h"
#include "fuzz_check.h"

using namespace ondrika;
using fuzz::check;
using fuzz::tolerating;

namespace {

const std::string wallet = "0x1111111111111111111111111111111111111111";
const std::string contract = "0x4D97DCd97eC945f40cF65F87097ACe5EA0476045";

void node(const std::string& reply) {
    const PolygonRPC rpc("https://polygon.example", [&](const std::string&, const std::string&, const CancelToken&) {
        return reply;
    });
    tolerating([&] { rpc.chainId(); });
    tolerating([&] { rpc.call(wallet, contract, ABI::selector("balanceOf(address,uint256)")); });
    tolerating([&] { rpc.estimateGas(wallet, contract, {}); });
    tolerating([&] { rpc.nonce(wallet); });
    tolerating([&] { check(rpc.polBalance(wallet) >= 0, "a negative balance"); });
    tolerating([&] {
        const PolygonRPC::Fees fees = rpc.fees();
        check(fees.tip >= PolygonRPC::minimumTip && fees.tip <= PolygonRPC::tipCeiling, "a tip outside its bounds");
        check(fees.max >= fees.tip && fees.max <= PolygonRPC::maxFeeCeiling, "a fee above its ceiling");
    });
    tolerating([&] { rpc.sendRaw(Bytes{0x02, 0xf8}); });
    tolerating([&] { rpc.receiptStatus("0x" + std::string(64, 'a')); });
}

// Runs outside tolerating, so an exception from a decoder ends the run: malformed words have to
// show in the return value.
void words(const Bytes& data) {
    ABI::decodeBool(data);
    ABI::decodeUInt64(data);
    if (const auto values = ABI::decodeUIntArray(data)) {
        // Each element takes a 32-byte word, so two values need at least 64 bytes; a count the
        // data cannot back fails here.
        check(values->size() * 32 <= data.size(), "an array longer than its data");
    }
    // The indexes cover one before the start, the first words, and one whose byte offset (2^40 *
    // 32 = 2^45) lies far past the input.
    for (long long index : {-1LL, 0LL, 1LL, 3LL, 1LL << 40}) {
        if (const auto word = ABI::word(data, index)) {
            check(word->size() == 32, "a word of another size");
            ABI::uint64(*word);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    node(std::string(input));
    words(Bytes(data, data + size));
    // Input that is hex text is decoded first, so the word decoders see both the raw bytes and the
    // bytes the text spells.
    if (const auto decoded = Hex::decode(input)) words(*decoded);
    UInt256Bytes::fromDecimal(input);
    ABI::isAddress(input);
    PolymarketTrader::message(input);
    const std::string decimal = decimalFromMillionths(input);
    // Only input made of digits alone is held to a decimal result: "1500000" is checked, while
    // "-5", "1.5" and empty input are converted without a check.
    if (!input.empty() && input.find_first_not_of("0123456789") == std::string_view::npos) {
        check(!decimal.empty() && decimal.find_first_not_of("0123456789.") == std::string::npos,
              "millionths give something other than a decimal");
    }
    if (const auto document = json::tryParse(input)) {
        tolerating([&] {
            const OrderResult result = orderResultFromJson(*document);
            // A failed comparison aborts instead of throwing, so the tolerating block around it
            // cannot hide one.
            fuzz::roundTrip(result, [](const OrderResult& r) { return toJson(r); }, orderResultFromJson);
        });
    }
    return 0;
}
