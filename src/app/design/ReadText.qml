import QtQuick

// A line of text a screen reader reads: its words are its accessible name. While it says nothing
// or is out of sight (hidden, held by something hidden, or faded out) it is out of the accessible
// tree: Qt keeps hidden items in the tree, where a screen reader would still read them.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: text === "" || !visible || opacity === 0
}
