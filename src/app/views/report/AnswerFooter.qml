import QtQuick
import Ondrika.Design
import Ondrika.State

// Section 13 of the report: the AI that read it, the engine's version, when it ran, and that it
// is not financial advice.
Item {
    id: section

    required property ReportPresenter presenter

    implicitHeight: line.implicitHeight

    Text {
        id: line
        objectName: "footer"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        width: section.width
        text: section.presenter.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typo.caption
        color: Colors.faint
    }
}
