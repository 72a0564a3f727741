/*
 * Turns a finished AnalysisReport into the plain structs and sentences a view can show as they
 * are. The functions share no state and each works from its arguments, so they can be called in
 * any order. rulesCard weighs the rules check against aiRulesReading; decisionsPanel passes typed
 * answers through meter, which takes its wording from confidenceWord unless a note replaces it.
 * Both texts about a failed AI run get their reason from aiFailureReason, so they word the same
 * failure alike.
 */
#include "app/presenters/report/report_rules.h"

#include <algorithm>

#include "core/ai/ai_display.h"
#include "core/analysis/verdict.h"
#include "core/util/date_text.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"
#include "core/util/web_address.h"

namespace ondrika::AnswerView {

// The typed answers win over the judgement when a report has both. A caller must look at `read`
// before trusting a low risk, because low is also the value returned when nothing was read.
AIRulesReading aiRulesReading(const AnalysisReport& report) {
    if (report.decisions && report.decisions->rules) {
        const auto& rules = *report.decisions->rules;
        // Serious is tested alone first, then together with minor. Serious 0.3 and minor 0.25 add
        // up to 0.55, which is medium; serious 0.55 with no minor share is medium too, and only
        // from 0.6 does it become high.
        const auto risk = Tolerance::atLeast(rules.serious, 0.6)                  ? AIJudgement::Level::high
                          : Tolerance::atLeast(rules.minor + rules.serious, 0.5) ? AIJudgement::Level::medium
                                                                                  : AIJudgement::Level::low;
        return {risk, true};
    }
    if (report.judgement) return {report.judgement->rulesRisk, true};
    return {AIJudgement::Level::low, false};
}

RulesCard rulesCard(const AnalysisReport& report) {
    const std::optional<std::string> details(report.market.details);
    const RulesCheck check = RulesCheck::run(details);
    const auto conflict = RulesCheck::startConflict(
        details, report.facts ? report.facts->startsAt : std::nullopt, VenueInfo::displayName(report.market.venue));
    const AIRulesReading ai = aiRulesReading(report);

    RulesCard card;
    // The card goes back with `shown` still false and its other fields at their defaults, which
    // look like a clear result, so `shown` has to be tested before anything else is used.
    if (!ai.read && check.verdict == RulesCheck::Verdict::unclear && !check.reportingBased && !conflict) return card;
    card.shown = true;
    const bool trap = check.verdict == RulesCheck::Verdict::trap;
    // The veto is tested first, so it makes the card risky even when the rules check came out
    // clean.
    if (report.fair.vetoReason) {
        card.state = RulesCard::State::risky;
        card.tint = ReportTint::negative;
        card.icon = "exclamationmark.triangle.fill";
        card.text = "The resolution rules look risky. Read them before betting.";
    } else if (!trap && !conflict &&
               (check.verdict == RulesCheck::Verdict::clean || !ai.read || ai.risk == AIJudgement::Level::low)) {
        // A clean check outranks the AI: clean with a high AI risk still ends here. A check that
        // is neither clean nor a trap gets here only if the AI read a low risk or read nothing. A
        // trap or a start-time conflict rules this state out.
        card.state = RulesCard::State::clear;
        card.tint = ReportTint::positive;
        card.icon = "checkmark.shield";
        card.text = check.source ? "The resolution rules look clear: one official source (" + *check.source +
                                       ") and no known trap wording."
                                 : "The resolution rules look clear.";
    } else {
        card.state = RulesCard::State::caution;
        card.tint = ReportTint::caution;
        card.icon = "exclamationmark.circle";
        // A trap and a conflict can both hold. The trap then gives the sentence, and the conflict
        // still appears among the quotes below.
        card.text = trap       ? "The rules can settle this market differently from what the headline suggests."
                    : conflict ? "The rules' start time doesn't match the venue's listing."
                               : "One detail in the rules is worth reading before you bet.";
    }
    // The notes take the card's tint, so this must come after the state is chosen. The conflict
    // keeps the caution tint even on a risky card.
    for (const auto& note : check.notes) card.quotes.push_back({note.quote, note.why, card.tint});
    if (conflict) card.quotes.push_back({conflict->quote, conflict->why, ReportTint::caution});
    // The AI's notes are added only where no trap or conflict already explains the state. That
    // includes a card made risky by the veto alone.
    if (card.state != RulesCard::State::clear && !trap && !conflict && report.judgement) {
        card.aiNotes = report.judgement->rulesNotes;
    }
    card.reportingBased = check.reportingBased;
    return card;
}

// The winner of a three-way meter can still be "unsure": 0.4 against 0.35 and 0.25 wins but stays
// below the last threshold.
std::string confidenceWord(double p) {
    if (Tolerance::atLeast(p, 0.85)) return "very sure";
    if (Tolerance::atLeast(p, 0.65)) return "fairly sure";
    if (Tolerance::atLeast(p, 0.5)) return "leaning";
    return "unsure";
}

Meter meter(std::string title, std::vector<MeterOption> options, std::optional<std::string> muted) {
    // The arguments are moved from here, so the code below must read `out` and not the parameters.
    Meter out{std::move(title), std::move(options), std::move(muted), 0, {}};
    for (std::size_t i = 1; i < out.options.size(); ++i) {
        // The strict comparison is what keeps the earlier option on a tie, so the order in which
        // callers list the options matters.
        if (out.options[i].probability > out.options[out.winner].probability) out.winner = i;
    }
    // With no options `winner` stays 0 and points at nothing; the verdict is then left empty.
    if (!out.options.empty()) {
        const MeterOption& won = out.options[out.winner];
        out.verdict = won.label + " · " + (out.muted ? *out.muted : confidenceWord(won.probability));
    }
    return out;
}

std::vector<double> meterWidths(const std::vector<MeterOption>& options, double width) {
    std::vector<double> widths;
    // The floor keeps a tiny share visible. In a width of 104, shares of 0.7, 0.29 and 0.01 give
    // 70, 29 and 3, which together is 102 and not 100.
    for (const auto& option : options) widths.push_back(std::max(3.0, option.probability * (width - 4)));
    return widths;
}

DecisionsPanel decisionsPanel(const AnalysisReport& report, const AIDecisions& decisions) {
    const std::string name = report.market.outcomes.empty() ? "Yes" : report.market.outcomes.front().name;
    DecisionsPanel panel;
    panel.intro = "How sure the AI is of its reading. It is not the chance of " + name + ".";
    const std::size_t claims = Verdict::newsClaims(report).size();
    const bool thin = Verdict::thinNews(report);
    if (decisions.news) {
        std::optional<std::string> note;
        // No claims is tested before thin news, so the more exact note wins. Either note replaces
        // the confidence word in the meter's verdict, while the winning label stays.
        if (claims == 0) {
            note = "nothing quoted";
        } else if (thin) {
            note = "little to go on";
        }
        panel.news = meter("Does the news change " + name + "'s odds?",
                           {{"Up", decisions.news->more, ReportTint::positive},
                            {"No change", decisions.news->same, ReportTint::faint},
                            {"Down", decisions.news->less, ReportTint::negative}},
                           note);
    }
    // Thin news takes precedence over the AI's own relevance answer, so the sentence and the meter
    // are never both set. Neither is set when the news isn't thin and the relevance question has
    // no answer.
    if (thin) {
        panel.coverageText = claims > 0 ? "Barely: only " + std::to_string(claims) + " quoted line" +
                                              (claims == 1 ? "" : "s") + ", and the evidence is weak."
                                        : "Barely: nothing in the news I could quote on this exact question.";
    } else if (decisions.relevance) {
        panel.coverage = meter("Do the sources cover it?",
                               {{"Directly", decisions.relevance->direct, ReportTint::positive},
                                {"Partly", decisions.relevance->partial, ReportTint::caution},
                                {"Not really", decisions.relevance->off, ReportTint::negative}},
                               std::nullopt);
    }
    return panel;
}

// Cuts first, then trims both ends, because each cut can leave a space or punctuation behind.
// "Timed out. · HTTP 429" becomes "Timed out. " and then "Timed out", which fits inside the
// callers' brackets.
std::string aiFailureReason(const std::string& aiError) {
    // Failures are joined by " · "; the first says enough.
    std::string reason = aiError.substr(0, aiError.find("\u00B7"));
    // A reply quoted after the reason (JSON, markup, a second line) is the service's, not a sentence.
    reason = reason.substr(0, reason.find_first_of("{[<\n\r"));
    while (!reason.empty() && std::string_view(" \t:.;,-").find(reason.back()) != std::string_view::npos) reason.pop_back();
    while (!reason.empty() && (reason.front() == ' ' || reason.front() == '\t')) reason.erase(0, 1);
    // Reached when the error was empty, began with a quoted reply, or held only punctuation.
    if (reason.empty()) return "its answer couldn't be read";
    constexpr std::size_t longest = 160;
    if (reason.size() > longest) {
        // The search includes index 160, so a word that ends just before it is kept whole. Without
        // a space to cut at, the grapheme prefix avoids splitting a character.
        const std::size_t cut = reason.rfind(' ', longest);
        reason = (cut == std::string::npos || cut == 0 ? Text::graphemePrefix(reason, longest) : reason.substr(0, cut)) +
                 "\u2026";
    }
    return reason;
}

std::optional<std::string> aiFailureLine(const AnalysisReport& report) {
    // A judgement silences the line even if an error was recorded too, since the verdict then
    // doesn't rest on the market alone.
    if (!report.aiError || report.judgement) return std::nullopt;
    return "The AI's reading failed (" + aiFailureReason(*report.aiError) +
           "), so this verdict rests on the market alone.";
}

// Only the error decides between "couldn't run" and "isn't set up"; the judgement isn't looked at.
// Call it only for a report without an AI reading.
std::string noAINote(const AnalysisReport& report) {
    if (report.aiError) {
        return "I couldn't run the AI this time (" + aiFailureReason(*report.aiError) +
               "), so this answer uses prices and large-trader flow only.";
    }
    return "The AI isn't set up yet, so this answer uses prices and large-trader flow only. News and rules weren't read.";
}

std::string sourcesLine(const AnalysisReport& report) {
    std::int64_t headlines = 0, pages = 0;
    bool rules = false;
    for (const auto& source : report.sources) {
        if (source.kind == Source::Kind::headline) ++headlines;
        if (source.kind == Source::Kind::page) ++pages;
        if (source.kind == Source::Kind::rules) rules = true;
    }
    std::vector<std::string> parts;
    if (headlines >= 1) parts.push_back(headlines == 1 ? "1 headline" : std::to_string(headlines) + " headlines");
    if (pages >= 1) parts.push_back(pages == 1 ? "1 saved page" : std::to_string(pages) + " saved pages");
    if (rules) parts.push_back("the rules");
    std::string line = parts.empty() ? "No sources" : "Read " + Text::listed(parts);
    // A missing count is taken as 0, so a report with headlines and no count says "headlines
    // only". With saved pages but no headlines, nothing is added.
    const std::int64_t articles = report.articlesRead.value_or(0);
    if (articles >= 1) {
        line += " · " + std::to_string(articles) + (articles == 1 ? " article" : " articles") + " in full";
    } else if (articles == 0 && headlines >= 1) {
        line += " · headlines only";
    }
    return line;
}

std::vector<StepRow> stepRows(const FairEstimate& fair, const std::optional<std::string>& outcome) {
    std::vector<StepRow> rows;
    for (const auto& step : fair.steps) {
        // A step that wasn't applied loses its own note to the fixed sentence, but keeps its
        // figure. An applied step without a note gets an empty one.
        rows.push_back({step.applied, step.label,
                        step.applied ? step.note.value_or("") : "Shown, not used: not yet proven to beat the market.",
                        (outcome ? *outcome + " " : std::string()) + Verdict::pct(step.lead)});
    }
    return rows;
}

std::vector<SourceRow> sourceRows(const std::vector<Source>& sources) {
    std::vector<SourceRow> rows;
    for (const auto& source : sources) {
        // An address that fails the check is dropped and the source becomes plain text, so a row
        // never carries a link that wasn't checked. Both branches keep the source's id as the
        // number; it doesn't follow the position in the list.
        if (source.url && isWebAddress(*source.url)) {
            // A headline's text can run over several lines; the first one is shown. Without a line
            // break, find returns npos and substr keeps it all.
            const std::string text = source.kind == Source::Kind::headline
                                         ? source.text.substr(0, source.text.find('\n'))
                                         : source.title;
            rows.push_back({source.id, text, source.url});
        } else {
            rows.push_back({source.id,
                            source.kind == Source::Kind::rules ? "Resolution rules (from the market page)" : source.title,
                            std::nullopt});
        }
    }
    return rows;
}

std::string footer(const AnalysisReport& report, std::string_view locale) {
    std::string ai = "No AI";
    if (report.aiEngine) {
        ai = AIDisplay::friendly(std::optional<std::string_view>(*report.aiEngine));
        // This compares with the exact text friendly returns; if that wording changes, the part
        // about this computer silently disappears.
        if (ai == "Ondrika AI") ai = "Ondrika AI, on this computer";
    }
    // The locale shapes the date only; the time is formatted without it.
    const std::string when =
        DateText::abbreviatedDate(report.createdAt, locale) + ", " + DateText::shortTime(report.createdAt);
    return ai + "  ·  engine " + report.engineVersion + "  ·  " + when + "  ·  Not financial advice";
}

}  // namespace ondrika::AnswerView
