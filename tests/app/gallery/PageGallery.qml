import QtQuick
import QtQuick.Layouts
import Ondrika.Design

// The page frame at the width it is rendered at, with a trailing button and an empty state.
PageFrame {
    title: "Picks"
    subtitle: "A short list of markets where the price and the evidence disagree. Each pick shows its fair value, the edge after fees and how sure the engine is."
    trailing: PillButton {
        title: "Find picks"
        prominent: true
        icon.name: "sparkles"
    }

    SectionLabel {
        text: "Today"
    }
    EmptyState {
        Layout.fillWidth: true
        icon: "sparkles"
        text: "No picks yet. Find picks reads the busiest markets and keeps the ones whose price looks wrong for a reason you can check."
    }
    SectionLabel {
        text: "Earlier"
    }
    EmptyState {
        Layout.fillWidth: true
        icon: "hourglass"
        text: "Nothing earlier."
    }
}
