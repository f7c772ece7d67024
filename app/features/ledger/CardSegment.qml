import QtQuick
import Voma

// One segment of a block's card on the page background: the card surface within
// 12 px side margins, its top or bottom corners rounded where the card begins or
// ends, so that a head and its rows read as one card.
Item {
    id: segment
    property bool roundTop: false
    property bool roundBottom: false
    property color surface: VomaColors.card
    default property alias content: inner.data
    readonly property Item surfaceItem: card

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        radius: 20
        color: segment.surface
        clip: segment.roundTop || segment.roundBottom
        Rectangle {
            visible: !segment.roundTop
            anchors.top: parent.top
            width: parent.width
            height: Math.min(20, parent.height / 2)
            color: segment.surface
        }
        Rectangle {
            visible: !segment.roundBottom
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.min(20, parent.height / 2)
            color: segment.surface
        }
        Item {
            id: inner
            anchors.fill: parent
        }
    }
}
