import QtQml
import Ondrika.Design

// The colour of a role the browse presenters name ("accent", "lavender", "pink", "inkLine",
// "mint", "yellow", "lilac", "pastel0" ... "pastel5").
QtObject {
    function color(name: string): color {
        switch (name) {
        case "accent": return Colors.accent
        case "lavender": return Colors.lavender
        case "pink": return Colors.pink
        case "inkLine": return Colors.inkLine
        case "mint": return Pastel.mint
        case "yellow": return Pastel.yellow
        case "lilac": return Pastel.lilac
        }
        if (name.startsWith("pastel"))
            return Pastel.all[Number(name.substring(6)) % 6]
        return Colors.muted
    }
}
