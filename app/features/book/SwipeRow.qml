import QtQuick
import Voma

// A row that may be swiped from its end towards its start to ask for its removal:
// behind it a red band with a white bin. Let go past 40 % of the width, the row
// stays out and `swiped` asks; the owner calls restore() when it is kept.
Item {
    id: row
    property bool canSwipe: true
    property color faceColor: VomaColors.card
    property real radius: 0
    default property alias content: face.data
    signal swiped
    signal tapped

    function restore() { face.x = 0 }

    clip: true
    Rectangle {
        anchors.fill: parent
        visible: face.x < 0
        radius: row.radius
        color: "#C43C3C"
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(0xEB41)
            textFormat: Text.PlainText
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: "white"
        }
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height
        radius: row.radius
        color: row.faceColor
        Behavior on x {
            enabled: !drag.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }
    DragHandler {
        id: drag
        enabled: row.canSwipe
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        onTranslationChanged: face.x = Math.min(0, translation.x)
        onActiveChanged: {
            if (active) return
            if (face.x < -row.width * 0.4) {
                face.x = -row.width
                row.swiped()
            } else {
                face.x = 0
            }
        }
    }
    TapHandler { onTapped: row.tapped() }
}
