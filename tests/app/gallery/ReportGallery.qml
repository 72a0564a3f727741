import QtQuick
import Ondrika.Design
import Ondrika.Views
import Ondrika.State

// The newest stored report of the state, whole, as the report view shows it in a window as wide
// as the page: every section open that a toggle opens.
Rectangle {
    id: page

    property var shell
    property bool openAll: true

    color: Colors.canvas

    ReportPresenter {
        id: newest
        state: page.shell ? page.shell.state : null
        reportIndex: 0
    }
    AnswerView {
        id: view
        x: 32
        y: 28
        width: page.width - 64
        report: newest.report
        showsQuestion: true
        shell: page.shell
        Component.onCompleted: {
            if (page.openAll) {
                frame.showAllQuotes = true
                frame.showWorking = true
                frame.showSources = true
            }
        }
    }
}
