// Signing a real market buy on the user's machine, everything but the network: the amounts, the
// EIP-712 order digest, the secp256k1 signature and the compact JSON body. The goal is 47 us per
// order on one core; the floor is the one signature, about 25 us. The venue's own TypeScript
// client is not run here: its figure is quoted from one measurement on this machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "core/trading/eip712.h"
#include "core/trading/keccak.h"
#include "core/trading/polymarket_trader.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;

constexpr double goalMicroseconds = 47;
// The venue's own TypeScript client, measured once on this machine, not in this run.
constexpr double peerLowMicroseconds = 620;
constexpr double peerHighMicroseconds = 770;
const std::string tokenID = "71321045679252212594626385532706912750332728571942532289631379312455583992563";

PolymarketTrader benchTrader() {
    // A fixed key that controls nothing.
    return PolymarketTrader(TradingAccount(EthWallet("0x" + std::string(63, '3') + "1"), std::nullopt, SignatureType::eoa),
                            ClobCredentials{"owner", "c2VjcmV0", "pass"});
}

BookInfo benchBook() { return {0.01, 5, false, false, 0.52, 0.5}; }

// What marketBuy does before it sends: amounts, a fresh order signed for the book's exchange, the body.
std::string signMarketBuy(const PolymarketTrader& trader, const BookInfo& book) {
    const auto amounts = PolymarketTrader::marketBuyAmounts(25, 0.555, book.tickSize);
    const auto order = trader.sign(tokenID, book, amounts.maker, amounts.taker, PolymarketTrader::Side::buy);
    return PolymarketTrader::orderBody(order, trader.credentials->apiKey, "FAK").dump();
}

void BM_SignMarketBuy(benchmark::State& state) {
    const PolymarketTrader trader = benchTrader();
    const BookInfo book = benchBook();
    for (auto _ : state) benchmark::DoNotOptimize(signMarketBuy(trader, book));
    state.counters["goal_us"] = goalMicroseconds;
}

void BM_OneSignature(benchmark::State& state) {
    const EthWallet wallet = benchTrader().account.wallet;
    Bytes digest = Keccak::hash(std::string_view("digest"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(wallet.sign(digest));
        digest[0]++;
    }
}

void BM_OrderDigestAlone(benchmark::State& state) {
    const EIP712Value domain = EIP712::domain("Polymarket CTF Exchange", "2", 137,
                                              std::string("0xE111180000d2663C0091e4f400237545B87B996B"));
    const EIP712Value message = EIP712Value::structure(
        "Order", {{"salt", "uint256", EIP712Value::uint("123456789")},
                  {"maker", "address", EIP712Value::address("0x" + std::string(40, 'a'))},
                  {"signer", "address", EIP712Value::address("0x" + std::string(40, 'a'))},
                  {"tokenId", "uint256", EIP712Value::uint(tokenID)},
                  {"makerAmount", "uint256", EIP712Value::uint("25000000")},
                  {"takerAmount", "uint256", EIP712Value::uint("45454500")},
                  {"side", "uint8", EIP712Value::uint("0")},
                  {"signatureType", "uint8", EIP712Value::uint("0")},
                  {"timestamp", "uint256", EIP712Value::uint("1747834912345")},
                  {"metadata", "bytes32", EIP712Value::bytes32(Bytes(32, 0))},
                  {"builder", "bytes32", EIP712Value::bytes32(Bytes(32, 0))}});
    for (auto _ : state) benchmark::DoNotOptimize(EIP712::digest(domain, message));
}

// Microseconds per call of `work`, over enough calls to smooth out the clock.
template <typename Work>
double microsecondsPerCall(Work work) {
    constexpr int calls = 4000;
    for (int i = 0; i < 200; ++i) work();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / calls;
}

// A plain timing of the whole order beside the goal, with the one signature as the baseline.
void printAgainstGoal() {
    const PolymarketTrader trader = benchTrader();
    const BookInfo book = benchBook();
    const double perOrder = microsecondsPerCall([&] { benchmark::DoNotOptimize(signMarketBuy(trader, book)); });
    const EthWallet wallet = trader.account.wallet;
    Bytes digest = Keccak::hash(std::string_view("digest"));
    const double perSignature = microsecondsPerCall([&] {
        benchmark::DoNotOptimize(wallet.sign(digest));
        digest[0]++;
    });
    std::printf("orders: %.1f us per signed market buy on one core; goal %.0f us (%s)\n", perOrder, goalMicroseconds,
                perOrder <= goalMicroseconds ? "met" : "NOT met");
    std::printf("orders: baseline, the one signature alone (the floor): %.1f us; the whole order is %.2fx it\n",
                perSignature, perOrder / perSignature);
    std::printf("orders: peer figure quoted, not measured in this run: the venue's TypeScript client took %.0f-%.0f us "
                "per signed order when measured on this machine (%.0f-%.0fx this run's figure)\n",
                peerLowMicroseconds, peerHighMicroseconds, peerLowMicroseconds / perOrder,
                peerHighMicroseconds / perOrder);
}

}  // namespace

BENCHMARK(BM_SignMarketBuy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneSignature)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderDigestAlone)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return ondrika::bench::runThenPrint(argc, argv, printAgainstGoal); }
