import QtQuick
import Ondrika.Design
import Ondrika.State

// One finished analysis as a column of thirteen sections, 16 apart, in the report's order; sections
// 1 to 9 build from the top in steps 0.05 s apart, 10 to 13 appear at once. The frame (`frame`,
// a ReportFrame) works out the lead outcome, which sections stand, the banner's inputs and the
// chart state; it reads the lead outcome's price history once the view is built. Every section
// reads the one presenter over the frame and is sized by the column. A new view reveals again and
// starts with every toggle closed.
Item {
    id: view

    required property var report
    property bool showsQuestion: false
    // The main window's shell (its `state` is the AppState); null shows the report without acting.
    property var shell: null
    // Whether the Research button opens the research sheet (not for the report inside the sheet).
    property bool opensResearch: true
    readonly property ReportFrame frame: presenter

    implicitHeight: column.implicitHeight

    ReportFrame {
        id: presenter
        state: view.shell ? view.shell.state : null
        report: view.report
        showsQuestion: view.showsQuestion
    }
    // One presenter for all the sections: it reads the frame and works the report out once.
    ReportPresenter {
        id: sections
        objectName: "sectionsPresenter"
        frame: presenter
    }

    // The research sheet of the report's market, while it is asked for; closing it lets it go, and
    // the browser with it, and tells the shell so (the program then gives back the browser's
    // memory), and gives the keyboard back to what held it, "Research". It is loaded by address, so
    // a report that never opens it loads no part of it (the sheet shows a report in turn).
    Loader {
        id: research
        objectName: "researchSheetLoader"
        readonly property bool wanted: presenter.researching && view.shell !== null && view.opensResearch
        function follow() {
            if (wanted) {
                setSource(Qt.resolvedUrl("../research/ResearchSheetPopup.qml"),
                          { market: presenter.market, shell: view.shell })
            } else {
                const open = item !== null
                source = ""
                if (open)
                    researchFocus.giveBack()
                if (open && view.shell && typeof view.shell.researchClosed === "function")
                    view.shell.researchClosed()
            }
        }
        onWantedChanged: follow()
        Component.onCompleted: if (wanted) follow()
        onLoaded: {
            researchFocus.remember()
            item.open()
        }

        Connections {
            target: research.item
            function onClosed() { presenter.researching = false }
        }
    }

    // The alert when the market's page cannot be opened, made only while the frame asks for it.
    // It holds the window while it stands (the shell keeps the page and the top bar from screen
    // readers) and gives the keyboard back to what held it, "Open on Polymarket", once it closes.
    Loader {
        id: siteAlert
        objectName: "siteAlertLoader"
        active: presenter.offerUSSearch
        sourceComponent: SiteAlert {
            frame: presenter
            reportPresenter: sections
            shell: view.shell
        }
        // Closing the alert, either way, lowers the frame's flag and lets the alert go.
        onActiveChanged: if (!active) alertFocus.giveBack()
        onLoaded: {
            alertFocus.remember()
            item.open()
        }
    }
    FocusReturn {
        id: researchFocus
        within: view
    }
    FocusReturn {
        id: alertFocus
        within: view
    }

    Column {
        id: column
        objectName: "reportColumn"
        width: view.width
        spacing: 16

        ReportSlot {
            objectName: "section1"
            delay: 0
            AnswerVerdict { presenter: sections }
        }
        ReportSlot {
            objectName: "section2"
            shown: presenter.showsCallReasons
            delay: 0.05
            AnswerCallReasons { presenter: sections }
        }
        ReportSlot {
            objectName: "section3"
            delay: 0.05
            AnswerFacts { presenter: sections }
        }
        ReportSlot {
            objectName: "section4"
            shown: presenter.showsBanner
            delay: 0.05
            FreshNewsBanner {
                news: presenter.freshNews
                actionable: presenter.bannerActionable
                outcome: presenter.bannerOutcome
                other: presenter.bannerOther
                now: presenter.now
            }
        }
        ReportSlot {
            objectName: "section5"
            delay: 0.05
            AnswerNumbers { presenter: sections }
        }
        ReportSlot {
            objectName: "section6"
            delay: 0.10
            AnswerActions { presenter: sections }
        }
        ReportSlot {
            objectName: "section7"
            delay: 0.15
            AnswerChartAndCost { presenter: sections }
        }
        ReportSlot {
            objectName: "section8"
            shown: presenter.showsFindings
            delay: 0.20
            AnswerFindings { presenter: sections }
        }
        ReportSlot {
            objectName: "section9"
            delay: 0.25
            AnswerRules { presenter: sections }
        }
        ReportSlot {
            objectName: "section10"
            shown: presenter.showsDecisions
            AnswerDecisions { presenter: sections }
        }
        ReportSlot {
            objectName: "section10note"
            shown: presenter.showsNoAINote
            AnswerNoAINote { presenter: sections }
        }
        ReportSlot {
            objectName: "section11"
            shown: presenter.showsScreenshotCaution
            Item {
                implicitHeight: caution.implicitHeight

                Icon {
                    id: photo
                    name: "photo"
                    size: Typo.caption.pixelSize
                    color: Colors.muted
                    y: 1
                }
                ReadText {
                    id: caution
                    objectName: "screenshotCaution"
                    anchors.left: photo.right
                    anchors.leftMargin: 6
                    anchors.right: parent.right
                    text: presenter.screenshotCaution
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typo.caption
                    color: Colors.muted
                }
            }
        }
        ReportSlot {
            objectName: "section12"
            AnswerWorking { presenter: sections }
        }
        ReportSlot {
            objectName: "section13"
            AnswerFooter { presenter: sections }
        }
    }
}
