// Every document the application keeps in its data folder, read from any bytes: a reader gives
// its record or a DecodeError, and a record read is written and read back the same (dates to the
// second).

#include "core/ai/coach.h"
#include "core/ai/local_model.h"
#include "core/analysis/analysis_report.h"
#include "core/analysis/fresh_news.h"
#include "core/analysis/limit_idea.h"
#include "core/collect/redeem_journal.h"
#include "core/collect/redeemable_position.h"
#include "core/collect/relayer_client.h"
#include "core/discovery/opportunity.h"
#include "core/engine/backtest.h"
#include "core/engine/edge_engine.h"
#include "core/engine/engine_params.h"
#include "core/engine/fair_value.h"
#include "core/evidence/ai_decisions.h"
#include "core/evidence/ai_judgement.h"
#include "core/evidence/source.h"
#include "core/facts/market_facts.h"
#include "core/models/market.h"
#include "core/models/trades.h"
#include "core/news/news_item.h"
#include "core/scoring/prediction_log.h"
#include "core/scoring/track_record.h"
#include "core/trading/copy_rules.h"
#include "core/trading/exchange_records.h"
#include "core/trading/paper_ledger.h"
#include "core/trading/trading_account.h"
#include "fuzz_check.h"

using namespace ondrika;

namespace {

template <class Read>
void stored(JsonView document, Read read) {
    fuzz::tolerating([&] {
        const auto record = read(document);
        fuzz::roundTrip(record, [](const auto& r) { return toJson(r); }, read);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = json::tryParse(fuzz::text(data, size));
    if (!document) return 0;
    const JsonView root = document->root();
    stored(root, marketFromJson);
    stored(root, newsItemFromJson);
    stored(root, paperLedgerFromJson);
    stored(root, copyRulesFromJson);
    stored(root, loggedPredictionFromJson);
    stored(root, trackRecordFromJson);
    stored(root, engineParamsFromJson);
    stored(root, redeemJournalFromJson);
    stored(root, localModelFromJson);
    stored(root, analysisReportFromJson);
    stored(root, coachTurnFromJson);
    stored(root, opportunityFromJson);
    stored(root, trackedWalletFromJson);
    stored(root, clobCredentialsFromJson);
    stored(root, relayerCredentialsFromJson);
    stored(root, EdgeEngine::pickFromJson);
    stored(root, Backtest::resultFromJson);
    stored(root, marketFactsFromJson);
    stored(root, judgementFromJson);
    stored(root, decisionsFromJson);
    stored(root, sourceFromJson);
    stored(root, freshNewsFromJson);
    stored(root, limitIdeaFromJson);
    stored(root, fairEstimateFromJson);
    stored(root, redeemablePositionFromJson);
    stored(root, orderResultFromJson);
    fuzz::tolerating([&] {
        const auto log = PredictionLog::fromJson(root);
        fuzz::roundTrip(log, [](const auto& l) { return PredictionLog::toJson(l); }, PredictionLog::fromJson);
    });
    fuzz::tolerating([&] {
        const auto log = CopyLog::fromJson(root);
        fuzz::roundTrip(log, [](const auto& l) { return CopyLog::toJson(l); }, CopyLog::fromJson);
    });
    return 0;
}
