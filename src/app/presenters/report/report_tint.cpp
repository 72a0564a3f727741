/*
 * Maps each colour role to a fixed string, so the result needs no freeing. The tile colours carry
 * a "pastel." prefix that their enumerators lack.
 */
#include "app/presenters/report/report_tint.h"

namespace ondrika {

const char* tintName(ReportTint tint) {
    switch (tint) {
    case ReportTint::paper: return "paper";
    case ReportTint::lavender: return "lavender";
    case ReportTint::pink: return "pink";
    case ReportTint::lilac: return "pastel.lilac";
    case ReportTint::mint: return "pastel.mint";
    case ReportTint::yellow: return "pastel.yellow";
    case ReportTint::violet: return "pastel.violet";
    case ReportTint::positive: return "positive";
    case ReportTint::negative: return "negative";
    case ReportTint::caution: return "caution";
    case ReportTint::faint: return "faint";
    case ReportTint::muted: return "muted";
    case ReportTint::text: return "text";
    case ReportTint::accent: return "accent";
    case ReportTint::stroke: return "stroke";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "text";
}

}  // namespace ondrika
