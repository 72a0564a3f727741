// The buy panel re-quoting as the amount is typed, on the GUI thread.
//
// Each keystroke sets the amount text, and the panel's next frame reads everything the quote card,
// the limit sentence, the problem line and the Buy button show. The goal is under 1 ms a keystroke,
// a small part of a frame. Its baseline is the ticket's own arithmetic for the same amounts
// (BuyTicket::quote and problem), the part the panel cannot avoid. A table of amounts covers both
// modes, a capped pick and text that reads as no amount.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/state/app_state.h"
#include "app/presenters/trading/buy_panel.h"
#include "core/trading/buy_ticket.h"
#include "median_time.h"
#include "run_then_print.h"

namespace {

using namespace ondrika;

constexpr double goalMilliseconds = 1;

// A keyring with nothing in it: no account, so the panel stays in practice and asks no service.
class NoSecrets final : public SecretStore {
public:
    std::optional<std::string> get(const std::string&) const override { return std::nullopt; }
    bool exists(const std::string&) const override { return false; }
    void set(const std::string&, const std::optional<std::string>&) override {}
};

// Tokens are left out, so the panel reads no book: only the typing is measured.
BuyRequest pickedRequest() {
    BuyRequest request;
    request.id = "bench";
    request.market.venue = Venue::polymarket;
    request.market.question = "Will it rain in London tomorrow?";
    request.market.outcomes = {{"Yes", 0.44, std::nullopt}, {"No", 0.56, std::nullopt}};
    request.market.bestBid = 0.43;
    request.market.bestAsk = 0.45;
    request.market.takerFeeRate = 0.02;
    request.pickSide = 0;
    request.fair = std::vector<double>{0.62, 0.38};
    return request;
}

struct Typing {
    const char* text;
    bool shares;
};
const Typing typed[] = {{"1", false}, {"12", false}, {"125", false}, {"$1,250", false}, {"12.5", true},
                        {"40", true},  {"", false},   {"ten", false}, {"0", false},     {"99.99", false}};

struct Bench {
    char folderName[64] = "/tmp/ondrika-bench-trading-XXXXXX";
    std::unique_ptr<AppState> state;
    std::unique_ptr<BuyPanel> panel;

    Bench() {
        AppState::Options options;
        options.dataFolder = std::filesystem::path(::mkdtemp(folderName));
        options.secrets = std::make_shared<NoSecrets>();
        options.endpoints = Endpoints();
        options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        state = std::make_unique<AppState>(std::move(options));
        panel = std::make_unique<BuyPanel>(*state, pickedRequest());
    }
    ~Bench() {
        panel.reset();
        state.reset();
        std::filesystem::remove_all(folderName);
    }

    // One keystroke and the frame after it.
    std::size_t keystroke(const Typing& typing) {
        panel->setShareMode(typing.shares);
        panel->setAmountText(QString::fromUtf8(typing.text));
        std::size_t drawn = 0;
        for (const QString& text : {panel->priceNow(), panel->feeText(), panel->allInText(), panel->sharesText(),
                                    panel->paysText(), panel->totalText(), panel->limitSentence(), panel->capLabel(),
                                    panel->problemText(), panel->buyLabel()}) {
            drawn += static_cast<std::size_t>(text.size());
        }
        return drawn + (panel->canBuy() ? 1 : 0);
    }
};

Bench& bench() {
    static Bench instance;
    return instance;
}

double baselineKeystroke(const Typing& typing) {
    const double amount = typing.text[0] == '\0' ? 0 : std::atof(typing.text[0] == '$' ? "1250" : typing.text);
    const auto cap = BuyTicket::suggestedMaxPrice(0.62, 0.02, 0.01);
    const auto quote = BuyTicket::quote(0.45, 0.01, 0.02, amount,
                                        typing.shares ? BuyAmountMode::shares : BuyAmountMode::dollars, 0.01, cap);
    const auto problem = BuyTicket::problem(quote, 0.45, cap, 5, std::nullopt, std::nullopt, 1000);
    return (quote ? quote->total : 0) + (problem ? 1 : 0);
}

void BM_PanelKeystroke(benchmark::State& run) {
    std::size_t i = 0;
    for (auto _ : run) benchmark::DoNotOptimize(bench().keystroke(typed[i++ % std::size(typed)]));
}
BENCHMARK(BM_PanelKeystroke);

void BM_TicketOnlyBaseline(benchmark::State& run) {
    std::size_t i = 0;
    for (auto _ : run) benchmark::DoNotOptimize(baselineKeystroke(typed[i++ % std::size(typed)]));
}
BENCHMARK(BM_TicketOnlyBaseline);

void printAgainstTheGoal() {
    std::size_t i = 0, j = 0;
    const double panel = bench::medianMilliseconds([&] { bench().keystroke(typed[i++ % std::size(typed)]); });
    const double baseline = bench::medianMilliseconds([&] { baselineKeystroke(typed[j++ % std::size(typed)]); });
    std::printf("buy panel re-quote per keystroke: %.4f ms (goal under %.0f ms: %s); ticket alone %.4f ms; ratio %.1f\n",
                panel, goalMilliseconds, panel < goalMilliseconds ? "met" : "MISSED", baseline,
                baseline > 0 ? panel / baseline : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return ondrika::bench::runThenPrint(argc, argv, printAgainstTheGoal);
}
