import QtQuick
import QtQuick.Layouts
import Ondrika.Design
import Ondrika.Pieces

// The home page's two figure tiles: the analyses run (to the track record) and the practice
// portfolio's value (to the portfolio).
RowLayout {
    id: figures

    required property var presenter

    spacing: 14

    TicketTile {
        objectName: "analysesTile"
        label: "Analyses run"
        value: figures.presenter.analysesValue
        caption: figures.presenter.analysesCaption
        color: Pastel.yellow
        symbol: "doc.text.magnifyingglass"
        clickAction: () => figures.presenter.showTrackRecord()
    }
    TicketTile {
        objectName: "paperTile"
        label: "Paper portfolio"
        value: figures.presenter.paperValue
        caption: "Practise before real money"
        color: Pastel.lilac
        symbol: "chart.pie"
        clickAction: () => figures.presenter.showPortfolio()
    }
}
