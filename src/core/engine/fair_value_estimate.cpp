#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/printf.h>

#include "core/engine/fair_value.h"
#include "core/facts/rules_check.h"
#include "core/util/tolerance.h"

namespace ondrika::FairValue {
namespace {

double clampProbability(double x) { return std::min(std::max(x, 0.01), 0.99); }

double sum(const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); }

bool allowed(const EngineParams::Signal& signal, bool experimental) { return signal.validated || experimental; }

// What the AI stage hands to the rules check.
struct Warnings {
    double baseStake = 1;
    std::optional<std::string> veto;
    bool strongVeto = false;
    bool soft = false;
};

std::string capitalised(const char* word) {
    std::string text(word);
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

void calibrate(std::vector<double>& p, std::vector<FairStep>& steps, const EdgeEngine::Signals& signals,
               const EngineParams& params, bool experimental) {
    const auto [k, bias] = params.calibrationFor(signals.daysToResolution);
    std::vector<double> calibrated;
    calibrated.reserve(p.size());
    for (const double price : p) {
        const double q = std::min(std::max(price, 0.001), 0.999);
        calibrated.push_back(1 / (1 + std::exp(-(bias + k * std::log(q / (1 - q))))));
    }
    const double total = sum(calibrated);
    const bool applied = allowed(params.calibration, experimental) && !(k == 1 && bias == 0);
    double lead = calibrated[0] / std::max(total, 1e-9);
    if (applied) {
        if (total > 0) {
            for (double& value : calibrated) value /= total;
        }
        p = calibrated;
        lead = p[0];
    }
    steps.push_back({"Calibration", lead, applied, params.calibration.note});
}

void whaleFlow(std::vector<double>& p, std::vector<FairStep>& steps, const Market& market,
               const EdgeEngine::Signals& signals, const EngineParams& params, bool experimental) {
    const double flow = signals.whaleNetFlow;
    const double ratio = flow / params.whaleScale;
    // A scale of 0 with no flow is 0/0; that is no nudge rather than a NaN in a stored report.
    const double nudge = std::isnan(ratio) ? 0 : params.whaleMaxNudge * std::tanh(ratio);
    const double proposed = clampProbability(p[0] + nudge);
    const bool applied = allowed(params.whaleFlow, experimental) && moves(nudge);
    if (applied) p = {proposed, 1 - proposed};
    steps.push_back({"Large-trader flow", proposed, applied,
                     fmt::sprintf("Net %s$%.0f on %s", flow >= 0 ? "+" : "-", std::abs(flow), market.outcomes[0].name)});
}

Warnings typedDecisions(std::vector<double>& p, std::vector<FairStep>& steps, const AIDecisions& decisions,
                        const EngineParams& params, bool experimental) {
    Warnings warnings;
    const bool trusted = decisions.tier != AITier::basic;
    if (p.size() == 2 && decisions.news) {
        const auto& news = *decisions.news;
        const double relevance = decisions.relevance ? decisions.relevance->direct + 0.5 * decisions.relevance->partial : 0.5;
        const double step = params.aiLeanSteps.empty() ? 0.04 : params.aiLeanSteps.back();
        const double nudge = relevance * (news.more - news.less) * step;
        const double proposed = clampProbability(p[0] + nudge);
        const bool applied = moves(nudge) && allowed(params.aiLean, experimental) && trusted;
        if (applied) p = {proposed, 1 - proposed};
        steps.push_back({"News evidence (AI decision)", proposed, applied,
                         fmt::sprintf("%s: more likely %.0f%% · same %.0f%% · less likely %.0f%% · sources relevant %.0f%%",
                                      decisions.engine, news.more * 100, news.same * 100, news.less * 100,
                                      relevance * 100)});
    }
    if (decisions.rules) {
        const auto& rules = *decisions.rules;
        if (Tolerance::atLeast(rules.serious, 0.6) && trusted) {
            warnings.veto = fmt::sprintf(
                "Resolution rules look risky (%.0f%% chance of a serious trap). Read them before betting.",
                rules.serious * 100);
            warnings.strongVeto = Tolerance::atLeast(rules.serious, 0.85);
        } else {
            warnings.soft = Tolerance::atLeast(rules.minor + rules.serious, 0.5);
        }
    }
    warnings.baseStake = decisions.relevance && Tolerance::atLeast(decisions.relevance->off, 0.5) ? 0.75 : 1;
    return warnings;
}

Warnings aiJudgement(std::vector<double>& p, std::vector<FairStep>& steps, const Market& market,
                     const AIJudgement& judgement, std::optional<AITier> tier, const EngineParams& params,
                     bool experimental) {
    Warnings warnings;
    const std::int64_t lean = judgement.leanOutcome - 1;  // the judgement counts outcomes from 1
    std::optional<std::size_t> stepIndex;
    switch (judgement.leanStrength) {
        case AIJudgement::Strength::none: break;
        case AIJudgement::Strength::slight: stepIndex = 0; break;
        case AIJudgement::Strength::moderate: stepIndex = 1; break;
        case AIJudgement::Strength::strong: stepIndex = 2; break;
    }
    if (stepIndex && lean >= 0 && static_cast<std::uint64_t>(lean) < p.size() && *stepIndex < params.aiLeanSteps.size()) {
        const auto leanIndex = static_cast<std::size_t>(lean);
        const double weight = judgement.evidenceQuality == AIJudgement::Level::high     ? 1
                              : judgement.evidenceQuality == AIJudgement::Level::medium ? 0.75
                                                                                         : 0.5;
        std::vector<double> q = p;
        q[leanIndex] = std::min(p[leanIndex] + weight * params.aiLeanSteps[*stepIndex], 0.99);
        // Summed outcome by outcome: taking q[lean] back off the total would lose a small remainder.
        double others = 0;
        for (std::size_t i = 0; i < q.size(); ++i) {
            if (i != leanIndex) others += q[i];
        }
        if (others > 0) {
            const double scale = (1 - q[leanIndex]) / others;
            for (std::size_t i = 0; i < q.size(); ++i) {
                if (i != leanIndex) q[i] *= scale;
            }
        }
        const bool applied = allowed(params.aiLean, experimental) && tier && *tier != AITier::basic;
        if (applied) p = q;
        const auto quotes = std::count_if(judgement.claims.begin(), judgement.claims.end(), [](const auto& claim) {
            return claim.stance == AIJudgement::Stance::supports;
        });
        steps.push_back({"News & rules evidence (AI)", q[0], applied,
                         capitalised(rawValue(judgement.leanStrength)) + " lean to " + market.outcomes[leanIndex].name +
                             ", " + std::to_string(quotes) + " verified quote(s)"});
    }
    if (judgement.rulesRisk == AIJudgement::Level::medium ||
        (judgement.rulesRisk == AIJudgement::Level::high && tier == AITier::basic)) {
        warnings.soft = true;
    } else if (judgement.rulesRisk == AIJudgement::Level::high) {
        warnings.veto = "Resolution rules look risky: " +
                        (judgement.rulesNotes.empty() ? std::string("see note") : judgement.rulesNotes.front().text);
        warnings.strongVeto = true;
    }
    warnings.baseStake = judgement.evidenceQuality == AIJudgement::Level::low ? 0.75 : 1;
    return warnings;
}

}  // namespace

bool moves(double change) { return Tolerance::atLeast(std::abs(change), minMove); }

std::optional<double> startingLead(const std::vector<FairStep>& steps, std::size_t index) {
    for (std::size_t i = std::min(index, steps.size()); i-- > 0;) {
        if (steps[i].applied) return steps[i].lead;
    }
    return std::nullopt;
}

FairEstimate estimate(const Market& market, const EdgeEngine::Signals& signals,
                      const std::optional<AIJudgement>& judgement, std::optional<AITier> aiTier,
                      const std::optional<AIDecisions>& decisions, const EngineParams& params, bool experimental) {
    FairEstimate result;
    if (market.outcomes.empty()) {
        result.stakeScale = 0;
        result.vetoReason = "No outcomes";
        return result;
    }

    std::vector<double> p;
    for (const auto& outcome : market.outcomes) p.push_back(outcome.price);
    if (const double total = sum(p); total > 0) {
        for (double& value : p) value /= total;
    }
    auto& steps = result.steps;
    steps.push_back({"Market price", p[0], true, std::nullopt});

    calibrate(p, steps, signals, params, experimental);
    if (p.size() == 2) whaleFlow(p, steps, market, signals, params, experimental);

    Warnings warnings;
    if (decisions) {
        warnings = typedDecisions(p, steps, *decisions, params, experimental);
    } else if (judgement) {
        warnings = aiJudgement(p, steps, market, *judgement, aiTier, params, experimental);
    }

    const RulesCheck rules = RulesCheck::run(market.details);
    std::optional<std::string> veto = warnings.veto;
    switch (rules.verdict) {
        case RulesCheck::Verdict::clean: {
            const bool dropped = veto && !warnings.strongVeto;
            if (dropped) veto.reset();
            std::string note = "Clean: one named source (" + rules.source.value_or("official") + ") and no known trap wording";
            if (warnings.soft || dropped) note += "; the AI's rules warning was overruled";
            steps.push_back({"Rules check", p[0], true, note});
            result.stakeScale = warnings.baseStake;
            break;
        }
        case RulesCheck::Verdict::trap: {
            std::string note;
            for (const auto& found : rules.notes) {
                if (!note.empty()) note += " ";
                note += "\"" + found.quote + "\" " + found.why;
            }
            steps.push_back({"Rules check", p[0], true, note});
            result.stakeScale = warnings.baseStake * 0.5;
            break;
        }
        case RulesCheck::Verdict::unclear:
            result.stakeScale = warnings.soft ? warnings.baseStake * 0.5 : warnings.baseStake;
            break;
    }
    if (rules.reportingBased) {
        steps.push_back({"Rules check", p[0], false,
                         "No single official source: the outcome depends on how events are reported or defined. \"" +
                             *rules.reportingBased + "\""});
    }

    result.probabilities = p;
    result.vetoReason = veto;
    return result;
}

}  // namespace ondrika::FairValue
