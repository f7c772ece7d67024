import QtQuick
import Voma

// A modal alert of the lock gate: a card centred over a black scrim at 38 % that
// takes every tap.
Rectangle {
    id: scrim
    default property alias content: body.data
    color: Qt.rgba(0, 0, 0, 0.38)
    MouseArea { anchors.fill: parent; hoverEnabled: true }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(scrim.width - 48, 400)
        height: body.height + 48
        radius: 28
        color: VomaColors.card
        Column {
            id: body
            x: 24
            y: 24
            width: parent.width - 48
        }
    }
}
