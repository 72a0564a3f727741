import QtQuick
import Ondrika.Design

// The report presenter names its colours by role ("positive", "pastel.mint"); this maps a role to
// the design kit's colour.
QtObject {
    function color(role) {
        switch (role) {
        case "paper": return Colors.paper
        case "lavender": return Colors.lavender
        case "pink": return Colors.pink
        case "pastel.lilac": return Pastel.lilac
        case "pastel.mint": return Pastel.mint
        case "pastel.yellow": return Pastel.yellow
        case "pastel.violet": return Pastel.violet
        case "positive": return Colors.positive
        case "negative": return Colors.negative
        case "caution": return Colors.caution
        case "faint": return Colors.faint
        case "muted": return Colors.muted
        case "accent": return Colors.accent
        case "stroke": return Colors.stroke
        default: return Colors.text
        }
    }
}
