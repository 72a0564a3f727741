import QtQuick

// A stored report in a fresh report view, its market's question on the verdict card: each one
// reveals again and starts with its toggles closed.
AnswerView {
    showsQuestion: true
}
