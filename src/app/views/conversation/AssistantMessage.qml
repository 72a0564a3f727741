import QtQuick
import Ondrika.Design
import Ondrika.Pieces
import Ondrika.Views

// The application's answer beside its mark: the progress card and the answer's skeleton while the
// analysis runs, the report once it is there, and the failure with the markets offered.
Item {
    id: message

    required property var presenter
    property var shell: null

    implicitHeight: stack.implicitHeight

    BrandMark {
        y: 2
        size: 24
    }

    Column {
        id: stack
        x: 24 + 14
        width: message.width - x
        spacing: 18

        AnalysisProgress {
            objectName: "progress"
            width: parent.width
            visible: message.presenter.running
            state: message.shell ? message.shell.state : null
        }
        AnswerSkeleton {
            width: parent.width
            visible: message.presenter.running
            Reveal { delay: 0.24 }
        }
        Repeater {
            // A new report builds a fresh view (its reveal and its toggles start afresh).
            model: message.presenter.hasReport ? [message.presenter.reportId] : []
            delegate: AnswerView {
                objectName: "answer"
                width: stack.width
                report: message.presenter.report
                showsQuestion: message.presenter.showsQuestion
                shell: message.shell
            }
        }
        ReadText {
            objectName: "errorText"
            width: parent.width
            visible: message.presenter.hasError
            text: message.presenter.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typo.body
            color: Colors.text
        }
        ThreadSuggestions {
            objectName: "didYouMean"
            width: parent.width
            visible: message.presenter.hasError && message.presenter.suggestions.length > 0
            markets: message.presenter.suggestions
            onChosen: market => message.presenter.askMarket(market)
        }
    }
}
