import QtQuick

// A key that deletes one character on a short press and clears everything once
// when held for 1.5 s; releasing after the hold changes nothing more.
Item {
    id: key
    signal tapped
    signal held
    property bool heldDown: false
    readonly property alias pressed: area.pressed

    Timer {
        id: holdTimer
        interval: 1500
        onTriggered: {
            key.heldDown = true
            key.held()
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: {
            key.heldDown = false
            holdTimer.restart()
        }
        onReleased: {
            const wasHeld = key.heldDown
            holdTimer.stop()
            if (!wasHeld) key.tapped()
        }
        onCanceled: holdTimer.stop()
    }
    Component.onDestruction: holdTimer.stop()
}
