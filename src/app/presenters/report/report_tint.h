#pragma once

// The colour roles of the report, as the design kit names them. The presenters choose a role; the
// QML maps the role's name to the kit's colour, so no colour is decided in a view.
namespace ondrika {

enum class ReportTint {
    paper, lavender, pink,                          // the kit's light paper colours
    lilac, mint, yellow, violet,                    // the pastel tile colours
    positive, negative, caution, faint, muted, text, accent, stroke,  // the dark palette's roles
};

// "paper", "lavender", "pink", "pastel.lilac", "pastel.mint", "pastel.yellow", "pastel.violet",
// "positive", "negative", "caution", "faint", "muted", "text", "accent", "stroke".
const char* tintName(ReportTint tint);

}  // namespace ondrika
