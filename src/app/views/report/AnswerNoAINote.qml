import QtQuick
import Ondrika.Design
import Ondrika.State

// Section 10 of a report the AI did not read: why there is no AI reading, and what the answer
// rests on instead.
Item {
    id: section

    required property ReportPresenter presenter
    readonly property string note: presenter.decisions.noAINote || ""

    implicitHeight: note !== "" ? noteText.implicitHeight : 0
    visible: note !== ""

    ReadText {
        id: noteText
        objectName: "noAINote"
        width: section.width
        text: section.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.small
        color: Colors.muted
    }
}
