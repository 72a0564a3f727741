import QtQuick
import Ondrika.Design
import Ondrika.State

// Section 13 of the report: the AI that read it, the engine's version, when it ran, and that it
// is not financial advice.
Item {
    id: section

    required property ReportPresenter presenter

    implicitHeight: line.implicitHeight

    ReadText {
        id: line
        objectName: "footer"
        width: section.width
        text: section.presenter.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.caption
        color: Colors.faint
    }
}
