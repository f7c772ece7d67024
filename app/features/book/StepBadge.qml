import QtQuick
import Voma

// The number of a step in a thin circle.
Rectangle {
    property int number: 1
    property real size: 22
    width: size
    height: size
    radius: size / 2
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(VomaColors.inkMuted.r, VomaColors.inkMuted.g, VomaColors.inkMuted.b, 0.45)
    Text {
        anchors.centerIn: parent
        text: parent.number
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: Math.round(parent.size * 0.55)
        lineHeight: 1
        color: VomaColors.ink
    }
}
